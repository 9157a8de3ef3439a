// Kernel tests: every routine against the reference in
// tests/support/ref_nat.h, identities, and canary Digits around every output
// to catch writes beyond its room.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "arith/nat.h"
#include "arith/nat_limbs.h"
#include "tests/nat/nat_fixtures.h"

namespace {

std::string hex(const Num& a) { return ref_hex(ref_norm(a)); }

Num from_hex(const std::string& s) {
    Num r((s.size() + 3) / 4, 0);
    for (size_t i = 0; i < s.size(); ++i) {
        size_t pos = s.size() - 1 - i;
        char c = s[pos];
        unsigned v = c <= '9' ? unsigned(c - '0') : unsigned(c - 'A' + 10);
        r[i / 4] |= Digit(v << (4 * (i % 4)));
    }
    return ref_norm(r);
}

// Lengths 0..limit: every length up to `dense`, then a sparse sample, always
// including the Karatsuba and conversion cut-overs in Digits (a limb is four
// Digits).
std::vector<int> sample_lengths(int dense, int limit) {
    std::vector<int> v;
    for (int i = 0; i <= dense; ++i) v.push_back(i);
    for (int l = dense + 1; l <= limit; l = l + 1 + l / 3) v.push_back(l);
    v.push_back(limit);
    return v;
}

// ---- Word helpers ------------------------------------------------------------------

TEST(NatWord, BitAndHexLengths) {
    struct Case {
        Digit w;
        int bits, hexd;
    } cases[] = {{0, 0, 0},     {1, 1, 1},       {2, 2, 1},       {15, 4, 1},      {16, 5, 2},     {0xFF, 8, 2},
                 {0x100, 9, 3}, {0x0FFF, 12, 3}, {0x1000, 13, 4}, {0x8000, 16, 4}, {0xFFFF, 16, 4}};
    for (auto& c : cases) {
        EXPECT_EQ(word_bit_length(c.w), c.bits) << c.w;
        EXPECT_EQ(word_hex_length(c.w), c.hexd) << c.w;
    }
    EXPECT_EQ(u32_bit_length(0, 0), 0);
    EXPECT_EQ(u32_bit_length(5, 0), 3);
    EXPECT_EQ(u32_bit_length(0, 1), 17);
    EXPECT_EQ(u32_bit_length(0xFFFF, 0xFFFF), 32);
}

TEST(NatWord, PackedDecimalGroups) {
    EXPECT_EQ(bcd4_from_word(1234), 0x1234);
    EXPECT_EQ(bcd4_from_word(9999), 0x9999);
    EXPECT_EQ(bcd4_from_word(0), 0);
    EXPECT_EQ(bcd4_from_word(7), 0x0007);
    for (unsigned v = 0; v < 10000; ++v) {
        Digit g = bcd4_from_word(Digit(v));
        unsigned back = 0;
        for (int k = 3; k >= 0; --k) back = back * 10 + ((g >> (4 * k)) & 15);
        ASSERT_EQ(back, v);
        ASSERT_EQ(word_from_bcd4(g), v);
    }
}

TEST(NatWord, Isqrt32) {
    auto check = [](uint32_t v) {
        uint64_t r = isqrt32(v);
        EXPECT_LE(r * r, v) << v;
        EXPECT_GT((r + 1) * (r + 1), uint64_t(v)) << v;
    };
    for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 17u, 65535u, 65536u, 0xFFFE0001u, 0xFFFE0000u, 0xFFFFFFFFu,
                       0x40000000u, 0x3FFFFFFFu})
        check(v);
    for (int i = 0; i < 20000; ++i) check(uint32_t(test_rng()()));
    EXPECT_EQ(isqrt32(0xFFFFFFFFu), 65535);
}

TEST(NatWord, DigitCharacters) {
    EXPECT_EQ(digit_value('0'), 0);
    EXPECT_EQ(digit_value('9'), 9);
    EXPECT_EQ(digit_value('A'), 10);
    EXPECT_EQ(digit_value('Z'), 35);
    EXPECT_EQ(digit_value('a'), 10);
    EXPECT_EQ(digit_value('f'), 15);
    EXPECT_EQ(digit_value('z'), 35);
    EXPECT_EQ(digit_char(0), '0');
    EXPECT_EQ(digit_char(9), '9');
    EXPECT_EQ(digit_char(10), 'A');
    EXPECT_EQ(digit_char(15), 'F');
    EXPECT_EQ(digit_char(16), '0');
    EXPECT_EQ(digit_char(-1), '0');
}

TEST(NatWord, GcdAndU32) {
    for (int i = 0; i < 5000; ++i) {
        Digit a = Digit(test_rng()()), b = Digit(test_rng()() >> (test_rng()() % 16));
        ASSERT_EQ(word_gcd(a, b), std::gcd(unsigned(a), unsigned(b))) << a << " " << b;
    }
    EXPECT_EQ(word_gcd(12, 0), 12);
    EXPECT_EQ(word_gcd(0, 7), 7);
    Digit d[2] = {0xDEAD, 0xDEAD};
    EXPECT_EQ(nat_from_u32(0, d), 0);
    EXPECT_EQ(nat_from_u32(65535, d), 1);
    EXPECT_EQ(d[0], 65535);
    EXPECT_EQ(nat_from_u32(0x12345678, d), 2);
    EXPECT_EQ(d[0], 0x5678);
    EXPECT_EQ(d[1], 0x1234);
    EXPECT_EQ(nat_to_u32(d, 2), 0x12345678u);
    EXPECT_EQ(nat_to_u32(d, 1), 0x5678u);
    EXPECT_EQ(nat_to_u32(d, 0), 0u);
}

// ---- Digit loops ------------------------------------------------------------------

TEST(NatLoops, AddSubRsubN) {
    for (int n = 0; n <= 40; ++n) {
        for (int rep = 0; rep < 6; ++rep) {
            Num a = random_num(n, rep % 4), b = random_num(n, (rep + 1) % 4);
            // Carry: a + b over exactly n Digits.
            Num full = ref_add(a, b);
            Guarded x = guarded_with(a, n);
            Digit c = nat_add_n(ptr(x), n, b.data());
            Num low = take_num(x, n);
            Num expect = full;
            expect.resize(n + 1, 0);
            ASSERT_EQ(c, expect[n]) << "n=" << n;
            expect.resize(n);
            ASSERT_EQ(low, expect) << "add_n n=" << n;
            ASSERT_TRUE(canaries_ok(x));
            // Borrow: a - b mod 65536^n.
            bool a_ge = ref_cmp(ref_norm(a), ref_norm(b)) >= 0;
            Num big = a_ge ? a : b, small = a_ge ? b : a;
            Num diff = ref_sub(ref_norm(big), ref_norm(small));
            diff.resize(n, 0);
            Guarded y = guarded_with(big, n);
            ASSERT_EQ(nat_sub_n(ptr(y), n, small.data()), 0);
            ASSERT_EQ(take_num(y, n), diff);
            Guarded z = guarded_with(small, n);
            ASSERT_EQ(nat_rsub_n(ptr(z), n, big.data()), 0);
            ASSERT_EQ(take_num(z, n), diff);
            if (ref_cmp(ref_norm(big), ref_norm(small)) != 0) {
                Guarded w = guarded_with(small, n);
                ASSERT_EQ(nat_sub_n(ptr(w), n, big.data()), 1) << "borrow out, n=" << n;
                Guarded v = guarded_with(big, n);
                ASSERT_EQ(nat_rsub_n(ptr(v), n, small.data()), 1);
                ASSERT_TRUE(canaries_ok(w) && canaries_ok(v));
            }
            ASSERT_TRUE(canaries_ok(y) && canaries_ok(z));
        }
    }
}

