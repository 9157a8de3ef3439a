// Natural-number kernel.
//
// The public routines speak 16-bit Digits. The long routines (product,
// division, root, gcd, decimal conversion) copy their operands into 64-bit
// limbs in a static arena, work there and copy the result out: four Digits
// in memory order are one little-endian limb, so the copies are memcpy and
// the limb loops use 64 x 64 -> 128-bit products.

#include "arith/nat.h"

#include <bit>
#include <cstring>
#include <cpuid.h>
#include <immintrin.h>

static_assert(std::endian::native == std::endian::little,
              "four Digits must read as one little-endian 64-bit limb");

namespace {

using Limb = std::uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

// Cut-overs, in limbs (four Digits). Picked with bench_nat (builds with each
// value swept through the compile definitions below, runs interleaved, the
// best of four rounds kept, on a loaded machine so differences under ~3% are
// noise). With the mulx/adx basecase: BM_nat_mul at 256..2500 Digits was flat
// for Karatsuba from 32 to 56 limbs (40 taken) and 10-20% slower at 24;
// BM_nat_sqr gained 8% at 256..2500 Digits moving the squaring cut-over from
// 40 to 72 and was flat up to 96; Toom-3 was flat from 100 to 320 limbs and
// 10-20% slower at 64 (160 taken for products, 128 for squares). The decimal
// cut-overs are where BM_nat_to_bcd / BM_nat_from_decimal stopped improving.
// Each can be overridden with a compile definition, which is how they were
// swept and how a test build shrinks them to run the recursive paths on
// short operands.
#ifndef QALDOR_KARATSUBA_LIMBS
#define QALDOR_KARATSUBA_LIMBS 40
#endif
#ifndef QALDOR_KARATSUBA_SQR_LIMBS
#define QALDOR_KARATSUBA_SQR_LIMBS 72
#endif
#ifndef QALDOR_TOOM_LIMBS
#define QALDOR_TOOM_LIMBS 160
#endif
#ifndef QALDOR_TOOM_SQR_LIMBS
#define QALDOR_TOOM_SQR_LIMBS 128
#endif
#ifndef QALDOR_TO_DECIMAL_BASE_LIMBS
#define QALDOR_TO_DECIMAL_BASE_LIMBS 20
#endif
#ifndef QALDOR_FROM_DECIMAL_BASE_WORDS
#define QALDOR_FROM_DECIMAL_BASE_WORDS 24
#endif
constexpr int kKaratsubaLimbs = QALDOR_KARATSUBA_LIMBS;
constexpr int kKaratsubaSqrLimbs = QALDOR_KARATSUBA_SQR_LIMBS;
constexpr int kToomLimbs = QALDOR_TOOM_LIMBS;
constexpr int kToomSqrLimbs = QALDOR_TOOM_SQR_LIMBS;
// Toom-3 needs a non-empty top third: an >= 7 limbs.
static_assert(kToomLimbs >= 8 && kToomSqrLimbs >= 8, "Toom-3 cut-over below 8 limbs");
constexpr int kToDecimalBaseLimbs = QALDOR_TO_DECIMAL_BASE_LIMBS;
constexpr int kFromDecimalBaseWords = QALDOR_FROM_DECIMAL_BASE_WORDS;

// ---- Scratch arenas -----------------------------------------------------------
// Bump allocation with explicit mark/release; the largest user (a 32767-Digit
// conversion or product) needs well under a tenth of this.
constexpr std::size_t kArenaLimbs = std::size_t(1) << 19;
alignas(64) Limb arena[kArenaLimbs];
std::size_t arena_top = 0;

constexpr std::size_t kDigitArenaSize = std::size_t(1) << 17;
Digit digit_arena[kDigitArenaSize];
std::size_t digit_arena_top = 0;

Limb* take(std::size_t n) {
  if (n > kArenaLimbs - arena_top) __builtin_trap();  // operands beyond limits
  Limb* p = arena + arena_top;
  arena_top += n;
  return p;
}

Digit* take_digits(std::size_t n) {
  if (n > kDigitArenaSize - digit_arena_top) __builtin_trap();
  Digit* p = digit_arena + digit_arena_top;
  digit_arena_top += n;
  return p;
}

// ---- Limb loops -----------------------------------------------------------------

inline Limb load4(const Digit* p) {
  Limb v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void store4(Digit* p, Limb v) { std::memcpy(p, &v, 8); }

int limbs_norm(const Limb* a, int n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

// a[0:ceil(n/4)) = x[0:n), top limb zero-padded; returns the limb count.
int to_limbs(Limb* a, const Digit* x, int n) {
  int ln = (n + 3) / 4;
  if (ln > 0) a[ln - 1] = 0;
  std::memcpy(a, x, std::size_t(n) * 2);
  return ln;
}

// Normalised Digit length of a[0:ln).
int limbs_digit_length(const Limb* a, int ln) {
  ln = limbs_norm(a, ln);
  if (ln == 0) return 0;
  return 4 * (ln - 1) + (std::bit_width(a[ln - 1]) + 15) / 16;
}

// dst = a[0:ln) as Digits; writes only the normalised length.
int from_limbs(Digit* dst, const Limb* a, int ln) {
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

int lcmp(const Limb* a, int an, const Limb* b, int bn) {
  if (an != bn) return an < bn ? -1 : 1;
  for (int i = an - 1; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

Limb ladd_n(Limb* r, const Limb* a, const Limb* b, int n) {
  unsigned char c = 0;
  for (int i = 0; i < n; ++i) {
    unsigned long long s;
    c = __builtin_ia32_addcarryx_u64(c, a[i], b[i], &s);
    r[i] = s;
  }
  return c;
}

Limb lsub_n(Limb* r, const Limb* a, const Limb* b, int n) {
  unsigned char c = 0;
  for (int i = 0; i < n; ++i) {
    unsigned long long s;
    c = _subborrow_u64(c, a[i], b[i], &s);
    r[i] = s;
  }
  return c;
}

// r[0:n) = a[0:n) + c; returns the carry out.
Limb ladd_1(Limb* r, const Limb* a, int n, Limb c) {
  int i = 0;
  for (; i < n && c; ++i) {
    Limb s = a[i] + c;
    c = s < c;
    r[i] = s;
  }
  if (r != a) lcopy(r + i, a + i, n - i);
  return c;
}

Limb lsub_1(Limb* r, const Limb* a, int n, Limb b) {
  int i = 0;
  for (; i < n && b; ++i) {
    Limb s = a[i] - b;
    b = a[i] < b;
    r[i] = s;
  }
  if (r != a) lcopy(r + i, a + i, n - i);
  return b;
}

// With BMI2 and ADX (checked once at run time; the build assumes only
// baseline x86-64) the row loops run four limbs per pass with mulx and two
// independent carry chains, adcx through CF for the limbs of r and adox
// through OF for the high halves of the previous products. That keeps every
// carry in a flag instead of a register add/adc pair per limb, about half
// the time per limb of the plain u128 loops below. Loop control uses lea and
// jrcxz, which leave both flags alone.
// A build with QALDOR_NO_ADX keeps to the portable loops (how they are
// tested on a machine that has the instructions).
#ifdef QALDOR_NO_ADX
int adx_state = 0;
#else
int adx_state = -1;  // -1 unknown, 0 absent, 1 usable
#endif

bool detect_adx() {
  unsigned a, b, c, d;
  bool ok = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 8)) && (b & (1u << 19));
  adx_state = ok ? 1 : 0;
  return ok;
}
inline bool have_adx() { return adx_state > 0 || (adx_state < 0 && detect_adx()); }

// r[0:4q) = a[0:4q) * b + c (q >= 1); returns the carry out. r == a allowed.
Limb mul_4q_adx(Limb* r, const Limb* a, long q, Limb b, Limb c) {
  Limb l0, h0, l1, h1;
  __asm__ volatile(
      "xor %k[l0], %k[l0]\n\t"
      "1:\n\t"
      "mulx (%[a]), %[l0], %[h0]\n\t"
      "adcx %[c], %[l0]\n\t"
      "mov %[l0], (%[r])\n\t"
      "mulx 8(%[a]), %[l1], %[h1]\n\t"
      "adcx %[h0], %[l1]\n\t"
      "mov %[l1], 8(%[r])\n\t"
      "mulx 16(%[a]), %[l0], %[h0]\n\t"
      "adcx %[h1], %[l0]\n\t"
      "mov %[l0], 16(%[r])\n\t"
      "mulx 24(%[a]), %[l1], %[c]\n\t"
      "adcx %[h0], %[l1]\n\t"
      "mov %[l1], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -1(%[q]), %[q]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov $0, %k[l0]\n\t"
      "adcx %[l0], %[c]\n\t"
      : [r] "+r"(r), [a] "+r"(a), [q] "+c"(q), [c] "+r"(c), [l0] "=&r"(l0), [h0] "=&r"(h0),
        [l1] "=&r"(l1), [h1] "=&r"(h1)
      : "d"(b)
      : "cc", "memory");
  return c;
}

// r[0:4q) += a[0:4q) * b + c (q >= 1); returns the carry out.
Limb addmul_4q_adx(Limb* r, const Limb* a, long q, Limb b, Limb c) {
  Limb l0, h0, l1, h1;
  __asm__ volatile(
      "xor %k[l0], %k[l0]\n\t"
      "1:\n\t"
      "mulx (%[a]), %[l0], %[h0]\n\t"
      "adcx (%[r]), %[l0]\n\t"
      "adox %[c], %[l0]\n\t"
      "mov %[l0], (%[r])\n\t"
      "mulx 8(%[a]), %[l1], %[h1]\n\t"
      "adcx 8(%[r]), %[l1]\n\t"
      "adox %[h0], %[l1]\n\t"
      "mov %[l1], 8(%[r])\n\t"
      "mulx 16(%[a]), %[l0], %[h0]\n\t"
      "adcx 16(%[r]), %[l0]\n\t"
      "adox %[h1], %[l0]\n\t"
      "mov %[l0], 16(%[r])\n\t"
      "mulx 24(%[a]), %[l1], %[c]\n\t"
      "adcx 24(%[r]), %[l1]\n\t"
      "adox %[h0], %[l1]\n\t"
      "mov %[l1], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -1(%[q]), %[q]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov $0, %k[l0]\n\t"
      "adcx %[l0], %[c]\n\t"
      "adox %[l0], %[c]\n\t"
      : [r] "+r"(r), [a] "+r"(a), [q] "+c"(q), [c] "+r"(c), [l0] "=&r"(l0), [h0] "=&r"(h0),
        [l1] "=&r"(l1), [h1] "=&r"(h1)
      : "d"(b)
      : "cc", "memory");
  return c;
}

Limb lmul_1(Limb* r, const Limb* a, int n, Limb b) {
  Limb c = 0;
  int i = 0;
  if (n >= 4 && have_adx()) {
    i = n & ~3;
    c = mul_4q_adx(r, a, n / 4, b, 0);
  }
  for (; i < n; ++i) {
    u128 p = u128(a[i]) * b + c;
    r[i] = Limb(p);
    c = Limb(p >> 64);
  }
  return c;
}

Limb laddmul_1(Limb* r, const Limb* a, int n, Limb b) {
  Limb c = 0;
  int i = 0;
  if (n >= 4 && have_adx()) {
    i = n & ~3;
    c = addmul_4q_adx(r, a, n / 4, b, 0);
  }
  for (; i < n; ++i) {
    u128 p = u128(a[i]) * b + r[i] + c;
    r[i] = Limb(p);
    c = Limb(p >> 64);
  }
  return c;
}

// r[0:n) += a[0:n) * b0 + a[0:n) * b1 * 2^64 over two rows at once; writes
// r[n] and returns the limb for r[n + 1].
Limb laddmul_2(Limb* r, const Limb* a, int n, Limb b0, Limb b1) {
  Limb c0 = 0, c1 = 0;  // carries into the next row-0 and row-1 positions
  Limb prev = 0;        // a[i - 1]
  for (int i = 0; i < n; ++i) {
    // Position i gets a[i]*b0 + a[i-1]*b1 + r[i] + carry; the sum is below
    // 2^129, so it is split in two steps.
    u128 p = u128(a[i]) * b0 + r[i] + c0;
    u128 q = u128(prev) * b1 + Limb(p) + c1;
    r[i] = Limb(q);
    c0 = Limb(p >> 64);
    c1 = Limb(q >> 64);
    prev = a[i];
  }
  u128 q = u128(prev) * b1 + c0 + c1;
  r[n] = Limb(q);
  return Limb(q >> 64);
}

Limb lsubmul_1(Limb* r, const Limb* a, int n, Limb b) {
  Limb c = 0;
  for (int i = 0; i < n; ++i) {
    u128 p = u128(a[i]) * b + c;
    Limb lo = Limb(p);
    c = Limb(p >> 64);
    Limb ri = r[i];
    r[i] = ri - lo;
    c += ri < lo;
  }
  return c;
}

// r[0:n) = a << s, 0 < s < 64; returns the bits shifted out. r <= a allowed
// only when r == a (walks downward).
Limb llshift(Limb* r, const Limb* a, int n, int s) {
  Limb out = a[n - 1] >> (64 - s);
  for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
  return out;
}

// r[0:n) = a >> s, 0 < s < 64 (walks upward, r <= a allowed).
void lrshift(Limb* r, const Limb* a, int n, int s) {
  for (int i = 0; i < n - 1; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  r[n - 1] = a[n - 1] >> s;
}

// ---- Products -------------------------------------------------------------------

// r[0:an+bn) = a * b, an >= bn >= 1, r disjoint from a, b.
void mul_basecase(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  r[an] = lmul_1(r, a, an, b[0]);
  int j = 1;
  if (an >= 4 && have_adx()) {
    for (; j < bn; ++j) r[an + j] = laddmul_1(r + j, a, an, b[j]);
    return;
  }
  if (bn >= 2) {
    // First pair of rows on top of row 0.
    for (; j + 1 < bn; j += 2) r[an + j + 1] = laddmul_2(r + j, a, an, b[j], b[j + 1]);
  }
  for (; j < bn; ++j) r[an + j] = laddmul_1(r + j, a, an, b[j]);
}

// r[0:2n) = a^2, r disjoint from a.
void sqr_basecase(Limb* r, const Limb* a, int n) {
  if (n == 1) {
    u128 p = u128(a[0]) * a[0];
    r[0] = Limb(p);
    r[1] = Limb(p >> 64);
    return;
  }
  // Off-diagonal products a[i]*a[j], i < j, into r[1:2n-1).
  r[0] = 0;
  r[n] = lmul_1(r + 1, a + 1, n - 1, a[0]);
  for (int i = 1; i < n - 1; ++i)
    r[n + i] = laddmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  r[2 * n - 1] = 0;
  llshift(r, r, 2 * n, 1);
  // Diagonal squares.
  Limb c = 0;
  for (int i = 0; i < n; ++i) {
    u128 p = u128(a[i]) * a[i];
    u128 s = u128(r[2 * i]) + Limb(p) + c;
    r[2 * i] = Limb(s);
    s = u128(r[2 * i + 1]) + Limb(p >> 64) + Limb(s >> 64);
    r[2 * i + 1] = Limb(s);
    c = Limb(s >> 64);
  }
}

// |hi - lo| into r[0:h), hi of h limbs, lo of l limbs (l <= h <= l + 1);
// returns true when hi < lo.
bool abs_diff_hl(Limb* r, const Limb* hi, int h, const Limb* lo, int l) {
  if (h > l && hi[l] != 0) {
    r[l] = hi[l] - lsub_n(r, hi, lo, l);
    return false;
  }
  if (h > l) r[l] = 0;
  if (lcmp(hi, l, lo, l) < 0) {
    lsub_n(r, lo, hi, l);
    return true;
  }
  lsub_n(r, hi, lo, l);
  return false;
}

void mul_n(Limb* r, const Limb* a, const Limb* b, int n);
void sqr_n(Limb* r, const Limb* a, int n);
void lmul(Limb* r, const Limb* a, int an, const Limb* b, int bn);

// Karatsuba, subtractive form. With a = a1 B^l + a0, b = b1 B^l + b0
// (l = n/2 low limbs, h = n - l high limbs):
//   1. r[0:2l) = a0 b0, r[2l:2n) = a1 b1;
//   2. m = |a1 - a0| |b1 - b0|, with sign s;
//   3. mid = a0 b0 + a1 b1 - s m = a0 b1 + a1 b0, in 2h + 1 limbs;
//   4. r[l:2n) += mid.
// Room: mid <= 2 * B^(2h) fits 2h + 1 limbs, and r + l has 2n - l = l + 2h
// >= 2h + 1 limbs, so the carry out of step 4 stays inside r (the product
// fits 2n limbs). The differences are taken straight from the halves (no
// zero-extended copies) and mid is summed into its own room in one pass.
void kara_mul(Limb* r, const Limb* a, const Limb* b, int n) {
  int l = n / 2, h = n - l;
  mul_n(r, a, b, l);
  mul_n(r + 2 * l, a + l, b + l, h);
  std::size_t mark = arena_top;
  Limb* da = take(h);
  Limb* db = take(h);
  Limb* m = take(2 * h);
  Limb* mid = take(2 * h + 1);
  bool neg = abs_diff_hl(da, a + l, h, a, l) != abs_diff_hl(db, b + l, h, b, l);
  mul_n(m, da, db, h);
  // mid = a1 b1 + a0 b0
  mid[2 * h] = ladd_1(mid + 2 * l, r + 4 * l, 2 * h - 2 * l, ladd_n(mid, r + 2 * l, r, 2 * l));
  if (neg)
    mid[2 * h] += ladd_n(mid, mid, m, 2 * h);
  else
    mid[2 * h] -= lsub_n(mid, mid, m, 2 * h);
  Limb c = ladd_n(r + l, r + l, mid, 2 * h + 1);
  ladd_1(r + l + 2 * h + 1, r + l + 2 * h + 1, 2 * n - l - 2 * h - 1, c);
  arena_top = mark;
}

// The same plan for a^2: m = (a1 - a0)^2 is never negative.
void kara_sqr(Limb* r, const Limb* a, int n) {
  int l = n / 2, h = n - l;
  sqr_n(r, a, l);
  sqr_n(r + 2 * l, a + l, h);
  std::size_t mark = arena_top;
  Limb* da = take(h);
  Limb* m = take(2 * h);
  Limb* mid = take(2 * h + 1);
  abs_diff_hl(da, a + l, h, a, l);
  sqr_n(m, da, h);
  mid[2 * h] = ladd_1(mid + 2 * l, r + 4 * l, 2 * h - 2 * l, ladd_n(mid, r + 2 * l, r, 2 * l));
  mid[2 * h] -= lsub_n(mid, mid, m, 2 * h);
  Limb c = ladd_n(r + l, r + l, mid, 2 * h + 1);
  ladd_1(r + l + 2 * h + 1, r + l + 2 * h + 1, 2 * n - l - 2 * h - 1, c);
  arena_top = mark;
}

// a[0:n) /= 3 in place; a must be a multiple of 3. Hensel division: each
// quotient limb is the remainder-free limb times 3^-1 mod 2^64, and the high
// half of quotient * 3 is the borrow into the next limb.
void divexact3(Limb* a, int n) {
  constexpr Limb kInv3 = 0xAAAAAAAAAAAAAAABull;  // 3 * kInv3 == 1 mod 2^64
  Limb c = 0;
  for (int i = 0; i < n; ++i) {
    Limb x = a[i];
    Limb s = x - c;
    c = x < c;
    Limb q = s * kInv3;
    a[i] = q;
    c += Limb((u128(q) * 3) >> 64);
  }
}

// r = x + y or x - y (sign negative means y stands for -y), x, y, r of w
// limbs; the result is known to be non-negative.
inline void add_signed(Limb* r, const Limb* x, const Limb* y, bool y_negative, int w) {
  if (y_negative)
    ladd_n(r, x, y, w);
  else
    lsub_n(r, x, y, w);
}

// r[0:w) -= y[0:n) (n <= w, result non-negative).
inline void sub_in(Limb* r, int w, const Limb* y, int n) {
  Limb bw = lsub_n(r, r, y, n);
  lsub_1(r + n, r + n, w - n, bw);
}

// r[pos:total) += c[0:min(w, total - pos)); the limbs of c past the end are
// zero because the coefficient times B^pos fits the product.
inline void add_at(Limb* r, int total, int pos, const Limb* c, int w) {
  int len = w < total - pos ? w : total - pos;
  Limb cy = ladd_n(r + pos, r + pos, c, len);
  ladd_1(r + pos + len, r + pos + len, total - pos - len, cy);
}

// e = |x0 + x2 - x1| over k + 1 limbs (s1 = x0 + x2 already in k + 1 limbs);
// returns true when x1 is the larger.
bool toom_minus(Limb* e, const Limb* s1, const Limb* x1, int k) {
  if (s1[k] != 0) {
    e[k] = s1[k] - lsub_n(e, s1, x1, k);
    return false;
  }
  e[k] = 0;
  if (lcmp(s1, k, x1, k) < 0) {
    lsub_n(e, x1, s1, k);
    return true;
  }
  lsub_n(e, s1, x1, k);
  return false;
}

// e[0:k+1) = x0 + 2 x1 + 4 x2 (below 7 B^k), x2 of s limbs.
void toom_two(Limb* e, const Limb* x0, const Limb* x1, const Limb* x2, int s, int k) {
  lcopy(e, x2, s);
  lzero(e + s, k + 1 - s);
  llshift(e, e, k + 1, 1);
  e[k] += ladd_n(e, e, x1, k);
  llshift(e, e, k + 1, 1);
  e[k] += ladd_n(e, e, x0, k);
}

// Toom-Cook 3-way: r[0:an+bn) = a * b (square when b == nullptr), an >= bn,
// k = ceil(an / 3) and bn > 2k. With a = a2 B^2k + a1 B^k + a0 (a2 of
// s = an - 2k limbs, b likewise with t = bn - 2k) the product polynomial
// c(x) = c0 + c1 x + c2 x^2 + c3 x^3 + c4 x^4 is evaluated at 0, 1, -1, 2
// and infinity by five products of k + 1 limbs (v0 = c0 and vinf = c4 go
// straight into r) and interpolated by
//   v2 = (v2 - vm1) / 3     = c1 + c2 + 3 c3 + 5 c4
//   vm1 = (v1 - vm1) / 2    = c1 + c3
//   v1 = v1 - v0            = c1 + c2 + c3 + c4
//   v2 = (v2 - v1) / 2      = c3 + 2 c4
//   v1 = v1 - vm1 - vinf    = c2
//   v2 = v2 - 2 vinf        = c3
//   vm1 = vm1 - v2          = c1
// Every intermediate is non-negative and below 2^128 B^(2k), so all of them
// live in w = 2k + 2 limbs without a sign.
void toom3(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  const bool square = b == nullptr;
  if (square) {
    b = a;
    bn = an;
  }
  int k = (an + 2) / 3, s = an - 2 * k, t = bn - 2 * k, w = 2 * k + 2, total = an + bn;
  const Limb *a0 = a, *a1 = a + k, *a2 = a + 2 * k;
  const Limb *b0 = b, *b1 = b + k, *b2 = b + 2 * k;
  std::size_t mark = arena_top;
  Limb* ea = take(k + 1);
  Limb* eb = take(k + 1);
  Limb* sa = take(k + 1);
  Limb* sb = take(k + 1);
  Limb* v1 = take(w);
  Limb* vm1 = take(w);
  Limb* v2 = take(w);

  // -1: vm1 = (a0 - a1 + a2)(b0 - b1 + b2), its sign kept aside.
  lcopy(sa, a0, k);
  sa[k] = ladd_1(sa + s, sa + s, k - s, ladd_n(sa, sa, a2, s));
  bool neg = toom_minus(ea, sa, a1, k);
  if (square) {
    neg = false;  // a square
    sqr_n(vm1, ea, k + 1);
  } else {
    lcopy(sb, b0, k);
    sb[k] = ladd_1(sb + t, sb + t, k - t, ladd_n(sb, sb, b2, t));
    neg = neg != toom_minus(eb, sb, b1, k);
    mul_n(vm1, ea, eb, k + 1);
  }
  // 1: v1 = (a0 + a1 + a2)(b0 + b1 + b2).
  sa[k] += ladd_n(sa, sa, a1, k);
  if (square) {
    sqr_n(v1, sa, k + 1);
  } else {
    sb[k] += ladd_n(sb, sb, b1, k);
    mul_n(v1, sa, sb, k + 1);
  }
  // 2: v2 = (a0 + 2 a1 + 4 a2)(b0 + 2 b1 + 4 b2).
  toom_two(ea, a0, a1, a2, s, k);
  if (square) {
    sqr_n(v2, ea, k + 1);
  } else {
    toom_two(eb, b0, b1, b2, t, k);
    mul_n(v2, ea, eb, k + 1);
  }
  // 0 and infinity, in place.
  Limb* vinf = r + 4 * k;
  if (square) {
    sqr_n(r, a0, k);
    sqr_n(vinf, a2, s);
  } else {
    mul_n(r, a0, b0, k);
    lmul(vinf, a2, s, b2, t);
  }

  add_signed(v2, v2, vm1, neg, w);
  divexact3(v2, w);
  add_signed(vm1, v1, vm1, neg, w);
  lrshift(vm1, vm1, w, 1);
  sub_in(v1, w, r, 2 * k);
  lsub_n(v2, v2, v1, w);
  lrshift(v2, v2, w, 1);
  lsub_n(v1, v1, vm1, w);
  sub_in(v1, w, vinf, s + t);
  sub_in(v2, w, vinf, s + t);
  sub_in(v2, w, vinf, s + t);
  lsub_n(vm1, vm1, v2, w);

  lzero(r + 2 * k, 2 * k);
  add_at(r, total, k, vm1, w);
  add_at(r, total, 2 * k, v1, w);
  add_at(r, total, 3 * k, v2, w);
  arena_top = mark;
}

void mul_n(Limb* r, const Limb* a, const Limb* b, int n) {
  if (n < kKaratsubaLimbs)
    mul_basecase(r, a, n, b, n);
  else if (n < kToomLimbs)
    kara_mul(r, a, b, n);
  else
    toom3(r, a, n, b, n);
}

void sqr_n(Limb* r, const Limb* a, int n) {
  if (n < kKaratsubaSqrLimbs)
    sqr_basecase(r, a, n);
  else if (n < kToomSqrLimbs)
    kara_sqr(r, a, n);
  else
    toom3(r, a, n, nullptr, 0);
}

// r[0:an+bn) = a * b for an >= bn >= 1; r disjoint from a and b. Operands
// up to 3:2 apart go through Toom-3 with a shorter top third of b; more
// unbalanced ones are cut into bn-limb slices of a, each a balanced product
// added into place.
void lmul(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  if (an < bn) {
    const Limb* t = a;
    a = b;
    b = t;
    int tn = an;
    an = bn;
    bn = tn;
  }
  if (a == b && an == bn) {
    sqr_n(r, a, an);
    return;
  }
  if (bn < kKaratsubaLimbs) {
    mul_basecase(r, a, an, b, bn);
    return;
  }
  if (an == bn) {
    mul_n(r, a, b, an);
    return;
  }
  if (bn >= kToomLimbs && bn > 2 * ((an + 2) / 3)) {
    toom3(r, a, an, b, bn);
    return;
  }
  mul_n(r, a, b, bn);
  std::size_t mark = arena_top;
  Limb* t = take(std::size_t(an) + bn);
  int i = bn;
  for (; i + bn <= an; i += bn) {
    mul_n(t, a + i, b, bn);
    // r[i:i+bn) holds the previous slice's high half; r[i+bn:i+2bn) is new.
    Limb c = ladd_n(r + i, r + i, t, bn);
    lcopy(r + i + bn, t + bn, bn);
    ladd_1(r + i + bn, r + i + bn, bn, c);
  }
  int rest = an - i;
  if (rest > 0) {
    lmul(t, b, bn, a + i, rest);
    Limb c = ladd_n(r + i, r + i, t, bn);
    lcopy(r + i + bn, t + bn, rest);
    ladd_1(r + i + bn, r + i + bn, rest, c);
  }
  arena_top = mark;
}

// ---- Division -------------------------------------------------------------------

// Division of a two-limb number by a normalised limb d (top bit set) with the
// reciprocal v = floor((2^128 - 1) / d) - 2^64 (Moller and Granlund,
// "Improved division by invariant integers", algorithm 4). Needs u1 < d.
inline Limb reciprocal(Limb d) {
  return Limb(((u128(~d) << 64) | ~Limb(0)) / d);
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

// Knuth's Algorithm D on limbs. q[0:an-dn+1) = a div d, r[0:dn) = a mod d
// (q or r may be null); an >= dn >= 2, d[dn-1] != 0; neither overlaps a or d.
// Departures from the book: the trial quotient comes from a preinverted
// 2-by-1 division, and the add-back step runs at most once because the
// two-limb refinement leaves qhat at most one too large.
void ldivrem_knuth(Limb* q, Limb* r, const Limb* a, int an, const Limb* d, int dn) {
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
  Limb d1 = v[dn - 1], d0 = v[dn - 2];
  Limb inv = reciprocal(d1);
  for (int j = an - dn; j >= 0; --j) {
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
    if (q) q[j] = qhat;
  }
  if (r) {
    if (sh)
      lrshift(r, u, dn, sh);
    else
      lcopy(r, u, dn);
  }
  arena_top = mark;
}

// q[0:an-dn+1) and r[0:dn) for any an >= dn >= 1 (q, r may be null).
void ldivrem(Limb* q, Limb* r, const Limb* a, int an, const Limb* d, int dn) {
  if (dn == 1) {
    Limb rem = ldivrem_1(q, a, an, d[0]);
    if (r) r[0] = rem;
    return;
  }
  ldivrem_knuth(q, r, a, an, d, dn);
}

// ---- Square root ------------------------------------------------------------------

// Bits [s, s + 64) of a[0:an).
Limb extract64(const Limb* a, int an, long s) {
  int w = int(s / 64), b = int(s % 64);
  Limb lo = w < an ? a[w] : 0;
  Limb hi = w + 1 < an ? a[w + 1] : 0;
  return b ? (lo >> b) | (hi << (64 - b)) : lo;
}

long lbit_length(const Limb* a, int an) {
  return an == 0 ? 0 : 64L * (an - 1) + std::bit_width(a[an - 1]);
}

// r = a >> s (s >= 0); returns the normalised length; r may equal a.
int lshr(Limb* r, const Limb* a, int an, long s) {
  int w = int(s / 64), b = int(s % 64);
  if (w >= an) return 0;
  int n = an - w;
  if (b)
    lrshift(r, a + w, n, b);
  else
    lcopy(r, a + w, n);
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
  return 3 + n / d;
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

void lehmer_apply(Limb* a, Limb* b, int n, std::int64_t A, std::int64_t B, std::int64_t C,
                  std::int64_t D) {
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
    Limb* t = a; a = b; b = t;
    int tn = an; an = bn; bn = tn;
  }
  constexpr i128 kCofactorLimit = i128(1) << 62;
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
    long s = lbit_length(a, an) - 126;
    i128 x = i128((u128(extract64(a, an, s + 64)) << 64) | extract64(a, an, s));
    i128 y = i128((u128(extract64(b, bn, s + 64)) << 64) | extract64(b, bn, s));
    i128 A = 1, B = 0, C = 0, D = 1;
    while (y + C > 0 && y + D > 0 && x + A >= 0 && x + B >= 0) {
      i128 q = lehmer_quotient(x + A, y + C);
      // The same quotient at the interval's other end: q·(y + D) <= x + B
      // < (q + 1)·(y + D).
      i128 lo = q * (y + D);
      if (lo > x + B || x + B - lo >= y + D) break;
      i128 nc = A - q * C, nd = B - q * D;
      if (nc >= kCofactorLimit || nc <= -kCofactorLimit || nd >= kCofactorLimit ||
          nd <= -kCofactorLimit)
        break;
      A = C; C = nc;
      B = D; D = nd;
      i128 t = x - q * y; x = y; y = t;
    }
    if (B == 0) {
      // No certain quotient: one full division step.
      ldivrem(nullptr, rem, a, an, b, bn);
      int r = limbs_norm(rem, bn);
      lcopy(a, rem, r);
      Limb* t = a; a = b; b = t;
      an = bn;
      bn = r;
      continue;
    }
    if (bn < an) lzero(b + bn, an - bn);
    lehmer_apply(a, b, an, std::int64_t(A), std::int64_t(B), std::int64_t(C), std::int64_t(D));
    an = limbs_norm(a, an);
    bn = limbs_norm(b, an);
  }
  arena_top = mark;
  *rn = an;
  return a;
}

// ---- Decimal conversion -----------------------------------------------------------
// Both directions work in words of base 10^16: one word is 16 decimal digits,
// which is exactly one limb of packed decimal. Long numbers are split at the
// powers P[k] = 10^(16 * 2^k).

constexpr Limb kTen16 = 10000000000000000ull;

struct Power {
  Limb* p;
  int n;
};
constexpr int kMaxPowers = 20;

inline Limb bcd4(unsigned v) {
  unsigned a = v / 100, b = v % 100;
  return ((a / 10) << 12) | ((a % 10) << 8) | ((b / 10) << 4) | (b % 10);
}
inline Limb bcd8(unsigned v) { return (bcd4(v / 10000) << 16) | bcd4(v % 10000); }
inline Limb bcd16(Limb v) {
  return (bcd8(unsigned(v / 100000000)) << 32) | bcd8(unsigned(v % 100000000));
}

inline unsigned unbcd4(unsigned g) {
  return ((g >> 12) & 15) * 1000 + ((g >> 8) & 15) * 100 + ((g >> 4) & 15) * 10 +
         (g & 15);
}

// P[0..] while len(P[k]) <= max_len; returns the count.
int make_powers(Power* P, int max_len) {
  P[0].p = take(1);
  P[0].p[0] = kTen16;
  P[0].n = 1;
  int k = 0;
  while (k + 1 < kMaxPowers && 2 * P[k].n - 1 <= max_len) {
    Limb* p = take(2 * std::size_t(P[k].n));
    sqr_n(p, P[k].p, P[k].n);
    int n = limbs_norm(p, 2 * P[k].n);
    if (n > max_len) break;
    ++k;
    P[k].p = p;
    P[k].n = n;
  }
  return k + 1;
}

// Repeated division by 10^16; a is consumed. Returns the words written.
int to_dec_basecase(Limb* out, Limb* a, int an) {
  int w = 0;
  an = limbs_norm(a, an);
  while (an > 0) {
    out[w++] = bcd16(ldivrem_1(a, a, an, kTen16));
    an = limbs_norm(a, an);
  }
  return w;
}

// out[0:2^k) = words of a < P[k], zero-padded; a is consumed.
void to_dec_fixed(Limb* out, Limb* a, int an, const Power* P, int k) {
  an = limbs_norm(a, an);
  int W = 1 << k;
  if (k == 0 || an <= kToDecimalBaseLimbs) {
    int w = to_dec_basecase(out, a, an);
    lzero(out + w, W - w);
    return;
  }
  const Power& p = P[k - 1];
  if (lcmp(a, an, p.p, p.n) < 0) {
    to_dec_fixed(out, a, an, P, k - 1);
    lzero(out + W / 2, W / 2);
    return;
  }
  std::size_t mark = arena_top;
  int qn = an - p.n + 1;
  Limb* q = take(qn);
  Limb* r = take(p.n);
  ldivrem(q, r, a, an, p.p, p.n);
  to_dec_fixed(out, r, p.n, P, k - 1);
  to_dec_fixed(out + W / 2, q, qn, P, k - 1);
  arena_top = mark;
}

// Words of a, least significant first; a is consumed; returns the count.
int to_dec_top(Limb* out, Limb* a, int an, const Power* P, int np) {
  an = limbs_norm(a, an);
  if (an <= kToDecimalBaseLimbs) return to_dec_basecase(out, a, an);
  int k = np - 1;
  while (k > 0 && 2 * P[k].n > an + 1) --k;
  std::size_t mark = arena_top;
  int qn = an - P[k].n + 1;
  Limb* q = take(qn);
  Limb* r = take(P[k].n);
  ldivrem(q, r, a, an, P[k].p, P[k].n);
  to_dec_fixed(out, r, P[k].n, P, k);
  int w = (1 << k) + to_dec_top(out + (1 << k), q, qn, P, k + 1);
  arena_top = mark;
  return w;
}

// r = value of the base-10^16 words w[0:W), r room W + 2; returns the length.
int from_dec(Limb* r, const Limb* w, int W, const Power* P) {
  if (W <= kFromDecimalBaseWords) {
    int n = 0;
    for (int i = W - 1; i >= 0; --i) {
      Limb c = lmul_1(r, r, n, kTen16);
      if (c) r[n++] = c;
      c = ladd_1(r, r, n, w[i]);
      if (c) r[n++] = c;
    }
    return n;
  }
  int k = 0;
  while ((2 << k) < W) ++k;
  int lo_words = 1 << k;
  std::size_t mark = arena_top;
  Limb* lo = take(std::size_t(lo_words) + 2);
  Limb* hi = take(std::size_t(W - lo_words) + 2);
  int ln = from_dec(lo, w, lo_words, P);
  int hn = from_dec(hi, w + lo_words, W - lo_words, P);
  int n;
  if (hn == 0) {
    lcopy(r, lo, ln);
    n = ln;
  } else {
    lmul(r, hi, hn, P[k].p, P[k].n);
    n = hn + P[k].n;
    Limb c = ladd_1(r + ln, r + ln, n - ln, ladd_n(r, r, lo, ln));
    if (c) r[n++] = c;
    n = limbs_norm(r, n);
  }
  arena_top = mark;
  return n;
}

// Powers P[k] with 2^k < W, for from_dec.
int make_powers_for_words(Power* P, int W) {
  int need = 0;
  while ((2 << need) < W) ++need;
  if (W <= kFromDecimalBaseWords) return 0;
  P[0].p = take(1);
  P[0].p[0] = kTen16;
  P[0].n = 1;
  for (int k = 1; k <= need; ++k) {
    Limb* p = take(2 * std::size_t(P[k - 1].n));
    sqr_n(p, P[k - 1].p, P[k - 1].n);
    P[k].p = p;
    P[k].n = limbs_norm(p, 2 * P[k - 1].n);
  }
  return need + 1;
}

// dst = value of W words; returns the Digit length.
int words_to_digits(Digit* dst, const Limb* words, int W) {
  Power P[kMaxPowers];
  make_powers_for_words(P, W);
  Limb* r = take(std::size_t(W) + 2);
  int n = from_dec(r, words, W, P);
  return from_limbs(dst, r, n);
}

// ---- Digit-level division shared by nat_divmod, nat_mod, nat_div_scaled ----------

// a[0:m) / d[0:n), m >= n >= 1: quotient Digits to q (if q), remainder
// Digits to rem (if rem, length in *rn); returns the quotient length.
int div_digits(const Digit* a, int m, const Digit* d, int n, Digit* q, Digit* rem,
               int* rn) {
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

int u32_bit_length(Digit low, Digit high) {
  return high ? 16 + word_bit_length(high) : word_bit_length(low);
}

Digit bcd4_from_word(Digit v) { return Digit(bcd4(v)); }

Digit word_from_bcd4(Digit g) { return Digit(unbcd4(g)); }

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

int nat_mul(const Digit* x, int m, const Digit* y, int n, Digit* dst, Digit* work) {
  if (m <= 0 || n <= 0) return 0;
  if (n == 1) return nat_mul_word(x, m, y[0], dst);
  if (m == 1) return nat_mul_word(y, n, x[0], dst);
  std::size_t mark = arena_top;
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
  // The product is below 65536^(m+n): exactly m + n Digits, the top maybe 0.
  std::memcpy(dst, r, std::size_t(m + n) * 2);
  arena_top = mark;
  int len = m + n;
  if (dst[len - 1] == 0) --len;
  return len;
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
  int qn = div_digits(x, m, y, n, qd, x, &rn);
  nat_fill(x + rn, m - rn, 0);
  r = rn;
  return qn;
}

int nat_mod(Digit* x, int m, const Digit* y, int n, Digit* work) {
  int r;
  nat_divmod(x, m, y, n, nullptr, r, work);
  return r;
}

int nat_mul_high(int k, const Digit* x, int m, const Digit* y, int n, Digit* dst,
                 Digit* work) {
  if (m <= 0 || n <= 0 || m + n <= k) return 0;
  if (k < 0) k = 0;
  std::size_t mark = arena_top;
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
  int len = m + n - k;
  std::memcpy(dst, reinterpret_cast<const unsigned char*>(r) + 2 * std::size_t(k),
              std::size_t(len) * 2);
  arena_top = mark;
  while (len > 0 && dst[len - 1] == 0) --len;
  return len;
}

int nat_div_scaled(int k, const Digit* x, int m, const Digit* y, int n, Digit* q,
                   Digit* work) {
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

int nat_gcd(Digit* x, int m, Digit* y, int n, Digit* work) {
  if (n <= 0) return m;
  if (m <= 0) {
    nat_copy(y, n, x);
    return n;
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
    if ((e >> bit) & 1)
      len = nat_mul(t, tl, x, m, dst, work);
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
  std::size_t mark = arena_top;
  Limb* a = take((m + 3) / 4);
  int an = to_limbs(a, x, m);
  Limb* r = take(std::size_t(an) / 2 + 2);
  int rn = lisqrt(r, a, an);
  int len = from_limbs(root, r, rn);
  arena_top = mark;
  return len;
}

int nat_to_bcd(Digit* x, int n, Digit* out) {
  if (n <= 0) return 0;
  std::size_t mark = arena_top;
  Limb* a = take((n + 3) / 4);
  int an = to_limbs(a, x, n);
  Power P[kMaxPowers];
  int np = an > kToDecimalBaseLimbs ? make_powers(P, (an + 1) / 2) : 0;
  Limb* words = take(2 * std::size_t(an) + 4);
  int w = to_dec_top(words, a, an, P, np);
  // Groups: four per word; strip zero groups at the top.
  int groups = limbs_digit_length(words, w);
  std::memcpy(out, words, std::size_t(groups) * 2);
  arena_top = mark;
  nat_fill(x, n, 0);
  return 4 * (groups - 1) + word_hex_length(out[groups - 1]);
}

int nat_from_bcd(const Digit* g, int count, Digit* dst) {
  if (count <= 0) return 0;
  std::size_t mark = arena_top;
  int W = (count + 3) / 4;
  Limb* words = take(W);
  for (int i = 0; i < W; ++i) {
    Limb v = 0;
    for (int j = 3; j >= 0; --j) {
      int gi = 4 * i + j;
      v = v * 10000 + (gi < count ? unbcd4(g[gi]) : 0);
    }
    words[i] = v;
  }
  int len = words_to_digits(dst, words, W);
  arena_top = mark;
  return len;
}

int nat_from_decimal(const char* text, Digit* dst, Digit* work) {
  while (*text == '0') ++text;
  int cnt = int(std::strlen(text));
  if (cnt == 0) return 0;
  std::size_t mark = arena_top;
  int W = (cnt + 15) / 16;
  Limb* words = take(W);
  for (int i = 0; i < W; ++i) {
    int end = cnt - 16 * i, begin = end - 16 < 0 ? 0 : end - 16;
    Limb v = 0;
    for (int j = begin; j < end; ++j) v = v * 10 + Limb(text[j] - '0');
    words[i] = v;
  }
  int len = words_to_digits(dst, words, W);
  arena_top = mark;
  return len;
}

int nat_from_radix_string(const char* text, int k, Digit* dst) {
  while (*text == '0') ++text;
  int cnt = int(std::strlen(text));
  int len = (k * cnt + 15) / 16;
  nat_fill(dst, len, 0);
  long p = 0;
  for (int i = cnt - 1; i >= 0; --i, p += k) {
    unsigned v = unsigned(digit_value(static_cast<unsigned char>(text[i])));
    int at = int(p / 16), off = int(p % 16);
    dst[at] = Digit(dst[at] + (v << off));
    if (k + off > 16) dst[at + 1] = Digit(dst[at + 1] + (v >> (16 - off)));
  }
  return len;
}

int digit_value(int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
  return ch - 87;
}

char digit_char(int v) {
  if (v >= 0 && v <= 9) return char('0' + v);
  if (v >= 10 && v <= 15) return char('A' + v - 10);
  return '0';
}

int nat_bit(const Digit* x, std::int32_t k) { return (x[k / 16] >> (k % 16)) & 1; }

int nat_radix_digit(int kind, const Digit* x, std::int32_t k) {
  switch (kind) {
    case 4:
      return (x[k / 4] >> (4 * (k % 4))) & 15;
    case 1:
      return nat_bit(x, k);
    case 3:
      return nat_bit(x, 3 * k) | (nat_bit(x, 3 * k + 1) << 1) |
             (nat_bit(x, 3 * k + 2) << 2);
    default:
      return 0;
  }
}

int nat_to_hex_string(const Digit* x, int n, char* out) {
  if (n <= 0) {
    out[0] = '0';
    out[1] = 0;
    return 1;
  }
  int len = word_hex_length(x[n - 1]) + 4 * (n - 1);
  for (int i = 0; i < len; ++i) {
    int pos = len - 1 - i;  // nibble index from the bottom
    out[i] = digit_char((x[pos / 4] >> (4 * (pos % 4))) & 15);
  }
  out[len] = 0;
  return len;
}

int bcd_shift(Digit* p, int d, int k) {
  if (k < 0 && -k >= d) return 0;
  nat_shift_long(p, (d + 3) / 4, 4 * k);
  return d + k;
}

int bcd_add_small(Digit* p, int d, int carry) {
  int groups = (d + 3) / 4;
  for (int i = 0; i < groups && carry; ++i) {
    unsigned v = unbcd4(p[i]) + unsigned(carry);
    carry = v >= 10000;
    p[i] = Digit(bcd4(carry ? v - 10000 : v));
  }
  if (carry) p[groups++] = 1;
  if (groups == 0) return 0;
  return 4 * (groups - 1) + word_hex_length(p[groups - 1]);
}
