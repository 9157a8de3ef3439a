// Number formatting: integer digits in every base against a schoolbook
// reference, groups, widths, leading zeros, prefixes, wrapping of long
// numbers, and the placement of the point in digits_text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "arith/float.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "output/format.h"
#include "output/print.h"
#include "output/text.h"
#include "tests/support/runtime.h"
#include "tests/support/seed.h"

namespace {

// Sets the globals the integer printer reads, so a test starts in base 10 with plain output
// whatever ran before. Tests that need prefixes switch readable_output on themselves.
void fresh_runtime() {
    test_fresh_runtime();
    print_base = 10;
    readable_output = false;
}

// The generator and the failure message each call this, so a reported seed reproduces a failure
// only as long as repeated calls in one run return the same number.
unsigned suite_seed() { return static_cast<unsigned>(test_seed(20240611u)); }

// Digits of a magnitude in a base by repeated long division: the reference.
std::string ref_digits(std::vector<Digit> x, unsigned base) {
    // Each pass of the outer loop divides x by base in place and emits the remainder, which is why
    // x is taken by value. For 2^32, {0, 0, 1} in base 10, the remainders from the top Digit down
    // are 1, 6, 6, so the first digit emitted is 6, the last one of 4294967296.
    std::string out;
    while (!x.empty()) {
        std::uint32_t r = 0;
        for (size_t i = x.size(); i-- > 0;) {
            // The remainder r is below base, at most 15 here, so the shifted sum fits 32 bits and
            // the quotient fits one 16-bit Digit.
            std::uint32_t cur = (r << 16) | x[i];
            x[i] = static_cast<Digit>(cur / base);
            r = cur % base;
        }
        out.push_back("0123456789ABCDEF"[r]);
        while (!x.empty() && x.back() == 0) x.pop_back();
    }
    // An empty magnitude is zero and never enters the loop, so its single digit is supplied here.
    // The digits were collected lowest first, hence the reversed copy.
    if (out.empty()) out = "0";
    return std::string(out.rbegin(), out.rend());
}

// Separators every g digits from the right.
Value integer_from(std::uint8_t sign, const std::vector<Digit>& mag) {
    // The sign byte is 0 for positive and 0xFF for negative in the tables below. An empty mag
    // passes a length of 0, which is how the zero cases are built.
    return make_integer(sign, mag.data(), static_cast<int>(mag.size()));
}

std::string print_with(Value v, NumberFormat f) {
    TempStream t;
    print_integer(t.stream, v, f);
    return t.text();
}

// Fields not set here stay zero through the empty initializer. Width is the one signed field: a
// negative width pads on the right, so -6 turns -5 into "-5" and four blanks.
NumberFormat fmt(int base, int group, int width = 0, int min_digits = 0) {
    NumberFormat f{};
    f.style = tag_fixnum;
    f.base = static_cast<std::uint16_t>(base);
    f.group = static_cast<std::uint16_t>(group);
    f.width = static_cast<std::int16_t>(width);
    f.min_digits = static_cast<std::uint16_t>(min_digits);
    return f;
}

// Only bit k is set, and the vector ends at the Digit holding it, so there is no zero Digit on
// top. For k = 100 that is 7 Digits with 1 << 4 in the last.
std::vector<Digit> pow2(int k) {
    std::vector<Digit> x(k / 16 + 1, 0);
    x[k / 16] = static_cast<Digit>(1u << (k % 16));
    return x;
}

}  // namespace

// Random magnitudes of many lengths (with long runs of 0 and 1 bits) in all
// four bases, ungrouped, against the reference.
TEST(PrintInteger, DigitsMatchReferenceInEveryBase) {
    fresh_runtime();
    std::mt19937 rng(suite_seed());
    const unsigned bases[] = {2, 8, 10, 16};
    for (int len : {1, 2, 3, 4, 7, 16, 61, 200}) {
        for (int rep = 0; rep < 4; ++rep) {
            std::vector<Digit> x(len);
            for (int i = 0; i < len; ++i) {
                // About a quarter of the Digits are all zeros and a quarter all ones, so carries,
                // borrows and inner zero runs turn up far more often than with uniform random
                // Digits.
                switch (rng() % 4) {
                case 0:
                    x[i] = 0;
                    break;
                case 1:
                    x[i] = 0xFFFF;
                    break;
                default:
                    x[i] = static_cast<Digit>(rng());
                }
            }
            // The top Digit must not be zero, or the magnitude would be shorter than the len
            // passed on. Setting it to 1 keeps the length exactly as the loop chose it.
            if (x.back() == 0) x.back() = 1;
            Value v = integer_from(sign_positive, x);
            for (unsigned b : bases) {
                std::string expect = ref_digits(x, b);
                // Line breaks would fall in long numbers; compare without them.
                std::string got = print_with(v, fmt(b, 0));
                std::string joined;
                for (char c : got)
                    if (c != '\n') joined.push_back(c);
                ASSERT_EQ(joined, expect) << "seed " << suite_seed() << " base " << b << " len " << len;
                // The longest case is 200 Digits in base 2, which is 3200 characters, so the
                // buffer has room to spare. Longer lengths in the loop above would need a larger
                // one.
                char text[4000];
                // Checks the raw digit conversion apart from the stream printer. The text is taken
                // by the returned length, so no terminating zero is relied on.
                int n = integer_digit_text(x.data(), len, static_cast<int>(b), text);
                ASSERT_EQ(std::string(text, n), expect);
            }
        }
    }
}