TEST(NatLoops, AddSubWord) {
    {
        Guarded x = guarded_with({0xFFFF}, 2);
        EXPECT_EQ(nat_add_word(ptr(x), 1, 1), 2);
        EXPECT_EQ(take_num(x, 2), (Num{0, 1}));
        EXPECT_TRUE(canaries_ok(x));
    }
    {
        Guarded x = guarded(1);
        EXPECT_EQ(nat_add_word(ptr(x), 0, 7), 1);
        EXPECT_EQ(ptr(x)[0], 7);
        EXPECT_EQ(nat_add_word(ptr(x), 0, 0), 0);
    }
    {
        Guarded x = guarded_with({0, 1}, 2);
        EXPECT_EQ(nat_sub_word(ptr(x), 2, 1), 1);
        EXPECT_EQ(ptr(x)[0], 65535);
        EXPECT_EQ(nat_sub_word(ptr(x), 0, 1), 0);
    }
    for (int n = 1; n <= 30; ++n) {
        for (int rep = 0; rep < 8; ++rep) {
            Num a = random_num(n, rep % 4);
            Digit w = Digit(test_rng()());
            Num sum = ref_add(a, ref_norm({w}));
            Guarded x = guarded_with(a, n + 1);
            int len = nat_add_word(ptr(x), n, w);
            ASSERT_EQ(take_num(x, len), sum);
            ASSERT_TRUE(canaries_ok(x));
            if (ref_cmp(a, ref_norm({w})) >= 0) {
                Num d = ref_sub(a, ref_norm({w}));
                Guarded y = guarded_with(a, n);
                ASSERT_EQ(take_num(y, nat_sub_word(ptr(y), n, w)), d) << "n=" << n;
                ASSERT_TRUE(canaries_ok(y));
            }
        }
    }
}

TEST(NatLoops, BitShiftsLogicAndCopy) {
    for (int n = 0; n <= 40; ++n) {
        for (int b = 0; b <= 15; ++b) {
            Num a = random_num(n, (n + b) % 4);
            Guarded x = guarded_with(a, n + 1);
            int len = nat_shl_bits(ptr(x), n, b);
            ASSERT_EQ(take_num(x, len), ref_shl(a, b)) << "shl n=" << n << " b=" << b;
            ASSERT_TRUE(canaries_ok(x));
            Guarded y = guarded_with(a, n);
            len = nat_shr_bits(ptr(y), n, b);
            ASSERT_EQ(take_num(y, len), ref_shr(a, b)) << "shr n=" << n << " b=" << b;
            ASSERT_TRUE(canaries_ok(y));
        }
    }
    Num a = random_num(20), b = random_num(20);
    Num x = a;
    nat_and_n(x.data(), 20, b.data());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(x[i], a[i] & b[i]);
    x = a;
    nat_or_n(x.data(), 20, b.data());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(x[i], a[i] | b[i]);
    x = a;
    nat_xor_n(x.data(), 20, b.data());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(x[i], a[i] ^ b[i]);
    x = a;
    nat_not(x.data(), 20);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(x[i], Digit(~a[i]));
    Guarded f = guarded(5);
    nat_fill(ptr(f), 5, 0x1234);
    EXPECT_EQ(take_num(f, 5), Num(5, 0x1234));
    EXPECT_TRUE(canaries_ok(f));
    // Overlapping copies in both directions.
    Num buf = {1, 2, 3, 4, 5, 6, 7, 8};
    nat_copy(buf.data() + 2, 6, buf.data());
    EXPECT_EQ(buf, (Num{3, 4, 5, 6, 7, 8, 7, 8}));
    buf = {1, 2, 3, 4, 5, 6, 7, 8};
    nat_copy_up(buf.data(), 6, buf.data() + 2);
    EXPECT_EQ(buf, (Num{1, 2, 1, 2, 3, 4, 5, 6}));
}

TEST(NatLoops, Compare) {
    EXPECT_EQ(nat_cmp(nullptr, 0, nullptr, 0), 0);
    for (int n = 1; n <= 20; ++n) {
        Num a = random_num(n), b = a;
        EXPECT_EQ(nat_cmp(a.data(), n, b.data(), n), 0);
        for (int i = 0; i < n; ++i) {
            b = a;
            if (b[i] == 0xFFFF) continue;
            ++b[i];
            ASSERT_EQ(nat_cmp(a.data(), n, b.data(), n), -1) << n << " " << i;
            ASSERT_EQ(nat_cmp(b.data(), n, a.data(), n), 1);
        }
        Num longer = random_num(n + 1);
        EXPECT_EQ(nat_cmp(a.data(), n, longer.data(), n + 1), -1);
    }
}

TEST(NatLoops, MulWordAndDivmodWord) {
    const Digit words[] = {1, 2, 3, 10, 10000, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    for (int n = 0; n <= 40; ++n) {
        for (int rep = 0; rep < 12; ++rep) {
            Num a = random_num(n, rep % 4);
            Digit w = rep < 10 ? words[rep] : Digit(1 + test_rng()() % 0xFFFF);
            // Product, in place (dst == src).
            Num prod = ref_mul(a, Num{w});
            Guarded x = guarded_with(a, n + 1);
            int len = nat_mul_word(ptr(x), n, w, ptr(x));
            ASSERT_EQ(take_num(x, len), prod) << "n=" << n << " w=" << w;
            ASSERT_TRUE(canaries_ok(x));
            // Quotient and remainder.
            uint32_t rem;
            Num q = ref_divmod_small(a, w, rem);
            Guarded y = guarded_with(a, n);
            Digit r = 0xBEEF;
            len = nat_divmod_word(ptr(y), n, w, r);
            ASSERT_EQ(take_num(y, len), q) << "n=" << n << " w=" << w;
            ASSERT_EQ(r, rem);
            ASSERT_TRUE(canaries_ok(y));
            ASSERT_EQ(nat_mod_word(a.data(), n, w), rem);
        }
    }
    Num a = random_num(5);
    Num keep = a;
    Digit r = 7;
    EXPECT_EQ(nat_divmod_word(a.data(), 5, 0, r), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a, keep);
    EXPECT_EQ(nat_mod_word(a.data(), 5, 0), 0);
    Guarded z = guarded(2);
    EXPECT_EQ(nat_mul_word(a.data(), 5, 0, ptr(z)), 0);
    EXPECT_EQ(ptr(z)[0], 0xDEAD) << "w = 0 writes nothing";
}

// ---- Shifts, addition, subtraction ----------------------------------------------------

TEST(NatMulti, Shift) {
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 17, 64, 300}) {
        for (long s : {0L, 1L, 15L, 16L, 17L, 31L, 32L, 63L, 64L, 65L, 100L, 1000L, 5000L}) {
            Num a = random_num(n);
            int room = n + int(s / 16) + 1;
            Guarded x = guarded_with(a, room);
            int len = nat_shift_long(ptr(x), n, std::int32_t(s));
            ASSERT_EQ(take_num(x, len), ref_shl(a, s)) << "n=" << n << " s=" << s;
            ASSERT_TRUE(canaries_ok(x));
            Guarded y = guarded_with(a, n);
            len = nat_shift(ptr(y), n, -int(s));
            ASSERT_EQ(take_num(y, len), ref_shr(a, s)) << "n=" << n << " s=-" << s;
            ASSERT_TRUE(canaries_ok(y));
        }
    }
}

TEST(NatMulti, AddSubRsub) {
    {
        Num x = {0xFFFF, 0};
        Num y = {1};
        EXPECT_EQ(nat_add(x.data(), 1, y.data(), 1), 2);
        EXPECT_EQ(x, (Num{0, 1}));
        Num z = random_num(3);
        Num w = z;
        EXPECT_EQ(nat_sub(z.data(), 3, w.data(), 3), 0) << "equal numbers give 0";
    }
    auto lens = sample_lengths(20, 600);
    for (int m : lens) {
        for (int rep = 0; rep < 3; ++rep) {
            int n = int(test_rng()() % (m + 8));
            Num a = random_num(m, rep), b = random_num(n, rep + 1);
            Num sum = ref_add(a, b);
            int room = std::max(m, n) + 1;
            Guarded x = guarded_with(a, room);
            int len = nat_add(ptr(x), m, b.data(), n);
            ASSERT_EQ(take_num(x, len), sum) << "m=" << m << " n=" << n;
            ASSERT_TRUE(canaries_ok(x));
            bool ge = ref_cmp(a, b) >= 0;
            const Num& big = ge ? a : b;
            const Num& small = ge ? b : a;
            Num diff = ref_sub(big, small);
            Guarded y = guarded_with(big, int(big.size()));
            len = nat_sub(ptr(y), int(big.size()), small.data(), int(small.size()));
            ASSERT_EQ(take_num(y, len), diff);
            ASSERT_TRUE(canaries_ok(y));
            Guarded z = guarded_with(small, int(big.size()));
            len = nat_rsub(ptr(z), int(small.size()), big.data(), int(big.size()));
            ASSERT_EQ(take_num(z, len), diff);
            ASSERT_TRUE(canaries_ok(z));
        }
    }
}

