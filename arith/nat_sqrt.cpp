// Square roots by divide and conquer (Zimmermann's recursive square root
// with remainder): the root of the top half, one division by it for the
// next half of the digits, one correction. Its cost follows the fast
// multiplication and division, about that of one division of n by n/2
// limbs, where the precision-doubling Newton of lisqrt pays for a division
// of 3d by d limbs at each of its steps.
#include <bit>

#include "arith/nat_limbs.h"

namespace nat_limbs {

namespace {

// s[0:n) = floor(sqrt(a)) and r[0:n) + (returned bit) B^n = a - s^2 for
// a[0:2n) with a[2n - 1] >= B/4 (so s[n - 1] has its top bit set and
// r <= 2 s). a is left alone.
//
// With l = floor(n/2), h = n - l and a = A1 B^2l + a1 B^l + a0 (A1 of 2h
// limbs, a1 and a0 of l):
//   1. (s', r') = sqrtrem(A1), s' of h limbs, normalised;
//   2. q' u' = divrem(r' B^l + a1, s'), then q = q' / 2 and u = u' + (q'
//      odd) s', so that r' B^l + a1 = 2 s' q + u with u < 2 s';
//   3. s = s' B^l + q, r = u B^l + a0 - q^2;
//   4. if r < 0: r += 2 s - 1, s -= 1 (once is enough: A1 >= B^2h / 4
//      makes q at most one too large, and q <= B^l).
// q = B^l happens (then its l limbs are zero and s' B^l + q carries into
// s'); it is kept as a separate top bit.
Limb sqrtrem_dc(Limb* s, Limb* r, const Limb* a, int n) {
    if (n < kSqrtDcLimbs) {
        std::size_t mark = arena_top;
        int sn = lisqrt_newton(s, a, 2 * n);
        // sn == n: a >= B^2n / 4 puts the root at or above B^n / 2.
        Limb* sq = take(2 * std::size_t(n));
        sqr_n(sq, s, sn);
        lsub_n(sq, a, sq, 2 * n);  // a - s^2 <= 2 s < 2 B^n
        lcopy(r, sq, n);
        Limb top = sq[n];
        arena_top = mark;
        return top;
    }
    const int l = n / 2, h = n - l;
    std::size_t mark = arena_top;
    Limb* sp = s + l;  // s' lands in its place in s
    Limb* num = take(std::size_t(h) + l + 1);
    // num = r' B^l + a1 (h + l + 1 limbs, the top the bit of step 1).
    num[h + l] = sqrtrem_dc(sp, num + l, a + 2 * l, h);
    lcopy(num, a + l, l);
    Limb* qq = take(std::size_t(l) + 2);
    Limb* u = take(std::size_t(h) + 1);
    ldivrem(qq, u, num, h + l + 1, sp, h);
    // q' < 2 B^l + 2, so it has at most l + 2 limbs with the top one 0..2.
    Limb odd = qq[0] & 1;
    lrshift(qq, qq, l + 2, 1);
    Limb qtop = qq[l];  // 0 or 1 (q <= B^l)
    u[h] = odd ? ladd_n(u, u, sp, h) : 0;
    // s = s' B^l + q.
    lcopy(s, qq, l);
    Limb scarry = qtop ? ladd_1(sp, sp, h, 1) : 0;
    // r = u B^l + a0 - q^2 on n + 1 limbs (u < 2 s' fits h limbs and a bit).
    Limb* rr = take(std::size_t(n) + 2);
    lcopy(rr, a, l);
    lcopy(rr + l, u, h + 1);
    rr[n + 1] = 0;
    Limb borrow;
    if (qtop) {
        // q = B^l: q^2 = B^2l.
        borrow = lsub_1(rr + 2 * l, rr + 2 * l, n + 1 - 2 * l, 1);
    } else {
        Limb* q2 = take(2 * std::size_t(l));
        sqr_n(q2, qq, l);
        borrow = lsub_n(rr, rr, q2, 2 * l);
        borrow = lsub_1(rr + 2 * l, rr + 2 * l, n + 1 - 2 * l, borrow);
    }
    if (borrow) {
        // r += 2 s - 1 as r + s + (s - 1), then s -= 1; the sum is back in
        // [0, 2 s] so the wrapped borrow cancels.
        Limb c = ladd_n(rr, rr, s, n);
        ladd_1(rr + n, rr + n, 1, c + scarry);
        scarry -= lsub_1(s, s, n, 1);
        c = ladd_n(rr, rr, s, n);
        ladd_1(rr + n, rr + n, 1, c + scarry);
    }
    lcopy(r, rr, n);
    Limb top = rr[n];
    arena_top = mark;
    return top;
}

}  // namespace

int lisqrt(Limb* root, const Limb* a, int an) {
    if (an < 2 * kSqrtDcLimbs) return lisqrt_newton(root, a, an);
    // Scale by an even power of two so that the top limb is at least B/4
    // and the length even: 2t bits of shift, one zero limb below (2^64,
    // also an even power) when the length is odd. floor(sqrt(a 4^k)) >> k
    // is floor(sqrt(a)).
    std::size_t mark = arena_top;
    const int pad = an & 1, t = std::countl_zero(a[an - 1]) / 2;
    const int m = an + pad, n = m / 2;
    Limb* x = take(std::size_t(m));
    if (pad) x[0] = 0;
    if (t) llshift(x + pad, a, an, 2 * t);
    else lcopy(x + pad, a, an);
    Limb* s = take(std::size_t(n));
    Limb* r = take(std::size_t(n));
    sqrtrem_dc(s, r, x, n);
    const int k = t + 32 * pad;  // bits to drop: below 64
    if (k) lrshift(s, s, n, k);
    int sn = limbs_norm(s, n);
    lcopy(root, s, sn);
    arena_top = mark;
    return sn;
}

}  // namespace nat_limbs
