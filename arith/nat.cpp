// Natural-number kernel: the Digit API.
//
// The public routines speak 16-bit Digits. The long routines (product,
// division, root, gcd, decimal conversion) copy their operands into 64-bit
// limbs in a static arena, work there (nat_mul.cpp, nat_div.cpp,
// nat_convert.cpp) and copy the result out: four Digits in memory order are
// one little-endian limb, so the copies are memcpy and the limb loops use
// 64 x 64 -> 128-bit products.

#include "arith/nat.h"

#include <immintrin.h>

#include "arith/nat_limbs.h"
#include "arith/nat_rows.h"

using namespace nat_limbs;

namespace {

// The value of x[0:n) for n <= 4, and its Digits back (the normalised
// length is returned): the one-limb cases of product, division and root
// skip the arena.
inline std::uint64_t word_of(const Digit* x, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 16) | x[i];
    return v;
}
inline int store_word(std::uint64_t v, Digit* dst) {
    int n = 0;
    for (; v != 0; v >>= 16) dst[n++] = Digit(v);
    return n;
}

// a[0:ceil(n/4)) = x[0:n) for 1 <= n <= 16, the top limb zero-padded.
// Straight-line code: the compiler turns copy loops into a memcpy, whose
// set-up costs more than these few moves.
inline int load_limbs_short(Limb* a, const Digit* x, int n) {
    if (n <= 4) {
        a[0] = load_short(x, n);
        return 1;
    }
    const int an = (n + 3) / 4;
    // The last four Digits, shifted down past those in the limb below.
    const Limb top = load4(x + n - 4) >> (16 * (4 * an - n));
    a[0] = load4(x);
    switch (an) {
    case 2: a[1] = top; break;
    case 3: a[1] = load4(x + 4); a[2] = top; break;
    default: a[1] = load4(x + 4); a[2] = load4(x + 8); a[3] = top; break;
    }
    return an;
}

// dst[0:len) = the low len Digits of r[0:8) (4 <= len <= 32).
inline void store_limbs_short(Digit* dst, int len, const Limb* r) {
    switch (len / 4) {
    case 8: store4(dst + 28, r[7]); [[fallthrough]];
    case 7: store4(dst + 24, r[6]); [[fallthrough]];
    case 6: store4(dst + 20, r[5]); [[fallthrough]];
    case 5: store4(dst + 16, r[4]); [[fallthrough]];
    case 4: store4(dst + 12, r[3]); [[fallthrough]];
    case 3: store4(dst + 8, r[2]); [[fallthrough]];
    case 2: store4(dst + 4, r[1]); [[fallthrough]];
    default: store4(dst, r[0]);
    }
    if (len % 4 == 0) return;
    // The last four Digits end at dst[len-1] and start s bits into r[q].
    const int q = (len - 4) / 4, s = 16 * ((len - 4) % 4);
    store4(dst + len - 4, (r[q] >> s) | (r[q + 1] << (64 - s)));
}

// Products of up to four limbs each, on the stack with the loops unrolled at
// compile time: below 16 Digits the arena, the limb copies and the row calls
// cost more than the product itself. Both go column by column (each result
// limb is the sum of its products, carried in three limbs c0, c1, c2), so
// every partial sum stays in registers: mac adds one product, mac2 adds it
// twice (the off-diagonal terms of a square). Plain mul, so no CPU check;
// the flags never cross one asm statement.
inline void mac(Limb& c0, Limb& c1, Limb& c2, Limb x, Limb y) {
    Limb hi;
    __asm__("mulq %[y]\n\t"
            "add %%rax, %[c0]\n\t"
            "adc %%rdx, %[c1]\n\t"
            "adc $0, %[c2]"
            : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "+a"(x), "=d"(hi)
            : [y] "rm"(y)
            : "cc");
}
inline void mac2(Limb& c0, Limb& c1, Limb& c2, Limb x, Limb y) {
    Limb hi;
    __asm__("mulq %[y]\n\t"
            "add %%rax, %[c0]\n\t"
            "adc %%rdx, %[c1]\n\t"
            "adc $0, %[c2]\n\t"
            "add %%rax, %[c0]\n\t"
            "adc %%rdx, %[c1]\n\t"
            "adc $0, %[c2]"
            : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "+a"(x), "=d"(hi)
            : [y] "rm"(y)
            : "cc");
}