// ---- Products -----------------------------------------------------------------------

void check_mul(const Num& a, const Num& b, bool square) {
    int m = int(a.size()), n = int(b.size());
    Num expect = ref_mul(a, b);
    Guarded d = guarded(m + n);
    Guarded w = guarded(m + 1);
    int len =
        square ? nat_mul(a.data(), m, a.data(), m, ptr(d), ptr(w)) : nat_mul(a.data(), m, b.data(), n, ptr(d), ptr(w));
    ASSERT_EQ(take_num(d, len), expect) << "m=" << m << " n=" << n << " square=" << square << "\nx=" << hex(a)
                                        << "\ny=" << hex(b);
    ASSERT_TRUE(canaries_ok(d) && canaries_ok(w)) << "m=" << m << " n=" << n;
}

TEST(NatMul, AgainstSchoolbookEveryLengthToTwoHundred) {
    // Covers both sides of the Karatsuba and squaring cut-overs at every length.
    for (int m = 0; m <= 200; ++m) {
        Num a = random_num(m);
        check_mul(a, random_num(m, m % 4), false);
        check_mul(a, a, true);
        check_mul(a, random_num(int(test_rng()() % (m + 1))), false);
        if (HasFatalFailure()) return;
    }
}

TEST(NatMul, AdversarialDigits) {
    for (int m : {1, 2, 5, 37, 96, 97, 128, 129, 300, 1000}) {
        Num ones(m, 0xFFFF), top1(m, 0), runs = random_num(m, 2);
        top1[m - 1] = 1;
        check_mul(ones, ones, true);
        check_mul(ones, ones, false);
        check_mul(ones, top1, false);
        check_mul(top1, top1, true);
        check_mul(runs, ones, false);
        Num alt(m);
        for (int i = 0; i < m; ++i) alt[i] = i % 2 ? 0x8000 : 0x0001;
        check_mul(alt, ones, false);
        check_mul(alt, alt, true);
    }
}

TEST(NatMul, EveryShortPairOfLengths) {
    // The stack paths for operands of up to four limbs: every pair of lengths
    // to 17 Digits, squares included, on operands whose partial loads and
    // stores must not mix Digits (all 0xFFFF, 0x8000 over zeros, zeros
    // inside, a distinct value per Digit).
    auto pattern = [](int len, int kind) {
        Num a(len);
        for (int i = 0; i < len; ++i) {
            switch (kind) {
            case 0: a[i] = 0xFFFF; break;
            case 1: a[i] = i == len - 1 ? 0x8000 : 0; break;
            case 2: a[i] = i % 3 == 1 ? 0 : Digit(0xFFFF - i); break;
            case 3: a[i] = Digit(0x0101 * (i + 1)); break;
            default: a[i] = Digit(test_rng()()); break;
            }
        }
        if (a[len - 1] == 0) a[len - 1] = 1;
        return a;
    };
    for (int m = 1; m <= 17; ++m) {
        for (int n = 1; n <= 17; ++n) {
            for (int k = 0; k < 5; ++k) {
                Num a = pattern(m, k), b = pattern(n, (k + n) % 5);
                check_mul(a, b, false);
                if (m == n) check_mul(a, a, true);
            }
            if (HasFatalFailure()) return;
        }
    }
    // One limb by up to 68 Digits, both ways round (the path that writes the
    // product in place).
    for (int m = 5; m <= 68; ++m) {
        for (int n = 2; n <= 4; ++n) {
            for (int k = 0; k < 5; ++k) {
                Num a = pattern(m, k), b = pattern(n, (k + m) % 5);
                check_mul(a, b, false);
                check_mul(b, a, false);
            }
            if (HasFatalFailure()) return;
        }
    }
}

// The kernel's cut-overs in limbs (four Digits), as this build has them.
using nat_limbs::kDivDcLimbs;
using nat_limbs::kKaratsubaLimbs;
using nat_limbs::kKaratsubaSqrLimbs;
using nat_limbs::kToomLimbs;
using nat_limbs::kToomSqrLimbs;

