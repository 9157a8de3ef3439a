// Kernel timings. Sizes are in 16-bit Digits. With QALDOR_HAVE_GMP the same
// operands go through GMP's mpn layer (64-bit limbs holding the same bytes),
// so each nat_* line has a gmp_* line to compare with.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arith/nat.h"
#include "arith/nat_limbs.h"
#include "numtheory/mont_rows.h"
#include "numtheory/montgomery.h"

#ifdef QALDOR_HAVE_GMP
#include <gmp.h>
#endif

namespace {

using Num = std::vector<Digit>;

// The seed depends only on n and salt, so a nat_* benchmark and its gmp_* partner that use the
// same pair get the same Digits, in every run. Different salts keep two operands of one size
// apart.
Num operand(int n, unsigned salt) {
    std::mt19937_64 rng(0x5eed0000u + unsigned(n) * 131u + salt);
    Num a(n);
    for (auto& d : a) d = Digit(rng());
    // Makes the top Digit nonzero, so the number really has n Digits; the GMP calls that need a
    // nonzero top limb rely on this too.
    if (n) a[n - 1] |= 1;
    return a;
}

// All sizes are multiples of 4 Digits, so an operand of n Digits fills exactly n / 4 limbs on the
// GMP side; 2500 Digits are 625 limbs.
const std::vector<long> kSizes = {4, 16, 64, 256, 1000, 2500, 5000};
// gcd also beyond the interpreter's 5000 Digits, where the half-gcd's
// subquadratic cost shows.
const std::vector<long> kGcdSizes = {4, 16, 64, 256, 1000, 2500, 5000, 10000, 32000};

// ---- qaldor kernel ------------------------------------------------------------------

void BM_nat_mul(benchmark::State& st) {
    int n = int(st.range(0));
    Num x = operand(n, 1), y = operand(n, 2), d(2 * n), w(n + 1);
    for (auto _ : st) benchmark::DoNotOptimize(nat_mul(x.data(), n, y.data(), n, d.data(), w.data()));
}

// Unbalanced: n by n / 4 Digits.
void BM_nat_mul_unbalanced(benchmark::State& st) {
    // The short operand has at least 2 Digits: n = 4 gives m = 2 instead of 1, while n = 16 gives
    // 4.
    int n = int(st.range(0)), m = n / 4 > 1 ? n / 4 : 2;
    Num x = operand(n, 1), y = operand(m, 2), d(n + m), w(n + 1);
    for (auto _ : st) benchmark::DoNotOptimize(nat_mul(x.data(), n, y.data(), m, d.data(), w.data()));
}

void BM_nat_sqr(benchmark::State& st) {
    int n = int(st.range(0));
    Num x = operand(n, 1), d(2 * n), w(n + 1);
    // Squaring is nat_mul with the same pointer and length for both factors; the GMP partner calls
    // mpn_sqr.
    for (auto _ : st) benchmark::DoNotOptimize(nat_mul(x.data(), n, x.data(), n, d.data(), w.data()));
}

// 2n by n Digits (5000 by 2500 at the top size); the copy of x is included.
void BM_nat_divmod(benchmark::State& st) {
    int n = int(st.range(0));
    Num x0 = operand(2 * n, 3), y = operand(n, 4), x(2 * n), q(n + 1), w(n + 1);
    for (auto _ : st) {
        // Each round starts from the same dividend, whatever the call before left in x. The factor
        // 2 is the bytes of a Digit. The divisor is built once and serves all rounds.
        std::memcpy(x.data(), x0.data(), x0.size() * 2);
        int r;
        benchmark::DoNotOptimize(nat_divmod(x.data(), 2 * n, y.data(), n, q.data(), r, w.data()));
    }
}

void BM_nat_mod(benchmark::State& st) {
    int n = int(st.range(0));
    Num x0 = operand(2 * n, 3), y = operand(n, 4), x(2 * n), w(2 * n + 2);
    for (auto _ : st) {
        std::memcpy(x.data(), x0.data(), x0.size() * 2);
        benchmark::DoNotOptimize(nat_mod(x.data(), 2 * n, y.data(), n, w.data()));
    }
}

void BM_nat_isqrt(benchmark::State& st) {
    int n = int(st.range(0));
    // x and root have spare Digits above the number; the copy in the loop restores only the n
    // Digits of the operand.
    Num x0 = operand(n, 5), x(n + 2), root(n / 2 + 2), w(n + 2);
    for (auto _ : st) {
        std::memcpy(x.data(), x0.data(), x0.size() * 2);
        benchmark::DoNotOptimize(nat_isqrt(x.data(), n, root.data(), w.data()));
    }
}

void BM_nat_gcd(benchmark::State& st) {
    int n = int(st.range(0));
    Num x0 = operand(n, 6), y0 = operand(n, 7), x(n), y(n), w(n + 1);
    for (auto _ : st) {
        // Both operands are restored in each round. The sizes are equal, so these assignments copy
        // into the existing storage and do not allocate.
        x = x0;
        y = y0;
        benchmark::DoNotOptimize(nat_gcd(x.data(), n, y.data(), n, w.data()));
    }
}

void BM_nat_to_bcd(benchmark::State& st) {
    int n = int(st.range(0));
    // A Digit is worth less than 5 decimal digits and an output Digit holds 4 of them, so 2n + 4
    // is ample: n = 4 gives at most 20 decimal digits, which is 5 Digits of the 12.
    Num x0 = operand(n, 8), x(n), out(2 * n + 4);
    for (auto _ : st) {
        std::memcpy(x.data(), x0.data(), x0.size() * 2);
        benchmark::DoNotOptimize(nat_to_bcd(x.data(), n, out.data()));
    }
}

// Builds the input of both decimal readers from the number that the BCD benchmarks convert.
// nat_to_bcd returns the count of decimal digits.
std::string decimal_text(int n) {
    Num x = operand(n, 8), out(2 * n + 4);
    int d = nat_to_bcd(x.data(), n, out.data());
    std::string s;
    // Decimal digit i sits in Digit i / 4 at bit 4 * (i % 4), lowest first, so the loop runs down
    // to put the leading digit first. With out[0] = 0x1234 and d = 4, i = 3 gives 1 and the text
    // becomes "1234".
    for (int i = d - 1; i >= 0; --i) s += char('0' + ((out[i / 4] >> (4 * (i % 4))) & 15));
    return s;
}

void BM_nat_from_decimal(benchmark::State& st) {
    int n = int(st.range(0));
    std::string text = decimal_text(n);
    Num dst(n + 2), w(text.size() / 4 + 2);
    for (auto _ : st) benchmark::DoNotOptimize(nat_from_decimal(text.c_str(), dst.data(), w.data()));
}

// Modular power with an odd modulus of the given bits, a base below it and
// an exponent of min(bits, 4000) bits (the size of the scaling
// task): the Montgomery power the interpreter's `** mod` runs.
const std::vector<long> kPowBits = {384, 768, 1024, 4096, 16384, 40000, 79000};
struct PowOperands {
    Num b, e, m;
};
// Sizes are rounded up to whole Digits, then trimmed to the exact bit length. For 79000 bits n is
// 4938 and the exponent has 4000 bits, which is 250 Digits.
PowOperands pow_operands(int bits) {
    int n = (bits + 15) / 16, ebits = bits < 4000 ? bits : 4000;
    PowOperands o{operand(n, 11), operand((ebits + 15) / 16, 12), operand(n, 13)};
    // Cuts the top Digit to the bits that belong to the number; the lines that set the top bit
    // then fix the length. For 79000 bits the remainder is 8: the mask is 0xFF and bit 7 is set. A
    // multiple of 16 needs no mask and gets bit 15.
    if (bits % 16) o.m[n - 1] &= Digit((1u << (bits % 16)) - 1);
    if (ebits % 16) o.e.back() &= Digit((1u << (ebits % 16)) - 1);
    o.m[n - 1] |= Digit(1u << ((bits - 1) % 16));
    o.e.back() |= Digit(1u << ((ebits - 1) % 16));
    // Montgomery reduction needs an odd modulus, since an even one has no inverse modulo a power
    // of two.
    o.m[0] |= 1;
    // The top Digit of m is at least 1, so its half is strictly smaller, and b is below m whatever
    // the lower Digits are.
    o.b[n - 1] = Digit(o.m[n - 1] >> 1);  // below m
    return o;
}

void BM_nat_powm(benchmark::State& st) {
    PowOperands o = pow_operands(int(st.range(0)));
    int n = int(o.m.size());
    Num r(n + 4);
    for (auto _ : st)
        benchmark::DoNotOptimize(mont_pow(o.b.data(), n, o.e.data(), int(o.e.size()), o.m.data(), n, r.data()));
}

// Limb-level pieces of the modular power's fast reduction at n limbs
// (64-bit), to put each beside the full product: the n x n product, the
// low-half product, the product mod B^rn - 1 REDC uses (rn =
// mulmod_bnm1_size(n)) and the whole REDC of a 2n-limb product.
const std::vector<long> kLimbSizes = {64, 160, 320, 640, 1250};
// Four Digits make a limb, so n limbs take 4n Digits, or 8n bytes. The bytes are copied as they
// lie, which puts Digit 0 into the low end of limb 0 on a little-endian machine. The top limb is
// nonzero because operand makes the top Digit nonzero.
std::vector<nat_limbs::Limb> limb_operand(int n, unsigned salt) {
    Num d = operand(4 * n, salt);
    std::vector<nat_limbs::Limb> l(n);
    std::memcpy(l.data(), d.data(), 8 * std::size_t(n));
    return l;
}
void BM_limbs_mul(benchmark::State& st) {
    int n = int(st.range(0));
    // r is filled from limb_operand only to give it its 2n limbs; its contents are not an input of
    // the product.
    auto a = limb_operand(n, 1), b = limb_operand(n, 2), r = limb_operand(2 * n, 3);
    for (auto _ : st) nat_limbs::mul_n(r.data(), a.data(), b.data(), n), benchmark::DoNotOptimize(r.data());
}
void BM_limbs_mullo(benchmark::State& st) {
    int n = int(st.range(0));
    auto a = limb_operand(n, 1), b = limb_operand(n, 2), r = limb_operand(n, 3);
    for (auto _ : st) nat_limbs::mullo_n(r.data(), a.data(), b.data(), n), benchmark::DoNotOptimize(r.data());
}
void BM_limbs_wrap(benchmark::State& st) {
    // The result length rn comes from the library's own size choice for n, so r is sized by rn and
    // not by n.
    int n = int(st.range(0)), rn = nat_limbs::mulmod_bnm1_size(n);
    auto a = limb_operand(n, 1), b = limb_operand(n, 2), r = limb_operand(rn, 3);
    for (auto _ : st)
        nat_limbs::mulmod_bnm1(r.data(), rn, a.data(), n, b.data(), n), benchmark::DoNotOptimize(r.data());
}
void BM_limbs_redc(benchmark::State& st) {
    int n = int(st.range(0));
    auto m = limb_operand(n, 1), minv = limb_operand(n, 2), t = limb_operand(2 * n, 3), r = limb_operand(n, 4);
    m[0] |= 1;
    // The top limb of m is nonzero, so m B^n is at least B^(2n-1), and a t whose top limb is 0
    // lies below that.
    t[2 * n - 1] = 0;  // below m B^n; the timing does not depend on minv being the inverse
    for (auto _ : st)
        nat_limbs::redc_n(r.data(), t.data(), m.data(), minv.data(), n), benchmark::DoNotOptimize(r.data());
}

// Modular powers between the rows above, for the cut-over of the fast
// reduction (sizes in bits).
const std::vector<long> kPowMidBits = {512, 1536, 2048, 2560, 3072, 5120, 6144, 7168, 8192};

// One Montgomery product / square on the assembler rows, n limbs (the
// ring's product in ECM and the power's below the fast reduction).
const std::vector<long> kMontLimbs = {4, 8, 12, 16, 24, 32};
struct MontOperands {
    std::vector<std::uint64_t> m, a, b;
    std::uint64_t inv;
};
// Operands for both the assembler rows and GMP's basecase pair, seeded by n alone, so the two
// sides work on the same limbs.
MontOperands mont_operands(int n) {
    std::mt19937_64 rng(0x6d6f6e74u + unsigned(n));
    MontOperands o{std::vector<std::uint64_t>(n), std::vector<std::uint64_t>(n), std::vector<std::uint64_t>(n), 0};
    for (int i = 0; i < n; ++i) o.m[i] = rng(), o.a[i] = rng(), o.b[i] = rng();
    o.m[0] |= 1;
    // With the top bit of m set and the top bits of a and b shifted out, m is at least 2^(64n-1)
    // and both factors are below it, so they start out reduced.
    o.m[n - 1] |= 1ull << 63;
    o.a[n - 1] >>= 1;
    o.b[n - 1] >>= 1;
    // Must follow the line that makes m[0] odd, because the inverse is taken of that limb. The
    // same value serves the rows and __gmpn_redc_1.
    o.inv = mont_neg_inverse(o.m[0]);
    return o;
}

void BM_nat_mont_mul(benchmark::State& st) {
    int n = int(st.range(0));
    MontOperands o = mont_operands(n);
    // After SkipWithError the loop below runs no iteration, so the rows are never entered on a
    // processor that lacks the instructions.
    if (!mont_rows_usable()) st.SkipWithError("no BMI2/ADX");
    for (auto _ : st) {
        // The result goes back into a, so each product waits for the one before it: this times a
        // dependent chain, as in a power, and not independent products.
        mont_rows_mul(o.a.data(), o.a.data(), o.b.data(), o.m.data(), o.inv, n);
        benchmark::DoNotOptimize(o.a.data());
    }
}

void BM_nat_mont_sqr(benchmark::State& st) {
    int n = int(st.range(0));
    MontOperands o = mont_operands(n);
    if (!mont_rows_usable()) st.SkipWithError("no BMI2/ADX");
    for (auto _ : st) {
        mont_rows_sqr(o.a.data(), o.a.data(), o.m.data(), o.inv, n);
        benchmark::DoNotOptimize(o.a.data());
    }
}

// ---- GMP's mpn on the same operands ---------------------------------------------------------

#ifdef QALDOR_HAVE_GMP

std::vector<mp_limb_t> limbs(const Num& a) {
    // Rounds up to whole limbs and fills with zeros, so the unused high bytes of the last limb are
    // 0: 625 Digits give 157 limbs, the last with one Digit in use.
    std::vector<mp_limb_t> l((a.size() + 3) / 4, 0);
    std::memcpy(l.data(), a.data(), a.size() * 2);
    return l;
}

void BM_gmp_mul(benchmark::State& st) {
    int n = int(st.range(0));
    auto x = limbs(operand(n, 1)), y = limbs(operand(n, 2));
    std::vector<mp_limb_t> d(x.size() + y.size());
    for (auto _ : st) {
        mpn_mul(d.data(), x.data(), mp_size_t(x.size()), y.data(), mp_size_t(y.size()));
        benchmark::DoNotOptimize(d.data());
    }
}

void BM_gmp_mul_unbalanced(benchmark::State& st) {
    int n = int(st.range(0)), m = n / 4 > 1 ? n / 4 : 2;
    auto x = limbs(operand(n, 1)), y = limbs(operand(m, 2));
    std::vector<mp_limb_t> d(x.size() + y.size());
    for (auto _ : st) {
        // mpn_mul wants the longer operand first; x has at least as many limbs as y at every size,
        // even at n = 4, where both have one.
        mpn_mul(d.data(), x.data(), mp_size_t(x.size()), y.data(), mp_size_t(y.size()));
        benchmark::DoNotOptimize(d.data());
    }
}

void BM_gmp_sqr(benchmark::State& st) {
    int n = int(st.range(0));
    auto x = limbs(operand(n, 1));
    std::vector<mp_limb_t> d(2 * x.size());
    for (auto _ : st) {
        mpn_sqr(d.data(), x.data(), mp_size_t(x.size()));
        benchmark::DoNotOptimize(d.data());
    }
}

void BM_gmp_tdiv_qr(benchmark::State& st) {
    int n = int(st.range(0));
    auto x = limbs(operand(2 * n, 3)), y = limbs(operand(n, 4));
    // The quotient needs one limb more than the difference of the lengths, and the remainder as
    // many as the divisor. mpn_tdiv_qr leaves its dividend alone, so this loop needs no copy.
    std::vector<mp_limb_t> q(x.size() - y.size() + 1), r(y.size());
    for (auto _ : st) {
        mpn_tdiv_qr(q.data(), r.data(), 0, x.data(), mp_size_t(x.size()), y.data(), mp_size_t(y.size()));
        benchmark::DoNotOptimize(r.data());
    }
}

void BM_gmp_sqrtrem(benchmark::State& st) {
    int n = int(st.range(0));
    auto x = limbs(operand(n, 5));
    // The root takes half the limbs rounded up, which size / 2 + 1 covers: 625 limbs need 313 and
    // get 313.
    std::vector<mp_limb_t> s(x.size() / 2 + 1), r(x.size());
    for (auto _ : st) benchmark::DoNotOptimize(mpn_sqrtrem(s.data(), r.data(), x.data(), mp_size_t(x.size())));
}

void BM_gmp_gcd(benchmark::State& st) {
    int n = int(st.range(0));
    auto x0 = limbs(operand(n, 6)), y0 = limbs(operand(n, 7));
    y0[0] |= 1;  // mpn_gcd wants one odd operand
    // The larger number goes first. After a swap the odd one may be x0, which is enough, since
    // only one of the two has to be odd.
    if (mpn_cmp(x0.data(), y0.data(), mp_size_t(x0.size())) < 0) std::swap(x0, y0);
    std::vector<mp_limb_t> x, y, g(x0.size());
    for (auto _ : st) {
        // mpn_gcd destroys both operands, so the copies are part of the timing here as in
        // BM_nat_gcd.
        x = x0;
        y = y0;
        benchmark::DoNotOptimize(mpn_gcd(g.data(), x.data(), mp_size_t(x.size()), y.data(), mp_size_t(y.size())));
    }
}

void BM_gmp_get_str(benchmark::State& st) {
    int n = int(st.range(0));
    auto x0 = limbs(operand(n, 8));
    std::vector<mp_limb_t> x(x0.size() + 1);
    // One byte for each decimal digit; a Digit gives less than 5, so 6n + 20 is enough.
    std::vector<unsigned char> out(6 * n + 20);
    for (auto _ : st) {
        // mpn_get_str overwrites its input for base 10, so every round needs a new copy.
        std::memcpy(x.data(), x0.data(), x0.size() * 8);
        benchmark::DoNotOptimize(mpn_get_str(out.data(), 10, x.data(), mp_size_t(x0.size())));
    }
}

void BM_gmp_set_str(benchmark::State& st) {
    int n = int(st.range(0));
    std::string text = decimal_text(n);
    std::vector<unsigned char> raw(text.size());
    // mpn_set_str takes digit values and not characters, so '7' becomes 7. This is done before the
    // timed loop.
    for (size_t i = 0; i < text.size(); ++i) raw[i] = (unsigned char)(text[i] - '0');
    std::vector<mp_limb_t> r(n / 4 + 4);
    for (auto _ : st) benchmark::DoNotOptimize(mpn_set_str(r.data(), raw.data(), raw.size(), 10));
}

// GMP's basecase product / square and its one-limb REDC (internal but
// exported entry points, the pair its modular power runs at these sizes).
extern "C" void __gmpn_mul_basecase(mp_limb_t*, const mp_limb_t*, mp_size_t, const mp_limb_t*, mp_size_t);
extern "C" void __gmpn_sqr_basecase(mp_limb_t*, const mp_limb_t*, mp_size_t);
extern "C" mp_limb_t __gmpn_redc_1(mp_limb_t*, mp_limb_t*, const mp_limb_t*, mp_size_t, mp_limb_t);

void BM_gmp_mul_redc(benchmark::State& st) {
    int n = int(st.range(0));
    MontOperands o = mont_operands(n);
    std::vector<mp_limb_t> t(2 * n);
    for (auto _ : st) {
        __gmpn_mul_basecase(t.data(), o.a.data(), n, o.b.data(), n);
        // The product is below b B^n, so after the reduction the value is below b + m. A carry
        // means it passed B^n; taking m off once then brings it below b and back into n limbs.
        // Without a carry it may still be m or more, but it fits and can serve as the next factor.
        if (__gmpn_redc_1(o.a.data(), t.data(), o.m.data(), n, o.inv)) mpn_sub_n(o.a.data(), o.a.data(), o.m.data(), n);
        benchmark::DoNotOptimize(o.a.data());
    }
}

void BM_gmp_sqr_redc(benchmark::State& st) {
    int n = int(st.range(0));
    MontOperands o = mont_operands(n);
    std::vector<mp_limb_t> t(2 * n);
    for (auto _ : st) {
        // The full square is written anew each round, because the reduction uses t as its work
        // area.
        __gmpn_sqr_basecase(t.data(), o.a.data(), n);
        if (__gmpn_redc_1(o.a.data(), t.data(), o.m.data(), n, o.inv)) mpn_sub_n(o.a.data(), o.a.data(), o.m.data(), n);
        benchmark::DoNotOptimize(o.a.data());
    }
}

void BM_gmp_powm(benchmark::State& st) {
    PowOperands o = pow_operands(int(st.range(0)));
    mpz_t b, e, m, r;
    mpz_inits(b, e, m, r, nullptr);
    // Order -1 is least significant Digit first, 2 is the bytes of a Digit, and the zeros mean
    // native byte order and no unused bits, so the Digit vectors go in as they are.
    mpz_import(b, o.b.size(), -1, 2, 0, 0, o.b.data());
    mpz_import(e, o.e.size(), -1, 2, 0, 0, o.e.data());
    mpz_import(m, o.m.size(), -1, 2, 0, 0, o.m.data());
    for (auto _ : st) {
        mpz_powm(r, b, e, m);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(b, e, m, r, nullptr);
}

#endif

}  // namespace

// Each qaldor routine and its GMP counterpart run back to back at every
// size (nat, gmp, nat, gmp, ...), so that a change in the load of a shared
// machine hits both sides of a ratio alike. bench/nat_vs_gmp.sh prints the
// ratios.
int main(int argc, char** argv) {
    using Fn = void (*)(benchmark::State&);
    // One row of the table. A null gmp means that the routine has no counterpart, and sizes also
    // selects the time unit by its address.
    struct Pair {
        const char* nat_name;
        Fn nat;
        const char* gmp_name;
        Fn gmp;
        const std::vector<long>* sizes;
    };
#ifdef QALDOR_HAVE_GMP
#define GMP_SIDE(name) #name, name
#else
// Drops its argument, so the table compiles without GMP although the BM_gmp_* functions are then
// not declared.
#define GMP_SIDE(name) nullptr, nullptr
#endif
    // BM_nat_powm stands here twice, with two size lists that share no value, so each size still
    // gets a name of its own.
    const Pair pairs[] = {
        {"BM_nat_mul", BM_nat_mul, GMP_SIDE(BM_gmp_mul), &kSizes},
        {"BM_nat_mul_unbalanced", BM_nat_mul_unbalanced, GMP_SIDE(BM_gmp_mul_unbalanced), &kSizes},
        {"BM_nat_sqr", BM_nat_sqr, GMP_SIDE(BM_gmp_sqr), &kSizes},
        {"BM_nat_divmod", BM_nat_divmod, GMP_SIDE(BM_gmp_tdiv_qr), &kSizes},
        {"BM_nat_mod", BM_nat_mod, nullptr, nullptr, &kSizes},
        {"BM_nat_isqrt", BM_nat_isqrt, GMP_SIDE(BM_gmp_sqrtrem), &kSizes},
        {"BM_nat_gcd", BM_nat_gcd, GMP_SIDE(BM_gmp_gcd), &kGcdSizes},
        {"BM_nat_to_bcd", BM_nat_to_bcd, GMP_SIDE(BM_gmp_get_str), &kSizes},
        {"BM_nat_from_decimal", BM_nat_from_decimal, GMP_SIDE(BM_gmp_set_str), &kSizes},
        {"BM_nat_powm", BM_nat_powm, GMP_SIDE(BM_gmp_powm), &kPowBits},
        {"BM_limbs_mul", BM_limbs_mul, nullptr, nullptr, &kLimbSizes},
        {"BM_limbs_mullo", BM_limbs_mullo, nullptr, nullptr, &kLimbSizes},
        {"BM_limbs_wrap", BM_limbs_wrap, nullptr, nullptr, &kLimbSizes},
        {"BM_limbs_redc", BM_limbs_redc, nullptr, nullptr, &kLimbSizes},
        {"BM_nat_powm", BM_nat_powm, GMP_SIDE(BM_gmp_powm), &kPowMidBits},
        {"BM_nat_mont_mul", BM_nat_mont_mul, GMP_SIDE(BM_gmp_mul_redc), &kMontLimbs},
        {"BM_nat_mont_sqr", BM_nat_mont_sqr, GMP_SIDE(BM_gmp_sqr_redc), &kMontLimbs},
    };
#undef GMP_SIDE
    for (const Pair& p : pairs) {
        for (long n : *p.sizes) {
            // One registration for each size, because benchmarks run in the order of registration:
            // with all sizes on one registration, every nat size would run before the first gmp
            // one.
            auto* b = benchmark::RegisterBenchmark(p.nat_name, p.nat)->Arg(n);
            // Compares addresses, not contents: only the two lists of power sizes report in
            // microseconds, and the rest keep the library's default unit.
            const bool us = p.sizes == &kPowBits || p.sizes == &kPowMidBits;
            if (us) b->Unit(benchmark::kMicrosecond);
            if (!p.gmp) continue;
            b = benchmark::RegisterBenchmark(p.gmp_name, p.gmp)->Arg(n);
            if (us) b->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so whatever is left is an error and nothing is
    // run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
