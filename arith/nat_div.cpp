// Natural-number kernel: division and square root on 64-bit limbs.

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
