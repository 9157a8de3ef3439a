// Natural-number kernel: greatest common divisor on 64-bit limbs (Lehmer's
// method on a double-limb window; the extended loop with cofactors for
// gcdx, mod_inverse and mod_pemult) and the Digit entry points.

#include <utility>

#include "arith/nat_limbs.h"

namespace nat_limbs {

// A 2 x 2 matrix of single limbs, non-negative, determinant 1.
struct Mat1 {
    Limb m00, m01, m10, m11;
};

// ---- The double-limb step ------------------------------------------------------
//
// Let A = a·2^k + A_l and B = b·2^k + B_l with 0 <= A_l, B_l < 2^k, and let
// N = {n00, n01; n10, n11} have non-negative entries and determinant 1 with
// (a; b) = N (α; β). Then (A'; B') = N^-1 (A; B) are
//   A' = n11·A − n01·B = α·2^k + (n11·A_l − n01·B_l),
//   B' = n00·B − n10·A = β·2^k + (n00·B_l − n10·A_l),
// so (α − n01)·2^k < A' < (α + n11)·2^k and (β − n10)·2^k < B' < (β + n00)·2^k.
// Since N is unimodular, gcd(A', B') = gcd(A, B). hgcd2 below keeps both
// window values at least 2^65.9 and its entries below 2^62.1, so A', B' >
// 2^65·2^k: a matrix found on the top 128 bits reduces the full numbers
// exactly, to positive numbers at least 2^65 times the window's unit (the
// half-gcd's steps near their threshold need that margin).

#if defined(__x86_64__)
// floor((nh·2^64 + nl) / d) for nh < d.
inline Limb udiv_2by1(Limb nh, Limb nl, Limb d) {
    Limb q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "0"(nl), "1"(nh), "rm"(d) : "cc");
    return q;
}
#else
inline Limb udiv_2by1(Limb nh, Limb nl, Limb d) { return Limb(((u128(nh) << 64) | nl) / d); }
#endif

// floor(r / b) and r mod b for b >= 2^66 (so the quotient is below 2^62):
// the quotient of the top 64 bits of b into r shifted alike is off by at
// most one either way.
inline Limb div_128_large(u128& r, u128 b) {
    const int k = std::bit_width(Limb(b >> 64));
    const Limb d = Limb(b >> k);
    const u128 n = r >> k;
    Limb q = udiv_2by1(Limb(n >> 64), Limb(n), d);
    u128 t = r - u128(q) * b;  // in (−b, 2b), wrapped
    if (i128(t) < 0) {
        --q;
        t += b;
    } else if (t >= b) {
        ++q;
        t -= b;
    }
    r = t;
    return q;
}

// Euclid on the top 128 bits a = ah·2^64 + al, b = bh·2^64 + bl of two
// numbers (same shift): fills N with (a; b) = N (α; β) and returns true if
// at least one step was taken. Steps keep both values at least 2^66 (a
// step that would leave less is cut to a partial quotient or not taken).
// While the larger value is at least 2^96 the steps run on 128 bits; then
// on the top 64 bits x = α >> 32, y = β >> 32, keeping both at least 2^34.
// By the identity above applied to (α, β), the single-limb matrix N2
// (entries below 2^30) leaves α'', β'' > (2^34 − 2^30)·2^32 > 2^65.9, and
// the whole matrix, with a = n00·α'' + n01·β'' < 2^128, has entries below
// 2^62.1. Each call removes about 62 bits.
inline Limb quotient_rest(u128& r, u128 y) { return div_128_large(r, y); }
inline Limb quotient_rest(Limb& r, Limb y) {
    const Limb q = r / y;
    r %= y;
    return q;
}

// One step x <- x − q·y of hgcd2 (x >= y) with the matrix update
// (t0, t1) += q·(s0, s1). Returns 0 when not even q = 1 leaves lim, 1 after
// the full quotient, 2 after a quotient cut so as to leave at least lim
// (the last step).
template <class V>
inline int hgcd2_step(V& x, V y, V lim, Limb& t0, Limb& t1, Limb s0, Limb s1) {
    V r = x - y;
    if (r < lim) return 0;
    Limb q = 1;
    int taken = 1;
    if (r >= y) {
        r -= y;
        q = 2;
        if (r >= y) q += quotient_rest(r, y);
        if (r < lim) {
            r += y;
            --q;
            taken = 2;
        }
    }
    t0 += q * s0;
    t1 += q * s1;
    x = r;
    return taken;
}