// The printed forms the number format promises.
TEST(PrintInteger, GroupsWidthsPrefixesAndLeadingZeros) {
    fresh_runtime();
    struct Case {
        const char* name;
        std::uint8_t sign;
        std::vector<Digit> mag;
        NumberFormat f;
        bool readable;
        const char* expect;
    };
    // Groups count from the right: minimum 9 digits of 1F in groups of 4 gives 0_0000_001F.
    // Separators count towards the width, so 42949_67296 takes 11 of 14 columns and gets 3 blanks.
    // A group of 1 is expected as pairs: the 31 digits of 2^100 become one digit and 15 pairs. The
    // octal case is 2^31, whose top digit covers bits 30 to 32 and so reaches past the two Digits
    // given.
    const Case cases[] = {
        {"255 hex", 0, {255}, fmt(16, 8), false, "FF"},
        {"255 hex readable", 0, {255}, fmt(16, 8), true, "0xFF"},
        {"5 binary", 0, {5}, fmt(2, 8), false, "101"},
        {"256 binary", 0, {256}, fmt(2, 8), false, "1_00000000"},
        {"5 digits 4", 0, {5}, fmt(10, 10, 0, 4), false, "0005"},
        {"zero", 0, {}, fmt(10, 10), false, "0"},
        {"zero readable octal", 0, {}, fmt(8, 5), true, "0o0"},
        {"-5 width 6", 0xFF, {5}, fmt(10, 10, 6), false, "    -5"},
        {"-5 width -6", 0xFF, {5}, fmt(10, 10, -6), false, "-5    "},
        {"-255 readable binary", 0xFF, {255}, fmt(2, 8), true, "-0y11111111"},
        {"2^32-1 not long", 0, {0xFFFF, 0xFFFF}, fmt(10, 10), false, "4294967295"},
        {"2^32 long", 0, {0, 0, 1}, fmt(10, 5), false, "42949_67296"},
        {"2^100", 0, pow2(100), fmt(10, 5), false, "1_26765_06002_28229_40149_67032_05376"},
        {"2^100 group 0", 0, pow2(100), fmt(10, 0), false, "1267650600228229401496703205376"},
        {"2^100 group 1", 0, pow2(100), fmt(10, 1), false, "1_26_76_50_60_02_28_22_94_01_49_67_03_20_53_76"},
        {"width counts separators", 0, {0, 0, 1}, fmt(10, 5, 14), false, "   42949_67296"},
        {"leading zeros grouped", 0, {0x1F}, fmt(16, 4, 0, 9), false, "0_0000_001F"},
        {"width narrower than number", 0, {12345}, fmt(10, 10, 3), false, "12345"},
        {"octal top digit crosses a Digit", 0, {0, 0x8000}, fmt(8, 0), false, "20000000000"},
    };
    for (const Case& c : cases) {
        Value v = integer_from(c.sign, c.mag);
        // The printer takes this mode from a global, not from the format, so it has to be set
        // before print_with runs.
        readable_output = c.readable;
        EXPECT_EQ(print_with(v, c.f), c.expect) << c.name;
    }
    readable_output = false;
}

