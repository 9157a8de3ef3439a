// Number scanning from text (the path of atoi, atof and readln): tokens,
// characters used, signs, digit groups, based literals and float records,
// checked against a separately written decimal reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "reader/scanner.h"
#include "tests/support/seed.h"

namespace {

// Reference: base-65536 digits (least significant first) of a digit string
// in base 2..16, by schoolbook multiply-add.
std::vector<std::uint16_t> ref_digits(const std::string& text, int base) {
    // Zero is the empty vector, since a leading '0' leaves no carry to push.
    std::vector<std::uint16_t> d;
    for (char c : text) {
        // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. Nothing is
        // validated here, so prefixes, signs and '_' must be removed by the caller.
        int v = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        // The new digit enters as the first carry, so one pass computes value * base + digit. For
        // "65536", 6553 * 10 + 6 leaves 0 in the low place and carries 1, giving {0, 1}.
        std::uint32_t carry = static_cast<std::uint32_t>(v);
        for (auto& x : d) {
            std::uint32_t t = x * static_cast<std::uint32_t>(base) + carry;
            x = static_cast<std::uint16_t>(t);
            carry = t >> 16;
        }
        while (carry) {
            d.push_back(static_cast<std::uint16_t>(carry));
            carry >>= 16;
        }
    }
    while (!d.empty() && d.back() == 0) d.pop_back();
    return d;
}

std::vector<std::uint16_t> literal_digits_now() {
    // The scanner leaves its result in the shared number_literal, so this has to be read before
    // the next scan.
    return std::vector<std::uint16_t>(number_literal.digits, number_literal.digits + number_literal.length);
}

struct IntCase {
    const char* text;
    int token;
    // Counts everything consumed, including leading blanks and the sign: "  -12 abc" uses 5.
    int used;
    int sign;  // 0 or 255
    const char* digits;  // reference text of the value
    int base;
};

TEST(ScanNumberText, IntegerForms) {
    // A point belongs to the number only if a digit follows it, so "1..10" and "2." both stop
    // after one character and remain integers. Blanks may stand between the sign and the digits,
    // as in "+ 7".
    const IntCase cases[] = {
        {"31", TOK_INTEGER, 2, 0, "31", 10},        {"  -12 abc", TOK_INTEGER, 5, 255, "12", 10},
        {"+ 7", TOK_INTEGER, 3, 0, "7", 10},        {"0x1F", TOK_INTEGER, 4, 0, "1f", 16},
        {"0X1f;", TOK_INTEGER, 4, 0, "1f", 16},     {"0o17", TOK_INTEGER, 4, 0, "17", 8},
        {"0y11111", TOK_INTEGER, 7, 0, "11111", 2}, {"1_000_000", TOK_INTEGER, 9, 0, "1000000", 10},
        {"65536", TOK_INTEGER, 5, 0, "65536", 10},  {"1..10", TOK_INTEGER, 1, 0, "1", 10},
        {"2.", TOK_INTEGER, 1, 0, "2", 10},         {"0", TOK_INTEGER, 1, 0, "0", 10},
    };
    for (const IntCase& c : cases) {
        // Starts at a value no scan should report, so a count that was never written fails the
        // check below.
        int used = -1;
        int tok = scan_number_text(c.text, static_cast<int>(std::string(c.text).size()), &used);
        EXPECT_EQ(tok, c.token) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        EXPECT_EQ(number_literal.sign, c.sign) << c.text;
        EXPECT_EQ(number_literal.exponent, 0) << c.text;
        EXPECT_EQ(literal_digits_now(), ref_digits(c.digits, c.base)) << c.text;
    }
}

TEST(ScanNumberText, Rejected) {
    // A letter directly after the digits spoils the whole number, while the blank in "  -12 abc"
    // or the ';' in "0X1f;" merely ends it. An exponent without a point ("1e5") and a base prefix
    // without a valid digit ("0x", "0yz") are refused too.
    const char* bad[] = {"12abc", "1e5", "1.5q", "0x", "abc", "", "-", "0yz"};
    for (const char* t : bad) {
        int used = -1;
        EXPECT_EQ(scan_number_text(t, static_cast<int>(std::string(t).size()), &used), TOK_BAD) << t;
    }
}

// Floats: mantissa digits without trailing zeros and the decimal exponent.
TEST(ScanNumberText, FloatRecord) {
    struct FloatCase {
        const char* text;
        const char* mantissa;
        int exponent;
        // 0 means that the precision is not checked for this row.
        int precision;
    };
    // The value is mantissa * 10^exponent, with the written exponent reduced by the number of
    // fraction digits and raised by one for each trailing zero dropped. "1.5x3" gives 15 and 3 - 1
    // = 2; "12.0l+1" starts as 120 with exponent 0 and becomes 12 with exponent 1.
    const FloatCase cases[] = {
        {"1.5", "15", -1, 0},    {"1.500", "15", -1, 0},  {"1.5d0", "15", -1, 4},  {"1.5x3", "15", 2, 12},
        {"1.5s-2", "15", -3, 1}, {"12.0l+1", "12", 1, 8}, {"0.001f0", "1", -3, 2}, {"100.0", "1", 2, 0},
    };
    for (const FloatCase& c : cases) {
        int used = -1;
        // Stops the test on a wrong token, since the record checked below would then not describe
        // this text.
        ASSERT_EQ(scan_number_text(c.text, static_cast<int>(std::string(c.text).size()), &used), TOK_FLOAT) << c.text;
        EXPECT_EQ(used, static_cast<int>(std::string(c.text).size())) << c.text;
        EXPECT_EQ(number_literal.exponent, c.exponent) << c.text;
        EXPECT_EQ(literal_digits_now(), ref_digits(c.mantissa, 10)) << c.text;
        if (c.precision) { EXPECT_EQ(literal_precision, c.precision) << c.text; }
    }
}

// Long random decimal and hex numbers, with '_' groups inserted, agree with
// the reference; lengths near the text limit included.
TEST(ScanNumberText, LongRandomNumbers) {
    unsigned seed = static_cast<unsigned>(test_seed(20240601));
    std::mt19937 rng(seed);
    // With the "0x" prefix the longest text is one character below the limit. The length check
    // further down therefore skips a case only if the limit is under 4002.
    const int lengths[] = {1, 5, 17, 300, 4000, STRING_NUMBER_LIMIT - 3};
    for (int len : lengths) {
        for (int base : {10, 16}) {
            std::string digits, text = base == 16 ? "0x" : "";
            for (int i = 0; i < len; ++i) {
                // The first digit may be 0. Both sides must then drop leading zeros for the digit
                // vectors to match.
                int v = static_cast<int>(rng() % static_cast<unsigned>(base));
                char c = "0123456789abcdef"[v];
                digits += c;
                text += c;
            }
            if (static_cast<int>(text.size()) > STRING_NUMBER_LIMIT) continue;
            int used = -1;
            ASSERT_EQ(scan_number_text(text.c_str(), static_cast<int>(text.size()), &used), TOK_INTEGER)
                << "seed " << seed << " length " << len << " base " << base;
            EXPECT_EQ(used, static_cast<int>(text.size()));
            EXPECT_EQ(literal_digits_now(), ref_digits(digits, base)) << "seed " << seed << " length " << len;
        }
    }
    // Groups: the same value with and without separators.
    std::string plain, grouped;
    // A '_' follows every fifth digit except the last, which makes 11 separators in 60 digits and
    // keeps the text from ending in one.
    for (int i = 0; i < 60; ++i) {
        char c = static_cast<char>('0' + rng() % 10);
        plain += c;
        grouped += c;
        if (i % 5 == 4 && i != 59) grouped += '_';
    }
    int used = 0;
    ASSERT_EQ(scan_number_text(grouped.c_str(), static_cast<int>(grouped.size()), &used), TOK_INTEGER);
    EXPECT_EQ(literal_digits_now(), ref_digits(plain, 10));
}

}  // namespace