bool hgcd2(Limb ah, Limb al, Limb bh, Limb bl, Mat1& m) {
    u128 a = (u128(ah) << 64) | al, b = (u128(bh) << 64) | bl;
    const u128 lim = u128(1) << 66;
    if (a < lim || b < lim) return false;
    Limb u00 = 1, u01 = 0, u10 = 0, u11 = 1;
    bool any = false;
    // 128-bit phase: a −= q·b moves the second column of M, b −= q·a the first.
    for (;;) {
        int taken;
        if (a >= b) {
            if ((a >> 96) == 0) break;
            taken = hgcd2_step(a, b, lim, u01, u11, u00, u10);
        } else {
            if ((b >> 96) == 0) break;
            taken = hgcd2_step(b, a, lim, u00, u10, u01, u11);
        }
        if (taken == 0) goto done;
        any = true;
        if (taken == 2) goto done;
    }
    {
        // 64-bit phase on the top bits.
        Limb x = Limb(a >> 32), y = Limb(b >> 32);
        const Limb lim1 = Limb(1) << 34;
        if (x < lim1 || y < lim1) goto done;
        for (;;) {
            const int taken =
                x >= y ? hgcd2_step(x, y, lim1, u01, u11, u00, u10) : hgcd2_step(y, x, lim1, u00, u10, u01, u11);
            if (taken == 0) break;
            any = true;
            if (taken == 2) break;
        }
    }
done:
    m = Mat1{u00, u01, u10, u11};
    return any;
}

// ---- Word gcd -----------------------------------------------------------------

// Binary gcd on one limb: the shifts by the trailing zeros replace Euclid's
// divisions (a few cycles per step instead of a division each).
std::uint64_t gcd64(std::uint64_t x, std::uint64_t y) {
    if (x == 0) return y;
    if (y == 0) return x;
    const int shift = std::countr_zero(x | y);
    x >>= std::countr_zero(x);
    for (;;) {
        y >>= std::countr_zero(y);
        if (x > y) std::swap(x, y);
        y -= x;
        if (y == 0) return x << shift;
    }
}

// gcd of two numbers below 2^128, at least one of them non-zero.
u128 gcd128(u128 x, u128 y) {
    while ((x >> 64) != 0 || (y >> 64) != 0) {
        if (x < y) std::swap(x, y);
        if (y == 0) return x;
        Mat1 m;
        if (hgcd2(Limb(x >> 64), Limb(x), Limb(y >> 64), Limb(y), m)) {
            // Exact values, no truncation: the reduction is exact too.
            const u128 nx = u128(m.m11) * x - u128(m.m01) * y;
            y = u128(m.m00) * y - u128(m.m10) * x;
            x = nx;
        } else {
            const u128 r = x % y;
            x = y;
            y = r;
        }
    }
    return gcd64(Limb(x), Limb(y));
}

// The top 128 bits of a[0:n) and the bits of b at the same place (n >= 2,
// a[n-1] != 0): a's top bit lands at bit 127.
inline void top_window(const Limb* a, const Limb* b, int n, Limb* w) {
    const int sh = std::countl_zero(a[n - 1]);
    const Limb a2 = n >= 3 ? a[n - 3] : 0, b2 = n >= 3 ? b[n - 3] : 0;
    if (sh == 0) {
        w[0] = a[n - 1];
        w[1] = a[n - 2];
        w[2] = b[n - 1];
        w[3] = b[n - 2];
    } else {
        w[0] = (a[n - 1] << sh) | (a[n - 2] >> (64 - sh));
        w[1] = (a[n - 2] << sh) | (a2 >> (64 - sh));
        w[2] = (b[n - 1] << sh) | (b[n - 2] >> (64 - sh));
        w[3] = (b[n - 2] << sh) | (b2 >> (64 - sh));
    }
}