TEST(PrintInteger, DefaultGroupsAndPrefixes) {
    fresh_runtime();
    struct Case {
        int base;
        bool is_long;
        int group;
    };
    // Only bases 10 and 16 change their group for long numbers, from 10 to 5 and from 8 to 4.
    const Case cases[] = {{2, false, 8},   {2, true, 8},  {8, false, 5},  {8, true, 5},
                          {10, false, 10}, {10, true, 5}, {16, false, 8}, {16, true, 4}};
    for (const Case& c : cases) EXPECT_EQ(default_group(c.base, c.is_long), c.group) << c.base;
    EXPECT_STREQ(base_prefix(16), "0x");
    EXPECT_STREQ(base_prefix(8), "0o");
    EXPECT_STREQ(base_prefix(2), "0y");
    // Base 10 must return an empty string and not a null pointer, since EXPECT_STREQ treats the
    // two as different.
    EXPECT_STREQ(base_prefix(10), "");
    EXPECT_EQ(set_print_base(16), 16);
    // The call returns the base in force afterwards, so this expectation depends on the line
    // before having set 16. The last call puts base 10 back.
    EXPECT_EQ(set_print_base(3), 16);  // refused, unchanged
    EXPECT_EQ(set_print_base(10), 10);
}

// A long number never splits a group across lines and no line exceeds the
// wrap column; the digits survive intact.
TEST(PrintInteger, LongNumbersWrapBetweenChunks) {
    fresh_runtime();
    std::vector<Digit> x = pow2(79999);
    Value v = integer_from(sign_positive, x);
    std::string expect = ref_digits(x, 10);
    // Checks the reference itself before it is used: 79999 x log10(2) is about 24082.1, which
    // means 24083 digits.
    ASSERT_EQ(expect.size(), 24083u);
    for (int group : {0, 5, 10}) {
        std::string got = print_with(v, fmt(10, group));
        std::string joined;
        size_t line_start = 0;
        // The index runs one past the last character so that the final line, which has no line end
        // after it, is measured as well.
        for (size_t i = 0; i <= got.size(); ++i) {
            if (i == got.size() || got[i] == '\n') {
                size_t len = i - line_start;
                EXPECT_LE(len, 78u) << "group " << group;  // put_token breaks before max_column - len
                // A break inside a grouped number has to come right after a separator. The end of
                // the text is exempt because the number finishes with a digit.
                if (group > 1 && i < got.size()) { EXPECT_EQ(got[i - 1], '_') << "a group was split"; }
                line_start = i + 1;
            } else if (got[i] != '_') {
                joined.push_back(got[i]);
            }
        }
        EXPECT_EQ(joined, expect) << "group " << group;
    }
}

TEST(DigitsText, PointPlacementShiftAndTruncation) {
    // The value is digits x 10^x, shown with a places after the point. For "123450000" with x = -5
    // the point goes five digits from the right, giving 1234.50000. For "25" with x = 2 two zeros
    // are added before the point.
    struct Case {
        const char* digits;
        std::int32_t x;
        int a;
        bool neg;
        const char* expect;
    };
    const Case cases[] = {
        {"141421356", -8, 8, false, "1.41421356"},
        {"123450000", -5, 5, false, "1234.50000"},
        {"100000000", -11, 11, false, "0.00100000000"},
        {"15", -1, 3, false, "1.500"},  // zeros appended
        {"123456", -6, 2, false, "0.12"},  // lowest digits dropped, not rounded
        {"625", -4, 1, false, "0.0"},  // everything dropped
        {"25", 2, 1, true, "-2500.0"},  // positive exponent
        {"", 0, 3, false, "0.000"},  // zero
        {"7", 0, 1, true, "-7.0"},
    };
    for (const Case& c : cases) {
        char out[128];
        // The digit count is passed separately and the result is read by its returned length. No
        // Value is built here, so the test needs no fresh runtime.
        int len = digits_text(c.digits, static_cast<int>(std::string(c.digits).size()), c.x, c.a, c.neg, out);
        EXPECT_EQ(std::string(out, len), c.expect) << c.digits << " x=" << c.x << " a=" << c.a;
    }
}

namespace {

// The float m x 2^e at precision a (m given as Digits, least significant first).
Value float_of(int a, std::uint8_t sign, std::vector<Digit> m, std::int32_t e) {
    // The record points at this local buffer, so it is valid only until the function returns. The
    // caller must keep m within float_rec_words Digits.
    Digit buf[float_rec_words] = {};
    for (size_t i = 0; i < m.size(); ++i) buf[i] = m[i];
    // The exponent belongs to the lowest bit of m taken as an integer, so {3} with e = -1 is 1.5.
    FloatRec r{e, sign, static_cast<std::int16_t>(m.size()), buf};
    return make_float(a, r);
}

// In the 'G' and 'E' cases digits counts significant digits, while in the 'F' cases it counts
// places after the point. Only the 'F' cases pass precision_digits.
NumberFormat float_fmt(std::uint16_t style, int width, int digits, int precision_digits = 0) {
    NumberFormat f{};
    f.style = style;
    f.width = static_cast<std::int16_t>(width);
    f.digits = static_cast<std::uint16_t>(digits);
    f.precision_digits = static_cast<std::uint16_t>(precision_digits);
    return f;
}

}  // namespace