TEST(NatMul, EveryLengthAroundEachCutOver) {
    // Both sides of every cut-over for products, squares, products just inside
    // and just outside Toom-3's 3:2 balance limit, and all-0xFFFF / top-Digit-1
    // operands. The second Toom-3 level (3 k - 2 .. 3 k limbs recurse on k + 1)
    // crosses its cut-over between 3 t - 6 and 3 t - 5 limbs; those long
    // lengths are sampled every third Digit to keep the reference quick.
    struct {
        int limbs, step;
    } cuts[] = {{kKaratsubaLimbs, 1}, {kKaratsubaSqrLimbs, 1}, {kToomLimbs, 1},
                {kToomSqrLimbs, 1},   {3 * kToomLimbs - 6, 3}, {3 * kToomSqrLimbs - 6, 3}};
    for (auto c : cuts) {
        for (int m = 4 * c.limbs - 9; m <= 4 * c.limbs + 9; m += c.step) {
            Num a = random_num(m), b = random_num(m);
            check_mul(a, b, false);
            check_mul(a, a, true);
            if (c.step > 1) continue;
            // Toom-3 takes bn > 2 ceil(an / 3) limbs; try both sides of that edge.
            int k = ((m + 3) / 4 + 2) / 3;  // ceil(limbs / 3)
            for (int n : {8 * k, 8 * k + 1, 8 * k + 5}) {  // 2k, 2k + 1, 2k + 2 limbs
                if (n < 1 || n > m) continue;
                check_mul(a, random_num(n), false);
            }
            Num ones(m, 0xFFFF), top1(m, 0);
            top1[m - 1] = 1;
            check_mul(ones, ones, true);
            check_mul(ones, ones, false);
            check_mul(top1, ones, false);
            check_mul(top1, top1, true);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(NatMul, SquareBasecaseEveryLimbLength) {
    // Every limb length to past the squaring cut-over (each ragged start of
    // the row loop, each length of the doubling pass), with every Digit
    // 0xFFFF (the longest carry runs in both chains), 0x8000 over zeros,
    // alternate limbs of ones and zeros, and random Digits; lengths ending
    // part-way into a limb too.
    for (int limbs = 1; limbs <= kKaratsubaSqrLimbs + 5; ++limbs) {
        for (int m : {4 * limbs - 3, 4 * limbs}) {
            Num ones(m, 0xFFFF), top(m, 0), stripes(m), rnd = random_num(m);
            top[m - 1] = 0x8000;
            for (int i = 0; i < m; ++i) stripes[i] = (i / 4) % 2 ? 0 : 0xFFFF;
            stripes[m - 1] |= 1;
            for (const Num& a : {ones, top, stripes, rnd}) check_mul(a, a, true);
            if (HasFatalFailure()) return;
        }
    }
    // The square basecase itself at every length to 64 limbs (the
    // straight-line rows, then each entry of the looped triangle, which
    // products reach only above the Karatsuba cut-over), against the
    // product rows of a times a.
    for (int n = 1; n <= 64; ++n) {
        std::vector<nat_limbs::Limb> ones(n, ~0ull), top(n, 0), rnd(n), sq(2 * n), prod(2 * n);
        top[n - 1] = 1ull << 63;
        for (auto& l : rnd) l = test_rng()();
        for (const auto& a : {ones, top, rnd}) {
            nat_limbs::sqr_basecase(sq.data(), a.data(), n);
            nat_limbs::mul_basecase(prod.data(), a.data(), n, a.data(), n);
            ASSERT_EQ(sq, prod) << n << " limbs";
        }
    }
}

TEST(NatMul, BasecaseRowsEveryLimbLength) {
    // The basecase product's rows: every row length 1..56 limbs (each
    // straight-line row length, then each n % 8 entry of the looped row
    // body) times 1..12 limbs (odd and even row counts) and times its own
    // length, both ways round, on limbs of all ones (the longest carry runs
    // on both flag chains), a top bit over zeros in every limb, ones over
    // 0x8000 limbs, and random Digits.
    auto limbs = [](int n, int kind) {
        Num a(4 * n);
        for (int i = 0; i < 4 * n; ++i) {
            switch (kind) {
            case 0: a[i] = 0xFFFF; break;
            case 1: a[i] = i % 4 == 3 ? 0x8000 : 0; break;
            default: a[i] = Digit(test_rng()()); break;
            }
        }
        a.back() |= 1;
        return a;
    };
    for (int m = 1; m <= 56; ++m) {
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, m - 1, m}) {
            if (n < 1 || n > m) continue;
            for (int k = 0; k < 3; ++k) {
                Num a = limbs(m, k), b = limbs(n, k);
                check_mul(a, b, false);
                check_mul(b, a, false);
            }
            check_mul(limbs(m, 0), limbs(n, 1), false);
            check_mul(limbs(m, 1), limbs(n, 0), false);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(NatMul, RandomLengthsToFiveThousand) {
    auto& g = test_rng();
    for (int i = 0; i < 24; ++i) {
        int m = 1 + int(g() % 5000), n = 1 + int(g() % 5000);
        if (i % 3 == 0) n = std::max(1, m - int(g() % (m / 2 + 1)));  // near balance
        Num a = random_num(m), b = random_num(n);
        check_mul(a, b, false);
        if (i % 4 == 0) check_mul(a, a, true);
        if (HasFatalFailure()) return;
    }
}

TEST(NatMul, LongAndUnbalanced) {
    struct {
        int m, n;
    } cases[] = {{1000, 1000}, {2500, 2500}, {2500, 700}, {2500, 130},
                 {1777, 999},  {5000, 5000}, {5000, 97},  {3001, 1500}};
    for (auto c : cases) {
        Num a = random_num(c.m), b = random_num(c.n);
        check_mul(a, b, false);
        if (c.m == c.n) check_mul(a, a, true);
    }
    EXPECT_EQ(nat_mul(nullptr, 0, nullptr, 0, nullptr, nullptr), 0);
}

TEST(NatMul, MulHigh) {
    for (int rep = 0; rep < 200; ++rep) {
        int m = int(test_rng()() % 60), n = int(test_rng()() % 60);
        int k = int(test_rng()() % (m + n + 3));
        Num a = random_num(m), b = random_num(n);
        Num p = ref_mul(a, b);
        Num expect = int(p.size()) > k ? ref_norm(Num(p.begin() + k, p.end())) : Num{};
        int room = std::max(m + n - k, 0);
        Guarded d = guarded(room);
        int len = nat_mul_high(k, a.data(), m, b.data(), n, ptr(d), nullptr);
        ASSERT_EQ(take_num(d, len), expect) << "m=" << m << " n=" << n << " k=" << k;
        ASSERT_TRUE(canaries_ok(d));
    }
    // In place and squaring, as the fixed-point series use it.
    Num a = random_num(13);
    Num p = ref_mul(a, a);
    Num expect(p.begin() + 12, p.end());
    Num x = a;
    x.resize(14);  // room m + n - k
    int len = nat_mul_high(12, x.data(), 13, x.data(), 13, x.data(), nullptr);
    EXPECT_EQ(Num(x.begin(), x.begin() + len), ref_norm(expect));
}

TEST(NatMul, PowWord) {
    for (Digit e : {0, 1, 2, 3, 5, 16, 17, 100}) {
        for (int m : {0, 1, 2, 5}) {
            Num x = random_num(m);
            Num expect = {1};
            for (int i = 0; i < e; ++i) expect = ref_mul(expect, x);
            int room = int(expect.size()) + 1;
            Guarded d = guarded(room), t = guarded(room), w = guarded(room);
            int len = nat_pow_word(x.data(), m, e, ptr(d), ptr(t), ptr(w));
            ASSERT_EQ(take_num(d, len), expect) << "m=" << m << " e=" << e;
            ASSERT_TRUE(canaries_ok(d) && canaries_ok(t) && canaries_ok(w));
        }
    }
}

// Independent model of the truncated power: same truncation steps on Num.
Num ref_pow_trunc(int a, Digit b, Digit e, int& g) {
    g = 0;
    if (e == 0) return {1};
    Num r = ref_norm({b});
    int top = 15;
    while (!((e >> top) & 1)) --top;
    for (int bit = top - 1; bit >= 0; --bit) {
        r = ref_mul(r, r);
        g *= 2;
        if (int(r.size()) > a) {
            g += int(r.size()) - a;
            r.erase(r.begin(), r.end() - a);
        }
        if ((e >> bit) & 1) {
            r = ref_mul(r, ref_norm({b}));
            if (int(r.size()) == a + 1) {
                r.erase(r.begin());
                ++g;
            }
        }
    }
    return r;
}

TEST(NatMul, PowDigitTrunc) {
    for (int a : {1, 2, 3, 13}) {
        for (Digit b : {0, 1, 2, 10, 0xFFFF}) {
            for (Digit e : {0, 1, 2, 3, 7, 64, 255, 256, 1000, 65535}) {
                int g_ref;
                Num expect = ref_pow_trunc(a, b, e, g_ref);
                Guarded d = guarded(a);
                int g = -1;
                int len = nat_pow_digit_trunc(a, b, e, ptr(d), g, nullptr);
                ASSERT_EQ(take_num(d, len), expect) << "a=" << a << " b=" << b << " e=" << e;
                ASSERT_EQ(g, g_ref);
                ASSERT_TRUE(canaries_ok(d));
            }
        }
    }
    // Exact while it fits: 10^19 in 4 Digits.
    int g;
    Digit d[4];
    int len = nat_pow_digit_trunc(4, 10, 19, d, g, nullptr);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(ref_to_decimal(Num(d, d + len)), "10000000000000000000");
}

// ---- Division ----------------------------------------------------------------------

struct DivCase {
    const char* name;
    Num x, y;
};

// Runs nat_divmod (and nat_mod) on x / y with canaries around q and x and
// checks q * y + r == x, r < y.
void check_divmod(const DivCase& c) {
    int m = int(c.x.size()), n = int(c.y.size());
    int qroom = std::max(m - n + 1, 0);
    Guarded q = guarded(qroom);
    Guarded x = guarded_with(c.x, m);
    Guarded w = guarded(n + 1);
    int r = -1;
    int qn = nat_divmod(ptr(x), m, c.y.data(), n, ptr(q), r, ptr(w));
    Num quo = qn ? take_num(q, qn) : Num{};
    Num rem = take_num(x, r);
    auto dump = [&] {
        return std::string(c.name) + "\nx=" + hex(c.x) + "\ny=" + hex(c.y) + "\nq=" + hex(quo) + "\nr=" + hex(rem);
    };
    ASSERT_TRUE(canaries_ok(q) && canaries_ok(x) && canaries_ok(w)) << dump();
    ASSERT_EQ(ref_norm(quo), quo) << "quotient not normalised: " << dump();
    ASSERT_EQ(ref_norm(rem), rem) << "remainder not normalised: " << dump();
    ASSERT_LT(ref_cmp(rem, c.y), 0) << dump();
    ASSERT_EQ(ref_add(ref_mul(quo, c.y), rem), c.x) << dump();
    if (qn > 0) {
        for (int i = r; i < m; ++i) ASSERT_EQ(ptr(x)[i], 0) << "x[r:m) not cleared at " << i << ": " << dump();
    }
    if (qn == 0 && qroom > 0) { EXPECT_EQ(ptr(q)[0], 0xDEAD) << "x < y writes no quotient: " << dump(); }
    // nat_mod, with q sharing the work area.
    Guarded x2 = guarded_with(c.x, m);
    ASSERT_EQ(take_num(x2, nat_mod(ptr(x2), m, c.y.data(), n, nullptr)), rem) << dump();
    Guarded x3 = guarded_with(c.x, m);
    Guarded w3 = guarded(std::max(n + 1, qroom));
    int r3;
    nat_divmod(ptr(x3), m, c.y.data(), n, ptr(w3), r3, ptr(w3));
    ASSERT_EQ(take_num(x3, r3), rem) << dump();
    ASSERT_TRUE(canaries_ok(x2) && canaries_ok(x3) && canaries_ok(w3)) << dump();
}

TEST(NatDiv, TableOfCases) {
    Num ones(40, 0xFFFF);
    Num top8000(12, 0);
    top8000[11] = 0x8000;
    Num top1(12, 0xFFFF);
    top1[11] = 1;
    Num topffff(12, 0);
    topffff[11] = 0xFFFF;
    Num big_x = random_num(5000), big_y = random_num(2500);
    std::vector<DivCase> cases = {
        {"x == 0", {}, {7}},
        {"y == 1", from_hex("123456789ABCDEF0123"), {1}},
        {"one-Digit y", from_hex("FFFFFFFFFFFFFFFFFFFF"), {0xFFFF}},
        {"x < y", from_hex("1234"), from_hex("12345")},
        {"x < y same length", from_hex("123456789"), from_hex("123456799")},
        {"x == y", from_hex("ABCDEF0123456789"), from_hex("ABCDEF0123456789")},
        {"runs of FFFF by FFFF run", ones, Num(17, 0xFFFF)},
        {"divisor top 0x8000", random_num(30), top8000},
        {"divisor top 1 rest FFFF", random_num(30), top1},
        {"divisor top FFFF", random_num(30), topffff},
        {"x = y*2^k - 1 borrow run", ref_sub(ref_shl(top1, 400), {1}), top1},
        {"x = 2^640, y = 2^320 - 1", ref_shl({1}, 640), Num(20, 0xFFFF)},
        {"quotient Digit FFFF", ref_sub(ref_mul(topffff, Num(4, 0xFFFF)), {1}), topffff},
        {"5000 by 2500", big_x, big_y},
    };
    for (auto& c : cases) {
        check_divmod(c);
        if (HasFatalFailure()) return;
    }
    int r = -1;
    Num x = {5};
    EXPECT_EQ(nat_divmod(x.data(), 1, nullptr, 0, nullptr, r, nullptr), 0);
    EXPECT_EQ(r, 0);
}

TEST(NatDiv, AgainstBitwiseReferenceShort) {
    for (int rep = 0; rep < 400; ++rep) {
        int m = int(test_rng()() % 24), n = 1 + int(test_rng()() % 12);
        Num x = random_num(m), y = random_num(n);
        Num q, r;
        ref_divmod(x, y, q, r);
        Guarded qq = guarded(std::max(m - n + 1, 0));
        Num xx = x;
        int rl;
        int qn = nat_divmod(xx.data(), m, y.data(), n, ptr(qq), rl, nullptr);
        ASSERT_EQ(qn ? take_num(qq, qn) : Num{}, q) << "x=" << hex(x) << " y=" << hex(y);
        ASSERT_EQ(Num(xx.begin(), xx.begin() + rl), r);
        ASSERT_TRUE(canaries_ok(qq));
    }
}

TEST(NatDiv, RandomLengths) {
    for (int m : sample_lengths(40, 5000)) {
        for (int rep = 0; rep < 2; ++rep) {
            int n = 1 + int(test_rng()() % std::max(1, m + 2));
            if (m > 300 && rep == 0) n = m / 2 + 1;
            Num x = random_num(m, rep * 2 + (m & 1)), y = random_num(n, (m + rep) % 4);
            // Force the top-Digit shapes that stress the estimate now and then.
            if (n >= 2 && m % 3 == 0) y[n - 1] = Digit(m % 2 ? 0x8000 : (m % 4 ? 1 : 0xFFFF));
            check_divmod({"random", x, y});
            if (HasFatalFailure()) return;
        }
    }
}

// Divisor lengths around the recursive division's cut-over (in Digits: four
// per limb) and far above it, each with quotients shorter than, equal to
// and longer than the divisor (the blockwise path), over adversarial Digit
// patterns: runs of 0xFFFF, a divisor top Digit of 0x8000 over zeros or
// ones, and dividends whose quotient is all ones with the largest remainder.
TEST(NatDiv, RecursivePathsAdversarialDigits) {
    const int c = 4 * kDivDcLimbs;
    const int lengths[] = {c - 5, c - 1, c, c + 3, 2 * c + 1, 4 * c - 2, 1250};
    for (int n : lengths) {
        if (n < 2) continue;
        const int quotients[] = {1, c / 2, n / 2 + 1, n - 1, n, n + 5, 3 * n + 7};
        for (int pattern = 0; pattern < 4; ++pattern) {
            Num y = random_num(n, 0);
            if (pattern == 1) y = Num(n, 0xFFFF);
            if (pattern == 2) std::fill(y.begin(), y.end() - 1, Digit(0));
            if (pattern == 3) std::fill(y.begin(), y.end() - 1, Digit(0xFFFF));
            if (pattern >= 2) y[n - 1] = 0x8000;
            for (int qd : quotients) {
                if (qd < 1 || n * (qd + n) > 3000000) continue;
                Num ones(qd, 0xFFFF);
                Num x;
                switch ((pattern + qd) % 3) {
                case 0:
                    x = random_num(n + qd, 0);
                    break;
                case 1:
                    x = Num(n + qd, 0xFFFF);
                    break;
                default:
                    x = ref_add(ref_mul(y, ones), ref_sub(y, {1}));
                    break;
                }
                check_divmod({"recursive paths", ref_norm(x), y});
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The schoolbook division at every divisor length in limbs up to past the
// per-length unrolled rows (kSbRowLimbs in nat_div.cpp), every Digit length
// to four limbs (the one- and two-limb divisors have paths of their own) and
// every Digit residue over the longer ones, with one to more than n
// quotient limbs: random
// operands, quotients of all ones with remainders 0 and y - 1, and (y - 1)
// B^k + low, whose first partial remainder has the divisor's top two limbs
// (the trial quotient B - 1, outside the 3-by-2 division's range).
TEST(NatDiv, SchoolbookEveryDivisorLength) {
    std::vector<int> lengths;
    for (int n = 1; n <= 16; ++n) lengths.push_back(n);
    for (int limbs = 5; limbs <= 36; ++limbs) lengths.push_back(4 * limbs - limbs % 4);
    for (int n : lengths) {
        const int limbs = (n + 3) / 4;
        for (int pattern = 0; pattern < 3; ++pattern) {
            Num y = random_num(n, limbs % 4);
            if (pattern == 1) y = Num(n, 0xFFFF);
            if (pattern == 2) {
                std::fill(y.begin(), y.end() - 1, Digit(0xFFFF));
                y[n - 1] = 0x8000;
            }
            for (int qd : {1, 4, 7, 4 * limbs + 1, 4 * limbs + 9}) {
                Num yq = ref_mul(y, Num(qd, 0xFFFF));
                const Num xs[] = {random_num(n + qd, 0), yq, ref_add(yq, ref_sub(y, {1})),
                                  ref_add(ref_shl(ref_sub(y, {1}), 16L * qd), random_num(qd, 0))};
                for (const Num& x : xs) {
                    check_divmod({"schoolbook", ref_norm(x), y});
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// The reciprocals of the trial quotients: v = floor((B^2 - 1) / d) - B and
// v = floor((B^3 - 1) / (d1 B + d0)) - B, checked by their definition
// (B + v) D <= B^k - 1 < (B + v + 1) D, on the edges of their corrections.
TEST(NatDiv, Reciprocals) {
    using nat_limbs::Limb;
    using u128 = unsigned __int128;
    std::vector<Limb> tops = {Limb(1) << 63, ~Limb(0), (Limb(1) << 63) + 1, ~Limb(0) - 1, 0xC000000000000000};
    std::vector<Limb> lows = {0, 1, ~Limb(0), ~Limb(0) - 1, Limb(1) << 63};
    for (int i = 0; i < 200; ++i) {
        tops.push_back(test_rng()() | (Limb(1) << 63));
        lows.push_back(test_rng()());
    }
    for (Limb d1 : tops) {
        Limb v = nat_limbs::reciprocal(d1);
        // (B + v) d1 as a two-limb value with its carry: below B^2, and
        // adding d1 once more reaches B^2.
        u128 p = u128(v) * d1 + (u128(d1) << 64);
        ASSERT_TRUE(p >= (u128(d1) << 64) && p + d1 < p) << std::hex << d1;
        for (Limb d0 : lows) {
            Limb w = nat_limbs::reciprocal_3by2(d1, d0);
            // S = (B + w)(d1 B + d0) in three limbs s2 s1 s0 plus an overflow bit.
            u128 a = u128(w) * d0, b = u128(w) * d1;
            Limb s0 = Limb(a);
            u128 mid = (a >> 64) + Limb(b) + u128(d0);
            Limb s1 = Limb(mid);
            u128 top = (b >> 64) + (mid >> 64) + d1;
            ASSERT_LT(top, u128(1) << 64) << std::hex << d1 << " " << d0;  // S < B^3
            // S + D >= B^3.
            u128 t0 = u128(s0) + d0;
            u128 t1 = u128(s1) + d1 + (t0 >> 64);
            ASSERT_GE(top + (t1 >> 64), u128(1) << 64) << std::hex << d1 << " " << d0;
        }
    }
}

TEST(NatDiv, DivScaled) {
    for (int rep = 0; rep < 150; ++rep) {
        int m = 1 + int(test_rng()() % 40), n = 1 + int(test_rng()() % 30);
        int k = int(test_rng()() % 20);
        Num x = random_num(m), y = random_num(n);
        Num xs = ref_shl(x, 16L * k);
        int room = std::max(k + m - n + 1, 1);
        Guarded q = guarded(room);
        int qn = nat_div_scaled(k, x.data(), m, y.data(), n, ptr(q), nullptr);
        Num quo = take_num(q, qn);
        ASSERT_TRUE(canaries_ok(q));
        // q*y <= x*B^k < (q+1)*y
        Num lo = ref_mul(quo, y);
        ASSERT_LE(ref_cmp(lo, xs), 0) << "m=" << m << " n=" << n << " k=" << k;
        ASSERT_GT(ref_cmp(ref_add(lo, y), xs), 0) << "m=" << m << " n=" << n << " k=" << k;
    }
}

// ---- Square root -------------------------------------------------------------------

void check_isqrt(const Num& x, const char* what) {
    int m = int(x.size());
    Guarded root = guarded((m + 1) / 2);
    Guarded xx = guarded_with(x, m + 2);
    int len = nat_isqrt(ptr(xx), m, ptr(root), nullptr);
    Num s = take_num(root, len);
    ASSERT_TRUE(canaries_ok(root) && canaries_ok(xx)) << what << " m=" << m;
    ASSERT_EQ(ref_norm(s), s);
    ASSERT_LE(ref_cmp(ref_mul(s, s), x), 0) << what << " x=" << hex(x) << " root=" << hex(s);
    Num s1 = ref_add(s, {1});
    ASSERT_GT(ref_cmp(ref_mul(s1, s1), x), 0) << what << " x=" << hex(x) << " root=" << hex(s);
}

TEST(NatIsqrt, EdgeCases) {
    Digit r[4];
    Num x = {0, 0, 1};  // 2^32
    EXPECT_EQ(nat_isqrt(x.data(), 3, r, nullptr), 2);
    EXPECT_EQ(Num(r, r + 2), (Num{0, 1}));
    x = {0xFFFF, 0xFFFF};
    EXPECT_EQ(nat_isqrt(x.data(), 2, r, nullptr), 1);
    EXPECT_EQ(r[0], 0xFFFF);
    EXPECT_EQ(nat_isqrt(nullptr, 0, r, nullptr), 0);
    // Squares, their neighbours and the largest remainder, at lengths on both
    // sides of the recursive root's cut-over and its halvings (odd and even
    // limb counts, top limbs that need a shift of 0..62 bits), for roots of
    // random Digits, all 0xFFFF (the correction's carries run the whole
    // length), a lone top bit and a lone low top Digit.
    const int cut = 8 * nat_limbs::kSqrtDcLimbs;  // Digits of the smallest recursive radicand
    for (int m : {3, 4, 5, 8, 9, 16, 17, 33, cut - 5, cut - 1, cut, cut + 1, cut + 4, cut + 7, 2 * cut - 1, 2 * cut,
                  2 * cut + 3, 4 * cut + 1, 257, 1000, 1001}) {
        const int sl = (m + 1) / 2;
        Num ones(sl, 0xFFFF), top(sl, 0), low(sl, 0);
        top[sl - 1] = 0x8000;
        low[sl - 1] = 1;
        for (const Num& s : {random_num(sl), ones, top, low}) {
            Num sq = ref_mul(s, s);
            check_isqrt(sq, "perfect square");
            check_isqrt(ref_sub(sq, {1}), "square - 1");
            check_isqrt(ref_add(sq, ref_add(s, s)), "(s+1)^2 - 1");
            if (HasFatalFailure()) return;
        }
        check_isqrt(Num(m, 0xFFFF), "all ones");
    }
}

TEST(NatIsqrt, RandomLengths) {
    for (int m : sample_lengths(60, 5000)) {
        check_isqrt(random_num(m), "random");
        if (HasFatalFailure()) return;
    }
}

// ---- Greatest common divisor --------------------------------------------------------

Num ref_gcd(Num a, Num b) {
    // Binary gcd on the reference numbers.
    if (a.empty()) return b;
    if (b.empty()) return a;
    long shift = 0;
    auto even = [](const Num& v) { return (v[0] & 1) == 0; };
    while (even(a) && even(b)) {
        a = ref_shr(a, 1);
        b = ref_shr(b, 1);
        ++shift;
    }
    while (even(a)) a = ref_shr(a, 1);
    while (!b.empty()) {
        while (even(b)) b = ref_shr(b, 1);
        if (ref_cmp(a, b) > 0) std::swap(a, b);
        b = ref_sub(b, a);
    }
    return ref_shl(a, shift);
}

void check_gcd(const Num& a, const Num& b, const Num& expect) {
    int m = int(a.size()), n = int(b.size());
    int room = m == 0 ? n : m;
    Guarded x = guarded_with(a, room);
    Guarded y = guarded_with(b, n);
    Guarded w = guarded(std::max(m, n) + 1);
    int len = nat_gcd(ptr(x), m, ptr(y), n, ptr(w));
    ASSERT_EQ(take_num(x, len), expect) << "x=" << hex(a) << "\ny=" << hex(b);
    ASSERT_TRUE(canaries_ok(x) && canaries_ok(y) && canaries_ok(w));
}

TEST(NatGcd, SmallAndMedium) {
    Num a = random_num(7);
    check_gcd(a, {}, a);
    check_gcd({}, a, a);
    check_gcd({}, {}, {});
    for (int rep = 0; rep < 120; ++rep) {
        int m = int(test_rng()() % 70), n = int(test_rng()() % 70);
        Num x = random_num(m), y = random_num(n);
        if (rep % 3 == 0) {  // a large common factor
            Num g = random_num(1 + int(test_rng()() % 20));
            x = ref_mul(x, g);
            y = ref_mul(y, g);
        }
        check_gcd(x, y, ref_gcd(x, y));
        if (HasFatalFailure()) return;
    }
    // Fibonacci neighbours: the longest Euclid chain, every quotient 1.
    Num f0 = {1}, f1 = {1};
    for (int i = 0; i < 1500; ++i) {
        Num f2 = ref_add(f0, f1);
        f0 = f1;
        f1 = f2;
    }
    check_gcd(f1, f0, {1});
}

TEST(NatGcd, LongWithKnownFactor) {
    for (int m : {200, 1000, 2500, 5000}) {
        Num g = random_num(m / 5);
        Num a = random_num(m - m / 5), b = random_num(m / 2);
        Num x = ref_mul(a, g), y = ref_mul(b, g);
        int xm = int(x.size()), yn = int(y.size());
        Guarded gx = guarded_with(x, xm);
        Guarded gy = guarded_with(y, yn);
        int len = nat_gcd(ptr(gx), xm, ptr(gy), yn, nullptr);
        Num h = take_num(gx, len);
        ASSERT_TRUE(canaries_ok(gx) && canaries_ok(gy));
        // g divides h, and h divides x and y.
        Num q, r;
        auto mod = [](Num u, const Num& v) {
            int rl;
            nat_divmod(u.data(), int(u.size()), v.data(), int(v.size()), nullptr, rl, nullptr);
            u.resize(rl);
            return u;
        };
        EXPECT_TRUE(mod(h, g).empty()) << m;
        EXPECT_TRUE(mod(x, h).empty()) << m;
        EXPECT_TRUE(mod(y, h).empty()) << m;
        // gcd(a, b) is then h / g; compare on the short cofactors.
        if (m <= 1000) {
            Num ab = ref_gcd(a, b);
            EXPECT_EQ(h, ref_mul(ab, g)) << m;
        }
    }
}

// The gcd by the extended loop (its own Lehmer simulation with certified
// single quotients, untouched by the plain gcd's window and half-gcd): the
// oracle where the binary reference is too slow. x > y >= 0.
Num cofactor_loop_gcd(Num x, Num y) {
    int nx = int(x.size()), ny = int(y.size());
    Num u(nx + 1);
    x.resize(nx + 4);
    y.resize(nx + 4);
    int nu = 0;
    bool neg = false;
    int len = nat_gcd_cofactor(x.data(), nx, y.data(), ny, u.data(), &nu, &neg, nullptr);
    x.resize(len);
    return x;
}

// Consecutive Fibonacci numbers (the longest quotient sequences, every
// quotient 1), kept at the first term of at least each wanted length.
std::vector<std::pair<Num, Num>> fibonacci_pairs(const std::vector<int>& lengths) {
    std::vector<std::pair<Num, Num>> out;
    Num f0 = {1}, f1 = {1};
    for (int len : lengths) {
        while (int(f1.size()) < len) {
            Num f2 = ref_add(f0, f1);
            f0 = std::move(f1);
            f1 = std::move(f2);
        }
        out.emplace_back(f1, f0);
    }
    return out;
}

// Every path of the plain gcd (the double-limb window, its partial
// quotients and the division steps it falls back to, the two-limb and
// one-limb finishes, the half-gcd above its cut-over, which unit_nat_small
// runs from a few limbs on) against the binary reference on short operands
// and the extended loop on long ones, in both argument orders, on the
// operands that stress them.
TEST(NatGcd, EveryPathOnAdversarialOperands) {
    const std::vector<int> lengths = {1,  2,  3,   4,   5,   7,   8,    9,    12,   13,   16,   17,  24,
                                      33, 64, 100, 160, 257, 480, 1000, 1700, 2500, 3996, 3997, 5000};
    const auto fib = fibonacci_pairs(lengths);
    for (size_t li = 0; li < lengths.size(); ++li) {
        const int L = lengths[li];
        for (int shape = 0; shape < 11; ++shape) {
            Num x, y;
            switch (shape) {
            case 0:
                x = random_num(L);
                y = random_num(L);
                break;
            case 1:
                x = fib[li].first;
                y = fib[li].second;
                break;
            case 2:  // y divides x
                y = random_num(L);
                x = ref_mul(y, random_num(3));
                break;
            case 3: {  // a large common factor
                Num g = random_num(L / 2 + 1);
                x = ref_mul(g, random_num(L - L / 2 + 1));
                y = ref_mul(g, random_num(L / 3 + 1));
                break;
            }
            case 4:  // all ones: the gcd is 2^(16 gcd(L, L/2+1)) - 1
                x = Num(L, 0xFFFF);
                y = Num(L / 2 + 1, 0xFFFF);
                break;
            case 5: {  // top Digit 0x8000 over zeros, the two nearly equal
                x = Num(L + 1, 0);
                x[L] = 0x8000;
                y = x;
                x[0] = 0x0003;
                y[0] = 0x0001;
                if (L > 3) y[L / 2] = 0x0001;
                break;
            }
            case 6:
                x = random_num(L);
                y = x;
                break;
            case 7:
                x = random_num(L);
                y = {1};
                break;
            case 8:  // very unbalanced lengths
                x = random_num(L + 9);
                y = random_num(L / 8 + 1);
                break;
            case 9:  // neighbours
                y = random_num(L);
                x = ref_add(y, {1});
                break;
            default:  // zero
                x = random_num(L);
                y = {};
                break;
            }
            x = ref_norm(x);
            y = ref_norm(y);
            if (ref_cmp(x, y) < 0) std::swap(x, y);
            Num expect;
            if (x.size() <= 200) expect = ref_gcd(x, y);
            else if (y.empty() || x == y) expect = x;
            else expect = cofactor_loop_gcd(x, y);
            if (shape == 1 || shape == 9) {
                ASSERT_EQ(expect, Num{1}) << L;
            }
            check_gcd(x, y, expect);
            check_gcd(y, x, expect);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "length " << L << " shape " << shape;
                return;
            }
        }
    }
}

// ---- Conversions -------------------------------------------------------------------

std::string bcd_text(const Digit* p, int digits) {
    std::string s;
    for (int i = digits - 1; i >= 0; --i) s += char('0' + ((p[i / 4] >> (4 * (i % 4))) & 15));
    return s.empty() ? "0" : s;
}

TEST(NatConvert, ToBcdKnown) {
    Num x = {10000};
    Digit out[2];
    EXPECT_EQ(nat_to_bcd(x.data(), 1, out), 5);
    EXPECT_EQ(out[0], 0x0000);
    EXPECT_EQ(out[1], 0x0001);
    EXPECT_EQ(x[0], 0) << "x is consumed";
    EXPECT_EQ(nat_to_bcd(nullptr, 0, out), 0);
}

TEST(NatConvert, DecimalAgainstReferenceAndRoundTrip) {
    for (int n : sample_lengths(130, 5000)) {
        Num a = random_num(n);
        std::string expect = ref_to_decimal(a);
        int digits = n == 0 ? 0 : int(expect.size());
        int groups = (digits + 3) / 4;
        Guarded x = guarded_with(a, n);
        Guarded out = guarded(groups);
        int d = nat_to_bcd(ptr(x), n, ptr(out));
        ASSERT_EQ(d, digits) << "n=" << n;
        ASSERT_EQ(bcd_text(ptr(out), d), expect) << "n=" << n;
        ASSERT_TRUE(canaries_ok(x) && canaries_ok(out)) << "n=" << n;
        ASSERT_EQ(take_num(x, n), Num(n, 0));
        // Back again, from the text and from the packed groups.
        Guarded dst = guarded(n);
        std::string text = "000" + expect;
        int len = nat_from_decimal(text.c_str(), ptr(dst), nullptr);
        ASSERT_EQ(take_num(dst, len), a) << "n=" << n;
        ASSERT_TRUE(canaries_ok(dst));
        Guarded dst2 = guarded(n);
        len = nat_from_bcd(ptr(out), groups, ptr(dst2));
        ASSERT_EQ(take_num(dst2, len), a) << "n=" << n;
        ASSERT_TRUE(canaries_ok(dst2));
    }
}

TEST(NatConvert, FromDecimalPatterns) {
    // Powers of ten and runs of nines at lengths around the base-10^16 words.
    for (int len = 1; len <= 700; len += (len < 100 ? 1 : 37)) {
        std::string nines(len, '9'), ten = "1" + std::string(len, '0');
        for (const std::string& s : {nines, ten}) {
            Num ref;
            for (char c : s) ref = ref_add(ref_mul(ref, {10}), ref_norm({Digit(c - '0')}));
            Digit dst[600];
            int l = nat_from_decimal(s.c_str(), dst, nullptr);
            ASSERT_EQ(Num(dst, dst + l), ref) << s.size();
        }
    }
    Digit d[1];
    EXPECT_EQ(nat_from_decimal("", d, nullptr), 0);
    EXPECT_EQ(nat_from_decimal("0000", d, nullptr), 0);
}

// x to packed decimal and back (from the text and from the groups), against
// the reference's decimal string.
void check_decimal_both_ways(const Num& a, const std::string& expect) {
    const int n = int(a.size());
    const int digits = int(expect.size()), groups = (digits + 3) / 4;
    Guarded x = guarded_with(a, n);
    Guarded out = guarded(groups);
    int d = nat_to_bcd(ptr(x), n, ptr(out));
    ASSERT_EQ(bcd_text(ptr(out), d), expect) << "n=" << n;
    ASSERT_TRUE(canaries_ok(x) && canaries_ok(out)) << "n=" << n;
    Guarded dst = guarded(n);
    int len = nat_from_decimal(expect.c_str(), ptr(dst), nullptr);
    ASSERT_EQ(take_num(dst, len), a) << expect;
    ASSERT_TRUE(canaries_ok(dst)) << expect;
    Guarded dst2 = guarded(n);
    len = nat_from_bcd(ptr(out), groups, ptr(dst2));
    ASSERT_EQ(take_num(dst2, len), a) << expect;
}

TEST(NatConvert, AdversarialValuesBothWays) {
    // 10^k - 1 and 10^k (every chunk of 16 or 19 digits all nines or all
    // zeros, the carries of the packing and of the text rows at their
    // limits) for every k to 420 digits and sparsely to 2000, then all
    // 0xFFFF, 0x8000 over zeros, zeros inside, at every Digit length to 100
    // and a few long ones, around the one- and two-limb paths and the
    // divide-and-conquer cut-overs.
    Num p = {1};
    for (int k = 1; k <= 2000; ++k) {
        p = ref_mul(p, {10});
        if (k > 420 && k % 97 != 0 && k != 2000) continue;
        check_decimal_both_ways(p, "1" + std::string(k, '0'));
        check_decimal_both_ways(ref_sub(p, {1}), std::string(k, '9'));
        if (HasFatalFailure()) return;
    }
    std::vector<int> lengths;
    for (int n = 1; n <= 100; ++n) lengths.push_back(n);
    for (int n : {255, 256, 257, 1000, 1250}) lengths.push_back(n);
    for (int n : lengths) {
        Num ones(n, 0xFFFF), top(n, 0), holes(n), two(n, 0);
        top[n - 1] = 0x8000;
        two[n - 1] = Digit(1u << (n % 16));
        for (int i = 0; i < n; ++i) holes[i] = i % 4 == 2 ? 0 : Digit(0x9999 + i);
        holes[n - 1] |= 1;
        for (const Num& a : {ones, top, holes, two}) {
            check_decimal_both_ways(a, ref_to_decimal(a));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(NatConvert, AroundEachCutOver) {
    // Both sides of the first two divide-and-conquer levels in each
    // direction, as this build has them: to decimal by Digit length around
    // 4 and 8 times the basecase limbs, from decimal by character count
    // around 16 and 32 times the basecase words; random Digits, all 0xFFFF,
    // and strings of nines and of one 1 over zeros.
    using nat_limbs::kFromDecimalBaseWords;
    using nat_limbs::kToDecimalBaseLimbs;
    for (int k : {kToDecimalBaseLimbs, 2 * kToDecimalBaseLimbs}) {
        for (int n = std::max(1, 4 * k - 6); n <= 4 * k + 6; ++n) {
            Num a = random_num(n), ones(n, 0xFFFF);
            check_decimal_both_ways(a, ref_to_decimal(a));
            check_decimal_both_ways(ones, ref_to_decimal(ones));
            if (HasFatalFailure()) return;
        }
    }
    for (int w : {kFromDecimalBaseWords, 2 * kFromDecimalBaseWords}) {
        for (int c = std::max(1, 16 * w - 20); c <= 16 * w + 20; ++c) {
            std::string nines(c, '9'), one = "1" + std::string(c - 1, '0');
            for (const std::string& s : {nines, one}) {
                Num ref;
                for (char ch : s) ref = ref_add(ref_mul(ref, {10}), ref_norm({Digit(ch - '0')}));
                check_decimal_both_ways(ref, s);
            }
            if (HasFatalFailure()) return;
        }
    }
}

TEST(NatConvert, RadixStrings) {
    struct Case {
        const char* text;
        int k;
        Num expect;  // unnormalised, as returned
    } cases[] = {{"0001", 3, {1}},
                 {"177777", 3, {0xFFFF, 0}},
                 {"077777", 3, {0x7FFF}},
                 {"1777777", 3, {0xFFFF, 7}},
                 {"FFFF", 4, {0xFFFF}},
                 {"10000", 4, {0, 1}},
                 {"00ff", 4, {0xFF}},
                 {"0", 4, {}},
                 {"1", 1, {1}},
                 {"10000000000000000", 1, {0, 1}},
                 {"1111111111111111", 1, {0xFFFF}}};
    for (auto& c : cases) {
        Guarded g = guarded(int(c.expect.size()));
        int len = nat_from_radix_string(c.text, c.k, ptr(g));
        EXPECT_EQ(take_num(g, len), c.expect) << c.text;
        EXPECT_TRUE(canaries_ok(g)) << c.text;
    }
    // Random numbers through hex, octal and binary text.
    for (int rep = 0; rep < 60; ++rep) {
        Num a = random_num(1 + int(test_rng()() % 40));
        std::string hx = ref_hex(a), oct, bin;
        for (long i = ref_bits(a) - 1; i >= 0; --i) bin += char('0' + ((a[i / 16] >> (i % 16)) & 1));
        long ob = (ref_bits(a) + 2) / 3;
        for (long i = ob - 1; i >= 0; --i) {
            int v = 0;
            for (int j = 2; j >= 0; --j) {
                long bit = 3 * i + j;
                v = v * 2 + (bit < ref_bits(a) ? (a[bit / 16] >> (bit % 16)) & 1 : 0);
            }
            oct += char('0' + v);
        }
        for (auto [text, k] : {std::pair{hx, 4}, {oct, 3}, {bin, 1}}) {
            Digit dst[200];
            int len = nat_from_radix_string(text.c_str(), k, dst);
            ASSERT_EQ(len, (k * int(text.size()) + 15) / 16);
            ASSERT_EQ(ref_norm(Num(dst, dst + len)), a) << text;
        }
        // nat_radix_digit reads the same digits back; one zero Digit after the
        // top lets the last octal digit be read.
        Num padded = a;
        padded.push_back(0);
        for (long i = 0; i < ob; ++i)
            ASSERT_EQ(nat_radix_digit(3, padded.data(), std::int32_t(i)), oct[ob - 1 - i] - '0');
        for (size_t i = 0; i < hx.size(); ++i)
            ASSERT_EQ(digit_char(nat_radix_digit(4, padded.data(), std::int32_t(i))), hx[hx.size() - 1 - i]);
        for (size_t i = 0; i < bin.size(); ++i)
            ASSERT_EQ(nat_radix_digit(1, padded.data(), std::int32_t(i)), bin[bin.size() - 1 - i] - '0');
        ASSERT_EQ(nat_radix_digit(10, padded.data(), 0), 0);
        // Hex text out.
        std::vector<char> out(hx.size() + 3, '#');
        ASSERT_EQ(nat_to_hex_string(a.data(), int(a.size()), out.data()), int(hx.size()));
        ASSERT_EQ(std::string(out.data()), hx);
        ASSERT_EQ(out[hx.size() + 1], '#');
    }
    char z[4] = "###";
    EXPECT_EQ(nat_to_hex_string(nullptr, 0, z), 1);
    EXPECT_STREQ(z, "0");
}

TEST(NatConvert, BcdShiftAndAddSmall) {
    struct Case {
        std::string digits;
        int k;
        std::string expect;
    } cases[] = {{"123456789", -3, "123456"},
                 {"123456789", 2, "12345678900"},
                 {"123456789", -9, ""},
                 {"123456789", -20, ""},
                 {"5", 7, "50000000"},
                 {"98765432109876543210", -17, "987"},
                 {"1", 0, "1"}};
    for (auto& c : cases) {
        std::vector<Digit> p(20, 0);
        int d = int(c.digits.size());
        for (int i = 0; i < d; ++i) p[i / 4] |= Digit((c.digits[d - 1 - i] - '0') << (4 * (i % 4)));
        int nd = bcd_shift(p.data(), d, c.k);
        EXPECT_EQ(nd, int(c.expect.size())) << c.digits << " " << c.k;
        if (nd) { EXPECT_EQ(bcd_text(p.data(), nd), c.expect) << c.digits << " " << c.k; }
    }
    struct Add {
        std::string digits;
        int carry;
        std::string expect;
    } adds[] = {{"999", 1, "1000"}, {"9999", 1, "10000"}, {"99999999", 1, "100000000"},
                {"123", 1, "124"},  {"123", 0, "123"},    {"19999", 1, "20000"},
                {"", 1, "1"}};
    for (auto& c : adds) {
        std::vector<Digit> p(10, 0);
        int d = int(c.digits.size());
        for (int i = 0; i < d; ++i) p[i / 4] |= Digit((c.digits[d - 1 - i] - '0') << (4 * (i % 4)));
        int nd = bcd_add_small(p.data(), d, c.carry);
        EXPECT_EQ(nd, int(c.expect.size())) << c.digits;
        EXPECT_EQ(bcd_text(p.data(), nd), c.expect) << c.digits;
    }
}

}  // namespace