// (a, b) <- (n11·a − n01·b, n00·b − n10·a) over n limbs: the new b goes to
// t, the new a stays in a. Both results are known to fit n limbs, so the
// top carry of each product cancels against the borrow of the subtraction.
void apply_mat1(Limb* a, const Limb* b, Limb* t, int n, const Mat1& m) {
    lmul_1(t, b, n, m.m00);
    lsubmul_1(t, a, n, m.m10);
    lmul_1(a, a, n, m.m11);
    lsubmul_1(a, b, n, m.m01);
}

// ---- Half-gcd -----------------------------------------------------------------
//
// hgcd reduces (a, b) by a matrix M (non-negative entries, determinant 1,
// (a0; b0) = M (a; b) for the inputs a0, b0) while both stay at least
// 2^(64 s). Because a0 = m00·a + m01·b with every term non-negative, the
// entries are below a0 / min(a, b): at most n − s limbs for inputs of n
// limbs. So a call on the top m limbs of longer numbers with a threshold t,
// 2t >= m + 1, returns entries below 2^(64 (t − 1)), and by the identity
// above the section on the double-limb step the full numbers reduced by M
// stay above (2^(64 t) − 2^(64 (t − 1))) B^p >= 2^(64 (t − 1 + p)), B^p the
// weight of the limbs left out. That is the whole correctness argument; the
// choice of parts only decides the speed: far from the threshold the top
// half is reduced first (numbers of n limbs come down to about 3n/4), then
// the top 2(n − s) − 1 limbs so that the second call lands on the
// threshold; the last limbs go by double-limb steps.

// A matrix of long entries: e[i] holds len[i] limbs (0 for zero), room cap.
struct HMat {
    Limb* e[4];
    int len[4];
    int cap;
};

void hmat_init(HMat& m, int cap) {
    m.cap = cap;
    for (int i = 0; i < 4; ++i) {
        m.e[i] = take(std::size_t(cap));
        m.len[i] = 0;
    }
    m.e[0][0] = m.e[3][0] = 1;
    m.len[0] = m.len[3] = 1;
}

// r = x + y (lengths may be 0), r may equal x; returns the length.
int add_var(Limb* r, const Limb* x, int xn, const Limb* y, int yn) {
    if (xn < yn) {
        std::swap(x, y);
        std::swap(xn, yn);
    }
    Limb c = yn ? ladd_n(r, x, y, yn) : 0;
    c = ladd_1(r + yn, x + yn, xn - yn, c);
    if (c) r[xn++] = c;
    return xn;
}

// r = x·y (lengths may be 0), r disjoint; returns the length.
int mul_var(Limb* r, const Limb* x, int xn, const Limb* y, int yn) {
    if (xn == 0 || yn == 0) return 0;
    lmul(r, x, xn, y, yn);
    return limbs_norm(r, xn + yn);
}

// M <- M·N for long N (8 products, row by row).
void hmat_mul(HMat& m, const HMat& n) {
    std::size_t mark = arena_top;
    const std::size_t room = std::size_t(m.cap) + n.cap + 2;
    Limb* p = take(room);
    Limb* q = take(room);
    Limb* r0 = take(room);
    Limb* r1 = take(room);
    for (int row = 0; row < 2; ++row) {
        const int i0 = 2 * row, i1 = 2 * row + 1;
        int pn = mul_var(p, m.e[i0], m.len[i0], n.e[0], n.len[0]);
        int qn = mul_var(q, m.e[i1], m.len[i1], n.e[2], n.len[2]);
        const int l0 = add_var(r0, p, pn, q, qn);
        pn = mul_var(p, m.e[i0], m.len[i0], n.e[1], n.len[1]);
        qn = mul_var(q, m.e[i1], m.len[i1], n.e[3], n.len[3]);
        const int l1 = add_var(r1, p, pn, q, qn);
        lcopy(m.e[i0], r0, l0);
        lcopy(m.e[i1], r1, l1);
        m.len[i0] = l0;
        m.len[i1] = l1;
    }
    arena_top = mark;
}

