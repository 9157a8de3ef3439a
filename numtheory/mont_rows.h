// Montgomery products of 2..mont_rows_long_max limbs in x86-64 assembler.
//
// Up to mont_rows_max limbs each length has its own code, every row
// unrolled to its full length
// (mulx for the products, the low halves' carries on CF with adcx and the
// high halves' on OF with adox, nothing in between that touches a flag):
// the product (or the square, off-diagonal products once, doubled, plus
// the diagonal) into 2n limbs, then REDC one limb at a time, q = t_i·inv and
// a row of q·m, each row's carry parked in the limb it cleared and all of
// them added in one pass. Longer moduli run each row in blocks of 32 limbs
// on the same unrolled rows. The result is below m, exactly as the portable
// rows give it.
//
// Only where the processor has BMI2 and ADX and the build is x86-64 with
// GNU asm (mont_rows_usable()); callers keep a portable path for the rest.
// Nothing static: each call works on the stack (2n limbs; 640 bytes up to
// mont_rows_max limbs, 2 KB above) and the caller's limbs, so worker threads
// may call it freely.
#pragma once
#include <cstdint>

constexpr int mont_rows_min = 2;
constexpr int mont_rows_max = 40;  // every length unrolled (products and sums)
constexpr int mont_rows_long_max = 128;  // products in blocks of 32 limbs

// Whether the rows below may run (length aside).
bool mont_rows_usable();

// r = a·b/R mod m and r = a²/R mod m for an odd m of n limbs
// (mont_rows_min <= n <= mont_rows_long_max), a, b < m, inv = -m0^-1 mod 2^64,
// R = 2^(64n). r may be a or b.
void mont_rows_mul(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, const std::uint64_t* m,
                   std::uint64_t inv, int n);
void mont_rows_sqr(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* m, std::uint64_t inv, int n);

// r = a + b mod m and r = a − b mod m for n <= mont_rows_max, a, b < m; r
// may be a or b.
void mont_rows_add(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, const std::uint64_t* m, int n);
void mont_rows_sub(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, const std::uint64_t* m, int n);

// The pieces, for the tests and the benchmarks: t[0:2n) = a·b, t[0:2n) = a²,
// and r = t/R mod m for t < m·R (t destroyed).
void mont_rows_mul_full(std::uint64_t* t, const std::uint64_t* a, const std::uint64_t* b, int n);
void mont_rows_sqr_full(std::uint64_t* t, const std::uint64_t* a, int n);
void mont_rows_redc(std::uint64_t* r, std::uint64_t* t, const std::uint64_t* m, std::uint64_t inv, int n);