// r[0:AN+BN) = a * b.
template <int AN, int BN>
inline void mul_fixed(Limb* r, const Limb* a, const Limb* b) {
    Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 8
    for (int k = 0; k < AN + BN - 1; ++k) {
#pragma GCC unroll 4
        for (int i = 0; i < AN; ++i)
            if (k - i >= 0 && k - i < BN) mac(c0, c1, c2, a[i], b[k - i]);
        r[k] = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    r[AN + BN - 1] = c0;
}

// r[0:2N) = a^2.
template <int N>
inline void sqr_fixed(Limb* r, const Limb* a) {
    Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 8
    for (int k = 0; k < 2 * N - 1; ++k) {
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i)
            if (k - i > i && k - i < N) mac2(c0, c1, c2, a[i], a[k - i]);
        if (k % 2 == 0) mac(c0, c1, c2, a[k / 2], a[k / 2]);
        r[k] = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    r[2 * N - 1] = c0;
}

// r = a * b for 2 <= an <= 4, 1 <= bn <= an.
[[gnu::always_inline]] inline void mul_short(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
    switch (an * 4 + bn) {
    case 9: return mul_fixed<2, 1>(r, a, b);
    case 10: return mul_fixed<2, 2>(r, a, b);
    case 13: return mul_fixed<3, 1>(r, a, b);
    case 14: return mul_fixed<3, 2>(r, a, b);
    case 15: return mul_fixed<3, 3>(r, a, b);
    case 17: return mul_fixed<4, 1>(r, a, b);
    case 18: return mul_fixed<4, 2>(r, a, b);
    case 19: return mul_fixed<4, 3>(r, a, b);
    default: return mul_fixed<4, 4>(r, a, b);
    }
}

// r[0:8) = a^2 with mulx, whose products leave the flags alone, so the
// carry chains run across them: the six off-diagonal products row by row
// in registers, one add chain doubling them, one adding the squares. The
// low three limbs are read straight from the Digits at x (a copy on the
// stack would be read back before its stores retire), the top one, a3,
// comes in a register. r may point at Digits (the stores are in the asm);
// returns the top limb.
inline Limb sqr4_adx(void* r, const Digit* x, Limb a3) {
    Limb t1, t2, t3, t4, t5, t6, t7, u, v;
    __asm__ volatile(
        "mov (%[a]), %%rdx\n\t"
        "mulx 8(%[a]), %[t1], %[t2]\n\t"
        "mulx 16(%[a]), %[u], %[t3]\n\t"
        "add %[u], %[t2]\n\t"
        "mulx %[a3], %[u], %[t4]\n\t"
        "adc %[u], %[t3]\n\t"
        "adc $0, %[t4]\n\t"
        "mov 8(%[a]), %%rdx\n\t"
        "mulx 16(%[a]), %[u], %[v]\n\t"
        "add %[u], %[t3]\n\t"
        "adc %[v], %[t4]\n\t"
        "mulx %[a3], %[u], %[t5]\n\t"
        "adc $0, %[t5]\n\t"
        "add %[u], %[t4]\n\t"
        "adc $0, %[t5]\n\t"
        "mov 16(%[a]), %%rdx\n\t"
        "mulx %[a3], %[u], %[t6]\n\t"
        "add %[u], %[t5]\n\t"
        "adc $0, %[t6]\n\t"
        "xor %k[t7], %k[t7]\n\t"
        "add %[t1], %[t1]\n\t"
        "adc %[t2], %[t2]\n\t"
        "adc %[t3], %[t3]\n\t"
        "adc %[t4], %[t4]\n\t"
        "adc %[t5], %[t5]\n\t"
        "adc %[t6], %[t6]\n\t"
        "adc %[t7], %[t7]\n\t"
        "mov (%[a]), %%rdx\n\t"
        "mulx %%rdx, %[u], %[v]\n\t"
        "mov %[u], (%[r])\n\t"
        "add %[v], %[t1]\n\t"
        "mov 8(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[u], %[v]\n\t"
        "adc %[u], %[t2]\n\t"
        "adc %[v], %[t3]\n\t"
        "mov 16(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[u], %[v]\n\t"
        "adc %[u], %[t4]\n\t"
        "adc %[v], %[t5]\n\t"
        "mov %[a3], %%rdx\n\t"
        "mulx %%rdx, %[u], %[v]\n\t"
        "adc %[u], %[t6]\n\t"
        "adc %[v], %[t7]\n\t"
        "mov %[t1], 8(%[r])\n\t"
        "mov %[t2], 16(%[r])\n\t"
        "mov %[t3], 24(%[r])\n\t"
        "mov %[t4], 32(%[r])\n\t"
        "mov %[t5], 40(%[r])\n\t"
        "mov %[t6], 48(%[r])\n\t"
        "mov %[t7], 56(%[r])"
        : [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5), [t6] "=&r"(t6),
          [t7] "=&r"(t7), [u] "=&r"(u), [v] "=&r"(v)
        : [r] "r"(r), [a] "r"(x), [a3] "r"(a3)
        : "rdx", "cc", "memory");
    return t7;
}

// r[0:8) = a[0:4) * b[0:4) with mulx, row by row: five limbs of the sum in
// registers used round-robin (row j adds into positions j..j+4 and retires
// position j), the low halves of a row on the CF chain, the high halves on
// the OF chain. r, a and b may point at Digits (every access is in the
// asm); returns the top limb.
inline Limb mul4x4_adx(void* r, const void* a, const void* b) {
    Limb w0, w1, w2, w3, w4, u, v, z;
#define QALDOR_ROW(off, p0, p1, p2, p3, p4)         \
    "xor %k[z], %k[z]\n\t"                          \
    "mov " off "(%[b]), %%rdx\n\t"                 \
    "mulx (%[a]), %[u], %[v]\n\t"                  \
    "adcx %[u], %[" p0 "]\n\t"                      \
    "adox %[v], %[" p1 "]\n\t"                      \
    "mulx 8(%[a]), %[u], %[v]\n\t"                 \
    "adcx %[u], %[" p1 "]\n\t"                      \
    "adox %[v], %[" p2 "]\n\t"                      \
    "mulx 16(%[a]), %[u], %[v]\n\t"                \
    "adcx %[u], %[" p2 "]\n\t"                      \
    "adox %[v], %[" p3 "]\n\t"                      \
    "mulx 24(%[a]), %[u], %[" p4 "]\n\t"           \
    "adcx %[u], %[" p3 "]\n\t"                      \
    "adox %[z], %[" p4 "]\n\t"                      \
    "adcx %[z], %[" p4 "]\n\t"                      \
    "mov %[" p0 "], " off "(%[r])\n\t"
    __asm__ volatile(
        "mov (%[b]), %%rdx\n\t"
        "mulx (%[a]), %[w0], %[w1]\n\t"
        "mulx 8(%[a]), %[u], %[w2]\n\t"
        "add %[u], %[w1]\n\t"
        "mulx 16(%[a]), %[u], %[w3]\n\t"
        "adc %[u], %[w2]\n\t"
        "mulx 24(%[a]), %[u], %[w4]\n\t"
        "adc %[u], %[w3]\n\t"
        "adc $0, %[w4]\n\t"
        "mov %[w0], (%[r])\n\t"
        QALDOR_ROW("8", "w1", "w2", "w3", "w4", "w0")
        QALDOR_ROW("16", "w2", "w3", "w4", "w0", "w1")
        QALDOR_ROW("24", "w3", "w4", "w0", "w1", "w2")
        "mov %[w4], 32(%[r])\n\t"
        "mov %[w0], 40(%[r])\n\t"
        "mov %[w1], 48(%[r])\n\t"
        "mov %[w2], 56(%[r])"
        : [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [w4] "=&r"(w4), [u] "=&r"(u),
          [v] "=&r"(v), [z] "=&r"(z)
        : [r] "r"(r), [a] "r"(a), [b] "r"(b)
        : "rdx", "cc", "memory");
#undef QALDOR_ROW
    return w2;
}

// r = a^2 for 2 <= an <= 4.
[[gnu::always_inline]] inline void sqr_short(Limb* r, const Limb* a, int an) {
    switch (an) {
    case 2: return sqr_fixed<2>(r, a);
    case 3: return sqr_fixed<3>(r, a);
    default: return sqr_fixed<4>(r, a);
    }
}
}  // namespace

// ==== Digit loops ====================================================================

Digit nat_add_n(Digit* x, int n, const Digit* y) {
    unsigned char c = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        unsigned long long s;
        c = __builtin_ia32_addcarryx_u64(c, load4(x + i), load4(y + i), &s);
        store4(x + i, s);
    }
    unsigned cc = c;
    for (; i < n; ++i) {
        cc += unsigned(x[i]) + y[i];
        x[i] = Digit(cc);
        cc >>= 16;
    }
    return Digit(cc);
}