// M <- M·N for a single-limb N.
void hmat_mul1(HMat& m, const Mat1& n) {
    for (int row = 0; row < 2; ++row) {
        Limb* x = m.e[2 * row];
        Limb* y = m.e[2 * row + 1];
        int& xn = m.len[2 * row];
        int& yn = m.len[2 * row + 1];
        const int l = xn > yn ? xn : yn;
        lzero(x + xn, l - xn);
        lzero(y + yn, l - yn);
        // (x, y) <- (x·n00 + y·n10, x·n01 + y·n11), written through r.
        std::size_t mark = arena_top;
        Limb* r = take(std::size_t(l) + 1);
        r[l] = lmul_1(r, x, l, n.m00);
        r[l] += laddmul_1(r, y, l, n.m10);
        x[l] = lmul_1(x, x, l, n.m01);  // x still holds the old x
        x[l] += laddmul_1(x, y, l, n.m11);
        // x now holds the new y, r the new x.
        lcopy(y, x, l + 1);
        lcopy(x, r, l + 1);
        xn = limbs_norm(x, l + 1);
        yn = limbs_norm(y, l + 1);
        arena_top = mark;
    }
}

// col_to += q·col_from (a division step's matrix update).
void hmat_addmul_col(HMat& m, int to, int from, const Limb* q, int qn) {
    std::size_t mark = arena_top;
    Limb* p = take(std::size_t(m.cap) + qn + 1);
    for (int row = 0; row < 2; ++row) {
        const int t = 2 * row + to, f = 2 * row + from;
        const int pn = mul_var(p, m.e[f], m.len[f], q, qn);
        m.len[t] = add_var(m.e[t], m.e[t], m.len[t], p, pn);
    }
    arena_top = mark;
}

// r = top·B^p + x·lo1 − y·lo2 (known non-negative); r has room
// max(p + topn, p + xn) + 1; returns the length.
int apply_low(Limb* r, const Limb* top, int topn, int p, const Limb* x, int xn, const Limb* lo1, int lo1n,
              const Limb* y, int yn, const Limb* lo2, int lo2n) {
    std::size_t mark = arena_top;
    int rn = p + topn;
    lzero(r, p);
    lcopy(r + p, top, topn);
    Limb* t = take(std::size_t(p) + (xn > yn ? xn : yn) + 1);
    int tn = mul_var(t, x, xn, lo1, lo1n);
    rn = ladd_grow(r, rn, t, tn);
    tn = mul_var(t, y, yn, lo2, lo2n);
    if (tn) lsub_1(r + tn, r + tn, rn - tn, lsub_n(r, r, t, tn));
    arena_top = mark;
    return limbs_norm(r, rn);
}

// One step of hgcd below its recursion: a double-limb step on a window
// placed so that the result stays at least 2^(64 s), else a division step
// if its remainder does. Returns false when neither can be taken. a and b
// (lengths an, bn, both above s) have room max(an, bn); t is scratch of the
// same room. M may be null.
bool hgcd_step(Limb*& a, int& an, Limb*& b, int& bn, Limb*& t, int s, HMat* m) {
    const bool a_big = lcmp(a, an, b, bn) >= 0;
    const int nn = a_big ? an : bn;
    const long bits = lbit_length(a_big ? a : b, nn);
    // Window offset K: the top 128 bits, but not below bit 64s − 65 (the
    // step leaves more than 2^65 window units, so at least 2^(64 s)) nor
    // below bit 0 (then the window is exact).
    long k = bits - 128;
    if (k < 64L * s - 65) k = 64L * s - 65;
    if (k < 0) k = 0;
    Mat1 n1;
    if (hgcd2(extract64(a, an, k + 64), extract64(a, an, k), extract64(b, bn, k + 64), extract64(b, bn, k), n1)) {
        lzero(a + an, nn - an);
        lzero(b + bn, nn - bn);
        apply_mat1(a, b, t, nn, n1);
        std::swap(b, t);
        an = limbs_norm(a, nn);
        bn = limbs_norm(b, nn);
        if (m) hmat_mul1(*m, n1);
        return true;
    }
    // Division step on the larger.
    Limb* x = a_big ? a : b;
    Limb* y = a_big ? b : a;
    const int xn = a_big ? an : bn, yn = a_big ? bn : an;
    std::size_t mark = arena_top;
    Limb* q = take(std::size_t(xn - yn) + 1);
    ldivrem(q, t, x, xn, y, yn);
    const int rn = limbs_norm(t, yn);
    if (rn <= s) {
        arena_top = mark;
        return false;
    }
    if (m) hmat_addmul_col(*m, a_big ? 1 : 0, a_big ? 0 : 1, q, limbs_norm(q, xn - yn + 1));
    arena_top = mark;
    if (a_big) {
        std::swap(a, t);
        an = rn;
    } else {
        std::swap(b, t);
        bn = rn;
    }
    return true;
}