// Floats built from exact binary values (and sqrt(2) from its known 32-bit
// truncation 0xB504F333 x 2^-31) in the three forms.
TEST(FloatText, GeneralExponentialAndFixedForms) {
    fresh_runtime();
    float_prec = 2;
    // Each float is made right before it is printed (any constructor may
    // collect and move the others).
    struct Case {
        const char* name;
        Value (*make)();
        NumberFormat f;
        const char* expect;
    };
    // In general form the exponent letter follows the precision: S at 1, E at 2, D at 4. In the
    // 'E' form a small width costs digits: width 14 leaves 1.18059 of nine digits, and width 5
    // still prints ten columns with two digits. The double is exact, since 0x56BC75E2D631 x 2^20
    // is 10^20.
    const Case cases[] = {
        {"sqrt 2",
         [] {
             return float_of(2, 0, {0xF333, 0xB504}, -31);
         },
         float_fmt('G', 0, 9), "1.41421356"},
        {"1.5", [] { return float_of(2, 0, {3}, -1); }, float_fmt('G', 0, 9), "1.50000000"},
        {"-1.5", [] { return float_of(2, 0xFF, {3}, -1); }, float_fmt('G', 0, 9), "-1.50000000"},
        {"1234.5", [] { return float_of(2, 0, {2469}, -1); }, float_fmt('G', 0, 9), "1234.50000"},
        // 0x83126E97 x 2^-41 = 0.000999999999767...: the rounding carries.
        {"0.001",
         [] {
             return float_of(2, 0, {0x6E97, 0x8312}, -41);
         },
         float_fmt('G', 0, 9), "0.00100000000"},
        {"2^70", [] { return float_of(2, 0, {1}, 70); }, float_fmt('G', 0, 9), "1.18059162E21"},
        {"1e20 double",
         [] {
             return float_of(4, 0, {0xD631, 0x75E2, 0x56BC}, 20);
         },
         float_fmt('G', 0, 18), "1.00000000000000000D20"},
        {"2^70 short", [] { return float_of(1, 0, {1}, 70); }, float_fmt('G', 0, 5), "1.1806S21"},
        {"zero", [] { return make_float_zero(2); }, float_fmt('G', 0, 9), "0.0"},
        {"E 1.5 w20", [] { return float_of(2, 0, {3}, -1); }, float_fmt('E', 20, 9), "    1.50000000E+0000"},
        {"E -1.5 w20", [] { return float_of(2, 0xFF, {3}, -1); }, float_fmt('E', 20, 9), "   -1.50000000E+0000"},
        {"E 1.5 w5", [] { return float_of(2, 0, {3}, -1); }, float_fmt('E', 5, 9), " 1.5E+0000"},
        {"E 2^-20 w20", [] { return float_of(2, 0, {1}, -20); }, float_fmt('E', 20, 9), "    9.53674316E-0007"},
        {"E 2^70 w14", [] { return float_of(2, 0, {1}, 70); }, float_fmt('E', 14, 9), " 1.18059E+0021"},
        {"F 0.25 half up", [] { return float_of(2, 0, {1}, -2); }, float_fmt('F', 8, 1, 10), "     0.3"},
        {"F 0.0625 truncated", [] { return float_of(2, 0, {1}, -4); }, float_fmt('F', 8, 1, 10), "     0.0"},
        {"F 2.0", [] { return float_of(2, 0, {2}, 0); }, float_fmt('F', 10, 3, 10), "     2.000"},
        {"F -1234.5", [] { return float_of(2, 0xFF, {2469}, -1); }, float_fmt('F', 0, 2, 10), "-1234.50"},
        {"F zero", [] { return make_float_zero(2); }, float_fmt('F', 6, 2, 10), "  0.00"},
    };
    for (const Case& c : cases) {
        char text[320];
        // The new float goes straight into the call, so no other constructor runs between its
        // making and its conversion.
        int len = float_text(c.make(), text, c.f);
        EXPECT_EQ(std::string(text, len), c.expect) << c.name;
    }
}
