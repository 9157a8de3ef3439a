// Internals of the natural-number kernel, shared by its source files (the
// Digit API in nat.cpp, the limb loops and products in nat_mul.cpp, division
// and root in nat_div.cpp, gcd in nat_gcd.cpp, decimal conversion in
// nat_convert.cpp) and by
// the modular power, which multiplies and reduces in limbs. Not for other
// callers: everything here works on 64-bit limbs (four Digits in memory
// order, little-endian) and takes its temporaries from one static arena.
//
// Arena discipline: a routine remembers arena_top, takes what it needs with
// take() and resets arena_top before it returns. take() traps when the arena
// is exhausted, which operands within the limits never reach (the arena
// holds 2^19 limbs; the deepest user, a division or a modular power at
// 32767 Digits, needs well under a tenth of it).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arith/nat.h"

static_assert(std::endian::native == std::endian::little, "four Digits must read as one little-endian 64-bit limb");

namespace nat_limbs {

using Limb = std::uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

// ---- Cut-overs -----------------------------------------------------------------
// Here rather than in the files that use them so the kernel tests probe the
// boundaries the build really has.

// Cut-overs, in limbs (four Digits). Picked with bench_nat (builds with each
// value swept through the compile definitions below, runs interleaved, the
// best of four rounds kept, on a loaded machine so differences under ~3% are
// noise). With the mulx/adx basecase: BM_nat_mul at 256..2500 Digits was flat
// for Karatsuba from 32 to 56 limbs (40 taken) and 10-20% slower at 24;
// BM_nat_sqr gained 8% at 256..2500 Digits moving the squaring cut-over from
// 40 to 72 and was flat up to 96; Toom-3 was flat from 100 to 320 limbs and
// 10-20% slower at 64 (160 taken for products, 128 for squares).
// Each can be overridden with a compile definition, which is how they were
// swept and how a test build shrinks them to run the recursive paths on
// short operands.
// Products, retuned with the straight-line rows up to 40 limbs and the
// recombination of three passes: variants of the product routines built
// side by side into one program and timed in turn against mpn_mul_n at
// 48..1250 limbs (medians of four rounds; identical paths differed by up to
// 5%): 24, 28 and 32 were 5-10% faster than 40 at 56..72, 128, 625 and 800
// limbs (a Karatsuba step on 36..40 limbs beats their rows) and even
// elsewhere, 44 was 10-30% slower at 256, 625 and 1000; 28 taken. Toom-3
// at 80, 100 and 120 was even with 160 or slower (80 by 5-12% at 256,
// 1000 and 1250), 200..400 even (160 kept); squares from 96 to 400 moved
// sizes either way by the leaves they fall on (128 kept).
#ifndef QALDOR_KARATSUBA_LIMBS
#define QALDOR_KARATSUBA_LIMBS 28
#endif
// Squares, retuned with the straight-line square rows below 34 limbs
// (nat_rows.h): BM_nat_sqr at 256..5000 Digits over builds with 34, 44
// and 56, alternated, three rounds: 34 was 0.83-0.93 / 0.87 / 0.99 / 1.03-
// 1.08 of GMP at 256 / 1000 / 2500 / 5000 Digits against 0.94 / 1.03 /
// 1.13-1.38 / 1.21 with 56 (the leaves then fall in the rows' range); 44
// in between. 34 taken. Re-swept with the Karatsuba recombination of
// three passes (variants side by side in one program against mpn_sqr at
// 36..1250 limbs, medians of 5-7 rounds): 30 and 32 were 10-15% faster at
// 60..64 limbs in both machine states (leaves of 30..32 limbs instead of
// the 32..33-limb rows, the weakest against GMP), even elsewhere within
// 2%, 32 a few per cent ahead at 44, 500 and 800 limbs when the core was
// shared; 32 taken.
#ifndef QALDOR_KARATSUBA_SQR_LIMBS
#define QALDOR_KARATSUBA_SQR_LIMBS 32
#endif
#ifndef QALDOR_TOOM_LIMBS
#define QALDOR_TOOM_LIMBS 160
#endif
#ifndef QALDOR_TOOM_SQR_LIMBS
#define QALDOR_TOOM_SQR_LIMBS 128
#endif
// Squares below this length (limbs) take the straight-line rows of
// nat_rows.h, longer ones the looped triangle (whose rows share one body
// and so stay in the instruction cache).
#ifndef QALDOR_ROWS_SQR_LIMBS
#define QALDOR_ROWS_SQR_LIMBS 34
#endif
constexpr int kRowsSqrLimbs = QALDOR_ROWS_SQR_LIMBS;
constexpr int kKaratsubaLimbs = QALDOR_KARATSUBA_LIMBS;
constexpr int kKaratsubaSqrLimbs = QALDOR_KARATSUBA_SQR_LIMBS;
constexpr int kToomLimbs = QALDOR_TOOM_LIMBS;
constexpr int kToomSqrLimbs = QALDOR_TOOM_SQR_LIMBS;
// Toom-3 needs a non-empty top third: an >= 7 limbs.
static_assert(kToomLimbs >= 8 && kToomSqrLimbs >= 8, "Toom-3 cut-over below 8 limbs");
// Toom-4 above Toom-3, for products and squares (limbs). Swept with a side
// program timing mul_n / sqr_n (builds with 250, 350, 500, 600, 800, 1000
// and "never", run interleaved, best of five, load 7-10 on 15 cores): the
// product gained 6% at 1250 limbs and 8% at 5000, was even from 600 to 1000
// and lost 6% at 500 with the cut-over at 250-350 (the 250-limb pieces of a
// 1000-limb product went to Toom-4 again); 600 taken. Squares gained only
// 1.5% at 1250 limbs and 6% at 5000 and lost 4% at 800 limbs with any
// cut-over below it; 1000 taken. bench_nat (mul / sqr at 5000 Digits)
// agreed within its noise.
#ifndef QALDOR_TOOM4_LIMBS
#define QALDOR_TOOM4_LIMBS 600
#endif
#ifndef QALDOR_TOOM4_SQR_LIMBS
#define QALDOR_TOOM4_SQR_LIMBS 1000
#endif
constexpr int kToom4Limbs = QALDOR_TOOM4_LIMBS;
constexpr int kToom4SqrLimbs = QALDOR_TOOM4_SQR_LIMBS;
// Toom-4 needs a non-empty top quarter: n >= 10 limbs (k = ceil(n / 4) < n / 3).
static_assert(kToom4Limbs >= 10 && kToom4SqrLimbs >= 10, "Toom-4 cut-over below 10 limbs");
// Low-half products recurse from this length on (limbs); below it the rows
// of falling length cost half a basecase product. Swept with BM_nat_powm
// (the only caller is the modular power) over builds with 32, 64, 128 and
// "never": 32 to 128 were within noise of each other (the machine was
// shared; rounds differed by up to 30%) and 20% faster than "never" at
// 40000 bits; 64 taken.
#ifndef QALDOR_MULLO_LIMBS
#define QALDOR_MULLO_LIMBS 64
#endif
constexpr int kMulloLimbs = QALDOR_MULLO_LIMBS;
static_assert(kMulloLimbs >= 4, "low-product cut-over below 4 limbs");

// Products mod B^n - 1 split into mod B^(n/2) - 1 and mod B^(n/2) + 1 while
// n is even and at least this many limbs; below it (or for odd n) one full
// product is folded. Swept with REDC (redc_n) at 32..1250 limbs over builds
// with 16, 32, 64, 128 and "never", interleaved, best of seven: 16 and 32
// were even and 10-20% faster than 64 at 32..100 limbs, all were within
// noise at 320..1250 limbs, where the split saved 25% of the whole REDC
// against "never" (390 -> 290 us at 1250 limbs); 32 taken. A compile
// definition overrides it (the test build with shrunk cut-overs sets 4).
#ifndef QALDOR_MULMOD_BNM1_LIMBS
#define QALDOR_MULMOD_BNM1_LIMBS 32
#endif
constexpr int kMulmodBnm1Limbs = QALDOR_MULMOD_BNM1_LIMBS;
static_assert(kMulmodBnm1Limbs >= 2, "wrap-around cut-over below 2 limbs");

// Cut-over from schoolbook to divide-and-conquer division, in divisor limbs
// (and quotient limbs: a short quotient stays schoolbook, whose cost is
// quotient times divisor length). Swept with BM_nat_divmod / BM_nat_mod
// (2n by n Digits) over builds with 16, 24, 32, 48 and 64, interleaved, best
// of two or three rounds on a shared machine: 16 to 32 were flat within
// noise at 256, 1000 and 2500 Digits (4.2, 41 and 180 us), 48 and 64 were
// 20-90% slower (the halves of a 64-limb divisor fall back to schoolbook);
// 24 taken, the middle of the flat range. A compile definition overrides it
// (the test build with shrunk cut-overs sets 4).
#ifndef QALDOR_DIV_DC_LIMBS
#define QALDOR_DIV_DC_LIMBS 24
#endif
constexpr int kDivDcLimbs = QALDOR_DIV_DC_LIMBS;
// Square roots recurse down to roots of this many limbs (the Newton
// iteration below). BM_nat_isqrt over builds with 2, 4 and 8, alternated,
// two rounds: 4 and 8 within noise of each other everywhere (0.78-0.86 of
// GMP's sqrtrem from 1000 Digits, 1.08-1.15 at 256), 2 up to 60 % slower
// at 16 and 64 Digits; 8 taken.
#ifndef QALDOR_SQRT_DC_LIMBS
#define QALDOR_SQRT_DC_LIMBS 8
#endif
constexpr int kSqrtDcLimbs = QALDOR_SQRT_DC_LIMBS;
static_assert(kSqrtDcLimbs >= 2, "square root recursion below two limbs");
// The halves of a recursive step must keep two limbs for the schoolbook
// trial quotient.
static_assert(kDivDcLimbs >= 4, "division cut-over below 4 limbs");

// gcd: plain gcds of at least kGcdHgcdLimbs limbs halve their operands by
// the half-gcd (below, double-limb Lehmer steps); inside the half-gcd,
// numbers of at least kHgcdLimbs limbs have their top limbs reduced by
// recursive calls (below, double-limb steps with the matrix kept). Swept
// with builds of kGcdHgcdLimbs 300, 625, 1000, 1250, 2000 and "never",
// round-robin, best of three, random operands (load about 8 on 15 cores):
// at 2500 Digits (625 limbs) the Lehmer loop was 13% faster than the
// half-gcd, at 5000 Digits all were within 4%, at 10000 and 20000 Digits
// the half-gcd was 17% and 38% faster; 1000 taken. kHgcdLimbs 30, 60, 100,
// 120 and 200 were within noise at 5000 to 32000 Digits; 100 taken.
#ifndef QALDOR_GCD_HGCD_LIMBS
#define QALDOR_GCD_HGCD_LIMBS 1000
#endif
#ifndef QALDOR_HGCD_LIMBS
#define QALDOR_HGCD_LIMBS 100
#endif
constexpr int kGcdHgcdLimbs = QALDOR_GCD_HGCD_LIMBS;
constexpr int kHgcdLimbs = QALDOR_HGCD_LIMBS;
static_assert(kGcdHgcdLimbs >= 3 && kHgcdLimbs >= 2, "gcd cut-overs below 3 and 2 limbs");

// Cut-overs of the divide-and-conquer decimal conversions, in limbs (to
// decimal) and in words of 16 decimal digits (from decimal). Swept with
// BM_nat_to_bcd / BM_nat_from_decimal at 64..5000 Digits over builds with
// 8, 12, 16, 20, 32, 48, 64 limbs and 24, 38, 57, 76, 100, 128, 160 words,
// interleaved, best of three rounds, after the basecases moved to 10^19
// chunks (to decimal) and rows straight from the text (from decimal): to
// decimal flat from 8 to 12, 3-5% slower at 20 and 8-25% at 32..64 (12
// taken); from decimal flat from 76 to 128, 5-20% slower at 24..57 and at
// 160 (100 taken). A compile definition overrides each (the test build
// shrinks them to run the recursive paths on short operands).
#ifndef QALDOR_TO_DECIMAL_BASE_LIMBS
#define QALDOR_TO_DECIMAL_BASE_LIMBS 12
#endif
#ifndef QALDOR_FROM_DECIMAL_BASE_WORDS
#define QALDOR_FROM_DECIMAL_BASE_WORDS 100
#endif
constexpr int kToDecimalBaseLimbs = QALDOR_TO_DECIMAL_BASE_LIMBS;
constexpr int kFromDecimalBaseWords = QALDOR_FROM_DECIMAL_BASE_WORDS;

// ---- Scratch arenas -------------------------------------------------------------

constexpr std::size_t kArenaLimbs = std::size_t(1) << 19;
extern Limb arena[kArenaLimbs];
extern std::size_t arena_top;

constexpr std::size_t kDigitArenaSize = std::size_t(1) << 17;
extern Digit digit_arena[kDigitArenaSize];
extern std::size_t digit_arena_top;

inline Limb* take(std::size_t n) {
    if (n > kArenaLimbs - arena_top) __builtin_trap();  // operands beyond limits
    Limb* p = arena + arena_top;
    arena_top += n;
    return p;
}

inline Digit* take_digits(std::size_t n) {
    if (n > kDigitArenaSize - digit_arena_top) __builtin_trap();
    Digit* p = digit_arena + digit_arena_top;
    digit_arena_top += n;
    return p;
}

// ---- Small helpers ----------------------------------------------------------------

inline Limb load4(const Digit* p) {
    Limb v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store4(Digit* p, Limb v) { std::memcpy(p, &v, 8); }

// The value of x[0:n) for 1 <= n <= 4 as one limb, read without touching
// x[n]: two 32-bit loads, the second ending at x[n-1]; where they overlap
// they hold the same Digits, so the or is exact.
inline Limb load_short(const Digit* x, int n) {
    if (n < 2) return x[0];
    std::uint32_t lo, hi;
    std::memcpy(&lo, x, 4);
    std::memcpy(&hi, x + n - 2, 4);
    return lo | (Limb(hi) << (16 * (n - 2)));
}

// dst[0:n) = the low n Digits of v (1 <= n <= 4), the same way.
inline void store_short(Digit* dst, int n, Limb v) {
    if (n < 2) {
        dst[0] = Digit(v);
        return;
    }
    std::uint32_t lo = std::uint32_t(v), hi = std::uint32_t(v >> (16 * (n - 2)));
    std::memcpy(dst, &lo, 4);
    std::memcpy(dst + n - 2, &hi, 4);
}

// The top limb of x[0:n) (n >= 1), zero-padded, read without touching x[n]:
// the last four Digits shifted down past those in the limb below.
inline Limb top_limb(const Digit* x, int n) {
    return n >= 4 ? load4(x + n - 4) >> (16 * (3 - (n + 3) % 4)) : load_short(x, n);
}

// Digits in the limb v.
inline int digit_count(Limb v) { return (std::bit_width(v) + 15) / 16; }

// u[0:ceil(n/4)) = the limbs of x[0:n) (n >= 1) shifted left by sh
// (0 <= sh < 64); returns the bits out of the top. The Digits are read as
// limbs where they lie, in the same pass as the shift (no copy of x first).
[[gnu::always_inline]] inline Limb load_shifted(Limb* u, const Digit* x, int n, int sh) {
    const int top = (n + 3) / 4 - 1;
    const Limb t = top_limb(x, n);
    if (sh == 0) {
        for (int i = 0; i < top; ++i) u[i] = load4(x + 4 * i);
        u[top] = t;
        return 0;
    }
    Limb prev = 0;
    for (int i = 0; i < top; ++i) {
        Limb c = load4(x + 4 * i);
        u[i] = (c << sh) | (prev >> (64 - sh));
        prev = c;
    }
    u[top] = (t << sh) | (prev >> (64 - sh));
    return t >> (64 - sh);
}

inline int limbs_norm(const Limb* a, int n) {
    while (n > 0 && a[n - 1] == 0) --n;
    return n;
}

// a[0:ceil(n/4)) = x[0:n), top limb zero-padded; returns the limb count.
inline int to_limbs(Limb* a, const Digit* x, int n) {
    int ln = (n + 3) / 4;
    if (ln > 0) a[ln - 1] = 0;
    std::memcpy(a, x, std::size_t(n) * 2);
    return ln;
}

// Normalised Digit length of a[0:ln).
inline int limbs_digit_length(const Limb* a, int ln) {
    ln = limbs_norm(a, ln);
    if (ln == 0) return 0;
    return 4 * (ln - 1) + (std::bit_width(a[ln - 1]) + 15) / 16;
}

// dst = a[0:ln) as Digits; writes only the normalised length.
inline int from_limbs(Digit* dst, const Limb* a, int ln) {
    int n = limbs_digit_length(a, ln);
    std::memcpy(dst, a, std::size_t(n) * 2);
    return n;
}

inline void lzero(Limb* r, int n) {
    if (n > 0) std::memset(r, 0, std::size_t(n) * 8);
}
inline void lcopy(Limb* r, const Limb* a, int n) {
    if (n > 0) std::memmove(r, a, std::size_t(n) * 8);
}

inline int lcmp(const Limb* a, int an, const Limb* b, int bn) {
    if (an != bn) return an < bn ? -1 : 1;
    for (int i = an - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Division of a two-limb number by a normalised limb d (top bit set) with the
// reciprocal v = floor((2^128 - 1) / d) - 2^64 (Moller and Granlund,
// "Improved division by invariant integers", algorithm 4). Needs u1 < d.
// One divq: ~d < d, so the quotient fits a limb (the 128-by-64 division of
// the compiler's runtime costs several times as much).
inline Limb reciprocal(Limb d) {
    Limb q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(~Limb(0)), "d"(~d), "rm"(d) : "cc");
    return q;
}

inline Limb div_2by1(Limb& rem, Limb u1, Limb u0, Limb d, Limb v) {
    u128 q = u128(v) * u1 + ((u128(u1) << 64) | u0);
    Limb q1 = Limb(q >> 64) + 1;
    Limb q0 = Limb(q);
    Limb r = u0 - q1 * d;
    if (r > q0) {
        --q1;
        r += d;
    }
    if (r >= d) {
        ++q1;
        r -= d;
    }
    rem = r;
    return q1;
}

// Whether mulx, adcx and adox may be used: checked once at run time (the
// build assumes only baseline x86-64); adx_state is -1 before the check, then
// 1 or 0 (nat_mul.cpp).
extern int adx_state;
bool detect_adx();
inline bool have_adx() { return adx_state > 0 || (adx_state < 0 && detect_adx()); }

// ---- Limb loops (nat_mul.cpp) --------------------------------------------------------
// r may equal a (and b) in the element-wise loops; each returns the carry or
// borrow out of the top.

Limb ladd_n(Limb* r, const Limb* a, const Limb* b, int n);
Limb lsub_n(Limb* r, const Limb* a, const Limb* b, int n);
// r[0:n) = a[0:n) + c (resp. - b); returns the carry (borrow) out.
Limb ladd_1(Limb* r, const Limb* a, int n, Limb c);
// x[0:xn) += y[0:yn) in place, x growing to max(xn, yn) limbs plus a carry
// limb when there is one (room for max(xn, yn) + 1); returns the new length.
int ladd_grow(Limb* x, int xn, const Limb* y, int yn);
Limb lsub_1(Limb* r, const Limb* a, int n, Limb b);
// r[0:n) = a * b; returns the top limb.
Limb lmul_1(Limb* r, const Limb* a, int n, Limb b);
// r[0:n) += a * b (resp. -=); returns the carry (borrow) limb.
Limb laddmul_1(Limb* r, const Limb* a, int n, Limb b);
Limb lsubmul_1(Limb* r, const Limb* a, int n, Limb b);
// r[0:n) = a << s (0 < s < 64, r == a allowed); returns the bits out of the top.
Limb llshift(Limb* r, const Limb* a, int n, int s);
// r[0:n) = a >> s (0 < s < 64, r <= a allowed).
void lrshift(Limb* r, const Limb* a, int n, int s);

// ---- Products (nat_mul.cpp) -------------------------------------------------------
// Results are disjoint from the operands. Arena use: about 4n limbs for an
// n-limb product (Karatsuba and Toom-3 temporaries over the recursion),
// about 5.5n from the Toom-4 cut-over on (16 (n/4 + 1) limbs at the top).

// The quadratic products, without the arena (so any thread may call them):
// r[0:an+bn) = a * b with an >= bn >= 1, and r[0:2n) = a^2.
void mul_basecase(Limb* r, const Limb* a, int an, const Limb* b, int bn);
void sqr_basecase(Limb* r, const Limb* a, int n);
// r[0:2n) = a * b, both of n limbs.
void mul_n(Limb* r, const Limb* a, const Limb* b, int n);
// r[0:2n) = a^2.
void sqr_n(Limb* r, const Limb* a, int n);
// r[0:an+bn) = a * b, any an, bn >= 1 (a == b, an == bn squares).
void lmul(Limb* r, const Limb* a, int an, const Limb* b, int bn);
// r[0:n) = (a * b) mod B^n, a and b of n limbs (the low half; about 0.8 of
// the full product's time above its cut-over, half below). Arena use:
// about 2n limbs plus the product's temporaries.
void mullo_n(Limb* r, const Limb* a, const Limb* b, int n);

// r[0:rn) = a * b mod (B^rn - 1), 1 <= an, bn <= rn (a == b, an == bn
// squares); r disjoint from a and b. The result is below B^rn but may be
// B^rn - 1 standing for 0. About M(rn/2) + M(rn/4) + ... when rn has many
// factors of two (see mulmod_bnm1_size). Arena use: about 4 rn limbs plus
// the products' temporaries.
void mulmod_bnm1(Limb* r, int rn, const Limb* a, int an, const Limb* b, int bn);
// The length >= n with the most factors of two worth having for
// mulmod_bnm1: n rounded up to a multiple of 2^k, with k such that the
// halving stops near kMulmodBnm1Limbs.
int mulmod_bnm1_size(int n);

// Montgomery's REDC for an odd m of n limbs: r[0:n) = t / B^n mod m for
// t[0:2n) < m B^n, with minv = -m^-1 mod B^n; r disjoint from t. A low-half
// product for the quotient and a wrapped product for the high half of its
// product with m. Arena use: n + rn limbs (rn = mulmod_bnm1_size(n) < 2n)
// plus those of mullo_n and mulmod_bnm1, about 8n in all.
void redc_n(Limb* r, const Limb* t, const Limb* m, const Limb* minv, int n);

// ---- Division, root (nat_div.cpp) ------------------------------------------------------

// q[0:n) = a div d, returns a mod d; d != 0; q may equal a or be null.
Limb ldivrem_1(Limb* q, const Limb* a, int n, Limb d);
// q[0:an-dn+1) = a div d and r[0:dn) = a mod d for an >= dn >= 1,
// d[dn-1] != 0; q or r may be null; neither overlaps a or d. Arena use:
// an + dn + 2 limbs for the normalised copies, plus about 3 dn for the
// recursive division's products when dn is above the cut-over.
void ldivrem(Limb* q, Limb* r, const Limb* a, int an, const Limb* d, int dn);
// floor((B^3 - 1) / (d1 B + d0)) - B for d1's top bit set: the reciprocal of
// the schoolbook division's 3-by-2 trial quotients.
Limb reciprocal_3by2(Limb d1, Limb d0);
// floor(sqrt(n)) for a 64-bit n.
std::uint64_t isqrt64(std::uint64_t n);
// root = floor(sqrt(a)), a normalised, an >= 1; returns the root length
// (room an / 2 + 1). From 2 kSqrtDcLimbs limbs on by divide and conquer
// (nat_sqrt.cpp; arena about 4 an limbs plus its divisions' and squares'),
// below by the precision-doubling Newton iteration, which is also the
// recursion's base.
int lisqrt(Limb* root, const Limb* a, int an);
int lisqrt_newton(Limb* root, const Limb* a, int an);
// Bits [s, s + 64) of a[0:an) (zeros above the top), and the bit length.
Limb extract64(const Limb* a, int an, long s);
long lbit_length(const Limb* a, int an);
// a[0:m) / d[0:n) on Digits, m >= n >= 1: quotient to q (if q), remainder
// to rem (if rem: room m, rem may equal a; length in *rn, rem[*rn:m)
// cleared); returns the quotient length.
int div_digits(const Digit* a, int m, const Digit* d, int n, Digit* q, Digit* rem, int* rn);

// ---- Greatest common divisor (nat_gcd.cpp) -------------------------------------------

// gcd of two limbs (binary).
std::uint64_t gcd64(std::uint64_t x, std::uint64_t y);
// gcd of a[0:an), b[0:bn), both non-zero, each with room max(an, bn); both
// are overwritten; returns a or b, holding the result of length *rn. Arena
// use (measured, with nat_gcd's two copies): about 3 max(an, bn) limbs on
// the Lehmer loop, about 11 max(an, bn) with the half-gcd (from
// kGcdHgcdLimbs on: its matrices, the top parts and the products over the
// recursion); 88000 limbs at 32767 Digits.
Limb* lgcd(Limb* a, int an, Limb* b, int bn, int* rn);
// Extended Euclid on a > b >= 0 with the cofactors of b (see nat_gcd_cofactor);
// a and b have room an + 1 and are overwritten; returns a or b, holding the
// gcd of length *gn; u (room an) gets |u|, *u_negative its sign.
Limb* lgcd_cofactor(Limb* a, int an, Limb* b, int bn, int* gn, Limb* u, int* un, bool* u_negative);

}  // namespace nat_limbs