bool hgcd(Limb* a, int& an, Limb* b, int& bn, int s, HMat* m);

// Reduces a, b (room max(an, bn) each) by the half-gcd of their limbs from
// p on with the threshold tt, 2 tt >= (max(an, bn) − p) + 1, so that both
// stay above 2^(64 (tt − 1 + p)); M (if not null) is multiplied by its
// matrix. The full numbers follow from the reduced top limbs and the
// products of the matrix with the low p limbs. Returns whether it reduced.
bool reduce_top(Limb* a, int& an, Limb* b, int& bn, int p, int tt, HMat* m) {
    const int nn = an > bn ? an : bn, mm = nn - p;
    if (an <= p || bn <= p || tt >= mm) return false;
    std::size_t mark = arena_top;
    Limb* ta = take(std::size_t(mm) + 1);
    Limb* tb = take(std::size_t(mm) + 1);
    int tan = an - p, tbn = bn - p;
    lcopy(ta, a + p, tan);
    lcopy(tb, b + p, tbn);
    HMat m1;
    hmat_init(m1, mm - tt + 3);
    const bool reduced = hgcd(ta, tan, tb, tbn, tt, &m1);
    if (reduced) {
        const int lan = limbs_norm(a, p), lbn = limbs_norm(b, p);
        Limb* na = take(std::size_t(nn) + 2);
        Limb* nb = take(std::size_t(nn) + 2);
        an = apply_low(na, ta, tan, p, m1.e[3], m1.len[3], a, lan, m1.e[1], m1.len[1], b, lbn);
        bn = apply_low(nb, tb, tbn, p, m1.e[0], m1.len[0], b, lbn, m1.e[2], m1.len[2], a, lan);
        lcopy(a, na, an);
        lcopy(b, nb, bn);
        if (m) hmat_mul(*m, m1);
    }
    arena_top = mark;
    return reduced;
}

// Reduces a[0:an), b[0:bn) (room max(an, bn) + 1 each) in place while both
// stay at least 2^(64 s), multiplying M (if not null; identity on entry)
// by the matrix of the steps. Returns whether any step was taken.
bool hgcd(Limb* a, int& an, Limb* b, int& bn, int s, HMat* m) {
    if (an <= s || bn <= s) return false;
    Limb* const a0 = a;
    Limb* const b0 = b;
    const int n = an > bn ? an : bn;
    std::size_t mark = arena_top;
    Limb* t = take(std::size_t(n) + 1);
    bool any = false;
    for (;;) {
        const int nn = an > bn ? an : bn;
        if (nn >= kHgcdLimbs && nn - s > 2) {
            // Recursion on the top limbs.
            int p = 2 * s - nn + 1;
            if (4 * p < nn) p = nn / 2;
            if (p < 1) p = 1;
            const int mm = nn - p;
            int tt = (mm + 2) / 2;
            if (s - p + 1 > tt) tt = s - p + 1;
            if (reduce_top(a, an, b, bn, p, tt, m)) {
                any = true;
                continue;
            }
        }
        if (!hgcd_step(a, an, b, bn, t, s, m)) break;
        any = true;
    }
    // The steps rotate a, b and t: leave the results in the caller's buffers
    // (b first out of a0 into the free one of the three).
    if (b == a0) {
        Limb* free = a == b0 ? t : b0;
        lcopy(free, b, bn);
        b = free;
    }
    if (a != a0) lcopy(a0, a, an);
    if (b != b0) lcopy(b0, b, bn);
    arena_top = mark;
    return any;
}

