// Natural-number kernel: division, square root and greatest common divisor
// on 64-bit limbs.

#include <immintrin.h>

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

// Schoolbook division (Knuth's Algorithm D) in place on a normalised
// divisor: u[0:un) by v[0:dn), dn >= 2, the top bit of v set, un >= dn, inv
// the reciprocal of v's top limb. q[0:un-dn) gets the quotient below
// B^(un-dn) and the returned limb (0 or 1) its top; u[0:dn) keeps the
// remainder and u[dn:un) is cleared. Departures from the book: the trial
// quotient comes from a preinverted 2-by-1 division, and the add-back step
// runs at most once because the two-limb refinement leaves qhat at most
// one too large.
Limb sb_div_qr(Limb* q, Limb* u, int un, const Limb* v, int dn, Limb inv) {
    const int qn = un - dn;
    Limb qh = lcmp(u + qn, dn, v, dn) >= 0;
    if (qh) lsub_n(u + qn, u + qn, v, dn);
    const Limb d1 = v[dn - 1], d0 = v[dn - 2];
    for (int j = qn - 1; j >= 0; --j) {
        Limb u2 = u[j + dn], u1 = u[j + dn - 1], u0 = u[j + dn - 2];
        Limb qhat, rhat;
        bool rhat_big = false;
        if (u2 >= d1) {  // only u2 == d1 is possible
            qhat = ~Limb(0);
            rhat = u1 + d1;
            rhat_big = rhat < d1;
        } else {
            qhat = div_2by1(rhat, u2, u1, d1, inv);
        }
        while (!rhat_big && u128(qhat) * d0 > ((u128(rhat) << 64) | u0)) {
            --qhat;
            rhat += d1;
            rhat_big = rhat < d1;
        }
        Limb borrow = lsubmul_1(u + j, v, dn, qhat);
        Limb top = u[j + dn];
        u[j + dn] = top - borrow;
        if (top < borrow) {
            // Rare: the estimate was one too large (tests force it with divisors
            // whose second limb is large, e.g. top Digits 0x8000 / 0xFFFF runs).
            --qhat;
            u[j + dn] += ladd_n(u + j, u + j, v, dn);
        }
        q[j] = qhat;
    }
    return qh;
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
Limb dc_div_qr_n(Limb* q, Limb* u, const Limb* v, int n, Limb inv, Limb* tmp) {
    const int lo = n / 2, hi = n - lo;
    // High half of the quotient: u[2lo:2n) by v[lo:n).
    Limb qh = hi < kDivDcLimbs ? sb_div_qr(q + lo, u + 2 * lo, 2 * hi, v + lo, hi, inv)
                               : dc_div_qr_n(q + lo, u + 2 * lo, v + lo, hi, inv, tmp);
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
    Limb ql =
        lo < kDivDcLimbs ? sb_div_qr(q, u + hi, 2 * lo, v + hi, lo, inv) : dc_div_qr_n(q, u + hi, v + hi, lo, inv, tmp);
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
// block first). Arena use: dn limbs here plus the products' temporaries.
Limb div_qr_norm(Limb* q, Limb* u, int un, const Limb* v, int dn) {
    const Limb inv = reciprocal(v[dn - 1]);
    const int qn = un - dn;
    if (dn < kDivDcLimbs || qn < kDivDcLimbs) return sb_div_qr(q, u, un, v, dn, inv);
    std::size_t mark = arena_top;
    Limb* tmp = take(dn);
    Limb qh;
    if (qn < dn) {
        const int vl = dn - qn;
        qh = dc_div_qr_n(q, u + vl, v + vl, qn, inv, tmp);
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
        qh = b == dn ? dc_div_qr_n(q + k, u + k, v, dn, inv, tmp) : div_qr_norm(q + k, u + k, dn + b, v, dn);
        // Every further block has the remainder (below v) as its top half.
        for (k -= dn; k >= 0; k -= dn) dc_div_qr_n(q + k, u + k, v, dn, inv, tmp);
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
    div_qr_norm(qq, u, an + 1, v, dn);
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
int lisqrt(Limb* root, const Limb* a, int an) {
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
        // y += qt
        if (qn > yn) {
            lzero(y + yn, qn - yn);
            yn = qn;
        }
        Limb carry = ladd_1(y + qn, y + qn, yn - qn, ladd_n(y, y, qt, qn));
        if (carry) y[yn++] = carry;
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

// ---- Greatest common divisor ----------------------------------------------------

std::uint64_t gcd64(std::uint64_t x, std::uint64_t y) {
    while (y) {
        std::uint64_t t = x % y;
        x = y;
        y = t;
    }
    return x;
}

// Quotient n / d (d > 0) of the Lehmer simulation; most quotients are 1, 2
// or 3, which cost a few subtractions instead of a 128-bit division.
inline i128 lehmer_quotient(i128 n, i128 d) {
    if (n < d) return 0;
    n -= d;
    if (n < d) return 1;
    n -= d;
    if (n < d) return 2;
    n -= d;
    if (n < d) return 3;
    // Both are positive: an unsigned division, a single machine one when the
    // dividend fits a word.
    const u128 un = u128(n), ud = u128(d);
    if ((un >> 64) == 0) return 3 + i128(Limb(un) / Limb(ud));
    return 3 + i128(un / ud);
}

// r_a = A·a + B·b and r_b = C·a + D·b over n limbs in place, for a Lehmer
// matrix with A, B of opposite signs and C, D of opposite signs (both
// results are known to be non-negative and to fit n limbs). Each limb takes
// four 64 x 64 products on the magnitudes pa..pd and a signed carry;
// AFirst says r_a = pa·a − pb·b (else pb·b − pa·a), CFirst the same for r_b.
// Each difference is below 2^126 in magnitude, so it fits the signed
// 128-bit accumulator with its carry.
template <bool AFirst, bool CFirst>
void lehmer_apply_n(Limb* a, Limb* b, int n, Limb pa, Limb pb, Limb pc, Limb pd) {
    i128 ca = 0, cb = 0;
    for (int i = 0; i < n; ++i) {
        const Limb ai = a[i], bi = b[i];
        const i128 xa = i128(u128(pa) * ai), xb = i128(u128(pb) * bi);
        const i128 xc = i128(u128(pc) * ai), xd = i128(u128(pd) * bi);
        ca += AFirst ? xa - xb : xb - xa;
        cb += CFirst ? xc - xd : xd - xc;
        a[i] = Limb(ca);
        b[i] = Limb(cb);
        ca >>= 64;
        cb >>= 64;
    }
}

void lehmer_apply(Limb* a, Limb* b, int n, std::int64_t A, std::int64_t B, std::int64_t C, std::int64_t D) {
    const bool a_first = A >= 0 && B <= 0;
    const bool c_first = C >= 0 && D <= 0;
    const Limb pa = Limb(A < 0 ? -A : A), pb = Limb(B < 0 ? -B : B);
    const Limb pc = Limb(C < 0 ? -C : C), pd = Limb(D < 0 ? -D : D);
    if (a_first) {
        if (c_first) lehmer_apply_n<true, true>(a, b, n, pa, pb, pc, pd);
        else lehmer_apply_n<true, false>(a, b, n, pa, pb, pc, pd);
    } else {
        if (c_first) lehmer_apply_n<false, true>(a, b, n, pa, pb, pc, pd);
        else lehmer_apply_n<false, false>(a, b, n, pa, pb, pc, pd);
    }
}

constexpr i128 kCofactorLimit = i128(1) << 62;

// Lehmer's simulation (Knuth, Algorithm L) on the top 126 bits of a >= b
// (an >= 3): the matrix M = {A, B, C, D} of the Euclid steps whose
// quotients are certain for the full numbers (the same quotient at both
// ends of the interval that holds the true ratio), entries below 2^62,
// so that A·a + B·b and C·a + D·b are the remainders after those steps.
// Returns the number of steps (0 when not even the first is certain).
int lehmer_matrix(const Limb* a, int an, const Limb* b, int bn, std::int64_t M[4]) {
    long s = lbit_length(a, an) - 126;
    i128 x = i128((u128(extract64(a, an, s + 64)) << 64) | extract64(a, an, s));
    i128 y = i128((u128(extract64(b, bn, s + 64)) << 64) | extract64(b, bn, s));
    // The cofactors stay below 2^62 and so does every quotient taken (a
    // larger one would push |D| past the limit, as B and D have opposite
    // signs), so the products q·C and q·D are single 64 x 64 multiplies.
    std::int64_t A = 1, B = 0, C = 0, D = 1;
    int steps = 0;
    while (y + C > 0 && y + D > 0 && x + A >= 0 && x + B >= 0) {
        i128 qw = lehmer_quotient(x + A, y + C);
        if (qw >= kCofactorLimit) break;
        const std::int64_t q = std::int64_t(qw);
        // The same quotient at the interval's other end: q·(y + D) <= x + B
        // < (q + 1)·(y + D).
        i128 lo = q * (y + D);
        if (lo > x + B || x + B - lo >= y + D) break;
        i128 nc = A - i128(q) * C, nd = B - i128(q) * D;
        if (nc >= kCofactorLimit || nc <= -kCofactorLimit || nd >= kCofactorLimit || nd <= -kCofactorLimit) break;
        A = C;
        C = std::int64_t(nc);
        B = D;
        D = std::int64_t(nd);
        i128 t = x - q * y;
        x = y;
        y = t;
        ++steps;
    }
    M[0] = A;
    M[1] = B;
    M[2] = C;
    M[3] = D;
    return steps;
}

// gcd of a[0:an) and b[0:bn), both non-zero, each with room max(an, bn);
// both are overwritten; returns a pointer to the result (a or b) and its
// length in *rn.
//
// Lehmer's method (Knuth, Algorithm L) on double limbs: run Euclid on the
// top 126 bits of both operands while the quotient is certain (the same
// quotient for both ends of the interval that holds the true ratio), which
// yields a 2 x 2 cofactor matrix of up to 62-bit entries; apply it to the
// full numbers in one pass. Each pass removes about 62 bits; the cofactors
// alternate in sign, so the pass works on magnitudes.
Limb* lgcd(Limb* a, int an, Limb* b, int bn, int* rn) {
    if (lcmp(a, an, b, bn) < 0) {
        Limb* t = a;
        a = b;
        b = t;
        int tn = an;
        an = bn;
        bn = tn;
    }
    std::size_t mark = arena_top;
    Limb* rem = take(an);
    while (bn > 0) {
        if (an <= 2) {
            // Both fit 128 bits: finish with Euclid on them.
            u128 x = (u128(an == 2 ? a[1] : 0) << 64) | a[0];
            u128 y = (u128(bn == 2 ? b[1] : 0) << 64) | b[0];
            while (y != 0) {
                if ((x >> 64) == 0 && (y >> 64) == 0) {
                    x = gcd64(std::uint64_t(x), std::uint64_t(y));
                    break;
                }
                u128 t = x % y;
                x = y;
                y = t;
            }
            a[0] = Limb(x);
            a[1] = Limb(x >> 64);
            an = a[1] ? 2 : 1;
            break;
        }
        std::int64_t M[4];
        if (lehmer_matrix(a, an, b, bn, M) == 0) {
            // No certain quotient: one full division step.
            ldivrem(nullptr, rem, a, an, b, bn);
            int r = limbs_norm(rem, bn);
            lcopy(a, rem, r);
            Limb* t = a;
            a = b;
            b = t;
            an = bn;
            bn = r;
            continue;
        }
        if (bn < an) lzero(b + bn, an - bn);
        lehmer_apply(a, b, an, M[0], M[1], M[2], M[3]);
        an = limbs_norm(a, an);
        bn = limbs_norm(b, an);
    }
    arena_top = mark;
    *rn = an;
    return a;
}

// (ua, ub) = (pa·ua + pb·ub, pc·ua + pd·ub) over n limbs in place, the
// entries below 2^62; writes ua[n] and ub[n].
void cofactor_apply(Limb* ua, Limb* ub, int n, Limb pa, Limb pb, Limb pc, Limb pd) {
    u128 ca = 0, cb = 0;
    for (int i = 0; i < n; ++i) {
        const Limb x = ua[i], y = ub[i];
        ca += u128(pa) * x;
        ca += u128(pb) * y;
        cb += u128(pc) * x;
        cb += u128(pd) * y;
        ua[i] = Limb(ca);
        ub[i] = Limb(cb);
        ca >>= 64;
        cb >>= 64;
    }
    ua[n] = Limb(ca);
    ub[n] = Limb(cb);
}

// Euclid's remainder sequence on a > b >= 0 (room an each, both
// overwritten) with the cofactors of b: u_0 = 0, u_1 = 1,
// u_(k+1) = u_(k-1) − q_k·u_k. Lehmer's matrices carry exactly the
// quotients of the single steps, so the cofactors are those of the plain
// loop; along the sequence they alternate in sign, so only magnitudes are
// kept (a matrix adds them) and the sign of the current one. The gcd is
// left in a or b: the returned pointer, length *gn; |u| of the cofactor of
// the gcd goes to u (room an), its sign to *u_negative.
Limb* lgcd_cofactor(Limb* a, int an, Limb* b, int bn, int* gn, Limb* u, int* un, bool* u_negative) {
    std::size_t mark = arena_top;
    const int cap = an + 2;
    Limb* ua = take(cap);
    Limb* ub = take(cap);
    Limb* t = take(2 * std::size_t(cap));
    Limb* q = take(std::size_t(an) + 1);
    Limb* rem = take(an);
    int ual = 0, ubl = 1;
    ub[0] = 1;
    bool ub_negative = false;
    while (bn > 0) {
        std::int64_t M[4];
        int steps = an > 2 ? lehmer_matrix(a, an, b, bn, M) : 0;
        if (steps == 0) {
            // One full division step: (ua, ub) = (ub, ua + q·ub) in magnitude.
            ldivrem(q, rem, a, an, b, bn);
            int qn = limbs_norm(q, an - bn + 1), r = limbs_norm(rem, bn);
            int tn = 0;
            if (qn > 0 && ubl > 0) {
                lmul(t, q, qn, ub, ubl);
                tn = limbs_norm(t, qn + ubl);
            }
            if (ual > tn) {
                lzero(t + tn, ual - tn);
                tn = ual;
            }
            Limb c = ladd_1(t + ual, t + ual, tn - ual, ladd_n(t, t, ua, ual));
            if (c) t[tn++] = c;
            Limb* old = ua;
            ua = ub;
            ual = ubl;
            ub = t;
            ubl = tn;
            t = old;
            ub_negative = !ub_negative;
            lcopy(a, rem, r);
            Limb* tt = a;
            a = b;
            b = tt;
            an = bn;
            bn = r;
            continue;
        }
        if (bn < an) lzero(b + bn, an - bn);
        lehmer_apply(a, b, an, M[0], M[1], M[2], M[3]);
        an = limbs_norm(a, an);
        bn = limbs_norm(b, an);
        int n = ual > ubl ? ual : ubl;
        lzero(ua + ual, n - ual);
        lzero(ub + ubl, n - ubl);
        auto mag = [](std::int64_t v) { return Limb(v < 0 ? -v : v); };
        cofactor_apply(ua, ub, n, mag(M[0]), mag(M[1]), mag(M[2]), mag(M[3]));
        ual = limbs_norm(ua, n + 1);
        ubl = limbs_norm(ub, n + 1);
        if (steps & 1) ub_negative = !ub_negative;
    }
    lcopy(u, ua, ual);
    *un = ual;
    *u_negative = ual > 0 && !ub_negative;
    *gn = an;
    arena_top = mark;
    return a;
}

// ---- Digit-level division shared by nat_divmod, nat_mod, nat_div_scaled ----------

// a[0:m) / d[0:n), m >= n >= 1: quotient Digits to q (if q), remainder
// Digits to rem (if rem, length in *rn); returns the quotient length.
int div_digits(const Digit* a, int m, const Digit* d, int n, Digit* q, Digit* rem, int* rn) {
    std::size_t mark = arena_top;
    Limb* al = take((m + 3) / 4);
    Limb* dl = take((n + 3) / 4);
    int an = to_limbs(al, a, m), dn = to_limbs(dl, d, n);
    Limb* ql = take(an - dn + 1);
    Limb* rl = take(dn);
    ldivrem(ql, rl, al, an, dl, dn);
    int qn = q ? from_limbs(q, ql, an - dn + 1) : limbs_digit_length(ql, an - dn + 1);
    if (rem) *rn = from_limbs(rem, rl, dn);
    arena_top = mark;
    return qn;
}

}  // namespace nat_limbs
