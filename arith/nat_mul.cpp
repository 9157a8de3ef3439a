// Natural-number kernel: limb loops and products (schoolbook, Karatsuba,
// Toom-3) on 64-bit limbs.

#include <cpuid.h>
#include <immintrin.h>

#include "arith/nat_limbs.h"
#include "arith/nat_rows.h"

namespace nat_limbs {

// ---- Scratch arenas -----------------------------------------------------------
// Bump allocation with explicit mark/release; the largest user (a 32767-Digit
// conversion or product) needs well under a tenth of this.
alignas(64) Limb arena[kArenaLimbs];
std::size_t arena_top = 0;

Digit digit_arena[kDigitArenaSize];
std::size_t digit_arena_top = 0;

// ---- Limb loops -----------------------------------------------------------------

// The element-wise add and subtract run eight limbs per pass on one adc
// (sbb) chain, the loop counted with dec, which leaves CF alone. For
// n % 8 = e != 0 the pointers are backed up 8 - e limbs and the first pass
// enters the body at step 8 - e through a table of the steps' offsets (one
// indirect jump, predicted where the same lengths recur as they do in the
// recursive products), so there is no slower tail loop and one taken
// branch per eight limbs: short taken-branch loops are what slows most when
// the machine shares its cores. Each limb of a and b is read before its
// place in r is written, so r may be a or b.
// Entry into an eight-step loop body part-way: jumps to the step j (0..7)
// whose label is 30 + j, through a table of their offsets (one indirect
// jump, `notrack` so it stays valid under indirect-branch tracking); t is
// scratch and j is overwritten. `clear` resets the carry flags the steps
// start from (clc for one chain, an xor for both CF and OF). The rows of
// the add/subtract, of Karatsuba's fold and of the product all enter so.
#define QALDOR_ENTER_STEP8(clear)                                                      \
    "lea 20f(%%rip), %[t]\n\t"                                                         \
    "movslq (%[t],%[j],4), %[j]\n\t"                                                   \
    "add %[t], %[j]\n\t" clear                                                         \
    "\n\t"                                                                             \
    "notrack jmp *%[j]\n\t"                                                            \
    ".p2align 2\n"                                                                     \
    "20:\n\t"                                                                          \
    ".long 30f-20b, 31f-20b, 32f-20b, 33f-20b, 34f-20b, 35f-20b, 36f-20b, 37f-20b\n\t" \
    ".p2align 4\n"
#define QALDOR_ADDSUB_STEP(op, off)          \
    "mov " off "(%[a]), %[t]\n\t" op " " off \
    "(%[b]), %[t]\n\t"                       \
    "mov %[t], " off "(%[r])\n\t"
#define QALDOR_ADDSUB_8_PASSES(op) \
    "lea (,%[j],8), %[t]\n\t"                                                                       \
    "sub %[t], %[a]\n\t"                                                                            \
    "sub %[t], %[b]\n\t"                                                                            \
    "sub %[t], %[r]\n\t"                                                                            \
    QALDOR_ENTER_STEP8("clc")                                                                       \
    "30:\n\t" QALDOR_ADDSUB_STEP(op, "") "31:\n\t" QALDOR_ADDSUB_STEP(op, "8")                      \
    "32:\n\t" QALDOR_ADDSUB_STEP(op, "16") "33:\n\t" QALDOR_ADDSUB_STEP(op, "24")                   \
    "34:\n\t" QALDOR_ADDSUB_STEP(op, "32") "35:\n\t" QALDOR_ADDSUB_STEP(op, "40")                   \
    "36:\n\t" QALDOR_ADDSUB_STEP(op, "48") "37:\n\t" QALDOR_ADDSUB_STEP(op, "56")                   \
    "lea 64(%[a]), %[a]\n\t"                                                                        \
    "lea 64(%[b]), %[b]\n\t"                                                                        \
    "lea 64(%[r]), %[r]\n\t"                                                                        \
    "dec %[q]\n\t"                                                                                  \
    "jnz 30b\n\t"                                                                                   \
    "setc %[c]\n\t"
#define QALDOR_ADDSUB_OPERANDS                                                                 \
  : [r] "+r"(r), [a] "+r"(a), [b] "+r"(b), [q] "+r"(q), [j] "+r"(j), [c] "=r"(c), [t] "=&r"(t) \
  :                                                                                              \
  : "cc", "memory"

template <bool Subtract>
Limb addsub_n(Limb* r, const Limb* a, const Limb* b, int n) {
    if (n <= 0) return 0;
    unsigned char c;
    long q = (n + 7) / 8, j = (8 - n % 8) % 8;
    Limb t;
    if constexpr (Subtract) __asm__ volatile(QALDOR_ADDSUB_8_PASSES("sbb") QALDOR_ADDSUB_OPERANDS);
    else __asm__ volatile(QALDOR_ADDSUB_8_PASSES("adc") QALDOR_ADDSUB_OPERANDS);
    return c;
}
#undef QALDOR_ADDSUB_STEP
#undef QALDOR_ADDSUB_8_PASSES
#undef QALDOR_ADDSUB_OPERANDS

Limb ladd_n(Limb* r, const Limb* a, const Limb* b, int n) { return addsub_n<false>(r, a, b, n); }
Limb lsub_n(Limb* r, const Limb* a, const Limb* b, int n) { return addsub_n<true>(r, a, b, n); }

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

int ladd_grow(Limb* x, int xn, const Limb* y, int yn) {
    if (yn > xn) {
        lzero(x + xn, yn - xn);
        xn = yn;
    }
    if (yn == 0) return xn;
    Limb c = ladd_1(x + yn, x + yn, xn - yn, ladd_n(x, x, y, yn));
    if (c) x[xn++] = c;
    return xn;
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
        : [r] "+r"(r), [a] "+r"(a), [q] "+c"(q), [c] "+r"(c), [l0] "=&r"(l0), [h0] "=&r"(h0), [l1] "=&r"(l1),
          [h1] "=&r"(h1)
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

Limb addmul_any_adx(Limb* r, const Limb* a, long n, Limb b);

// With mulx / adx every length goes through the eight-limb body entered
// part-way, so no n % 8 limbs are left for the slower C loop below.
Limb laddmul_1(Limb* r, const Limb* a, int n, Limb b) {
    if (n >= 1 && have_adx()) return addmul_any_adx(r, a, n, b);
    Limb c = 0;
    for (int i = 0; i < n; ++i) {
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
    Limb prev = 0;  // a[i - 1]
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

// r[0:4q) -= a[0:4q) * b + c (q >= 1); returns the borrow limb. The
// products' limbs x_i = lo_i + hi_(i-1) run on the OF chain (adox) as in
// addmul_any_adx; the subtraction r - x is taken as r + ~x + 1 on the CF
// chain (adcx, started by stc), because sbb would clobber OF. `not` leaves
// the flags alone; the borrow out of the top is the complement of CF.
Limb submul_4q_adx(Limb* r, const Limb* a, long q, Limb b, Limb c) {
    Limb l0, h0, l1, h1;
    __asm__ volatile(
        "xor %k[l0], %k[l0]\n\t"
        "stc\n\t"
        "1:\n\t"
        "mulx (%[a]), %[l0], %[h0]\n\t"
        "adox %[c], %[l0]\n\t"
        "not %[l0]\n\t"
        "adcx (%[r]), %[l0]\n\t"
        "mov %[l0], (%[r])\n\t"
        "mulx 8(%[a]), %[l1], %[h1]\n\t"
        "adox %[h0], %[l1]\n\t"
        "not %[l1]\n\t"
        "adcx 8(%[r]), %[l1]\n\t"
        "mov %[l1], 8(%[r])\n\t"
        "mulx 16(%[a]), %[l0], %[h0]\n\t"
        "adox %[h1], %[l0]\n\t"
        "not %[l0]\n\t"
        "adcx 16(%[r]), %[l0]\n\t"
        "mov %[l0], 16(%[r])\n\t"
        "mulx 24(%[a]), %[l1], %[c]\n\t"
        "adox %[h0], %[l1]\n\t"
        "not %[l1]\n\t"
        "adcx 24(%[r]), %[l1]\n\t"
        "mov %[l1], 24(%[r])\n\t"
        "lea 32(%[a]), %[a]\n\t"
        "lea 32(%[r]), %[r]\n\t"
        "lea -1(%[q]), %[q]\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "mov $0, %k[l0]\n\t"
        "adox %[l0], %[c]\n\t"
        "cmc\n\t"
        "adc %[l0], %[c]\n\t"
        : [r] "+r"(r), [a] "+r"(a), [q] "+c"(q), [c] "+r"(c), [l0] "=&r"(l0), [h0] "=&r"(h0), [l1] "=&r"(l1),
          [h1] "=&r"(h1)
        : "d"(b)
        : "cc", "memory");
    return c;
}

Limb lsubmul_1(Limb* r, const Limb* a, int n, Limb b) {
    Limb c = 0;
    int i = 0;
    if (n >= 4 && have_adx()) {
        i = n & ~3;
        c = submul_4q_adx(r, a, n / 4, b, 0);
    }
    for (; i < n; ++i) {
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
#pragma GCC unroll 4
    for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    r[0] = a[0] << s;
    return out;
}

// r[0:n) = a >> s, 0 < s < 64 (walks upward, r <= a allowed).
void lrshift(Limb* r, const Limb* a, int n, int s) {
#pragma GCC unroll 4
    for (int i = 0; i < n - 1; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    r[n - 1] = a[n - 1] >> s;
}

// ---- Products -------------------------------------------------------------------

// r[0:an+bn) = a * b, an >= bn >= 1, r disjoint from a, b. Up to kRowsMax
// limbs the straight-line rows of nat_rows.h (the Karatsuba leaves and the
// short products), longer rows in the eight-limb loop.
static_assert(kRowsSqrLimbs <= kRowsMax + 1, "square rows cut-over beyond the rows");
void mul_basecase(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
    if (an >= 2 && an <= kRowsMax && rows_usable()) return rows_mul(r, a, an, b, bn);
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

// ---- Square basecase with mulx / adx ----------------------------------------
// The off-diagonal products a[i] a[j] (i < j) are formed once, row by row,
// then doubled and the squares a[i]^2 added in one fused pass. Rows of
// falling length are mostly ragged, so the row loop enters its eight-limb
// body part-way instead of finishing the n % 8 limbs in C; the pass keeps
// the doubling on the CF chain and the diagonal sums on the OF chain.
// Short squares take the straight-line rows of nat_rows.h instead.

// r[0:n) += a[0:n) * b (n >= 1); returns the carry limb. Eight limbs per
// pass, CF for the limbs of r and OF for the high halves carried from the
// previous product; for n % 8 = e != 0 the pointers are backed up j = 8 - e
// limbs and the first pass starts at step j, with the high half it would
// have carried in cleared. Eight rather than four steps per pass halve the
// loop's taken branches, which is what a front end shared with another
// hardware thread runs short of.
#define QALDOR_ADDMUL_STEP(off, l, ho, hi)   \
    "mulx " #off "(%[a]), %[" #l "], %[" #ho \
    "]\n\t"                                  \
    "adcx " #off "(%[r]), %[" #l             \
    "]\n\t"                                  \
    "adox %[" #hi "], %[" #l                 \
    "]\n\t"                                  \
    "mov %[" #l "], " #off "(%[r])\n"
Limb addmul_any_adx(Limb* r, const Limb* a, long n, Limb b) {
    Limb l0, h0, l1, h1, t, c = 0;
    long q = (n + 7) / 8, j = (8 - (n & 7)) & 7;
    r -= j;
    a -= j;
    __asm__ volatile(
        "xor %k[h0], %k[h0]\n\t"
        "xor %k[h1], %k[h1]\n\t"
        QALDOR_ENTER_STEP8("xor %k[t], %k[t]")
        "30:\n\t" QALDOR_ADDMUL_STEP(0, l0, h0, c)
        "31:\n\t" QALDOR_ADDMUL_STEP(8, l1, h1, h0)
        "32:\n\t" QALDOR_ADDMUL_STEP(16, l0, h0, h1)
        "33:\n\t" QALDOR_ADDMUL_STEP(24, l1, h1, h0)
        "34:\n\t" QALDOR_ADDMUL_STEP(32, l0, h0, h1)
        "35:\n\t" QALDOR_ADDMUL_STEP(40, l1, h1, h0)
        "36:\n\t" QALDOR_ADDMUL_STEP(48, l0, h0, h1)
        "37:\n\t" QALDOR_ADDMUL_STEP(56, l1, c, h0)
        "lea 64(%[a]), %[a]\n\t"
        "lea 64(%[r]), %[r]\n\t"
        "lea -1(%[q]), %[q]\n\t"
        "jrcxz 19f\n\t"
        "jmp 30b\n"
        "19:\n\t"
        "mov $0, %k[l0]\n\t"
        "adcx %[l0], %[c]\n\t"
        "adox %[l0], %[c]\n\t"
        : [r] "+r"(r), [a] "+r"(a), [q] "+c"(q), [c] "+r"(c), [l0] "=&r"(l0), [h0] "=&r"(h0), [l1] "=&r"(l1),
          [h1] "=&r"(h1), [j] "+r"(j), [t] "=&r"(t)
        : "d"(b)
        : "cc", "memory");
    return c;
}
#undef QALDOR_ADDMUL_STEP

// r[0:2n) = 2 r[0:2n) + sum of a[i]^2 B^(2i) (n >= 1); the result must fit.
void sqr_diag_adx(Limb* r, const Limb* a, long n) {
    Limb t0, t1, lo, hi;
    __asm__ volatile(
        "xor %k[t0], %k[t0]\n\t"
        "1:\n\t"
        "mov (%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov (%[r]), %[t0]\n\t"
        "mov 8(%[r]), %[t1]\n\t"
        "adcx %[t0], %[t0]\n\t"
        "adcx %[t1], %[t1]\n\t"
        "adox %[lo], %[t0]\n\t"
        "adox %[hi], %[t1]\n\t"
        "mov %[t0], (%[r])\n\t"
        "mov %[t1], 8(%[r])\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 16(%[r]), %[r]\n\t"
        "lea -1(%[n]), %[n]\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        : [r] "+r"(r), [a] "+r"(a), [n] "+c"(n), [t0] "=&r"(t0), [t1] "=&r"(t1), [lo] "=&r"(lo), [hi] "=&r"(hi)
        :
        : "rdx", "cc", "memory");
}

// r[0:2n) = a^2, r disjoint from a.
void sqr_basecase(Limb* r, const Limb* a, int n) {
    if (n >= 2 && n < kRowsSqrLimbs && rows_usable()) return rows_sqr(r, a, n);
    if (have_adx()) {
        lzero(r, 2 * n);
        for (int i = 0; i < n - 1; ++i) r[n + i] = addmul_any_adx(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
        sqr_diag_adx(r, a, n);
        return;
    }
    if (n == 1) {
        u128 p = u128(a[0]) * a[0];
        r[0] = Limb(p);
        r[1] = Limb(p >> 64);
        return;
    }
    // Off-diagonal products a[i]*a[j], i < j, into r[1:2n-1).
    r[0] = 0;
    r[n] = lmul_1(r + 1, a + 1, n - 1, a[0]);
    for (int i = 1; i < n - 1; ++i) r[n + i] = laddmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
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

// The first pass of Karatsuba's recombination (below): with A0, A1, B0 the
// limbs r[0:l), r[l:2l), r[2l:3l), t = A1 + B0 goes to r[2l:3l) and A0 + t
// to r[l:2l), both sums in one pass on two carry chains (adcx for t, adox
// for A0 + t), eight limbs per pass entered part-way as in addsub_n. The
// carries out come back in *ct and *clo.
void kara_fold_adx(Limb* r, long l, unsigned char* ct, unsigned char* clo) {
    Limb* p0 = r;
    Limb* p1 = r + l;
    Limb* p2 = r + 2 * l;
    long q = (l + 7) / 8, j = (8 - l % 8) % 8;
    Limb t;
    unsigned char c, o;
#define QALDOR_FOLD_STEP(off) \
    "mov " off                \
    "(%[p1]), %[t]\n\t"       \
    "adcx " off               \
    "(%[p2]), %[t]\n\t"       \
    "mov %[t], " off          \
    "(%[p2])\n\t"             \
    "adox " off               \
    "(%[p0]), %[t]\n\t"       \
    "mov %[t], " off "(%[p1])\n\t"
    __asm__ volatile(
        "lea (,%[j],8), %[t]\n\t"
        "sub %[t], %[p0]\n\t"
        "sub %[t], %[p1]\n\t"
        "sub %[t], %[p2]\n\t"
        QALDOR_ENTER_STEP8("xor %k[t], %k[t]")
        "30:\n\t" QALDOR_FOLD_STEP("") "31:\n\t" QALDOR_FOLD_STEP("8")
        "32:\n\t" QALDOR_FOLD_STEP("16") "33:\n\t" QALDOR_FOLD_STEP("24")
        "34:\n\t" QALDOR_FOLD_STEP("32") "35:\n\t" QALDOR_FOLD_STEP("40")
        "36:\n\t" QALDOR_FOLD_STEP("48") "37:\n\t" QALDOR_FOLD_STEP("56")
        "lea 64(%[p0]), %[p0]\n\t"
        "lea 64(%[p1]), %[p1]\n\t"
        "lea 64(%[p2]), %[p2]\n\t"
        "lea -1(%[q]), %[q]\n\t"
        "jrcxz 4f\n\t"
        "jmp 30b\n"
        "4:\n\t"
        "setc %[c]\n\t"
        "seto %[o]\n\t"
        : [p0] "+r"(p0), [p1] "+r"(p1), [p2] "+r"(p2), [q] "+c"(q), [j] "+r"(j), [t] "=&r"(t), [c] "=r"(c),
          [o] "=r"(o)
        :
        : "cc", "memory");
#undef QALDOR_FOLD_STEP
#undef QALDOR_ENTER_STEP8
    *ct = c;
    *clo = o;
}

// Karatsuba's recombination, r = z0 + (z0 + z2 -+ m) B^l + z2 B^2l with
// z0 = r[0:2l) (limbs A0, A1 of l each) and z2 = r[2l:2l+2s) (B0 of l
// limbs, B1 of 2s - l, s <= l), m of 2l limbs subtracted (added when
// m_negative). The middle term lands on r[l:3l): its low half there is
// A1 + A0 + B0 and its high half B0 + A1 + B1 (with B1 staying where it
// is, as part of z2 B^2l), so t = A1 + B0 is summed once and serves both:
// passes over l, 2s - l and 2l limbs instead of three over 2l and one over
// 2l + 1. The carries land at r[2l] and r[3l]; the one out of the top is
// zero (the product fits 2l + 2s limbs).
void kara_combine(Limb* r, const Limb* m, bool m_negative, int l, int s) {
    unsigned char ct, clo;
    if (have_adx()) {
        kara_fold_adx(r, l, &ct, &clo);
    } else {
        ct = ladd_n(r + 2 * l, r + l, r + 2 * l, l);
        clo = ladd_n(r + l, r + 2 * l, r, l);
    }
    const int b1 = 2 * s - l;  // B1's limbs
    Limb chi = ladd_n(r + 2 * l, r + 2 * l, r + 3 * l, b1);
    chi = ladd_1(r + 2 * l + b1, r + 2 * l + b1, l - b1, chi);
    Limb top = Limb(ct) + chi;  // into r[3l]
    top += ladd_1(r + 2 * l, r + 2 * l, l, Limb(ct) + clo);
    // r[l:3l) + top B^2l is now z0 + z2 + A1 + B0 B^l, at least m (the
    // middle term is not negative), so taking m off leaves top >= 0.
    if (m_negative) top += ladd_n(r + l, r + l, m, 2 * l);
    else top -= lsub_n(r + l, r + l, m, 2 * l);
    ladd_1(r + 3 * l, r + 3 * l, b1, top);
}

// Karatsuba, subtractive form. With a = a1 B^l + a0, b = b1 B^l + b0
// (l = ceil(n/2) low limbs, s = n - l high limbs):
//   1. r[0:2l) = a0 b0, r[2l:2n) = a1 b1;
//   2. m = |a0 - a1| |b0 - b1|, with sign s;
//   3. r[l:2n) += a0 b0 + a1 b1 - s m = a0 b1 + a1 b0 (kara_combine).
// The differences are taken straight from the halves (no zero-extended
// copies).
void kara_mul(Limb* r, const Limb* a, const Limb* b, int n) {
    int l = n - n / 2, s = n / 2;
    mul_n(r, a, b, l);
    mul_n(r + 2 * l, a + l, b + l, s);
    std::size_t mark = arena_top;
    Limb* da = take(l);
    Limb* db = take(l);
    Limb* m = take(2 * l);
    bool neg = abs_diff_hl(da, a, l, a + l, s) != abs_diff_hl(db, b, l, b + l, s);
    mul_n(m, da, db, l);
    kara_combine(r, m, neg, l, s);
    arena_top = mark;
}

// The same plan for a^2: m = (a0 - a1)^2 is never negative.
void kara_sqr(Limb* r, const Limb* a, int n) {
    int l = n - n / 2, s = n / 2;
    sqr_n(r, a, l);
    sqr_n(r + 2 * l, a + l, s);
    std::size_t mark = arena_top;
    Limb* da = take(l);
    Limb* m = take(2 * l);
    abs_diff_hl(da, a, l, a + l, s);
    sqr_n(m, da, l);
    kara_combine(r, m, false, l, s);
    arena_top = mark;
}

// a[0:n) /= d in place for a d dividing B - 1 (3 and 5 here), a a
// multiple of d; dbm1 = (B - 1) / d. With a = d q, a dbm1 = q (B - 1) =
// q B - q, so the limbs of q are the running differences of the partial
// sums of the products a[i] dbm1 taken negatively: q_i = q_(i-1) -
// hi(a[i-1] dbm1) - borrow - lo(a[i] dbm1), the borrow that of the
// previous subtraction of a low half. The chain from one limb to the next
// is a sub and an sbb (the products are independent of it), where Hensel
// division by the inverse of d chained a multiplication and the high half
// of another: about a quarter of the time.
void divexact_dbm1(Limb* a, int n, Limb dbm1) {
    Limb h = 0;
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) {
        u128 p = u128(a[i]) * dbm1;
        unsigned long long x;
        unsigned char b = _subborrow_u64(0, h, Limb(p), &x);
        a[i] = x;
        _subborrow_u64(b, x, Limb(p >> 64), &x);
        h = x;
    }
}
inline void divexact3(Limb* a, int n) { divexact_dbm1(a, n, ~Limb(0) / 3); }
inline void divexact5(Limb* a, int n) { divexact_dbm1(a, n, ~Limb(0) / 5); }

// r = x + y or x - y (sign negative means y stands for -y), x, y, r of w
// limbs; the result is known to be non-negative.
inline void add_signed(Limb* r, const Limb* x, const Limb* y, bool y_negative, int w) {
    if (y_negative) ladd_n(r, x, y, w);
    else lsub_n(r, x, y, w);
}

// r[0:w) -= y[0:n) (n <= w, result non-negative).
inline void sub_in(Limb* r, int w, const Limb* y, int n) {
    Limb bw = lsub_n(r, r, y, n);
    lsub_1(r + n, r + n, w - n, bw);
}

// r[0:w) -= y[0:n) * m (n < w, result non-negative), one multiply-subtract
// row instead of a shift into a temporary and a subtraction.
inline void sub_in_mul(Limb* r, int w, const Limb* y, int n, Limb m) {
    Limb bw = lsubmul_1(r, y, n, m);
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

// e[0:k+1) = x0 + 2 x1 + 4 x2 (below 7 B^k), x2 of s limbs: two
// multiply-add rows on a copy of x0 (a row by a small limb is one pass,
// where a shift and an add were two).
void toom_two(Limb* e, const Limb* x0, const Limb* x1, const Limb* x2, int s, int k) {
    lcopy(e, x0, k);
    Limb c = laddmul_1(e, x1, k, 2);
    c += ladd_1(e + s, e + s, k - s, laddmul_1(e, x2, s, 4));
    e[k] = c;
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
    sub_in_mul(v2, w, vinf, s + t, 2);
    lsub_n(vm1, vm1, v2, w);

    // r[2k:4k) is free: c2 is copied there (its top two limbs added onto
    // c4), c1 and c3 added across.
    lcopy(r + 2 * k, v1, 2 * k);
    add_at(r, total, 4 * k, v1 + 2 * k, 2);
    add_at(r, total, k, vm1, w);
    add_at(r, total, 3 * k, v2, w);
    arena_top = mark;
}

// ---- Toom-4 (large operands) ------------------------------------------------------

// e[0:k+1) = x(2) and f[0:k+1) = |x(-2)| for x = x0 + x1 X + x2 X^2 + x3 X^3
// (k-limb pieces, x3 of s limbs), t a temporary of k + 1 limbs; returns
// true when x(-2) < 0. Both are below 15 B^k.
bool toom4_eval_2(Limb* e, Limb* f, Limb* t, const Limb* x, int s, int k) {
    // e = x0 + 4 x2, t = 2 x1 + 8 x3, by rows of small multipliers.
    lcopy(e, x, k);
    e[k] = laddmul_1(e, x + 2 * k, k, 4);
    t[k] = lmul_1(t, x + k, k, 2);
    t[k] += ladd_1(t + s, t + s, k - s, laddmul_1(t, x + 3 * k, s, 8));
    bool neg = lcmp(e, k + 1, t, k + 1) < 0;
    if (neg) lsub_n(f, t, e, k + 1);
    else lsub_n(f, e, t, k + 1);
    ladd_n(e, e, t, k + 1);
    return neg;
}

// e[0:k+1) = x(1), f[0:k+1) = |x(-1)|; returns true when x(-1) < 0.
bool toom4_eval_1(Limb* e, Limb* f, Limb* t, const Limb* x, int s, int k) {
    e[k] = ladd_n(e, x, x + 2 * k, k);  // x0 + x2
    t[k] = ladd_1(t + s, x + k + s, k - s, ladd_n(t, x + k, x + 3 * k, s));  // x1 + x3
    bool neg = lcmp(e, k + 1, t, k + 1) < 0;
    if (neg) lsub_n(f, t, e, k + 1);
    else lsub_n(f, e, t, k + 1);
    ladd_n(e, e, t, k + 1);
    return neg;
}

// e[0:k+1) = 8 x(1/2) = 8 x0 + 4 x1 + 2 x2 + x3 (below 15 B^k), by rows of
// small multipliers (four passes, where Horner's shifts and adds took seven).
void toom4_eval_half(Limb* e, const Limb* x, int s, int k) {
    e[k] = lmul_1(e, x, k, 8);
    e[k] += laddmul_1(e, x + k, k, 4);
    e[k] += laddmul_1(e, x + 2 * k, k, 2);
    e[k] += ladd_1(e + s, e + s, k - s, ladd_n(e, e, x + 3 * k, s));
}

// Toom-Cook 4-way: r[0:an+bn) = a * b (square when b == nullptr), an >= bn,
// k = ceil(an / 4) and bn > 3k. With a = a0 + a1 X + a2 X^2 + a3 X^3 at
// X = B^k (a3 of s = an - 3k limbs, b likewise with t = bn - 3k) the
// product c(X) = c0 + ... + c6 X^6 is evaluated at 0, 1, -1, 2, -2, 1/2
// (as 64 c(1/2)) and infinity by seven products of at most k + 1 limbs;
// c0 and c6 go straight into r. The interpolation takes only differences
// that are non-negative sums of the c_i, so every intermediate is a
// non-negative number below 2^128 B^(2k) in w = 2k + 2 limbs:
//   E1 = (v1 + vm1) / 2 - c0 - c6            = c2 + c4
//   O1 = (v1 - vm1) / 2                      = c1 + c3 + c5
//   E2 = ((v2 + vm2) / 2 - c0 - 64 c6) / 4   = c2 + 4 c4
//   O2 = (v2 - vm2) / 4                      = c1 + 4 c3 + 16 c5
//   c4 = (E2 - E1) / 3,  c2 = E1 - c4
//   H = (vh - 64 c0 - 16 c2 - 4 c4 - c6) / 2 = 16 c1 + 4 c3 + c5
//   P = (O2 - O1) / 3 = c3 + 5 c5,  Q = (H - O1) / 3 = 5 c1 + c3
//   c3 = (5 O1 - P - Q) / 3,  c5 = (P - c3) / 5,  c1 = (Q - c3) / 5
// Arena use: 4 (k + 1) + 6 w limbs (about 4n) plus the products'.
void toom4(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
    const bool square = b == nullptr;
    if (square) {
        b = a;
        bn = an;
    }
    const int k = (an + 3) / 4, s = an - 3 * k, t = bn - 3 * k, w = 2 * k + 2, total = an + bn;
    std::size_t mark = arena_top;
    Limb* ea = take(k + 1);
    Limb* fa = take(k + 1);
    Limb* eb = take(k + 1);
    Limb* fb = take(k + 1);
    Limb* v1 = take(w);
    Limb* vm1 = take(w);
    Limb* v2 = take(w);
    Limb* vm2 = take(w);
    Limb* vh = take(w);
    Limb* tmp = take(w);
    auto product = [&](Limb* dst, const Limb* x, const Limb* y) {
        if (square) sqr_n(dst, x, k + 1);
        else mul_n(dst, x, y, k + 1);
    };
    // 1 and -1 (tmp as the evaluations' temporary).
    bool neg1 = toom4_eval_1(ea, fa, tmp, a, s, k);
    if (!square) neg1 = neg1 != toom4_eval_1(eb, fb, tmp, b, t, k);
    else neg1 = false;
    product(v1, ea, eb);
    product(vm1, fa, fb);
    // 2 and -2.
    bool neg2 = toom4_eval_2(ea, fa, tmp, a, s, k);
    if (!square) neg2 = neg2 != toom4_eval_2(eb, fb, tmp, b, t, k);
    else neg2 = false;
    product(v2, ea, eb);
    product(vm2, fa, fb);
    // 1/2.
    toom4_eval_half(ea, a, s, k);
    if (!square) toom4_eval_half(eb, b, t, k);
    product(vh, ea, eb);
    // 0 and infinity, in place.
    Limb* c0 = r;
    Limb* c6 = r + 6 * k;
    if (square) {
        sqr_n(c0, a, k);
        sqr_n(c6, a + 3 * k, s);
    } else {
        mul_n(c0, a, b, k);
        lmul(c6, a + 3 * k, s, b + 3 * k, t);
    }
    const int n6 = s + t;

    // E1 in v1, O1 in vm1.
    add_signed(vm1, v1, vm1, neg1, w);  // v1 - vm1
    lrshift(vm1, vm1, w, 1);
    lsub_n(v1, v1, vm1, w);  // (v1 + vm1) / 2 = v1 - O1
    sub_in(v1, w, c0, 2 * k);
    sub_in(v1, w, c6, n6);
    // E2 in v2, O2 in vm2.
    add_signed(tmp, v2, vm2, !neg2, w);
    add_signed(vm2, v2, vm2, neg2, w);
    lrshift(vm2, vm2, w, 2);
    lrshift(v2, tmp, w, 1);
    sub_in(v2, w, c0, 2 * k);
    sub_in_mul(v2, w, c6, n6, 64);
    lrshift(v2, v2, w, 2);
    // c4 in v2, c2 in v1.
    lsub_n(v2, v2, v1, w);
    divexact3(v2, w);
    lsub_n(v1, v1, v2, w);
    // H in vh.
    // Each step leaves a sum of non-negative terms, so no borrow leaves w.
    sub_in_mul(vh, w, c0, 2 * k, 64);
    lsubmul_1(vh, v1, w, 16);
    lsubmul_1(vh, v2, w, 4);
    sub_in(vh, w, c6, n6);
    lrshift(vh, vh, w, 1);
    // P in vm2, Q in vh, c3 in tmp.
    lsub_n(vm2, vm2, vm1, w);
    divexact3(vm2, w);
    lsub_n(vh, vh, vm1, w);
    divexact3(vh, w);
    lmul_1(tmp, vm1, w, 5);
    lsub_n(tmp, tmp, vm2, w);
    lsub_n(tmp, tmp, vh, w);
    divexact3(tmp, w);
    // c5 in vm2, c1 in vh.
    lsub_n(vm2, vm2, tmp, w);
    divexact5(vm2, w);
    lsub_n(vh, vh, tmp, w);
    divexact5(vh, w);

    // r[2k:6k) is free: c2 and c4 are copied there (their top two limbs
    // added onto the next), c1, c3 and c5 added across.
    lcopy(r + 2 * k, v1, 2 * k);
    lcopy(r + 4 * k, v2, 2 * k);
    add_at(r, total, 4 * k, v1 + 2 * k, 2);
    add_at(r, total, 6 * k, v2 + 2 * k, 2);
    add_at(r, total, k, vh, w);
    add_at(r, total, 3 * k, tmp, w);
    add_at(r, total, 5 * k, vm2, w);
    arena_top = mark;
}

void mul_n(Limb* r, const Limb* a, const Limb* b, int n) {
    if (n < kKaratsubaLimbs) mul_basecase(r, a, n, b, n);
    else if (n < kToomLimbs) kara_mul(r, a, b, n);
    else if (n < kToom4Limbs) toom3(r, a, n, b, n);
    else toom4(r, a, n, b, n);
}

void sqr_n(Limb* r, const Limb* a, int n) {
    if (n < kKaratsubaSqrLimbs) sqr_basecase(r, a, n);
    else if (n < kToomSqrLimbs) kara_sqr(r, a, n);
    else if (n < kToom4SqrLimbs) toom3(r, a, n, nullptr, 0);
    else toom4(r, a, n, nullptr, 0);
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
    if (bn >= kToom4Limbs && bn > 3 * ((an + 3) / 4)) {
        toom4(r, a, an, b, bn);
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

// r[0:n) = (a * b) mod B^n for a, b of n limbs (the low half of the
// product), r disjoint from both. Below the cut-over, rows of falling
// length (half the basecase product); above it, the full product of the
// low l = n - n/4 limbs plus the two low products of the h = n/4 limbs
// above them (a split a little above the middle, so that the full product
// runs on Karatsuba or Toom and the two recursive ones stay short). Arena
// use: 2l + h limbs here, plus the product's temporaries.
void mullo_n(Limb* r, const Limb* a, const Limb* b, int n) {
    if (n < kMulloLimbs) {
        lmul_1(r, a, n, b[0]);
        for (int j = 1; j < n; ++j) laddmul_1(r + j, a, n - j, b[j]);
        return;
    }
    const int h = n / 4, l = n - h;
    std::size_t mark = arena_top;
    Limb* t = take(2 * std::size_t(l));
    Limb* u = take(h);
    mul_n(t, a, b, l);
    lcopy(r, t, n);
    mullo_n(u, a + l, b, h);
    ladd_n(r + l, r + l, u, h);
    mullo_n(u, a, b + l, h);
    ladd_n(r + l, r + l, u, h);
    arena_top = mark;
}

// ---- Products modulo B^n - 1 (wrap-around) ----------------------------------------
// B^rn - 1 = (B^h - 1)(B^h + 1) for rn = 2h, and the two factors are coprime
// (their difference 2 and both odd), so a product mod B^rn - 1 is put
// together from one mod B^h - 1 (the same routine, recursively) and one mod
// B^h + 1 (a full h-limb product folded). Its cost is M(rn/2) + M(rn/4) +
// ... instead of M(rn): the modular power's REDC needs only the high half of
// q·m, and its low half is known, so the wrapped product gives the rest.

namespace {

// x[0:h) = a[0:an) mod (B^h - 1), h < an <= 2h; the result may be B^h - 1
// standing for 0.
void fold_bnm1(Limb* x, const Limb* a, int an, int h) {
    int s = an - h;
    Limb c = ladd_n(x, a, a + h, s);
    c = ladd_1(x + s, a + s, h - s, c);
    // a_lo + a_hi <= 2 B^h - 2: after the end-around carry nothing is left.
    ladd_1(x, x, h, c);
}

// x[0:h+1) = a[0:an) mod (B^h + 1) in [0, B^h], an <= 2h.
void fold_bnp1(Limb* x, const Limb* a, int an, int h) {
    x[h] = 0;
    if (an <= h) {
        lcopy(x, a, an);
        lzero(x + an, h - an);
        return;
    }
    int s = an - h;
    Limb bw = lsub_n(x, a, a + h, s);
    bw = lsub_1(x + s, a + s, h - s, bw);
    // a_lo - a_hi + B^h + 1 when negative: the wrapped difference plus one.
    if (bw) x[h] = ladd_1(x, x, h, 1);
}

// x[0:h+1) = a * b mod (B^h + 1), both in [0, B^h] over h + 1 limbs (a == b
// squares); B^h stands for -1.
void mulmod_bnp1(Limb* x, const Limb* a, const Limb* b, int h) {
    if (a[h] || b[h]) {
        if (a[h] && b[h]) {  // (-1)(-1)
            lzero(x, h + 1);
            x[0] = 1;
            return;
        }
        const Limb* o = a[h] ? b : a;  // -o mod B^h + 1, o < B^h
        x[h] = 0;
        if (limbs_norm(o, h) == 0) {
            lzero(x, h);
            return;
        }
        lzero(x, h);
        lsub_n(x, x, o, h);  // B^h - o
        x[h] = ladd_1(x, x, h, 1);
        return;
    }
    std::size_t mark = arena_top;
    Limb* t = take(2 * std::size_t(h));
    if (a == b) sqr_n(t, a, h);
    else mul_n(t, a, b, h);
    fold_bnp1(x, t, 2 * h, h);
    arena_top = mark;
}

}  // namespace

int mulmod_bnm1_size(int n) {
    if (n < kMulmodBnm1Limbs) return n;
    int k = 0;
    while ((n + (2 << k) - 1) >> (k + 1) >= kMulmodBnm1Limbs) ++k;
    return ((n + (1 << k) - 1) >> k) << k;
}

void mulmod_bnm1(Limb* r, int rn, const Limb* a, int an, const Limb* b, int bn) {
    const bool square = a == b && an == bn;
    if (an + bn <= rn) {  // nothing wraps
        lmul(r, a, an, b, bn);
        lzero(r + an + bn, rn - an - bn);
        return;
    }
    if (rn % 2 || rn < kMulmodBnm1Limbs) {
        std::size_t mark = arena_top;
        Limb* t = take(std::size_t(an) + bn);
        lmul(t, a, an, b, bn);
        fold_bnm1(r, t, an + bn, rn);
        arena_top = mark;
        return;
    }
    const int h = rn / 2;
    std::size_t mark = arena_top;
    Limb* x1 = take(h);
    Limb* x2 = take(h + 1);
    Limb* ap = take(h + 1);
    Limb* bp = square ? ap : take(h + 1);
    // mod B^h - 1, recursively.
    {
        const Limb* a1 = a;
        int a1n = an;
        if (an > h) {
            fold_bnm1(ap, a, an, h);
            a1 = ap;
            a1n = h;
        }
        const Limb* b1 = a1;
        int b1n = a1n;
        if (!square) {
            b1 = b;
            b1n = bn;
            if (bn > h) {
                fold_bnm1(bp, b, bn, h);
                b1 = bp;
                b1n = h;
            }
        }
        mulmod_bnm1(x1, h, a1, a1n, b1, b1n);
    }
    // mod B^h + 1.
    fold_bnp1(ap, a, an, h);
    if (!square) fold_bnp1(bp, b, bn, h);
    mulmod_bnp1(x2, ap, bp, h);
    // CRT: x = x2 + (B^h + 1) y with y = (x1 - x2) / 2 mod (B^h - 1); since
    // B^h = 1 there, x2 counts as x2_lo + x2[h], each borrow out of the
    // top as -1, and halving is a rotation by one bit.
    Limb* y = ap;
    Limb bw = lsub_n(y, x1, x2, h);
    bw += lsub_1(y, y, h, x2[h]);
    while (bw) bw = lsub_1(y, y, h, 1);
    Limb low = y[0] & 1;
    lrshift(y, y, h, 1);
    y[h - 1] |= low << 63;
    // y comes out as B^h - 1 only for x1 = B^h - 1 (standing for 0) and
    // x2 = 0; otherwise y <= B^h - 2 and x = x2 + y + y B^h <= B^h +
    // (B^h - 2)(B^h + 1) = B^2h - 2. Either way there is no carry out.
    lcopy(r, y, h);
    lcopy(r + h, y, h);
    Limb c = ladd_n(r, r, x2, h + 1);
    ladd_1(r + h + 1, r + h + 1, h - 1, c);
    arena_top = mark;
}

// REDC on the wrapped product: with q = t (-m^-1) mod B^n, t + q m is a
// multiple of B^n, so the low half of q m is L = B^n - t_lo (0 when t_lo is
// 0). Its high half H < m <= B^n - 2 then follows from W = q m mod
// (B^rn - 1), rn = mulmod_bnm1_size(n) in [n, 2n): W - L = H B^n =
// H_lo B^n + H_hi (H_lo the low rn - n limbs of H), a value below
// B^rn - 1 and so read off uniquely. The result is t_hi + H + [t_lo != 0]
// (the low halves add up to B^n or 0), below 2m, less m once.
void redc_n(Limb* r, const Limb* t, const Limb* m, const Limb* minv, int n) {
    const int rn = mulmod_bnm1_size(n), s = rn - n;
    std::size_t mark = arena_top;
    Limb* q = take(n);
    Limb* w = take(rn);
    mullo_n(q, t, minv, n);
    mulmod_bnm1(w, rn, q, n, m, n);
    const bool low = limbs_norm(t, n) != 0;
    if (low) {
        // w - L = w + t_lo - B^n, with B^rn = 1 for the carries out of the top.
        Limb c = ladd_n(w, w, t, n);
        if (ladd_1(w + n, w + n, s, c)) ladd_1(w, w, rn, 1);
        const int pos = s == 0 ? 0 : n;
        Limb bw = lsub_1(w + pos, w + pos, rn - pos, 1);
        while (bw) bw = lsub_1(w, w, rn, 1);
    }
    // w is now exactly H_lo B^n + H_hi: it is congruent to it, below B^rn,
    // and B^rn - 1 cannot come out (w stands for B^rn - 1 only when q m is
    // 0 mod B^rn - 1, and then t_lo - 1 is left), so H = w[n:rn) +
    // w[0:n-s) B^s (w[n-s:n) is zero).
    Limb* hi = q;
    lcopy(hi, w + n, s);
    lcopy(hi + s, w, n - s);
    Limb carry = ladd_n(r, t + n, hi, n);
    carry += ladd_1(r, r, n, low);
    if (carry || lcmp(r, n, m, n) >= 0) lsub_n(r, r, m, n);
    arena_top = mark;
}

}  // namespace nat_limbs