// gcd of a[0:an) and b[0:bn), both non-zero, each with room max(an, bn);
// both are overwritten; returns a pointer to the result (a or b) and its
// length in *rn.
//
// From kGcdHgcdLimbs on, hgcd halves the operands (no matrix is kept at this
// level). Below, Lehmer's method on double limbs: hgcd2 on the top 128 bits of both
// operands gives a matrix of single limbs that reduces both by about 62
// bits in one pass over them; when it cannot (operands of different
// lengths, a huge quotient), one division step. Numbers of two limbs
// finish in gcd128.
Limb* lgcd(Limb* a, int an, Limb* b, int bn, int* rn) {
    an = limbs_norm(a, an);
    bn = limbs_norm(b, bn);
    Limb* const out_a = a;
    Limb* const out_b = b;
    std::size_t mark = arena_top;
    Limb* t = take(std::size_t(an > bn ? an : bn));
    for (;;) {
        if (lcmp(a, an, b, bn) < 0) {
            std::swap(a, b);
            std::swap(an, bn);
        }
        if (bn == 0) break;
        if (an <= 2) {
            const u128 x = (u128(an == 2 ? a[1] : 0) << 64) | a[0];
            const u128 y = (u128(bn == 2 ? b[1] : 0) << 64) | b[0];
            const u128 g = gcd128(x, y);
            a[0] = Limb(g);
            a[1] = Limb(g >> 64);
            an = a[1] ? 2 : 1;
            break;
        }
        if (an >= kGcdHgcdLimbs && 2 * bn > an + 2 && hgcd(a, an, b, bn, an / 2, nullptr)) continue;
        Mat1 m;
        Limb w[4];
        if (bn + 1 >= an) {
            if (bn < an) b[an - 1] = 0;
            top_window(a, b, an, w);
        }
        if (bn + 1 >= an && hgcd2(w[0], w[1], w[2], w[3], m)) {
            apply_mat1(a, b, t, an, m);
            std::swap(b, t);
            bn = limbs_norm(b, an);
            an = limbs_norm(a, an);
        } else {
            // One division step: a <- a mod b.
            ldivrem(nullptr, t, a, an, b, bn);
            std::swap(a, t);
            an = limbs_norm(a, bn);
        }
    }
    // The result may sit in the scratch limbs: move it to a caller's buffer.
    if (a != out_a && a != out_b) {
        Limb* dst = b == out_a ? out_b : out_a;
        lcopy(dst, a, an);
        a = dst;
    }
    arena_top = mark;
    *rn = an;
    return a;
}

// ---- Extended Euclid with exact cofactors ---------------------------------------
// The cofactors must be those of the step-by-step remainder sequence, so
// this loop keeps the simulation that certifies every single quotient
// (Knuth's Algorithm L two-end test) instead of the faster window above.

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

