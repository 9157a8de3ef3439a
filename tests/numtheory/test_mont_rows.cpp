// The assembler Montgomery rows (numtheory/mont_rows.h), products, squares,
// sums and differences, against the portable
// rows of montgomery.cpp and the reference in tests/support/ref_nat.h, at
// every length they have, with moduli and operands at the edges of the
// carries (all ones, a top limb of all ones, 2^(64n-1) + 1, m - 1).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numtheory/mont_rows.h"
#include "numtheory/montgomery.h"
#include "tests/support/ref_nat.h"
#include "tests/support/seed.h"

namespace {

using Limbs = std::vector<std::uint64_t>;

Num digits(const Limbs& x) {
    Num d(4 * x.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = Digit(x[i / 4] >> (16 * (i % 4)));
    return ref_norm(d);
}

std::string hex(const Limbs& x) { return ref_hex(digits(x)); }

// Modulus patterns: random, B^n - 1, a top limb of all ones over random
// limbs, 2^(64n-1) + 1, and a top limb of 1 (the shortest n-limb moduli).
Limbs modulus(int n, int pattern, std::mt19937_64& g) {
    Limbs m(n);
    for (auto& x : m) x = g();
    if (pattern == 1) m.assign(n, ~0ull);
    if (pattern == 2) m[n - 1] = ~0ull;
    if (pattern == 3) {
        m.assign(n, 0);
        m[n - 1] = 1ull << 63;
    }
    if (pattern == 4) m[n - 1] = 1;
    m[0] |= 1;
    return m;
}

// Operands below m: random (reduced by clearing bits above m's top bit and
// one more), m - 1, m - 1 with the low limb cleared, 0 and 1.
Limbs operand(const Limbs& m, int pattern, std::mt19937_64& g) {
    const int n = int(m.size());
    Limbs a(n, 0);
    if (pattern == 0) {
        for (auto& x : a) x = g();
        a[n - 1] = m[n - 1] > 1 ? a[n - 1] % m[n - 1] : 0;
    } else if (pattern <= 2) {
        a = m;
        a[0] -= 1;  // m is odd
        if (pattern == 2) a[0] = 0;
    } else if (pattern == 4) {
        a[0] = 1;
    }
    return a;
}

// The portable rows: the same products with the assembler rows left out.
MontModulus portable(const Limbs& m) {
    MontModulus c = mont_modulus(m.data(), int(m.size()));
    c.rows = false;
    return c;
}

// Every unrolled length, then the blocked rows of longer moduli: whole
// blocks of 32 limbs with and without a tail, up to the longest.
std::vector<int> lengths() {
    std::vector<int> l;
    for (int n = mont_rows_min; n <= mont_rows_max; ++n) l.push_back(n);
    for (int n : {41, 47, 63, 64, 65, 96, 111, 127, mont_rows_long_max}) l.push_back(n);
    return l;
}

TEST(MontRows, AgreeWithPortableRowsAndReferenceAtEveryLength) {
    if (!mont_rows_usable()) GTEST_SKIP() << "no BMI2/ADX here: the rows do not run";
    std::mt19937_64 g(test_seed(20261222u));
    for (int n : lengths()) {
        const bool unrolled = n <= mont_rows_max;
        const int patterns = unrolled ? 5 : 3;  // the long ones: random, m - 1, m - 1 - low limb
        for (int mp = 0; mp < 5; ++mp) {
            const Limbs m = modulus(n, mp, g);
            const MontModulus c = portable(m);
            const Num md = digits(m);
            for (int ap = 0; ap < patterns; ++ap) {
                for (int bp = 0; bp < patterns; ++bp) {
                    const Limbs a = operand(m, ap, g), b = operand(m, bp, g);
                    Limbs got(n), want(n), t(2 * n + 1);
                    SCOPED_TRACE("n=" + std::to_string(n) + " m=" + hex(m) + " a=" + hex(a) + " b=" + hex(b));
                    mont_rows_mul(got.data(), a.data(), b.data(), m.data(), c.inv, n);
                    mont_mul_limbs(want.data(), a.data(), b.data(), c, t.data());
                    ASSERT_EQ(hex(got), hex(want));
                    // In place, as the power and the rings call it.
                    Limbs r = a;
                    mont_rows_mul(r.data(), r.data(), b.data(), m.data(), c.inv, n);
                    ASSERT_EQ(hex(r), hex(want));
                    if (bp == ap) {
                        mont_rows_sqr(got.data(), a.data(), m.data(), c.inv, n);
                        mont_sqr_limbs(want.data(), a.data(), c, t.data());
                        ASSERT_EQ(hex(got), hex(want));
                        r = a;
                        mont_rows_sqr(r.data(), r.data(), m.data(), c.inv, n);
                        ASSERT_EQ(hex(r), hex(want));
                    }
                    if (!unrolled) {
                        // (m - 1)² against the reference at a whole block and the longest.
                        if (ap == 1 && bp == 1 && (n == 64 || n == mont_rows_long_max)) {
                            const Num gd = digits(got);
                            ASSERT_LT(ref_cmp(gd, md), 0);
                            ASSERT_EQ(ref_hex(ref_mod(ref_shl(gd, 64L * n), md)),
                                      ref_hex(ref_mulmod(digits(a), digits(b), md)));
                        }
                        continue;
                    }
                    // Sums and differences against the reference.
                    const Num ad = digits(a), bd = digits(b);
                    Num sum = ref_add(ad, bd);
                    if (ref_cmp(sum, md) >= 0) sum = ref_sub(sum, md);
                    const Num diff = ref_cmp(ad, bd) >= 0 ? ref_sub(ad, bd) : ref_sub(ref_add(ad, md), bd);
                    mont_rows_add(got.data(), a.data(), b.data(), m.data(), n);
                    ASSERT_EQ(hex(got), ref_hex(sum));
                    mont_rows_sub(got.data(), a.data(), b.data(), m.data(), n);
                    ASSERT_EQ(hex(got), ref_hex(diff));
                    r = a;
                    mont_rows_sub(r.data(), r.data(), b.data(), m.data(), n);
                    ASSERT_EQ(hex(r), ref_hex(diff));
                    r = b;
                    mont_rows_add(r.data(), a.data(), r.data(), m.data(), n);
                    ASSERT_EQ(hex(r), ref_hex(sum));
                    // The reference on the edge operands and one random pair:
                    // got·R ≡ a·b (mod m) and got < m.
                    if (ap == 1 || (ap == 0 && bp == 0)) {
                        mont_rows_mul(got.data(), a.data(), b.data(), m.data(), c.inv, n);
                        const Num gd = digits(got);
                        ASSERT_LT(ref_cmp(gd, md), 0);
                        ASSERT_EQ(ref_hex(ref_mod(ref_shl(gd, 64L * n), md)),
                                  ref_hex(ref_mulmod(digits(a), digits(b), md)));
                    }
                }
            }
        }
    }
}

// The pieces on their own: the full product and square against the
// reference product, and REDC of a multiple of m whose sum reaches m and of
// the largest input it takes, m·R - 1.
TEST(MontRows, PiecesAgreeWithReference) {
    if (!mont_rows_usable()) GTEST_SKIP() << "no BMI2/ADX here: the rows do not run";
    std::mt19937_64 g(test_seed(20261222u) + 1);
    for (int n : lengths()) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            Limbs a(n, ~0ull), b(n, ~0ull), t(2 * n);
            if (pattern > 0)
                for (auto& x : a) x = g();
            if (pattern > 1)
                for (auto& x : b) x = g();
            SCOPED_TRACE("n=" + std::to_string(n) + " a=" + hex(a) + " b=" + hex(b));
            mont_rows_mul_full(t.data(), a.data(), b.data(), n);
            ASSERT_EQ(hex(t), ref_hex(ref_mul(digits(a), digits(b))));
            mont_rows_sqr_full(t.data(), a.data(), n);
            ASSERT_EQ(hex(t), ref_hex(ref_mul(digits(a), digits(a))));
        }
        for (int mp = 0; mp < 5; ++mp) {
            // t = m·(R - 1) = (m - 1)·R + (R - m), a multiple of m whose
            // REDC sum is exactly m before the last subtraction: r = 0.
            const Limbs m = modulus(n, mp, g);
            Limbs t(2 * n), r(n, 1);
            for (int i = 0; i < n; ++i) t[i] = ~m[i], t[n + i] = m[i];
            t[0] += 1;  // R - m = ~m + 1 (m is odd: no carry)
            t[n] -= 1;
            mont_rows_redc(r.data(), t.data(), m.data(), mont_neg_inverse(m[0]), n);
            ASSERT_EQ(hex(r), "0") << "n=" << n << " m=" << hex(m);
        }
        if (n > mont_rows_max && n != 65 && n != mont_rows_long_max) continue;  // the reference is slow there
        for (int mp = 0; mp < 5; ++mp) {
            const Limbs m = modulus(n, mp, g);
            const MontModulus c = portable(m);
            // t = m·R - 1 (the low half all ones, the high half m - 1):
            // r·R ≡ t (mod m) and r < m.
            Limbs t(2 * n, ~0ull), r(n);
            for (int i = 0; i < n; ++i) t[n + i] = m[i];
            t[n] -= 1;
            const Num td = digits(t), md = digits(m);
            mont_rows_redc(r.data(), t.data(), m.data(), c.inv, n);
            const Num rd = digits(r);
            ASSERT_LT(ref_cmp(rd, md), 0) << "n=" << n << " m=" << hex(m);
            ASSERT_EQ(ref_hex(ref_mod(ref_shl(rd, 64L * n), md)), ref_hex(ref_mod(td, md)))
                << "n=" << n << " m=" << hex(m);
        }
    }
}

}  // namespace