// r[0:n) = a[0:n) - b[0:n); r may be a or b (each Digit is read before
// its place is written).  Returns the borrow out.
static Digit sub_n_into(Digit* r, const Digit* a, const Digit* b, int n) {
    unsigned char c = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        unsigned long long s;
        c = _subborrow_u64(c, load4(a + i), load4(b + i), &s);
        store4(r + i, s);
    }
    unsigned bb = c;
    for (; i < n; ++i) {
        unsigned t = unsigned(a[i]) - b[i] - bb;
        r[i] = Digit(t);
        bb = (t >> 16) & 1;
    }
    return Digit(bb);
}

Digit nat_sub_n(Digit* x, int n, const Digit* y) { return sub_n_into(x, x, y, n); }

Digit nat_rsub_n(Digit* x, int n, const Digit* y) { return sub_n_into(x, y, x, n); }

int nat_add_word(Digit* x, int n, Digit w) {
    unsigned c = w;
    for (int i = 0; i < n && c; ++i) {
        c += x[i];
        x[i] = Digit(c);
        c >>= 16;
    }
    if (c) x[n++] = Digit(c);
    return n;
}

int nat_sub_word(Digit* x, int n, Digit w) {
    if (n <= 0) return 0;
    unsigned b = w;
    for (int i = 0; i < n && b; ++i) {
        unsigned t = unsigned(x[i]) - b;
        x[i] = Digit(t);
        b = (t >> 16) & 1;
    }
    return x[n - 1] == 0 ? n - 1 : n;
}