// (a, b) <- (A·a + B·b, C·a + D·b) over n limbs for a Lehmer matrix whose
// rows have entries of opposite signs (both results are known to be
// non-negative and to fit n limbs), by the mulx row loops: each result is
// one product row less another. The results land in two of a, b and
// spare; the third becomes the spare.
void lehmer_apply_rows(Limb*& a, Limb*& b, Limb*& spare, int n, std::int64_t A, std::int64_t B, std::int64_t C,
                       std::int64_t D) {
    auto mag = [](std::int64_t v) { return Limb(v < 0 ? -v : v); };
    const Limb pa = mag(A), pb = mag(B), pc = mag(C), pd = mag(D);
    Limb* r = spare;
    if (A >= 0 && B <= 0) {
        lmul_1(r, a, n, pa);
        lsubmul_1(r, b, n, pb);
    } else {
        lmul_1(r, b, n, pb);
        lsubmul_1(r, a, n, pa);
    }
    if (C >= 0 && D <= 0) {  // C·a − D·b in place of a
        lmul_1(a, a, n, pc);
        lsubmul_1(a, b, n, pd);
        spare = b;
        b = a;
    } else {  // D·b − C·a in place of b
        lmul_1(b, b, n, pd);
        lsubmul_1(b, a, n, pc);
        spare = a;
    }
    a = r;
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

// (ua, ub) <- (pa·ua + pb·ub, pc·ua + pd·ub) over n limbs, the entries
// below 2^62, writing limb n of both; the new ua goes to spare, which then
// trades places with ua.
void cofactor_apply_rows(Limb*& ua, Limb* ub, Limb*& spare, int n, Limb pa, Limb pb, Limb pc, Limb pd) {
    spare[n] = lmul_1(spare, ua, n, pa);
    spare[n] += laddmul_1(spare, ub, n, pb);
    ub[n] = lmul_1(ub, ub, n, pd);
    ub[n] += laddmul_1(ub, ua, n, pc);
    std::swap(ua, spare);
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
    Limb* const out_a = a;
    Limb* const out_b = b;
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
            tn = ladd_grow(t, tn, ua, ual);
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
        lehmer_apply_rows(a, b, rem, an, M[0], M[1], M[2], M[3]);
        an = limbs_norm(a, an);
        bn = limbs_norm(b, an);
        int n = ual > ubl ? ual : ubl;
        lzero(ua + ual, n - ual);
        lzero(ub + ubl, n - ubl);
        auto mag = [](std::int64_t v) { return Limb(v < 0 ? -v : v); };
        cofactor_apply_rows(ua, ub, t, n, mag(M[0]), mag(M[1]), mag(M[2]), mag(M[3]));
        ual = limbs_norm(ua, n + 1);
        ubl = limbs_norm(ub, n + 1);
        if (steps & 1) ub_negative = !ub_negative;
    }
    lcopy(u, ua, ual);
    *un = ual;
    *u_negative = ual > 0 && !ub_negative;
    *gn = an;
    // The gcd may sit in the scratch limbs: move it to a caller's buffer.
    if (a != out_a && a != out_b) {
        lcopy(out_a, a, an);
        a = out_a;
    }
    arena_top = mark;
    return a;
}

}  // namespace nat_limbs

// ---- Digit entry points ---------------------------------------------------------

using namespace nat_limbs;

int nat_gcd(Digit* x, int m, Digit* y, int n, Digit* work) {
    if (n <= 0) return m;
    if (m <= 0) {
        nat_copy(y, n, x);
        return n;
    }
    if (m <= 4 && n <= 4) {  // one limb each: no arena, no copies
        Limb a = 0, b = 0;
        std::memcpy(&a, x, std::size_t(m) * 2);
        std::memcpy(&b, y, std::size_t(n) * 2);
        const Limb g = gcd64(a, b);
        const int len = limbs_digit_length(&g, 1);
        std::memcpy(x, &g, std::size_t(len) * 2);
        return len;
    }
    std::size_t mark = arena_top;
    int cap = (m > n ? m : n) / 4 + 2;
    Limb* a = take(cap);
    Limb* b = take(cap);
    int an = to_limbs(a, x, m), bn = to_limbs(b, y, n);
    int rn;
    Limb* g = lgcd(a, an, b, bn, &rn);
    int len = from_limbs(x, g, rn);
    arena_top = mark;
    return len;
}

int nat_gcd_cofactor(Digit* a, int na, Digit* b, int nb, Digit* u, int* nu, bool* u_negative, Digit* work) {
    std::size_t mark = arena_top;
    int cap = na / 4 + 2;
    Limb* al = take(cap);
    Limb* bl = take(cap);
    Limb* ul = take(cap);
    int an = to_limbs(al, a, na), bn = to_limbs(bl, b, nb);
    bn = limbs_norm(bl, bn);
    int gn, un;
    Limb* g = lgcd_cofactor(al, an, bl, bn, &gn, ul, &un, u_negative);
    *nu = from_limbs(u, ul, un);
    int len = from_limbs(a, g, gn);
    arena_top = mark;
    return len;
}
