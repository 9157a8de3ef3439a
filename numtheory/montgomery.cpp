// Montgomery multiplication on 64-bit limbs, and the modular power built on
// it with a sliding window over the exponent.
//
// A residue a is held as a·R mod m (R = 2^(64n), n limbs).  The product of
// two such forms, divided by R (REDC), is again a form; REDC replaces the
// division by n multiply-adds of the limb q = t0·(−m^-1) mod 2^64, which
// makes the low limb vanish.  Inputs below m give a REDC input below m·R, so
// one conditional subtraction brings the result below m.
#include "numtheory/montgomery.h"

#include <cstring>

#include "arith/nat_limbs.h"
#include "numtheory/mont_rows.h"

namespace {

using Limb = std::uint64_t;
using u128 = unsigned __int128;

constexpr int max_limbs = (mont_max_digits + 3) / 4;
// The window table holds up to 128 odd powers; m, the product, the
// running residue and (for the fast reduction) -m^-1 take the rest.
constexpr int table_entries = 128;
alignas(64) Limb arena[(table_entries + 5) * (max_limbs + 2)];

int limbs_of(Limb* a, const Digit* x, int nx, int n) {
    std::memset(a, 0, std::size_t(n) * sizeof(Limb));
    std::memcpy(a, x, std::size_t(nx) * sizeof(Digit));
    return n;
}

// From this modulus length on (limbs of 64 bits), products and reductions
// follow the kernel's fast multiplication: the product or square by its
// basecase / Karatsuba / Toom routines, and the kernel's REDC (redc_n).
// Below it the quadratic REDC rows are cheaper: the assembler rows of
// mont_rows.h (unrolled to 40 limbs, in blocks of 32 above). Swept with
// BM_nat_powm over builds with 41, 81 and 129, interleaved, two rounds on a
// shared machine (load 8), milliseconds for 41 / 129: 3072 bits (48 limbs)
// 9.8 / 7.1, 4096 bits 19.4 / 15.6, 5120 bits 28.0 / 24.3, 6144 bits
// 36.7 / 34.6, 7168 bits (112 limbs) 46.0 / 45.8, 8192 bits 56.0 / 58.8.
// After the kernel's REDC moved to a wrapped product, again (81 / 129):
// 5120 bits 23.7 / 24.0, 6144 bits (96 limbs) 34.0 / 33.4, 7168 bits
// 43.2 / 45.0, 8192 bits 53.5 / 58.1; 100 taken. An earlier sweep against
// builds with 8, 16, 24 and 32: the rows won at every length to 40 limbs
// (1024 bits 0.55 / 0.28 ms with 8 / 41). Without BMI2/ADX (no assembler
// rows) the generic rows lose from 8 limbs on, so the cut-over is 8 there.
#ifndef QALDOR_MONT_FAST_LIMBS
#define QALDOR_MONT_FAST_LIMBS 100
#endif
#ifndef QALDOR_MONT_FAST_LIMBS_PORTABLE
#define QALDOR_MONT_FAST_LIMBS_PORTABLE 8
#endif
// The products and squares themselves go through the kernel's routines
// from this length on (all the lengths here): its basecase and squaring
// rows beat the rows below by 7% at 384 bits and 10% at 1024 bits
// (BM_nat_powm, builds with 2 and "never", best of five), and the two were
// even at 160 bits. Callers that build a Mont of their own (the limb-level
// products for other threads) leave `kernel` false: the kernel's arena is
// not theirs to share.
#ifndef QALDOR_MONT_KERNEL_PRODUCT_LIMBS
#define QALDOR_MONT_KERNEL_PRODUCT_LIMBS 2
#endif
constexpr int kernel_product_limbs = QALDOR_MONT_KERNEL_PRODUCT_LIMBS;

struct Mont {
    int n;
    Limb inv;  // -m0^-1 mod 2^64
    const Limb* m;
    bool adx;  // the mulx row loop may run
    const Limb* minv;  // -m^-1 mod R (n limbs), for the fast reduction; null below fast_limbs()
    bool kernel;  // products by the kernel's routines (else the rows here)
    bool rows;  // the whole product by the assembler rows of mont_rows.h
};

// r[0:n) += a[0:n)·b; returns the carry limb.
Limb addmul_1_c(Limb* r, const Limb* a, int n, Limb b) {
    Limb carry = 0;
    for (int j = 0; j < n; ++j) {
        u128 p = u128(a[j]) * b + r[j] + carry;
        r[j] = Limb(p);
        carry = Limb(p >> 64);
    }
    return carry;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QALDOR_MONT_ADX 1
// r[0:n) += a[0:n)·b, returns the carry limb.  The carries of the low
// halves run in CF (adcx), those of the high halves in OF (adox), so the
// two chains interleave; n % 4 limbs first, then four per pass.  Nothing
// between the passes touches the flags (mov, lea, jrcxz).
__attribute__((target("bmi2,adx"))) Limb addmul_1_adx(Limb* r, const Limb* a, long n, Limb b) {
    Limb lo, hi, prev = 0;
    long idx = -(n & 3);
    const Limb* ae = a + (n & 3);
    Limb* re = r + (n & 3);
    const Limb* ae2 = a + n;
    Limb* re2 = r + n;
    long idx2 = -(n & ~3L);
    __asm__ volatile(
        "xor %%eax, %%eax\n\t"
        "1:\n\t"
        "jrcxz 2f\n\t"
        "mulx (%[ae],%%rcx,8), %[lo], %[hi]\n\t"
        "adcx (%[re],%%rcx,8), %[lo]\n\t"
        "adox %[prev], %[lo]\n\t"
        "mov %[lo], (%[re],%%rcx,8)\n\t"
        "mov %[hi], %[prev]\n\t"
        "lea 1(%%rcx), %%rcx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "mov %[i2], %%rcx\n\t"
        "jmp 4f\n\t"
        "3:\n\t"
        "mulx (%[ae2],%%rcx,8), %[lo], %[hi]\n\t"
        "adcx (%[re2],%%rcx,8), %[lo]\n\t"
        "adox %[prev], %[lo]\n\t"
        "mov %[lo], (%[re2],%%rcx,8)\n\t"
        "mulx 8(%[ae2],%%rcx,8), %[lo], %[prev]\n\t"
        "adcx 8(%[re2],%%rcx,8), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], 8(%[re2],%%rcx,8)\n\t"
        "mulx 16(%[ae2],%%rcx,8), %[lo], %[hi]\n\t"
        "adcx 16(%[re2],%%rcx,8), %[lo]\n\t"
        "adox %[prev], %[lo]\n\t"
        "mov %[lo], 16(%[re2],%%rcx,8)\n\t"
        "mulx 24(%[ae2],%%rcx,8), %[lo], %[prev]\n\t"
        "adcx 24(%[re2],%%rcx,8), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], 24(%[re2],%%rcx,8)\n\t"
        "lea 4(%%rcx), %%rcx\n\t"
        "4:\n\t"
        "jrcxz 5f\n\t"
        "jmp 3b\n\t"
        "5:\n\t"
        "mov $0, %[lo]\n\t"
        "adcx %[lo], %[prev]\n\t"
        "adox %[lo], %[prev]\n\t"
        : [prev] "+&r"(prev), [lo] "=&r"(lo), [hi] "=&r"(hi), "+c"(idx)
        : [ae] "r"(ae), [re] "r"(re), [ae2] "r"(ae2), [re2] "r"(re2), [i2] "r"(idx2), "d"(b)
        : "rax", "cc", "memory");
    return prev;
}

// The kernel's one check (cpuid, once), so a QALDOR_NO_ADX build keeps these
// rows portable too.
bool cpu_has_adx() { return nat_limbs::have_adx(); }
#else
bool cpu_has_adx() { return false; }
#endif

// Whether the assembler rows of mont_rows.h take the whole product for n
// limbs (below the fast reduction's cut-over in the power; every length
// they have for the callers' rings).
bool rows_fit(int n) { return n >= mont_rows_min && n <= mont_rows_long_max && mont_rows_usable(); }

// The fast reduction's cut-over on this processor.
int fast_limbs() { return mont_rows_usable() ? QALDOR_MONT_FAST_LIMBS : QALDOR_MONT_FAST_LIMBS_PORTABLE; }

// The row loop of every product and reduction here: mulx with two carry
// chains where the processor has them (about twice the speed), else the
// portable loop.  Both compute the same limbs.
inline Limb addmul_1(Limb* r, const Limb* a, int n, Limb b, bool adx) {
#ifdef QALDOR_MONT_ADX
    if (adx) return addmul_1_adx(r, a, n, b);
#else
    (void)adx;
#endif
    return addmul_1_c(r, a, n, b);
}

// r = (t + q·m) / R for the q that clears t[0:n), below m; t has 2n + 1
// limbs (t[2n] = 0 on entry) and is destroyed.  For t < m·R the quotient is
// below 2m, so one conditional subtraction suffices.
void redc(Limb* r, Limb* t, const Mont& c) {
    const int n = c.n;
    const Limb* m = c.m;
    // Row i clears t[i]; its carry belongs at t[i + n], above every limb a
    // later row's q is read from, so it is parked in t[i] and all carries
    // are added in one pass at the end (instead of a carry run per row).
    for (int i = 0; i < n; ++i) t[i] = addmul_1(t + i, m, n, t[i] * c.inv, c.adx);
    Limb* u = t + n;
    bool ge = (nat_limbs::ladd_n(u, u, t, n) | t[2 * n]) != 0;
    if (!ge) {
        ge = true;
        for (int j = n - 1; j >= 0; --j) {
            if (u[j] != m[j]) {
                ge = u[j] > m[j];
                break;
            }
        }
    }
    if (ge) {
        Limb borrow = 0;
        for (int j = 0; j < n; ++j) {
            u128 d = u128(u[j]) - m[j] - borrow;
            r[j] = Limb(d);
            borrow = Limb(d >> 64) & 1;
        }
    } else {
        std::memcpy(r, u, std::size_t(n) * sizeof(Limb));
    }
}

// The fast reduction: r = t / R mod m for t = t[0:2n) < m·R by the kernel's
// REDC (a low-half product and a wrapped product, see redc_n). r may be
// t + n's storage only if disjoint from t's low half; the temporaries come
// from the kernel's arena.
void redc_fast(Limb* r, const Limb* t, const Mont& c) { nat_limbs::redc_n(r, t, c.m, c.minv, c.n); }

// Moduli of 2..7 limbs: the product and the reduction rows with the length
// fixed at compile time, so that every loop unrolls and no row is a call
// (the set-up of the general rows cost more than their products there):
// BM_nat_powm at 384 bits went from 55 to 30 us (mpz_powm 26 us), best of
// five interleaved. Unrolled up to 16 limbs it lost to the kernel's rows
// and the fast REDC at 12 and 16 limbs (290 against 273 us at 768 bits,
// 688 against 543 at 1024). The same quadratic REDC as redc(), on a stack
// copy; r may be a or b.
constexpr int fixed_max_limbs = 7;
template <int N>
void mont_mul_fixed(Limb* r, const Limb* a, const Limb* b, const Limb* m, Limb inv) {
    Limb t[2 * N];
    for (int j = 0; j < N; ++j) t[j] = 0;
    for (int i = 0; i < N; ++i) {
        Limb carry = 0;
        for (int j = 0; j < N; ++j) {
            u128 p = u128(a[j]) * b[i] + t[i + j] + carry;
            t[i + j] = Limb(p);
            carry = Limb(p >> 64);
        }
        t[i + N] = carry;
    }
    for (int i = 0; i < N; ++i) {
        const Limb q = t[i] * inv;
        Limb carry = 0;
        for (int j = 0; j < N; ++j) {
            u128 p = u128(m[j]) * q + t[i + j] + carry;
            t[i + j] = Limb(p);
            carry = Limb(p >> 64);
        }
        t[i] = carry;  // belongs at t[i + N]; added below
    }
    Limb u[N], carry = 0;
    for (int j = 0; j < N; ++j) {
        u128 s = u128(t[N + j]) + t[j] + carry;
        u[j] = Limb(s);
        carry = Limb(s >> 64);
    }
    bool ge = carry != 0;
    if (!ge) {
        ge = true;
        for (int j = N - 1; j >= 0; --j) {
            if (u[j] != m[j]) {
                ge = u[j] > m[j];
                break;
            }
        }
    }
    Limb borrow = 0;
    for (int j = 0; j < N; ++j) {
        if (ge) {
            u128 d = u128(u[j]) - m[j] - borrow;
            r[j] = Limb(d);
            borrow = Limb(d >> 64) & 1;
        } else {
            r[j] = u[j];
        }
    }
}

using FixedMul = void (*)(Limb*, const Limb*, const Limb*, const Limb*, Limb);
constexpr FixedMul fixed_mul[fixed_max_limbs + 1] = {nullptr,           nullptr,           mont_mul_fixed<2>,
                                                     mont_mul_fixed<3>, mont_mul_fixed<4>, mont_mul_fixed<5>,
                                                     mont_mul_fixed<6>, mont_mul_fixed<7>};

// t has 2n + 1 limbs of room.
void mont_mul(Limb* r, const Limb* a, const Limb* b, const Mont& c, Limb* t) {
    if (c.rows) {
        mont_rows_mul(r, a, b, c.m, c.inv, c.n);
        return;
    }
    if (c.n <= fixed_max_limbs && c.n >= 2) {
        fixed_mul[c.n](r, a, b, c.m, c.inv);
        return;
    }
    if (c.kernel) {
        nat_limbs::mul_n(t, a, b, c.n);
    } else {
        nat_limbs::mul_basecase(t, a, c.n, b, c.n);
    }
    if (c.minv) {
        redc_fast(r, t, c);
        return;
    }
    t[2 * c.n] = 0;
    redc(r, t, c);
}

void mont_sqr(Limb* r, const Limb* a, const Mont& c, Limb* t) {
    if (c.rows) {
        mont_rows_sqr(r, a, c.m, c.inv, c.n);
        return;
    }
    if (c.n <= fixed_max_limbs && c.n >= 2) {
        fixed_mul[c.n](r, a, a, c.m, c.inv);
        return;
    }
    if (c.kernel) {
        nat_limbs::sqr_n(t, a, c.n);
    } else {
        nat_limbs::sqr_basecase(t, a, c.n);
    }
    if (c.minv) {
        redc_fast(r, t, c);
        return;
    }
    t[2 * c.n] = 0;
    redc(r, t, c);
}

// x = −m^-1 mod 2^(64n), limb by limb (Hensel): each limb of x clears one
// limb of 1 − m·x, then the negation. Quadratic, once per power.
void neg_inverse_n(Limb* x, const Limb* m, int n) {
    const Limb inv0 = Limb(0) - mont_neg_inverse(m[0]);  // m0^-1 mod 2^64
    std::size_t mark = nat_limbs::arena_top;
    Limb* r = nat_limbs::take(n);  // 1 − m·x so far
    std::memset(r, 0, std::size_t(n) * sizeof(Limb));
    r[0] = 1;
    for (int i = 0; i < n; ++i) {
        x[i] = r[i] * inv0;
        nat_limbs::lsubmul_1(r + i, m, n - i, x[i]);
    }
    for (int i = 0; i < n; ++i) x[i] = ~x[i];
    nat_limbs::ladd_1(x, x, n, 1);
    nat_limbs::arena_top = mark;
}

int exponent_bits(const Digit* e, int ne) { return 16 * (ne - 1) + word_bit_length(e[ne - 1]); }
inline int ebit(const Digit* e, int k) { return (e[k >> 4] >> (k & 15)) & 1; }

// Window width for an exponent of t bits (the usual break-even points of
// the sliding window: table cost 2^(w-1) products against t/(w+1) saved).
int window_width(int t) {
    if (t <= 24) return 1;
    if (t <= 80) return 3;
    if (t <= 240) return 4;
    if (t <= 672) return 5;
    if (t <= 1792) return 6;
    if (t <= 4608) return 7;
    return 8;
}

// Left-to-right sliding window over e; sqr and mul act on the running value
// r, table[i] holds the odd power b^(2i+1).
template <class Sqr, class Mul, class Set>
void sliding_window(const Digit* e, int ne, int w, Sqr sqr, Mul mul, Set set) {
    int i = exponent_bits(e, ne) - 1;
    bool started = false;
    while (i >= 0) {
        if (!ebit(e, i)) {
            sqr();
            --i;
            continue;
        }
        int j = i - w + 1 < 0 ? 0 : i - w + 1;
        while (!ebit(e, j)) ++j;
        unsigned val = 0;
        for (int k = i; k >= j; --k) val = (val << 1) | unsigned(ebit(e, k));
        if (started) {
            for (int k = i; k >= j; --k) sqr();
            mul(val >> 1);
        } else {
            set(val >> 1);
            started = true;
        }
        i = j - 1;
    }
}

// Splits x[0:xn) at bit k: the bits from k on go to h (returns their
// length, room xn − k/64 + 1), x keeps the low k bits (its length returned
// in *xn).
int split_at(Limb* x, int* xn, int k, Limb* h) {
    const int q = k / 64, s = k % 64;
    if (*xn <= q) return 0;
    int hn = *xn - q;
    if (s) {
        nat_limbs::lrshift(h, x + q, hn, s);
        x[q] &= (Limb(1) << s) - 1;
        *xn = q + 1;
    } else {
        std::memcpy(h, x + q, std::size_t(hn) * sizeof(Limb));
        *xn = q;
    }
    *xn = nat_limbs::limbs_norm(x, *xn);
    return nat_limbs::limbs_norm(h, hn);
}

// r[0:n) = x mod m for x[0:xn) below 2^(2k + 2) (a product of two residues
// or a residue times a Digit); x (room 2n + 2) and h (room n + 3) are
// scratch. The folds keep v (x ≡ ±v) with a sign: v = H·2^k + L becomes
// L ± H·c, at most k + 33 bits after the first fold and k + 1 after the
// second, so a third is rare.
void near_power_reduce(Limb* r, Limb* x, int xn, const Limb* m, int n, const NearPower& np, Limb* h) {
    bool negative = false;
    xn = nat_limbs::limbs_norm(x, xn);
    for (;;) {
        int hn = split_at(x, &xn, np.k, h);
        if (hn == 0) break;
        h[hn] = nat_limbs::lmul_1(h, h, hn, np.c);
        hn = nat_limbs::limbs_norm(h, hn + 1);
        if (!np.plus) {
            xn = nat_limbs::ladd_grow(x, xn, h, hn);  // L + H·c
        } else if (nat_limbs::lcmp(x, xn, h, hn) >= 0) {
            const Limb bw = nat_limbs::lsub_n(x, x, h, hn);  // L − H·c >= 0
            if (xn > hn) nat_limbs::lsub_1(x + hn, x + hn, xn - hn, bw);
            xn = nat_limbs::limbs_norm(x, xn);
        } else {
            // H·c − L, and the sign flips: x ≡ −(that).
            if (xn) nat_limbs::lsub_1(h + xn, h + xn, hn - xn, nat_limbs::lsub_n(h, h, x, xn));
            xn = nat_limbs::limbs_norm(h, hn);
            std::memcpy(x, h, std::size_t(xn) * sizeof(Limb));
            negative = !negative;
        }
    }
    // Now v < 2^k; for 2^k − c, v may still reach m once.
    std::memset(x + xn, 0, std::size_t(n - xn) * sizeof(Limb));
    if (!np.plus && nat_limbs::lcmp(x, n, m, n) >= 0) nat_limbs::lsub_n(x, x, m, n);
    if (negative && nat_limbs::limbs_norm(x, n)) nat_limbs::lsub_n(x, m, x, n);
    std::memcpy(r, x, std::size_t(n) * sizeof(Limb));
}

// b^e mod m for m next to a power of two (n limbs in ml, np from
// near_power), on the power's arena as mont_pow lays it out. A base of one
// Digit (the primality test's) is multiplied in by one row per set bit of
// the exponent, with no table.
int near_power_pow(const Digit* b, int nb, const Digit* e, int ne, const Limb* ml, int n, const NearPower& np, Digit* r,
                   void (*step)()) {
    const int stride = n + 2;
    Limb* t = arena + stride;  // products, 2n + 4 limbs
    Limb* acc = t + 2 * stride;
    Limb* table = acc + stride;
    Limb* h = table + table_entries * stride;  // the folds' high parts
    auto product = [&](Limb* dst, const Limb* x, const Limb* y) { near_power_mul(dst, x, y, ml, n, np, t, h); };
    auto sqr = [&] {
        if (step) step();
        product(acc, acc, acc);
    };
    if (nb == 1) {
        limbs_of(acc, b, nb, n);
        for (int i = exponent_bits(e, ne) - 2; i >= 0; --i) {
            sqr();
            if (ebit(e, i)) {
                t[n] = nat_limbs::lmul_1(t, acc, n, b[0]);
                near_power_reduce(acc, t, n + 1, ml, n, np, h);
            }
        }
    } else {
        const int w = window_width(exponent_bits(e, ne));
        const int entries = 1 << (w - 1);
        limbs_of(table, b, nb, n);
        if (entries > 1) {
            Limb* b2 = acc;  // b², temporarily
            product(b2, table, table);
            for (int k = 1; k < entries; ++k) product(table + k * stride, table + (k - 1) * stride, b2);
        }
        sliding_window(
            e, ne, w, sqr,
            [&](unsigned k) {
                if (step) step();
                product(acc, acc, table + k * stride);
            },
            [&](unsigned k) { std::memcpy(acc, table + k * stride, std::size_t(n) * sizeof(Limb)); });
    }
    return nat_limbs::from_limbs(r, acc, n);
}

}  // namespace

// ---- Moduli next to a power of two -----------------------------------------
// m = 2^k − c or m = 2^k + c with a small c (Mersenne and Proth-like
// numbers, the usual candidates of the primality tests, and their
// neighbours): x = H·2^k + L is congruent to L + H·c (resp. L − H·c), so a
// product comes back below m by a few folds of linear cost instead of a
// REDC, which costs about one and a half products at these lengths. The
// residues are plain (no Montgomery form); the products and squares are the
// kernel's.
// Folds apply from this modulus length on (limbs). Below it the Montgomery
// rows, whose product and reduction are one unrolled pass, stay faster:
// full-length powers mod 2^k - 129 against a build without the folds,
// twice each: 512 bits 0.27 / 0.23 s (folds / rows), 640 bits even, 1024
// bits 0.25 / 0.36 s, 2048 bits 0.25 / 0.48 s, 3000 bits 0.22 / 0.65 s.
#ifndef QALDOR_NEAR_POWER_LIMBS
#define QALDOR_NEAR_POWER_LIMBS 12
#endif
constexpr Limb near_power_c_max = Limb(1) << 32;

bool near_power_modulus(const Limb* m, int n, NearPower* np) {
    if (n < QALDOR_NEAR_POWER_LIMBS) return false;
    const Limb top = m[n - 1];
    const int tb = 64 - __builtin_clzll(top);  // bits in the top limb
    bool ones = top == (tb == 64 ? ~Limb(0) : (Limb(1) << tb) - 1), zeros = top == Limb(1) << (tb - 1);
    for (int i = 1; i < n - 1 && (ones || zeros); ++i) {
        ones = ones && m[i] == ~Limb(0);
        zeros = zeros && m[i] == 0;
    }
    if (ones && m[0] >= ~near_power_c_max + 1) {  // m = 2^k − c, k = its bit length
        *np = NearPower{64 * (n - 1) + tb, Limb(0) - m[0], false};
        return true;
    }
    if (zeros && m[0] <= near_power_c_max) {  // m = 2^k + c, k = its bit length − 1
        *np = NearPower{64 * (n - 1) + tb - 1, m[0], true};
        return true;
    }
    return false;
}

void near_power_mul(Limb* r, const Limb* a, const Limb* b, const Limb* m, int n, const NearPower& np, Limb* t,
                    Limb* h) {
    if (a == b) nat_limbs::sqr_n(t, a, n);
    else nat_limbs::mul_n(t, a, b, n);
    near_power_reduce(r, t, 2 * n, m, n, np, h);
}

std::uint64_t mont_neg_inverse(std::uint64_t m0) {
    Limb x = m0;  // correct to 3 bits for odd m0
    for (int k = 0; k < 5; ++k) x *= 2 - m0 * x;  // 6, 12, 24, 48, 96 bits
    return ~x + 1;
}

int mont_pow(const Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r, void (*step)()) {
    const int n = (nm + 3) / 4;
    const int stride = n + 2;
    Limb* ml = arena;
    Limb* t = ml + stride;  // 2n + 1 limbs (two strides)
    Limb* acc = t + 2 * stride;
    Limb* table = acc + stride;
    limbs_of(ml, m, nm, n);
    NearPower np;
    if (near_power_modulus(ml, n, &np)) return near_power_pow(b, nb, e, ne, ml, n, np, r, step);
    const bool rows = n < fast_limbs() && rows_fit(n);
    Mont c{n, mont_neg_inverse(ml[0]), ml, cpu_has_adx(), nullptr, n >= kernel_product_limbs, rows};
    if (n >= fast_limbs()) {
        Limb* minv = table + table_entries * stride;  // one stride past the table
        neg_inverse_n(minv, ml, n);
        c.minv = minv;
    }

    const int w = window_width(exponent_bits(e, ne));
    const int entries = 1 << (w - 1);

    // b·R mod m by the kernel's division: b shifted up by n limbs.
    {
        Digit* wide = reinterpret_cast<Digit*>(t);  // room 8n Digits
        int len = 4 * n + nb;
        std::memset(wide, 0, std::size_t(4 * n) * sizeof(Digit));
        std::memcpy(wide + 4 * n, b, std::size_t(nb) * sizeof(Digit));
        int rl = nat_mod(wide, len, m, nm, nullptr);
        std::memset(table, 0, std::size_t(n) * sizeof(Limb));
        std::memcpy(table, wide, std::size_t(rl) * sizeof(Digit));
    }
    if (entries > 1) {
        Limb* b2 = acc;  // b² in Montgomery form, temporarily
        mont_sqr(b2, table, c, t);
        for (int k = 1; k < entries; ++k) mont_mul(table + k * stride, table + (k - 1) * stride, b2, c, t);
    }
    sliding_window(
        e, ne, w,
        [&] {
            if (step) step();
            mont_sqr(acc, acc, c, t);
        },
        [&](unsigned k) {
            if (step) step();
            mont_mul(acc, acc, table + k * stride, c, t);
        },
        [&](unsigned k) { std::memcpy(acc, table + k * stride, std::size_t(n) * sizeof(Limb)); });

    // Out of Montgomery form: REDC of acc itself.
    std::memset(t, 0, std::size_t(2 * n + 1) * sizeof(Limb));
    std::memcpy(t, acc, std::size_t(n) * sizeof(Limb));
    redc(acc, t, c);
    return nat_limbs::from_limbs(r, acc, n);
}

int small_pow(const Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r) {
    Limb mv = 0, bv = 0;
    std::memcpy(&mv, m, std::size_t(nm) * sizeof(Digit));
    std::memcpy(&bv, b, std::size_t(nb) * sizeof(Digit));
    Limb acc = 0;
    Limb table[128];
    const int w = window_width(exponent_bits(e, ne));
    const int entries = 1 << (w - 1);
    table[0] = bv;
    Limb b2 = Limb(u128(bv) * bv % mv);
    for (int k = 1; k < entries; ++k) table[k] = Limb(u128(table[k - 1]) * b2 % mv);
    sliding_window(
        e, ne, w, [&] { acc = Limb(u128(acc) * acc % mv); }, [&](unsigned k) { acc = Limb(u128(acc) * table[k] % mv); },
        [&](unsigned k) { acc = table[k]; });
    std::memcpy(r, &acc, sizeof acc);
    int len = 4;
    while (len > 0 && r[len - 1] == 0) --len;
    return len;
}

MontModulus mont_modulus(const std::uint64_t* m, int n) {
    MontModulus c{m, n, mont_neg_inverse(m[0]), cpu_has_adx()};
    c.rows = rows_fit(n);
    return c;
}

bool mont_kernel_reduction(std::uint64_t* minv, const std::uint64_t* m, int n, bool* kernel_products) {
    if (n < fast_limbs()) return false;
    neg_inverse_n(minv, m, n);
    *kernel_products = n >= kernel_product_limbs;
    return true;
}

void mont_mul_limbs(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, const MontModulus& c,
                    std::uint64_t* t) {
    mont_mul(r, a, b, Mont{c.n, c.inv, c.m, c.adx, c.minv, c.kernel, c.rows && !c.minv}, t);
}

void mont_sqr_limbs(std::uint64_t* r, const std::uint64_t* a, const MontModulus& c, std::uint64_t* t) {
    mont_sqr(r, a, Mont{c.n, c.inv, c.m, c.adx, c.minv, c.kernel, c.rows && !c.minv}, t);
}
