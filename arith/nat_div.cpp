// Natural-number kernel: division and square root on 64-bit limbs.

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <utility>

#include "arith/nat_limbs.h"

namespace nat_limbs {

// ---- Division -------------------------------------------------------------------

// q[0:n) = a div d, returns a mod d; d != 0; q may equal a or be null.
Limb ldivrem_1(Limb* q, const Limb* a, int n, Limb d) {
    int sh = std::countl_zero(d);
    Limb dn = d << sh;
    Limb v = reciprocal(dn);
    Limb r = 0;
    if (sh == 0) {
        for (int i = n - 1; i >= 0; --i) {
            Limb u0 = a[i];
            Limb qi = div_2by1(r, r, u0, dn, v);
            if (q) q[i] = qi;
        }
        return r;
    }
    for (int i = n - 1; i >= 0; --i) {
        Limb u = a[i];
        Limb hi = (r << sh) | (u >> (64 - sh));
        Limb rr;
        Limb qi = div_2by1(rr, hi, u << sh, dn, v);
        r = rr >> sh;
        if (q) q[i] = qi;
    }
    return r;
}

// The reciprocal of a normalised two-limb divisor (d1 d0), d1's top bit set:
// floor((B^3 - 1) / (d1 B + d0)) - B, from v = reciprocal(d1) (Moller and
// Granlund, algorithm 6): v is the reciprocal of d1 B + (B - 1) or up to
// three more, and the two corrections bring it down to that of d1 B + d0.
Limb reciprocal_3by2(Limb d1, Limb d0) {
    Limb v = reciprocal(d1);
    Limb p = d1 * v + d0;
    if (p < d0) {  // the carry out of d1 v + d0
        --v;
        if (p >= d1) {
            --v;
            p -= d1;
        }
        p -= d1;
    }
    u128 t = u128(d0) * v;
    Limb t1 = Limb(t >> 64), t0 = Limb(t);
    p += t1;
    if (p < t1) {
        --v;
        if (p > d1 || (p == d1 && t0 >= d0)) --v;
    }
    return v;
}

namespace {

// (u2 u1 u0) by the normalised (d1 d0) with v = reciprocal_3by2(d1, d0),
// (u2 u1) < (d1 d0): returns the quotient limb, the remainder in (r1 r0)
// (Moller and Granlund, algorithm 5). In assembly because the compiler
// passes the two-limb values through the stack, which lies on the
// schoolbook loop's critical path; the first correction (taken about half
// the time) is done with a mask, the second (rare) with a branch.
[[gnu::always_inline]] inline Limb div_3by2(Limb& r1, Limb& r0, Limb u2, Limb u1, Limb u0, Limb d1, Limb d0, Limb v) {
    Limb q0, q1, m, hi;
    __asm__(
        "mul %[u2]\n\t"  // v u2
        "add %[u1], %%rax\n\t"
        "adc %[u2], %%rdx\n\t"  // (q1 q0) = v u2 + (u2 u1)
        "mov %%rax, %[q0]\n\t"
        "mov %%rdx, %[q1]\n\t"
        "imul %[d1], %%rdx\n\t"
        "sub %%rdx, %[u1]\n\t"  // u1 - q1 d1
        "sub %[d0], %[u0]\n\t"
        "sbb %[d1], %[u1]\n\t"  // (u1 - q1 d1, u0) - (d1 d0)
        "mov %[d0], %%rax\n\t"
        "mul %[q1]\n\t"
        "sub %%rax, %[u0]\n\t"
        "sbb %%rdx, %[u1]\n\t"  // - d0 q1
        "cmp %[q0], %[u1]\n\t"
        "sbb %[m], %[m]\n\t"  // m = -(r1 < q0)
        "sub %[m], %[q1]\n\t"  // q1 + 1, less one when r1 >= q0
        "not %[m]\n\t"
        "mov %[d0], %%rax\n\t"
        "and %[m], %%rax\n\t"
        "and %[d1], %[m]\n\t"
        "add %%rax, %[u0]\n\t"
        "adc %[m], %[u1]\n\t"  // and (r1 r0) + (d1 d0) then
        : [u1] "+&r"(u1), [u0] "+&r"(u0), [q0] "=&r"(q0), [q1] "=&r"(q1), [m] "=&r"(m), "+a"(v), "=&d"(hi)
        : [u2] "r"(u2), [d1] "r"(d1), [d0] "r"(d0)
        : "cc");
    if (u1 >= d1) [[unlikely]] {
        if (u1 > d1 || u0 >= d0) {
            ++q1;
            u128 r = ((u128(u1) << 64) | u0) - ((u128(d1) << 64) | d0);
            u1 = Limb(r >> 64);
            u0 = Limb(r);
        }
    }
    r1 = u1;
    r0 = u0;
    return q1;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(QALDOR_NO_ADX)
#define QALDOR_SUBMUL_ROWS 1

// Divisor lengths (limbs) with a schoolbook loop of their own, whose rows are
// unrolled by the assembler: every length below the recursive division's
// cut-over (the halves it divides by are shorter too), with room for a
// retuned cut-over.
constexpr int kSbRowLimbs = 32;

// (r1 r0 r[0:L)) -= a[0:L) b, r1 and r0 in registers; returns the borrow
// out of r1. One limb is mulx and the high half of the previous product
// added on OF (adox), then r + ~x + 1 on CF (adcx, started by stc), as in the
// looped submul_4q_adx, but unrolled over the whole row (no loop control
// between the limbs), and the borrow limb goes straight into r0 and r1 on
// the same chains.
template <int L>
inline bool submul_row(Limb* r, const Limb* a, Limb b, Limb& r1, Limb& r0) {
    Limb lo, hi, prev;
    bool borrow;
    __asm__ volatile(
        "xor %k[prev], %k[prev]\n\t"
        "stc\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t"
        "mulx 8*qj(%[a]), %[lo], %[hi]\n\t"
        "adox %[prev], %[lo]\n\t"
        "not %[lo]\n\t"
        "adcx 8*qj(%[r]), %[lo]\n\t"
        "mov %[lo], 8*qj(%[r])\n\t"
        "mov %[hi], %[prev]\n\t"
        ".set qj, qj+1\n\t"
        ".endr\n\t"
        "mov $0, %k[lo]\n\t"
        "adox %[lo], %[prev]\n\t"
        "not %[prev]\n\t"
        "adcx %[prev], %[r0]\n\t"
        "mov $-1, %[lo]\n\t"
        "adcx %[lo], %[r1]\n\t"
        : [prev] "=&r"(prev), [lo] "=&r"(lo), [hi] "=&r"(hi), [r0] "+&r"(r0), [r1] "+&r"(r1), "=@ccnc"(borrow)
        : [r] "r"(r), [a] "r"(a), [n] "i"(L), "d"(b)
        : "memory");
    return borrow;
}
#endif

// (r1 r0 w[0:dn-2)) -= qj v[0:dn-2); returns the borrow out of r1.
template <int DN>
inline bool sb_row(Limb* w, const Limb* v, int dn, Limb qj, Limb& r1, Limb& r0) {
#ifdef QALDOR_SUBMUL_ROWS
    if constexpr (DN > 2) return submul_row<DN - 2>(w, v, qj, r1, r0);
#endif
    if constexpr (DN == 2) return false;
    Limb cy = lsubmul_1(w, v, dn - 2, qj);
    Limb b0 = r0 < cy;
    r0 -= cy;
    Limb b1 = r1 < b0;
    r1 -= b0;
    return b1;
}

// Schoolbook division (Knuth's Algorithm D) of u[0:un) by the normalised
// v[0:dn), for sb_div_qr below; DN > 0 fixes dn at DN and subtracts with
// the unrolled row of that length. Departures from the book, as in GMP's
// schoolbook division: the trial quotient and the top two limbs of the
// partial remainder come from one 3-by-2 division by v's top two limbs,
// which is at most one too large, so the row subtracts q v[0:dn-2) only,
// its borrow comes off those two limbs and the add-back runs at most once.
// The top two limbs of the window stay in registers from one step to the next.
template <int DN>
Limb sb_div_loop(Limb* q, Limb* u, int un, const Limb* v, int dn, Limb dinv) {
    if constexpr (DN > 0) dn = DN;
    const int qn = un - dn;
    Limb qh = lcmp(u + qn, dn, v, dn) >= 0;
    if (qh) lsub_n(u + qn, u + qn, v, dn);
    const Limb d1 = v[dn - 1], d0 = v[dn - 2];
    Limb n2 = u[un - 1], n1 = u[un - 2];
    for (int j = qn - 1; j >= 0; --j) {
        Limb* w = u + j;
        Limb qj;
        if (n2 == d1 && n1 == d0) [[unlikely]] {
            // (n2 n1) equal to v's top is outside the 3-by-2 division's range;
            // the quotient limb is then exactly B - 1 (the window is below
            // B v and at least (B - 1) v).
            qj = ~Limb(0);
            lsubmul_1(w, v, dn, qj);
            n2 = w[dn - 1];
            n1 = w[dn - 2];
        } else {
            qj = div_3by2(n2, n1, n2, n1, w[dn - 2], d1, d0, dinv);
            if (sb_row<DN>(w, v, dn, qj, n2, n1)) [[unlikely]] {
                // Rare: the estimate was one too large (tests force it with
                // divisors whose lower limbs are large, e.g. runs of 0xFFFF).
                --qj;
                w[dn - 2] = n1;
                n2 += d1 + ladd_n(w, w, v, dn - 1);
                n1 = w[dn - 2];
            }
            w[dn - 2] = n1;
            w[dn - 1] = n2;
        }
        w[dn] = 0;
        q[j] = qj;
    }
    return qh;
}

using SbDivFn = Limb (*)(Limb*, Limb*, int, const Limb*, int, Limb);

#ifdef QALDOR_SUBMUL_ROWS
template <std::size_t... I>
constexpr std::array<SbDivFn, sizeof...(I)> sb_div_table(std::index_sequence<I...>) {
    return {&sb_div_loop<(I < 2 ? 0 : int(I))>...};
}
constexpr std::array<SbDivFn, kSbRowLimbs + 1> kSbDiv = sb_div_table(std::make_index_sequence<kSbRowLimbs + 1>());
#endif

}  // namespace

// Schoolbook division in place on a normalised divisor: u[0:un) by
// v[0:dn), dn >= 2, the top bit of v set, un >= dn, dinv =
// reciprocal_3by2(v[dn-1], v[dn-2]). q[0:un-dn) gets the quotient below
// B^(un-dn) and the returned limb (0 or 1) its top; u[0:dn) keeps the
// remainder and u[dn:un) is cleared.
Limb sb_div_qr(Limb* q, Limb* u, int un, const Limb* v, int dn, Limb dinv) {
#ifdef QALDOR_SUBMUL_ROWS
    if (dn <= kSbRowLimbs && have_adx()) return kSbDiv[dn](q, u, un, v, dn, dinv);
#endif
    return sb_div_loop<0>(q, u, un, v, dn, dinv);
}

// Recursive division in the manner of Burnikel and Ziegler: u[0:2n) by the
// normalised v[0:n). q[0:n) gets the quotient below B^n and the returned
// limb (0 or 1) its top; u[0:n) keeps the remainder (u[n:2n) is garbage).
// tmp has room n. Each half of the quotient is divided out of the top of
// u by the top half of v (a recursive call), then the product of that
// quotient half with the low half of v is subtracted; that estimate is at
// most two too large (v is normalised), so the add-back loop runs at most
// twice. Cost: two recursive calls and two half-size products, about
// 2 M(n/2) log n.
Limb dc_div_qr_n(Limb* q, Limb* u, const Limb* v, int n, Limb dinv, Limb* tmp) {
    const int lo = n / 2, hi = n - lo;
    // High half of the quotient: u[2lo:2n) by v[lo:n).
    Limb qh = hi < kDivDcLimbs ? sb_div_qr(q + lo, u + 2 * lo, 2 * hi, v + lo, hi, dinv)
                               : dc_div_qr_n(q + lo, u + 2 * lo, v + lo, hi, dinv, tmp);
    // u[lo:lo+n) -= (qh B^hi + q[lo:n)) * v[0:lo).
    lmul(tmp, q + lo, hi, v, lo);
    Limb cy = lsub_n(u + lo, u + lo, tmp, n);
    if (qh) cy += lsub_n(u + n, u + n, v, lo);
    while (cy) {
        qh -= lsub_1(q + lo, q + lo, hi, 1);
        cy -= ladd_n(u + lo, u + lo, v, n);
    }
    // Low half: u[hi:hi+2lo) by v[hi:n); the partial remainder u[lo:lo+n) is
    // below v, so the low quotient is below B^lo and a borrow out of q[0:lo)
    // in the add-back loop cancels ql.
    Limb ql = lo < kDivDcLimbs ? sb_div_qr(q, u + hi, 2 * lo, v + hi, lo, dinv)
                               : dc_div_qr_n(q, u + hi, v + hi, lo, dinv, tmp);
    lmul(tmp, v, hi, q, lo);
    cy = lsub_n(u, u, tmp, n);
    if (ql) cy += lsub_n(u + lo, u + lo, v, hi);
    while (cy) {
        lsub_1(q, q, lo, 1);
        cy -= ladd_n(u, u, v, n);
    }
    return qh;
}

// u[0:un) by the normalised v[0:dn) (dn >= 2, un >= dn): q[0:un-dn) and the
// returned top limb (0 or 1); the remainder in u[0:dn). Short quotients or
// divisors go to the schoolbook loop. A quotient shorter than v is divided
// out of the top 2qn limbs of u by the top qn limbs of v and corrected by
// the product with the rest of v; a longer one is produced in blocks of dn
// limbs from the top, each a 2dn-by-dn recursive division (the short top
// block first). dinv = reciprocal_3by2(v[dn-1], v[dn-2]). Arena use: dn
// limbs here plus the products' temporaries.
Limb div_qr_norm(Limb* q, Limb* u, int un, const Limb* v, int dn, Limb dinv) {
    const int qn = un - dn;
    if (dn < kDivDcLimbs || qn < kDivDcLimbs) return sb_div_qr(q, u, un, v, dn, dinv);
    std::size_t mark = arena_top;
    Limb* tmp = take(dn);
    Limb qh;
    if (qn < dn) {
        const int vl = dn - qn;
        qh = dc_div_qr_n(q, u + vl, v + vl, qn, dinv, tmp);
        // u[0:dn) = remainder B^vl + low limbs; subtract (qh B^qn + q) v[0:vl).
        lmul(tmp, q, qn, v, vl);
        Limb cy = lsub_n(u, u, tmp, dn);
        if (qh) cy += lsub_n(u + qn, u + qn, v, vl);
        while (cy) {
            qh -= lsub_1(q, q, qn, 1);
            cy -= ladd_n(u, u, v, dn);
        }
    } else {
        int b = qn % dn;
        if (b == 0) b = dn;
        int k = qn - b;
        qh = b == dn ? dc_div_qr_n(q + k, u + k, v, dn, dinv, tmp) : div_qr_norm(q + k, u + k, dn + b, v, dn, dinv);
        // Every further block has the remainder (below v) as its top half.
        for (k -= dn; k >= 0; k -= dn) dc_div_qr_n(q + k, u + k, v, dn, dinv, tmp);
    }
    arena_top = mark;
    return qh;
}

// q[0:an-dn+1) and r[0:dn) for any an >= dn >= 1 (q, r may be null).
void ldivrem(Limb* q, Limb* r, const Limb* a, int an, const Limb* d, int dn) {
    if (dn == 1) {
        Limb rem = ldivrem_1(q, a, an, d[0]);
        if (r) r[0] = rem;
        return;
    }
    std::size_t mark = arena_top;
    int sh = std::countl_zero(d[dn - 1]);
    Limb* v = take(dn);
    Limb* u = take(std::size_t(an) + 1);
    if (sh) {
        llshift(v, d, dn, sh);
        u[an] = llshift(u, a, an, sh);
    } else {
        lcopy(v, d, dn);
        lcopy(u, a, an);
        u[an] = 0;
    }
    // u[an] is below v's top limb, so the quotient's top limb is 0.
    Limb* qq = q ? q : take(std::size_t(an) - dn + 1);
    div_qr_norm(qq, u, an + 1, v, dn, reciprocal_3by2(v[dn - 1], v[dn - 2]));
    if (r) {
        if (sh) lrshift(r, u, dn, sh);
        else lcopy(r, u, dn);
    }
    arena_top = mark;
}

// ---- Square root ------------------------------------------------------------------

// Bits [s, s + 64) of a[0:an).
Limb extract64(const Limb* a, int an, long s) {
    int w = int(s / 64), b = int(s % 64);
    Limb lo = w < an ? a[w] : 0;
    Limb hi = w + 1 < an ? a[w + 1] : 0;
    return b ? (lo >> b) | (hi << (64 - b)) : lo;
}

long lbit_length(const Limb* a, int an) { return an == 0 ? 0 : 64L * (an - 1) + std::bit_width(a[an - 1]); }

// r = a >> s (s >= 0); returns the normalised length; r may equal a.
int lshr(Limb* r, const Limb* a, int an, long s) {
    int w = int(s / 64), b = int(s % 64);
    if (w >= an) return 0;
    int n = an - w;
    if (b) lrshift(r, a + w, n, b);
    else lcopy(r, a + w, n);
    return limbs_norm(r, n);
}

// r = a << s, r disjoint from a; returns the normalised length.
int lshl(Limb* r, const Limb* a, int an, long s) {
    if (an == 0) return 0;
    int w = int(s / 64), b = int(s % 64);
    lzero(r, w);
    if (b) {
        r[w + an] = llshift(r + w, a, an, b);
        return limbs_norm(r, w + an + 1);
    }
    lcopy(r + w, a, an);
    return w + an;
}

std::uint64_t isqrt64(std::uint64_t n) {
    if (n == 0) return 0;
    // Same recurrence as lisqrt below, in one word.
    int c = (std::bit_width(n) - 1) / 2;
    std::uint64_t a = 1;
    int d = 0;
    for (int s = std::bit_width(unsigned(c)) - 1; s >= 0; --s) {
        int e = d;
        d = c >> s;
        a = (a << (d - e - 1)) + (n >> (2 * c - e - d + 1)) / a;
    }
    return a - (u128(a) * a > n);
}

// root = floor(sqrt(a)), a normalised with an >= 1; returns the root length.
// Precision-doubling Newton: with c = (bits - 1) / 2 and d running through the
// prefixes of c's binary expansion, the estimate stays within one of
// sqrt(a >> 2(c - d)); each step costs one division of about 3d by d bits,
// so the whole root costs about two thirds of one such division at full size.
int lisqrt_newton(Limb* root, const Limb* a, int an) {
    long bits = lbit_length(a, an);
    if (bits <= 64) {
        root[0] = isqrt64(a[0]);
        return root[0] ? 1 : 0;
    }
    std::size_t mark = arena_top;
    long c = (bits - 1) / 2;
    int steps = std::bit_width(std::uint64_t(c));
    int cap = an + 2;
    Limb* x = take(cap);  // current root estimate
    Limb* y = take(cap);
    Limb* num = take(cap);
    Limb* qt = take(cap);
    int xn;
    long d = 0;
    int s = steps - 1;
    // Steps while d <= 31 fit in one word.
    {
        std::uint64_t w = 1;
        for (; s >= 0 && (c >> s) <= 31; --s) {
            long e = d;
            d = c >> s;
            std::uint64_t t = extract64(a, an, 2 * c - e - d + 1);
            w = (w << (d - e - 1)) + t / w;
        }
        x[0] = w;
        xn = 1;
    }
    for (; s >= 0; --s) {
        long e = d;
        d = c >> s;
        int nn = lshr(num, a, an, 2 * c - e - d + 1);
        int qn = 0;
        if (nn >= xn) {
            ldivrem(qt, nullptr, num, nn, x, xn);
            qn = limbs_norm(qt, nn - xn + 1);
        }
        int yn = lshl(y, x, xn, d - e - 1);
        yn = ladd_grow(y, yn, qt, qn);
        Limb* t = x;
        x = y;
        y = t;
        xn = yn;
    }
    // Final correction: a - (a^2 > n).
    Limb* sq = take(2 * std::size_t(xn));
    lmul(sq, x, xn, x, xn);
    if (lcmp(sq, limbs_norm(sq, 2 * xn), a, an) > 0) lsub_1(x, x, xn, 1);
    xn = limbs_norm(x, xn);
    lcopy(root, x, xn);
    arena_top = mark;
    return xn;
}

// ---- Digit-level division shared by nat_divmod, nat_mod, nat_div_scaled ----------

namespace {

// The high limb of (hi lo) << s, 0 <= s < 64 (lo >> 1 >> (63 - s): no shift
// by 64 when s = 0).
inline Limb shl_pair(Limb hi, Limb lo, int s) { return (hi << s) | ((lo >> 1) >> (63 - s)); }

// The Digit length of a quotient of limbs ql[0:top] (at least 1), and its
// Digits to q (if q), without a library call.
inline int put_quotient(Digit* q, const Limb* ql, int top) {
    while (ql[top] == 0) --top;
    const int qn = 4 * top + digit_count(ql[top]);
    if (q) {
        for (int i = 0; i < top; ++i) store4(q + 4 * i, ql[i]);
        store_short(q + 4 * top, qn - 4 * top, ql[top]);
    }
    return qn;
}

// div_digits for a two-limb divisor and a dividend of at most four limbs
// (m <= 16): the limbs in registers, no arena, no copy loop or library call
// (at these lengths their set-up is most of the cost).
[[gnu::always_inline]] inline int div_digits_short2(const Digit* a, int m, const Digit* d, int n, Digit* q, Digit* rem,
                                                    int* rn) {
    const int an = (m + 3) / 4;
    const Limb dtop = top_limb(d, n), dlo = load4(d);
    const int s = std::countl_zero(dtop);
    const Limb d1 = shl_pair(dtop, dlo, s), d0 = dlo << s;
    const Limb dinv = reciprocal_3by2(d1, d0);
    Limb x[4] = {0, 0, 0, 0}, ql[3] = {0, 0, 0};
    for (int i = 0; i < an - 1; ++i) x[i] = load4(a + 4 * i);
    x[an - 1] = top_limb(a, m);
    Limb n2 = shl_pair(0, x[an - 1], s), n1 = shl_pair(x[an - 1], x[an - 2], s);
    for (int j = an - 2; j >= 0; --j)
        ql[j] = div_3by2(n2, n1, n2, n1, shl_pair(x[j], j > 0 ? x[j - 1] : 0, s), d1, d0, dinv);
    const Limb r0 = s ? (n1 >> s) | (n2 << (64 - s)) : n1, r1 = n2 >> s;
    const int qn = put_quotient(q, ql, an - 2);
    if (rem) {
        // rem[0:m) = r1 r0 and zeros, 5 <= m <= 16: the zeros first ([8, 12)
        // and the last four cover [8, m)), then the remainder over them.
        if (m >= 8) {
            if (m >= 12) store4(rem + 8, 0);
            store4(rem + m - 4, 0);
            store4(rem + 4, r1);
        } else {
            store_short(rem + 4, m - 4, r1);
        }
        store4(rem, r0);
        *rn = r1 ? 4 + digit_count(r1) : digit_count(r0);
    }
    return qn;
}

// div_digits for a divisor of DN = 3 or 4 limbs and a dividend of at most
// eight (m <= 32): the same schoolbook loop on limbs in a local array, the
// normalising shifts and the Digit stores without the arena, a copy loop or
// a library call.
template <int DN>
int div_digits_short(const Digit* a, int m, const Digit* d, int n, Digit* q, Digit* rem, int* rn) {
    const int an = (m + 3) / 4;
    const Limb dtop = top_limb(d, n);
    const int s = std::countl_zero(dtop);
    Limb v[DN], u[9], ql[8];
    Limb below = 0;
    for (int i = 0; i < DN; ++i) {
        const Limb c = i < DN - 1 ? load4(d + 4 * i) : dtop;
        v[i] = shl_pair(c, below, s);
        below = c;
    }
    const Limb dinv = reciprocal_3by2(v[DN - 1], v[DN - 2]);
    below = 0;
    for (int i = 0; i < an; ++i) {
        const Limb c = i < an - 1 ? load4(a + 4 * i) : top_limb(a, m);
        u[i] = shl_pair(c, below, s);
        below = c;
    }
    u[an] = shl_pair(0, below, s);
#ifdef QALDOR_SUBMUL_ROWS
    if (have_adx()) sb_div_loop<DN>(ql, u, an + 1, v, DN, dinv);
    else
#endif
        sb_div_loop<0>(ql, u, an + 1, v, DN, dinv);
    const int qn = put_quotient(q, ql, an - DN);
    if (rem) {
        // rem[0:m) = the remainder's limbs, as many Digits as fit, then zeros.
        Limb r[DN];
        for (int i = 0; i < DN; ++i) r[i] = s ? (u[i] >> s) | (i + 1 < DN ? u[i + 1] << (64 - s) : 0) : u[i];
        int k = 0;
        for (int i = 0; i < DN && k + 4 <= m; ++i, k += 4) store4(rem + k, r[i]);
        if (k < m && k < 4 * DN) {
            store_short(rem + k, m - k, r[k / 4]);  // m - k < 4 here
            k = m;
        }
        for (; k + 4 <= m; k += 4) store4(rem + k, 0);
        if (k < m) store_short(rem + k, m - k, 0);
        int rl = DN;
        while (rl > 0 && r[rl - 1] == 0) --rl;
        *rn = rl ? 4 * (rl - 1) + digit_count(r[rl - 1]) : 0;
    }
    return qn;
}

}  // namespace

// a[0:m) / d[0:n), m >= n >= 1: quotient Digits to q (if q), remainder to
// rem (if rem: room m, rem may equal a; length in *rn, rem[*rn:m) cleared);
// returns the quotient length.
int div_digits(const Digit* a, int m, const Digit* d, int n, Digit* q, Digit* rem, int* rn) {
    const int an = (m + 3) / 4, dn = (n + 3) / 4;
    if (dn == 2 && an <= 4) return div_digits_short2(a, m, d, n, q, rem, rn);
    if (dn == 3 && an <= 8) return div_digits_short<3>(a, m, d, n, q, rem, rn);
    if (dn == 4 && an <= 8) return div_digits_short<4>(a, m, d, n, q, rem, rn);
    std::size_t mark = arena_top;
    Limb* u = take(std::size_t(an) + 1);
    Limb* ql = take(std::size_t(an) - dn + 1);
    const Limb dtop = top_limb(d, n);
    int sh = 0;
    if (dn == 1) {
        load_shifted(u, a, m, 0);
        u[0] = ldivrem_1(ql, u, an, dtop);
    } else if (dn == 2) {
        // Two-limb divisors: a 3-by-2 division per quotient limb and no row,
        // the partial remainder in two registers, the dividend shifted limb
        // by limb as the divisions take it from the top (no copy of it).
        const int s = std::countl_zero(dtop);
        // The high limb of (hi lo) << s (lo >> 1 >> (63 - s): no shift by 64
        // when s = 0).
        const Limb d1 = shl_pair(dtop, load4(d), s), d0 = load4(d) << s;
        const Limb dinv = reciprocal_3by2(d1, d0);
        Limb above = top_limb(a, m), below = load4(a + 4 * (an - 2));
        Limb n2 = shl_pair(0, above, s), n1 = shl_pair(above, below, s);
        for (int j = an - 2; j >= 0; --j) {
            const Limb next = j > 0 ? load4(a + 4 * (j - 1)) : 0;
            ql[j] = div_3by2(n2, n1, n2, n1, shl_pair(below, next, s), d1, d0, dinv);
            below = next;
        }
        u[0] = s ? (n1 >> s) | (n2 << (64 - s)) : n1;
        u[1] = n2 >> s;
    } else {
        Limb* v = take(dn);
        sh = std::countl_zero(dtop);
        load_shifted(v, d, n, sh);
        // Taken before the dividend is read, so that its divq runs while
        // the dividend is shifted.
        const Limb dinv = reciprocal_3by2(v[dn - 1], v[dn - 2]);
        // u[an] is below v's top limb, so the quotient's top limb is 0.
        u[an] = load_shifted(u, a, m, sh);
        div_qr_norm(ql, u, an + 1, v, dn, dinv);
    }
    int qn = q ? from_limbs(q, ql, an - dn + 1) : limbs_digit_length(ql, an - dn + 1);
    if (rem) {
        if (sh) lrshift(u, u, dn, sh);
        int r = from_limbs(rem, u, dn);
        std::memset(rem + r, 0, 2 * std::size_t(m - r));
        *rn = r;
    }
    arena_top = mark;
    return qn;
}

}  // namespace nat_limbs