void nat_copy(const Digit* src, int n, Digit* dst) {
    if (n > 0) std::memmove(dst, src, std::size_t(n) * 2);
}

void nat_copy_up(const Digit* src, int n, Digit* dst) {
    if (n > 0) std::memmove(dst, src, std::size_t(n) * 2);
}

int nat_cmp(const Digit* x, int m, const Digit* y, int n) {
    if (m != n) return m < n ? -1 : 1;
    int i = n;
    for (; i >= 4; i -= 4) {
        Limb a = load4(x + i - 4), b = load4(y + i - 4);
        if (a != b) return a < b ? -1 : 1;
    }
    for (--i; i >= 0; --i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

int nat_shl_bits(Digit* x, int n, int b) {
    if (b == 0 || n <= 0) return n;
    Digit out = Digit(x[n - 1] >> (16 - b));
    int i = n - 1;
    // Digits i-3..i from a limb, the Digit below supplying the incoming bits.
    for (; i >= 4; i -= 4) {
        Limb v = load4(x + i - 3);
        store4(x + i - 3, (v << b) | (Limb(x[i - 4]) >> (16 - b)));
    }
    for (; i > 0; --i) x[i] = Digit((x[i] << b) | (x[i - 1] >> (16 - b)));
    x[0] = Digit(x[0] << b);
    if (out) x[n++] = out;
    return n;
}

int nat_shr_bits(Digit* x, int n, int b) {
    if (b == 0 || n <= 0) return n;
    int i = 0;
    for (; i + 4 < n; i += 4) {
        Limb v = load4(x + i);
        store4(x + i, (v >> b) | (Limb(x[i + 4]) << (64 - b)));
    }
    for (; i < n - 1; ++i) x[i] = Digit((x[i] >> b) | (x[i + 1] << (16 - b)));
    x[n - 1] = Digit(x[n - 1] >> b);
    return x[n - 1] == 0 ? n - 1 : n;
}

void nat_fill(Digit* x, int n, Digit w) {
    for (int i = 0; i < n; ++i) x[i] = w;
}

void nat_not(Digit* x, int n) {
    for (int i = 0; i < n; ++i) x[i] = Digit(~x[i]);
}

void nat_and_n(Digit* x, int n, const Digit* y) {
    for (int i = 0; i < n; ++i) x[i] &= y[i];
}
void nat_or_n(Digit* x, int n, const Digit* y) {
    for (int i = 0; i < n; ++i) x[i] |= y[i];
}
void nat_xor_n(Digit* x, int n, const Digit* y) {
    for (int i = 0; i < n; ++i) x[i] ^= y[i];
}

int nat_mul_word(const Digit* src, int n, Digit w, Digit* dst) {
    if (n <= 0 || w == 0) return 0;
    Limb c = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        u128 p = u128(load4(src + i)) * w + c;
        store4(dst + i, Limb(p));
        c = Limb(p >> 64);
    }
    for (; i < n; ++i) {
        Limb p = Limb(src[i]) * w + c;
        dst[i] = Digit(p);
        c = p >> 16;
    }
    if (c) dst[n++] = Digit(c);
    return n;
}

namespace {

// Shared loop of nat_divmod_word and nat_mod_word: the top n % 4 Digits one
// at a time, then four Digits per step by a preinverted 128 / 64 division
// with the divisor shifted to the top of a limb.
Digit divmod_word_loop(const Digit* x, int n, Digit w, Digit* q) {
    unsigned r = 0;
    int i = n - 1;
    for (; i >= 0 && (i + 1) % 4 != 0; --i) {
        unsigned t = (r << 16) | x[i];
        if (q) q[i] = Digit(t / w);
        r = t % w;
    }
    if (i < 0) return Digit(r);
    int sh = 64 - std::bit_width(unsigned(w));  // 48..63
    Limb d = Limb(w) << sh;
    Limb v = reciprocal(d);
    Limb rem = r;
    for (; i >= 3; i -= 4) {
        Limb u = load4(x + i - 3);
        Limb rr;
        Limb qi = div_2by1(rr, (rem << sh) | (u >> (64 - sh)), u << sh, d, v);
        rem = rr >> sh;
        if (q) store4(q + i - 3, qi);
    }
    return Digit(rem);
}

}  // namespace

int nat_divmod_word(Digit* x, int n, Digit w, Digit& r) {
    if (w == 0 || n <= 0) {
        r = 0;
        return 0;
    }
    r = divmod_word_loop(x, n, w, x);
    return x[n - 1] == 0 ? n - 1 : n;
}

Digit nat_mod_word(const Digit* x, int n, Digit w) {
    if (w == 0 || n <= 0) return 0;
    return divmod_word_loop(x, n, w, nullptr);
}

int nat_from_u32(std::uint32_t v, Digit* dst) {
    if (v == 0) return 0;
    dst[0] = Digit(v);
    if (v < 65536) return 1;
    dst[1] = Digit(v >> 16);
    return 2;
}

std::uint32_t nat_to_u32(const Digit* x, int n) {
    if (n <= 0) return 0;
    if (n == 1) return x[0];
    return x[0] | (std::uint32_t(x[1]) << 16);
}

Digit isqrt32(std::uint32_t v) { return Digit(isqrt64(v)); }

int word_bit_length(Digit w) { return std::bit_width(unsigned(w)); }

int word_hex_length(Digit w) { return (std::bit_width(unsigned(w)) + 3) / 4; }

int u32_bit_length(Digit low, Digit high) { return high ? 16 + word_bit_length(high) : word_bit_length(low); }

// ==== Multi-precision routines =========================================================

int nat_shift_long(Digit* x, int n, std::int32_t s) {
    if (s == 0 || n <= 0) return n;
    if (s > 0) {
        int a = s / 16, b = s % 16;
        nat_copy_up(x, n, x + a);
        int len = nat_shl_bits(x + a, n, b);
        nat_fill(x, a, 0);
        return len + a;
    }
    std::int64_t t = -std::int64_t(s);
    if (t / 16 >= n) return 0;
    int a = int(t / 16), b = int(t % 16);
    nat_copy(x + a, n - a, x);
    return nat_shr_bits(x, n - a, b);
}

int nat_shift(Digit* x, int n, int s) { return nat_shift_long(x, n, s); }

int nat_add(Digit* x, int m, const Digit* y, int n) {
    int len;
    Digit c;
    if (m < n) {
        nat_copy(y + m, n - m, x + m);
        c = nat_add_n(x, m, y);
        len = n;
        for (int i = m; i < n && c; ++i) c = ++x[i] == 0;
    } else {
        c = nat_add_n(x, n, y);
        len = m;
        for (int i = n; i < m && c; ++i) c = ++x[i] == 0;
    }
    if (c) x[len++] = 1;
    return len;
}

int nat_sub(Digit* x, int m, const Digit* y, int n) {
    Digit b = nat_sub_n(x, n, y);
    for (int i = n; i < m && b; ++i) b = x[i]-- == 0;
    while (m > 0 && x[m - 1] == 0) --m;
    return m;
}

int nat_rsub(Digit* x, int m, const Digit* y, int n) {
    Digit b = nat_rsub_n(x, m, y);
    for (int i = m; i < n; ++i) {
        unsigned t = unsigned(y[i]) - b;
        x[i] = Digit(t);
        b = (t >> 16) & 1;
    }
    while (n > 0 && x[n - 1] == 0) --n;
    return n;
}

// The product of two Digit arrays in limbs, taken from the arena (the caller
// restores arena_top); a square is converted once.
static Limb* limb_product(const Digit* x, int m, const Digit* y, int n) {
    Limb* a = take((m + 3) / 4);
    int an = to_limbs(a, x, m);
    const Limb* b = a;
    int bn = an;
    if (x != y || m != n) {
        Limb* bb = take((n + 3) / 4);
        bn = to_limbs(bb, y, n);
        b = bb;
    }
    Limb* r = take(std::size_t(an) + bn);
    lmul(r, a, an, b, bn);
    return r;
}

// Up to 16 Digits each (four limbs), not both within one limb: the
// unrolled products above. Kept out of nat_mul so that its one-limb path
// does not pay for this one's registers.
[[gnu::noinline]] static int mul_short_digits(const Digit* x, int m, const Digit* y, int n, Digit* dst) {
    const int len = m + n;
    Limb a[4] = {}, b[4] = {}, r[8];
    if (x == y && m == n && m > 12 && have_adx()) {
        // Four limbs, the top one from the last four Digits.
        const Limb top = load4(x + m - 4) >> (16 * (16 - m));
        if (m == 16) return Digit(sqr4_adx(dst, x, top) >> 48) == 0 ? 31 : 32;
        sqr4_adx(r, x, top);
        store_limbs_short(dst, len, r);
        return Digit(r[(len - 1) / 4] >> (16 * ((len - 1) % 4))) == 0 ? len - 1 : len;
    }
    if (m == 16 && n == 16 && have_adx()) return Digit(mul4x4_adx(dst, x, y) >> 48) == 0 ? 31 : 32;
    const int an = load_limbs_short(a, x, m);
    if (x == y && m == n) {
        sqr_short(r, a, an);
    } else {
        const int bn = load_limbs_short(b, y, n);
        if (an >= bn) mul_short(r, a, an, b, bn);
        else mul_short(r, b, bn, a, an);
    }
    store_limbs_short(dst, len, r);
    // The top Digit from the register (reading it back from dst would wait
    // on the stores).
    return Digit(r[(len - 1) / 4] >> (16 * ((len - 1) % 4))) == 0 ? len - 1 : len;
}

// x[0:m) * v for m >= 5 and a one-limb v of n Digits (2 <= n <= 4): the
// limbs of x read and the product's limbs written in place, so that nothing
// goes through the stack or the arena.
[[gnu::noinline]] static int mul_limb_digits(const Digit* x, int m, Limb v, int n, Digit* dst) {
    const int len = m + n, full = m / 4, rem = m % 4;
    Limb c = 0;
    int i = 0;
    // Four limbs per step: the products are independent, only the carry
    // adds chain.
    if (have_adx()) {
        for (; i + 4 <= full; i += 4) {
            // dst[4i:4i+16) = x[4i:4i+16) * v + c, one mulx per limb and one
            // carry chain, read and written on the Digits.
            Limb l0, l1, l2, h0, h1, h2;
            __asm__ volatile(
                "mulx (%[x]), %[l0], %[h0]\n\t"
                "add %[c], %[l0]\n\t"
                "mulx 8(%[x]), %[l1], %[h1]\n\t"
                "adc %[h0], %[l1]\n\t"
                "mulx 16(%[x]), %[l2], %[h2]\n\t"
                "adc %[h1], %[l2]\n\t"
                "mulx 24(%[x]), %[h0], %[c]\n\t"
                "adc %[h2], %[h0]\n\t"
                "adc $0, %[c]\n\t"
                "mov %[l0], (%[r])\n\t"
                "mov %[l1], 8(%[r])\n\t"
                "mov %[l2], 16(%[r])\n\t"
                "mov %[h0], 24(%[r])"
                : [c] "+&r"(c), [l0] "=&r"(l0), [l1] "=&r"(l1), [l2] "=&r"(l2), [h0] "=&r"(h0), [h1] "=&r"(h1),
                  [h2] "=&r"(h2)
                : [x] "r"(x + 4 * i), [r] "r"(dst + 4 * i), "d"(v)
                : "cc", "memory");
        }
    }
    for (; i + 4 <= full; i += 4) {
        u128 p0 = u128(load4(x + 4 * i)) * v, p1 = u128(load4(x + 4 * i + 4)) * v;
        u128 p2 = u128(load4(x + 4 * i + 8)) * v, p3 = u128(load4(x + 4 * i + 12)) * v;
        p0 += c;
        p1 += Limb(p0 >> 64);
        p2 += Limb(p1 >> 64);
        p3 += Limb(p2 >> 64);
        store4(dst + 4 * i, Limb(p0));
        store4(dst + 4 * i + 4, Limb(p1));
        store4(dst + 4 * i + 8, Limb(p2));
        store4(dst + 4 * i + 12, Limb(p3));
        c = Limb(p3 >> 64);
    }
    for (; i < full; ++i) {
        u128 p = u128(load4(x + 4 * i)) * v + c;
        store4(dst + 4 * i, Limb(p));
        c = Limb(p >> 64);
    }
    Digit top;
    if (rem == 0) {
        store_short(dst + m, n, c);
        top = Digit(c >> (16 * (n - 1)));
    } else {
        // The top rem Digits of x (from the last four, shifted down) times v
        // plus the carry: rem + n Digits (3..7) from dst[4 full] on.
        u128 p = u128(load4(x + m - 4) >> (16 * (4 - rem))) * v + c;
        const int k = rem + n;
        if (k >= 4) {
            store4(dst + 4 * full, Limb(p));
            store4(dst + len - 4, Limb(p >> (16 * (k - 4))));
        } else {
            store_short(dst + 4 * full, k, Limb(p));
        }
        top = Digit(p >> (16 * (k - 1)));
    }
    return top == 0 ? len - 1 : len;
}

// A basecase product of up to kRowsMax limbs by fewer than the Karatsuba
// cut-over, or such a square: the operands go to stack limbs and the
// product comes back by word moves (the last four Digits by one move that
// may overlap the one before), with no arena and no library copy around
// the one call of the rows. At these lengths those copies cost as much as
// the product when the processor's front end is shared.
[[gnu::noinline]] static int mul_mid_digits(const Digit* x, int m, const Digit* y, int n, Digit* dst) {
    Limb a[kRowsMax], b[kRowsMax], r[2 * kRowsMax];
    const int an = (m + 3) / 4;
    load_shifted(a, x, m, 0);
    if (x == y && m == n) {
        sqr_basecase(r, a, an);
    } else {
        load_shifted(b, y, n, 0);
        mul_basecase(r, a, an, b, (n + 3) / 4);
    }
    const int len = m + n;
    const Digit* rd = reinterpret_cast<const Digit*>(r);
    for (int i = 0; i + 4 <= len; i += 4) store4(dst + i, load4(rd + i));
    store4(dst + len - 4, load4(rd + len - 4));
    return dst[len - 1] == 0 ? len - 1 : len;
}

[[gnu::noinline]] static int mul_long_digits(const Digit* x, int m, const Digit* y, int n, Digit* dst) {
    std::size_t mark = arena_top;
    Limb* r = limb_product(x, m, y, n);
    // The product is below 65536^(m+n): exactly m + n Digits, the top maybe 0.
    int len = m + n;
    std::memcpy(dst, r, std::size_t(len) * 2);
    arena_top = mark;
    if (dst[len - 1] == 0) --len;
    return len;
}

int nat_mul(const Digit* x, int m, const Digit* y, int n, Digit* dst, Digit* work) {
    if (m <= 0 || n <= 0) return 0;
    if (n == 1) return nat_mul_word(x, m, y[0], dst);
    if (m == 1) return nat_mul_word(y, n, x[0], dst);
    if (m <= 4 && n <= 4) {
        // m + n is 4..8 here: the low four Digits, then the four ending at
        // the top (the overlap gets the same Digits twice).
        const int len = m + n;
        u128 p = u128(load_short(x, m)) * load_short(y, n);
        store4(dst, Limb(p));
        store4(dst + len - 4, Limb(p >> (16 * (len - 4))));
        return Digit(p >> (16 * (len - 1))) == 0 ? len - 1 : len;
    }
    if (n <= 4 && m <= 64) return mul_limb_digits(x, m, load_short(y, n), n, dst);
    if (m <= 4 && n <= 64) return mul_limb_digits(y, n, load_short(x, m), m, dst);
    if (m <= 16 && n <= 16) return mul_short_digits(x, m, y, n, dst);
    if (m >= n && m <= 4 * kRowsMax && n <= 4 * (kKaratsubaLimbs - 1)) return mul_mid_digits(x, m, y, n, dst);
    if (n > m && n <= 4 * kRowsMax && m <= 4 * (kKaratsubaLimbs - 1)) return mul_mid_digits(y, n, x, m, dst);
    return mul_long_digits(x, m, y, n, dst);
}

int nat_divmod(Digit* x, int m, const Digit* y, int n, Digit* q, int& r, Digit* work) {
    if (n <= 0) {
        r = 0;
        return 0;
    }
    if (m < n || (m == n && nat_cmp(x, m, y, n) < 0)) {
        r = m;
        return 0;
    }
    Digit* qd = (q == work) ? nullptr : q;
    int rn;
    if (m <= 8 && n <= 4) {
        // A dividend of two limbs at most by one limb: one hardware division,
        // after a second for the high limb when that is not below the divisor
        // (so that the low quotient fits a limb). Straight-line loads and
        // stores of the few Digits.
        const Limb d = load_short(y, n);
        const Limb hi = m > 4 ? load_short(x + 4, m - 4) : 0;
        const Limb lo = load_short(x, m < 4 ? m : 4);
        Limb qh = 0, rem = hi, ql;
        if (hi >= d) {
            qh = hi / d;
            rem = hi % d;
        }
        __asm__("divq %4" : "=a"(ql), "=d"(rem) : "a"(lo), "d"(rem), "rm"(d) : "cc");
        const int qn = qh ? 4 + digit_count(qh) : digit_count(ql);
        if (qd) {
            if (qh) {
                store4(qd, ql);
                store_short(qd + 4, qn - 4, qh);
            } else {
                store_short(qd, qn, ql);
            }
        }
        // x[0:m) = rem, zero above: for m >= 4 the top four Digits cleared,
        // then the low four written over any overlap.
        if (m >= 4) {
            store4(x + m - 4, 0);
            store4(x, rem);
        } else {
            store_short(x, m, rem);
        }
        r = digit_count(rem);
        return qn;
    }
    int qn = div_digits(x, m, y, n, qd, x, &rn);
    r = rn;
    return qn;
}

int nat_mod(Digit* x, int m, const Digit* y, int n, Digit* work) {
    int r;
    nat_divmod(x, m, y, n, nullptr, r, work);
    return r;
}

int nat_mul_high(int k, const Digit* x, int m, const Digit* y, int n, Digit* dst, Digit* work) {
    if (m <= 0 || n <= 0 || m + n <= k) return 0;
    if (k < 0) k = 0;
    std::size_t mark = arena_top;
    Limb* r = limb_product(x, m, y, n);
    int len = m + n - k;
    std::memcpy(dst, reinterpret_cast<const unsigned char*>(r) + 2 * std::size_t(k), std::size_t(len) * 2);
    arena_top = mark;
    while (len > 0 && dst[len - 1] == 0) --len;
    return len;
}

int nat_div_scaled(int k, const Digit* x, int m, const Digit* y, int n, Digit* q, Digit* work) {
    if (m <= 0 || n <= 0) return 0;
    if (k < 0) k = 0;
    int an = m + k;
    if (an < n) return 0;
    std::size_t dmark = digit_arena_top;
    Digit* a = take_digits(an);
    nat_fill(a, k, 0);
    nat_copy(x, m, a + k);
    int qn = 0;
    if (an > n || nat_cmp(a, an, y, n) >= 0) qn = div_digits(a, an, y, n, q, nullptr, nullptr);
    digit_arena_top = dmark;
    return qn;
}

Digit word_gcd(Digit a, Digit b) {
    while (b) {
        Digit t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int nat_pow_word(const Digit* x, int m, Digit e, Digit* dst, Digit* t, Digit* work) {
    if (e == 0) {
        dst[0] = 1;
        return 1;
    }
    if (m <= 0) return 0;
    nat_copy(x, m, dst);
    int len = m;
    for (int bit = word_bit_length(e) - 2; bit >= 0; --bit) {
        int tl = nat_mul(dst, len, dst, len, t, work);
        if ((e >> bit) & 1) len = nat_mul(t, tl, x, m, dst, work);
        else {
            nat_copy(t, tl, dst);
            len = tl;
        }
    }
    return len;
}

int nat_pow_digit_trunc(int a, Digit b, Digit e, Digit* dst, int& g, Digit* work) {
    g = 0;
    if (e == 0) {
        dst[0] = 1;
        return 1;
    }
    if (b == 0) return 0;
    if (a < 1) a = 1;
    std::size_t dmark = digit_arena_top;
    Digit* cur = take_digits(std::size_t(a) + 1);
    Digit* sq = take_digits(2 * std::size_t(a) + 2);
    cur[0] = b;
    int len = 1;
    for (int bit = word_bit_length(e) - 2; bit >= 0; --bit) {
        int sl = nat_mul(cur, len, cur, len, sq, nullptr);
        g *= 2;
        int drop = sl > a ? sl - a : 0;
        nat_copy(sq + drop, sl - drop, cur);
        len = sl - drop;
        g += drop;
        if ((e >> bit) & 1) {
            len = nat_mul_word(cur, len, b, cur);
            if (len == a + 1) {
                nat_copy(cur + 1, a, cur);
                len = a;
                g += 1;
            }
        }
    }
    nat_copy(cur, len, dst);
    digit_arena_top = dmark;
    return len;
}

int nat_isqrt(Digit* x, int m, Digit* root, Digit* work) {
    if (m <= 2) return nat_from_u32(isqrt32(nat_to_u32(x, m)), root);
    if (m <= 4) return store_word(isqrt64(word_of(x, m)), root);
    std::size_t mark = arena_top;
    Limb* a = take((m + 3) / 4);
    int an = to_limbs(a, x, m);
    Limb* r = take(std::size_t(an) / 2 + 2);
    int rn = lisqrt(r, a, an);
    int len = from_limbs(root, r, rn);
    arena_top = mark;
    return len;
}
