// Floats, decimal conversion and the elementary functions.
//
// Results are checked to the bit: every float Value is taken apart here by
// its documented layout (not by the code under test) and compared with
// intervals computed independently by fixtures/make_vectors.py (exact
// rationals for the basic operations, mpmath for the elementary functions).
// Hand-written tables cover the encodings, the limits and the rounding
// builtins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "arith/bits.h"
#include "arith/decimal.h"
#include "arith/elementary.h"
#include "arith/float.h"
#include "arith/integer.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "numtheory/bpsw.h"
#include "numtheory/modular.h"
#include "output/text.h"
#include "tests/support/runtime.h"

namespace {

// One number in a fixture: (-1)^sign * hex * 2^exp, with hex read as an integer. The digits are
// written at the full width of the precision with the leading bit set, which compare relies on
// when it orders two mantissas as strings.
struct FV {
    int sign;
    int exp;
    const char* hex;  // "" = zero
};
// One basic operation. prec is loaded into float_prec and is the precision of the result and of
// the bounds lo and hi; xp and yp are the operands' own precisions and may differ from it. Both
// bounds are inclusive.
struct OpCase {
    char op;
    int prec, xp;
    FV x;
    int yp;
    FV y, lo, hi;
};
// One function call, with fn the symbol to look up. y and yp are read just for arctan2. rp is the
// precision expected of the result, kept apart from prec because arctan takes over the precision
// of a float argument.
struct FnCase {
    const char* fn;
    int prec, xp;
    FV x;
    int yp;
    FV y;
    int rp;
    FV lo, hi;
};
// One power with an integer exponent. The base is built at the same precision that is loaded into
// float_prec.
struct PowCase {
    int prec;
    FV base;
    int exponent;
    FV lo, hi;
};
// One decimal conversion: x at precision prec, asked for n digits. The expected value reads as
// digits * 10^exponent, most significant digit first, so 0.5 with three digits is "500" and -3.
struct DecCase {
    int prec;
    FV x;
    int n;
    const char* digits;
    int exponent;
};

#include "fixtures/vectors.inc"

// --- runtime ------------------------------------------------------------------------------

void fresh_runtime() {
    // The runtime is set up first because the registrations below work on it. The tests then find
    // functions and constants such as sin, set_floatprec and pi by name through sym.
    test_fresh_runtime(0);
    text_symbol_register();
    arith_register();
    float_register();
    bits_register();
    numtheory_register();
    bpsw_register();
    elementary_register();
    capture_errors();
}

Value sym(const char* name) { return lookup_symbol(name).sym; }

// --- floats by their layout ----------------------------------------------------------------

// A decoded float: value = (-1)^sign * mant * 2^exp, mant as hex of the
// precision's full width (17 bits for short floats), "" for zero.
struct Bits {
    int prec = 0;
    int sign = 0;
    long exp = 0;
    std::string hex;
};

// A short float has 16 stored bits plus an implicit leading one, hence 17. The other precisions
// count 16-bit Digits, so p = 4 gives 64 bits.
int width_bits(int p) { return p == 1 ? 17 : 16 * p; }

std::string hex_of(const std::vector<unsigned>& digits_msf, int bits) {
    // digits most significant first, 16 bits each; trim to `bits`
    std::string s;
    char buf[8];
    for (unsigned d : digits_msf) {
        std::snprintf(buf, sizeof buf, "%04X", d);
        s += buf;
    }
    // Rounds the width up to whole hex characters and keeps that many from the right. For 17 bits,
    // {1, FFFF} becomes "0001FFFF" and is cut to the five characters "1FFFF". The digits passed in
    // must supply at least that many characters.
    int chars = (bits + 3) / 4;
    return s.substr(s.size() - chars);
}

// Tells three layouts apart by the tag: 64 to 127 is a short float held in the word itself, an odd
// tag from 129 on is a zero that carries just its precision, and an even tag from 130 on points to
// a heap object with a header and Digits. Other tags are reported as test failures.
Bits decode(Value v) {
    Bits b;
    unsigned tag = tag_of(v);
    if (tag >= 64 && tag < 128) {
        b.prec = 1;
        // The 13-bit exponent is split: the low five bits sit in the tag and the upper eight in
        // aux.
        int e = (tag & 31) | (aux_of(v) << 5);
        // Sign-extends the 13 bits. An exponent of -16 is stored as 0x1FF0 = 8176, and 8176 - 8192
        // gives -16 again.
        if (e & 0x1000) e -= 0x2000;
        // The lowest exponent pattern stands for zero, so the function returns before it fills in
        // a sign or mantissa.
        if (e == -4096) return b;
        b.sign = (tag & 32) ? 1 : 0;
        b.exp = e;
        // The leading one is not stored, so it is put back here as an extra top digit.
        b.hex = hex_of({1u, static_cast<unsigned>(payload_of(v))}, 17);
        return b;
    }
    if (tag >= 129 && (tag & 1)) {
        b.prec = static_cast<int>(tag - 129);
        return b;
    }
    EXPECT_TRUE(tag >= 130 && (tag & 1) == 0) << "not a float, tag " << tag;
    Cell* p = value_address(v);
    // The number of Digits is even and at most 12, so it fits in bits 1 to 3. The tag repeats it,
    // and the two copies must agree.
    int w = header_kind(*p) & 14;
    EXPECT_EQ(w, static_cast<int>(tag & 14));
    b.prec = w;
    // The 16-bit count field holds the exponent as a signed number, so it has to be sign-extended
    // before use.
    long e = static_cast<std::int16_t>(header_count(*p));
    // A wide exponent has 19 bits: count holds the upper 16 and bits 4 to 6 of the kind hold the
    // low three. For -32769 count is -4097 and the low bits are 7, since -4097 * 8 + 7 = -32769.
    if (tag & 32) e = e * 8 + ((header_kind(*p) >> 4) & 7);
    b.exp = e;
    b.sign = header_flag(*p) ? 1 : 0;
    // The Digits follow the header cell directly, least significant first. The loop below reverses
    // them for hex_of.
    const Digit* d = reinterpret_cast<const Digit*>(p + 1);
    std::vector<unsigned> msf;
    for (int i = w - 1; i >= 0; --i) msf.push_back(d[i]);
    EXPECT_TRUE(d[w - 1] & 0x8000) << "not normalised";
    b.hex = hex_of(msf, 16 * w);
    return b;
}

// Cuts the string into groups of four from the right, which yields the Digits least significant
// first, as the heap layout wants them. "1FFFF" becomes {FFFF, 1}.
std::vector<Digit> digits_of_hex(const char* hex) {
    std::vector<Digit> d;
    std::string s(hex);
    for (int end = static_cast<int>(s.size()); end > 0; end -= 4) {
        int start = end >= 4 ? end - 4 : 0;
        d.push_back(static_cast<Digit>(std::stoul(s.substr(start, end - start), nullptr, 16)));
    }
    return d;
}

// Builds a float Value of precision p by the layout, independently of make_float.
Value build(int p, const FV& f) {
    // Zeros need no heap cell. Since the longer precisions are even, 129 + p is odd, which is how
    // decode recognises them; precision 2 gives tag 131.
    if (f.hex[0] == 0) return p == 1 ? short_float_zero : make_word(129u + p, 0, 0);
    std::vector<Digit> d = digits_of_hex(f.hex);
    if (p == 1) {
        unsigned e = static_cast<unsigned>(f.exp) & 0x1FFF;
        // Just d[0] is stored. d[1] holds the implicit leading one and is dropped, so the hex
        // string must have that bit set for the value to come out right.
        return make_word(64u | (e & 31) | (f.sign ? 32u : 0u), e >> 5, d[0]);
    }
    // The narrow form has a signed 16-bit exponent field; anything outside it needs the 32 bit in
    // the tag and the three extra exponent bits.
    bool wide = f.exp < -32768 || f.exp > 32767;
    Cell* c;
    // One cell for the header and one for each pair of Digits. The allocation can start a
    // collection, so a caller that still holds another heap Value must keep it on a stack
    // meanwhile.
    Value v = heap_alloc(128u + p + (wide ? 32u : 0u), 1 + p / 2, &c);
    // Splits the exponent the way decode joins it: 32773 puts 5 into the kind and 4096 into the
    // count, as 4096 * 8 + 5 = 32773.
    unsigned kind = static_cast<unsigned>(p) | (wide ? (static_cast<unsigned>(f.exp) & 7) << 4 : 0u);
    unsigned count = static_cast<unsigned>(wide ? (f.exp >> 3) : f.exp) & 0xFFFF;
    c[0] = make_header(kind, f.sign ? 0xFF : 0, count);
    Digit* m = reinterpret_cast<Digit*>(c + 1);
    for (int i = 0; i < p; ++i) m[i] = i < static_cast<int>(d.size()) ? d[i] : 0;
    return v;
}

// Signed comparison of a result with a fixture bound of the same precision.
int compare(const Bits& r, const FV& f) {
    bool rz = r.hex.empty(), fz = f.hex[0] == 0;
    int rs = rz ? 0 : (r.sign ? -1 : 1);
    int fs = fz ? 0 : (f.sign ? -1 : 1);
    // Negative, zero and positive rank as -1, 0 and 1, so differing signs settle the order before
    // any magnitude is looked at.
    if (rs != fs) return rs < fs ? -1 : 1;
    if (rs == 0) return 0;
    int c;
    // Both mantissas are normalised to the same width, so the larger exponent means the larger
    // magnitude. With equal exponents, upper-case hex strings of equal length sort in the same
    // order as the numbers they spell.
    if (r.exp != f.exp) c = r.exp < f.exp ? -1 : 1;
    else c = r.hex < std::string(f.hex) ? -1 : (r.hex == f.hex ? 0 : 1);
    // Up to here c compares magnitudes; for two negative numbers the order is reversed.
    return rs < 0 ? -c : c;
}

std::string show(const Bits& b) {
    if (b.hex.empty()) return "0";
    return std::string(b.sign ? "-" : "") + b.hex + "p" + std::to_string(b.exp);
}
std::string show(const FV& f) {
    if (f.hex[0] == 0) return "0";
    return std::string(f.sign ? "-" : "") + f.hex + "p" + std::to_string(f.exp);
}

// A float of precision p with the given value mant * 2^exp (mant < 2^63).
Value float_of(int p, unsigned long long mant, long exp, bool negative = false) {
    int bits = width_bits(p);
    // Shifts the leading one up to bit 63 and lowers the exponent by one for each step, which
    // leaves the value unchanged. The test for zero keeps the loop from running forever.
    while (mant && !(mant >> 63)) {
        mant <<= 1;
        --exp;
    }
    // mant now has 64 bits; cut or extend to `bits`
    std::vector<unsigned> msf = {static_cast<unsigned>(mant >> 48), static_cast<unsigned>((mant >> 32) & 0xFFFF),
                                 static_cast<unsigned>((mant >> 16) & 0xFFFF), static_cast<unsigned>(mant & 0xFFFF)};
    std::string hex = hex_of(msf, 64);
    long e = exp;
    if (bits < 64) {
        // drop 64 - bits low bits (exact for the values used here)
        unsigned long long m = mant >> (64 - bits);
        // Each bit cut off at the bottom raises the exponent by one. For 1.0 at precision 2 the
        // shift above leaves 2^63 * 2^-63, and dropping 32 bits gives 80000000 * 2^-31.
        e += 64 - bits;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%0*llX", (bits + 3) / 4 & 15, m);
        hex = buf;
    } else {
        // Wider precisions get zero digits appended, and the exponent falls by the same number of
        // bits: 1.0 at precision 12 ends up with exponent -191.
        hex += std::string((bits - 64) / 4, '0');
        e -= bits - 64;
    }
    // FV holds just a pointer, so the characters need an owner. build reads them during the call
    // below, before a later push_back can move the strings.
    static std::vector<std::string> keep;
    keep.push_back(hex);
    return build(p, FV{negative ? 1 : 0, static_cast<int>(e), keep.back().c_str()});
}

// An integer Value of at most 4 Digits, read by its layout.
long long int_of(Value v) {
    long long m;
    bool neg;
    if (tag_of(v) == tag_fixnum) {
        // A fixnum is stored as sign and magnitude: the payload is the absolute value and a
        // non-zero aux marks a negative number.
        m = payload_of(v);
        neg = aux_of(v) != 0;
    } else {
        EXPECT_EQ(tag_of(v), tag_bignum);
        m = 0;
        // Bignum Digits lie least significant first, so the loop starts at the top one and
        // multiplies by 65536 at each step.
        for (int i = bignum_length(v) - 1; i >= 0; --i) m = m * 65536 + bignum_digits(v)[i];
        neg = header_flag(*value_address(v)) != 0;
    }
    return neg ? -m : m;
}

// x op y with both operands built fresh: the first is kept on work_stack
// while the second is made, so a collection cannot leave it stale.
template <class FX, class FY>
Value binop(FloatOp op, FX fx, FY fy) {
    work_push(fx());
    Value y = fy();
    Value x = work_pop();
    return float_binary_op(sym("float"), op, x, y);
}
// The comparison counterpart of binop, with the same protection for the first operand.
template <class FX, class FY>
int compare_fresh(FX fx, FY fy) {
    work_push(fx());
    Value y = fy();
    Value x = work_pop();
    return float_compare_values(x, y);
}

// The runtime is built once and shared by all tests of the suite, so what one test leaves behind
// reaches the next. SetUp therefore restores what the tests change most: float_prec goes back to
// two Digits and pending error text is thrown away.
class FloatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fresh_runtime(); }
    void SetUp() override {
        float_prec = 2;
        take_errors();
    }
};

// --- the reference vectors --------------------------------------------------------------------

TEST_F(FloatTest, BasicOperationsMatchExactTruncation) {
    int failures = 0;
    for (const OpCase& c : op_cases) {
        // Must be set before the operation, because the result takes its precision from float_prec
        // and not from the operands.
        float_prec = c.prec;
        Value x = build(c.xp, c.x);
        // Building y may allocate and move x, so x waits on the work stack and is read back from
        // there.
        work_push(x);
        Value y = build(c.yp, c.y);
        x = work_pop();
        FloatOp op = c.op == '+' ? float_op_add
            : c.op == '-'        ? float_op_sub
            : c.op == '*'        ? float_op_mul
                                 : float_op_div;
        Value r = float_binary_op(sym("float"), op, x, y);
        Bits b = decode(r);
        EXPECT_EQ(b.prec, c.prec);
        if (compare(b, c.lo) < 0 || compare(b, c.hi) > 0) {
            // Prints the first nine mismatches; the others are still counted, and the check after
            // the loop fails for any of them.
            if (++failures < 10)
                ADD_FAILURE() << show(Bits{0, c.x.sign, c.x.exp, c.x.hex}) << " " << c.op << " "
                              << show(Bits{0, c.y.sign, c.y.exp, c.y.hex}) << " at " << c.prec << ": got " << show(b)
                              << ", want [" << show(c.lo) << ", " << show(c.hi) << "]";
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(take_errors(), "");
}

TEST_F(FloatTest, ElementaryFunctionsWithinTheirBounds) {
    int failures = 0;
    for (const FnCase& c : fn_cases) {
        float_prec = c.prec;
        std::vector<Value> args;
        // The handler is called directly with its argument count and finds the arguments on the
        // argument stack. It leaves them there, so each branch drops as many as were pushed.
        arg_push(build(c.xp, c.x));
        if (std::string(c.fn) == "arctan2") arg_push(build(c.yp, c.y));
        Value r;
        if (std::string(c.fn) == "arctan2") {
            r = symbol_handler(sym("arctan2"))(2);
            arg_drop(2);
        } else {
            r = symbol_handler(sym(c.fn))(1);
            arg_drop(1);
        }
        Bits b = decode(r);
        // Compared with rp and not prec, because the result does not follow float_prec for every
        // function.
        EXPECT_EQ(b.prec, c.rp) << c.fn;
        if (compare(b, c.lo) < 0 || compare(b, c.hi) > 0) {
            if (++failures < 15)
                ADD_FAILURE() << c.fn << "(" << show(c.x) << (std::string(c.fn) == "arctan2" ? ", " + show(c.y) : "")
                              << ") at " << c.prec << ": got " << show(b) << ", want [" << show(c.lo) << ", "
                              << show(c.hi) << "]";
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(take_errors(), "");
}

// base ** n through the logarithm, the product and the exponential: within
// one unit below the exact power (10.0 ** 20 lost ten units at single
// precision when the logarithm was cut to the working Digits).
TEST_F(FloatTest, PowersStayWithinOneUnitOfTheExactValue) {
    int failures = 0;
    for (const PowCase& c : pow_cases) {
        float_prec = c.prec;
        Value r = float_binary_op(sym("float"), float_op_pow, build(c.prec, c.base), make_integer32(c.exponent));
        Bits b = decode(r);
        EXPECT_EQ(b.prec, c.prec);
        if (compare(b, c.lo) < 0 || compare(b, c.hi) > 0) {
            if (++failures < 10)
                ADD_FAILURE() << show(c.base) << " ** " << c.exponent << " at " << c.prec << ": got " << show(b)
                              << ", want [" << show(c.lo) << ", " << show(c.hi) << "]";
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(take_errors(), "");
}

TEST_F(FloatTest, DecimalDigitsRoundHalfUp) {
    // Both buffers are sized for 60 decimal digits, which is therefore the largest n a case may
    // ask for.
    Digit rec[decimal_rec_words(60)], work[decimal_work_words(60)];
    for (const DecCase& c : dec_cases) {
        Value x = build(c.prec, c.x);
        FloatRec r{0, 0, 0, rec};
        int n = float_to_decimal(c.n, x, r, work);
        ASSERT_EQ(n, c.n);
        std::string digits;
        // The result is packed four decimal digits to a Digit, with the least significant in the
        // lowest four bits. Walking i downwards yields the usual reading order: 0x500 with n = 3
        // becomes "500".
        for (int i = n - 1; i >= 0; --i)
            digits.push_back(static_cast<char>('0' + ((rec[i / 4] >> (4 * (i % 4))) & 15)));
        EXPECT_EQ(digits, c.digits) << show(c.x);
        EXPECT_EQ(r.exponent, c.exponent) << show(c.x);
    }
}

TEST_F(FloatTest, StoredConstantsAreTruncatedFractions) {
    struct {
        const Digit* c;
        const char* hex;
    } table[] = {{ln2_constant, ln2_hex}, {pi4_constant, pi4_hex}, {arctan_quarter_constant, atq_hex}};
    for (auto& t : table) {
        // The first word of each constant is 14, and the fraction follows in words 1 to 13, least
        // significant first. Thirteen Digits make the 208 bits compared below.
        EXPECT_EQ(t.c[0], 14);
        std::vector<unsigned> msf;
        for (int i = 13; i >= 1; --i) msf.push_back(t.c[i]);
        EXPECT_EQ(hex_of(msf, 208), t.hex);
    }
    for (int j = 0; j < 8; ++j) EXPECT_EQ(log_table[j], log_table_ref[j]) << j;
    // pi: 192 bits of the pi/4 fraction, times 4
    Bits pi = decode(symbol_value(sym("pi")));
    EXPECT_EQ(pi.prec, 12);
    // The mantissa is the top 192 bits of the pi/4 fraction, that is mant * 2^-192. Multiplying by
    // 4 only adds 2 to the exponent, which gives -190.
    EXPECT_EQ(pi.exp, -190);
    EXPECT_EQ(pi.hex, std::string(pi4_hex).substr(0, 48));
}

// --- encodings ------------------------------------------------------------------------------------

TEST_F(FloatTest, NarrowAndWideExponentsRoundTrip) {
    struct {
        int prec;
        long exp;
        bool wide;
    } table[] = {
        {2, 32767, false}, {2, 32768, true},   {4, -32768, false}, {4, -32769, true},
        {8, 79000, true},  {12, -79000, true}, {12, 5, false},
    };
    for (auto& t : table) {
        Digit d[12] = {0};
        // A set bit at each end of the mantissa shows up any Digit that is lost, shifted or
        // swapped on the way through make_float and back.
        d[t.prec - 1] = 0xC000;
        d[0] |= 1;
        FloatRec r{static_cast<std::int32_t>(t.exp), 0xFF, static_cast<std::int16_t>(t.prec), d};
        Value v = make_float(t.prec, r);
        // The table sits on both sides of the signed 16-bit range, so 32767 must still use the
        // narrow form and 32768 the wide one.
        EXPECT_EQ(tag_of(v), 128u + t.prec + (t.wide ? 32u : 0u)) << t.exp;
        Bits b = decode(v);
        EXPECT_EQ(b.exp, t.exp);
        EXPECT_EQ(b.sign, 1);
        // The value was first read by layout with decode; now float_unpack has to return the same
        // exponent and Digits.
        FloatRec u;
        float_unpack(t.prec, v, u);
        EXPECT_EQ(u.exponent, t.exp);
        EXPECT_EQ(u.digits[0], 1);
        EXPECT_EQ(u.digits[t.prec - 1], 0xC000);
    }
}

TEST_F(FloatTest, ShortFloatImplicitBitAndLimits) {
    // 1.0 as a short float: (65536 + 0) * 2^-16
    Digit d[2] = {0, 0x8000};
    // The record is an integer mantissa times a power of two: 80000000 * 2^-31 = 1.0.
    FloatRec one{-31, 0, 2, d};
    Value v = make_float(1, one);
    EXPECT_EQ(v, make_word(64u | ((-16u) & 31), ((-16u) >> 5) & 0xFF, 0));
    // the 16 bits after the implicit one are kept, the rest chopped
    Digit e[2] = {0xFFFF, 0xFFFF};
    FloatRec all{0, 0xFF, 2, e};
    Bits b = decode(make_float(1, all));
    // 32 one bits are cut to the top 17. The 15 bits dropped move the exponent from 0 to 15, and
    // no carry occurs as it would with rounding.
    EXPECT_EQ(b.hex, "1FFFF");
    EXPECT_EQ(b.exp, 15);
    EXPECT_EQ(b.sign, 1);
    // exponent field range -4095..4095
    struct {
        long exp;
        bool zero;
        bool overflow;
    } table[] = {{-4095, false, false}, {-4096, true, false}, {4095, false, false}, {4096, false, true}};
    for (auto& t : table) {
        Digit m[2] = {0, 0x8000};
        // Going from 32 to 17 mantissa bits raises the exponent by 15, so 15 is subtracted here to
        // land exactly on the exponent under test.
        FloatRec r{static_cast<std::int32_t>(t.exp - 15), 0, 2, m};
        Value s = make_float(1, r);
        if (t.overflow) {
            // The two ends differ: too large an exponent prints a message and returns abort_value,
            // while too small a one quietly becomes zero.
            EXPECT_EQ(s, abort_value);
            EXPECT_EQ(take_errors(), "short_float: arithmetic overflow\n");
        } else if (t.zero) {
            EXPECT_EQ(s, short_float_zero);
        } else {
            EXPECT_EQ(decode(s).exp, t.exp);
        }
    }
    // halving the smallest short float gives the short-float zero
    float_prec = 1;
    Value smallest = build(1, FV{0, -4095, "10000"});
    EXPECT_EQ(float_binary_op(sym("float"), float_op_div, smallest, make_fixnum(2)), short_float_zero);
    // Doubling this value would need exponent 4096, one past the limit.
    Value largest = build(1, FV{0, 4095, "1FFFF"});
    EXPECT_EQ(float_binary_op(sym("float"), float_op_mul, largest, make_fixnum(2)), abort_value);
    EXPECT_NE(take_errors().find("arithmetic overflow"), std::string::npos);
}

TEST_F(FloatTest, DecodeFloat) {
    struct {
        int prec;
        long mant;
        long exp;
    } table[] = {
        {2, 2147483648L, -31},
        {1, 65536, -16},
        {4, 0, 0},
    };
    for (auto& t : table) {
        // 1.0 decodes to its full-width mantissa: 2^31 * 2^-31 at precision 2 and 2^16 * 2^-16 for
        // a short float. Zero gives 0 for both parts.
        Value x = t.mant ? float_of(t.prec, 1, 0) : make_float_zero(t.prec);
        Value vec = call(sym("decode_float"), {x});
        ASSERT_EQ(tag_of(vec), tag_vector);
        // Cell 0 of the vector is its header; mantissa and exponent follow in cells 1 and 2.
        Value m = value_address(vec)[1], e = value_address(vec)[2];
        EXPECT_EQ(int_of(m), t.mant);
        EXPECT_EQ(int_of(e), t.exp);
    }
    // an integer is converted at float_prec first; the mantissa is signed
    float_prec = 1;
    Value vec = call(sym("decode_float"), {make_small_int(-3)});
    // 3 at 17 bits is 98304 * 2^-15, and 98304 = 65536 + 32768. The sign goes with the mantissa.
    EXPECT_EQ(int_of(value_address(vec)[1]), -(65536 + 32768));
    EXPECT_EQ(int_of(value_address(vec)[2]), -15);
    EXPECT_EQ(call(sym("decode_float"), {make_string_text("x")}), abort_value);
    EXPECT_EQ(take_errors(), "decode_float: float number expected: \"x\"\n");
}

// --- limits ------------------------------------------------------------------------------------------

TEST_F(FloatTest, ProductAndQuotientExponentLimits) {
    // With 1.0 as the other operand the working record of x * 1.0 has the
    // exponent of x minus 15 and that of x / 1.0 the exponent of x minus 1
    // (single precision, three working Digits).
    struct {
        // All eight rows agree on one rule: the working exponent must stay strictly between -79744
        // and 79744. A product with 79758 works at 79743 and passes, while 79759 works at 79744
        // and overflows; a quotient reaches the same bounds with 79744 and 79745.
        FloatOp op;
        long exp;
        const char* outcome;
    } table[] = {
        {float_op_mul, 79758, "same"},  {float_op_mul, 79759, "overflow"}, {float_op_mul, -79728, "same"},
        {float_op_mul, -79729, "zero"}, {float_op_div, 79744, "same"},     {float_op_div, 79745, "overflow"},
        {float_op_div, -79742, "same"}, {float_op_div, -79743, "zero"},
    };
    for (auto& t : table) {
        Value r = binop(
            t.op,
            [&] {
                // The lowest mantissa bit is set, so the outcome "same" also proves that no bit
                // was lost.
                return build(2, FV{0, static_cast<int>(t.exp), "80000001"});
            },
            [] { return float_of(2, 1, 0); });
        // abort_value has to be sorted out first, because decode accepts just floats.
        std::string outcome = r == abort_value                      ? "overflow"
            : decode(r).hex.empty()                                 ? "zero"
            : decode(r).exp == t.exp && decode(r).hex == "80000001" ? "same"
                                                                    : "other";
        EXPECT_EQ(outcome, t.outcome) << t.op << " " << t.exp;
        take_errors();
    }
    EXPECT_EQ(max_exponent, 79744);
    EXPECT_EQ(MAX_DECIMAL_EXPONENT, 23922);
    EXPECT_EQ(max_exp_arg, 55261);
}

TEST_F(FloatTest, ExpLogAndReductionLimits) {
    float_prec = 4;
    // 55261 equals max_exp_arg and is the first integer refused; 55260 below still has a result.
    EXPECT_EQ(call(sym("exp"), {make_fixnum(55261)}), abort_value);
    EXPECT_EQ(take_errors(), "exp: arithmetic overflow\n");
    Bits big = decode(call(sym("exp"), {make_fixnum(55260)}));
    // 55260 / ln 2 is about 79723.3, and a 64-bit integer mantissa takes off another 63, so the
    // exponent is near 79660 and needs the wide form.
    EXPECT_GT(big.exp, 79000);
    // Underflow gives the zero of the current precision without a message; the exact match on the
    // redmod text further down would fail if one had been left.
    EXPECT_EQ(call(sym("exp"), {make_integer32(-100000)}), make_float_zero(4));
    EXPECT_EQ(decode(call(sym("exp"), {make_fixnum(0)})).hex, "8000000000000000");
    // the reduction quotient must stay below 2^31: 2^31 * pi/4 is about 1.6866e9
    EXPECT_EQ(call(sym("sin"), {float_of(4, 1, 34)}), abort_value);
    EXPECT_EQ(take_errors(), "redmod: arithmetic overflow\n");
    // 2^31 * pi/4 is about 1686629713.07, so this is the first integer over the limit and the cos
    // call below uses the last one under it.
    EXPECT_EQ(call(sym("sin"), {float_of(4, 1686629714ULL, 0)}), abort_value);
    take_errors();
    EXPECT_NE(call(sym("cos"), {float_of(4, 1686629713ULL, 0)}), abort_value);
    EXPECT_EQ(take_errors(), "");
    struct {
        const char* fn;
        unsigned long long mant;
        long exp;
        bool neg;
        const char* message;
    } errors[] = {
        {"log", 0, 0, false, "log: positive number expected: 0"},
        {"log", 1, 0, true, "log: positive number expected: -1"},
        {"sqrt", 1, 0, true, "sqrt: non-negative number expected: -1"},
        {"arcsin", 3, -1, false, "arcsin: argument out of range: 1.5"},
        {"arccos", 1, 80, true, "arccos: argument out of range: -1.2"},
    };
    for (auto& e : errors) {
        Value arg = e.mant == 0 ? make_fixnum(0) : float_of(2, e.mant, e.exp, e.neg);
        EXPECT_EQ(call(sym(e.fn), {arg}), abort_value) << e.fn;
        // Just the start of the message is compared, since a float may print with more digits:
        // -2^80 is about -1.2089e24 and the table stops at -1.2.
        EXPECT_EQ(take_errors().substr(0, std::string(e.message).size()), e.message);
    }
    EXPECT_EQ(call(sym("arctan2"), {make_fixnum(0), make_fixnum(0)}), abort_value);
    EXPECT_EQ(take_errors(), "arctan: arithmetic overflow\n");
}

TEST_F(FloatTest, PrecisionOfResults) {
    float_prec = 4;
    // arctan follows its float argument, sin always float_prec
    EXPECT_EQ(decode(call(sym("arctan"), {float_of(1, 1, 0)})).prec, 1);
    EXPECT_EQ(decode(call(sym("arctan"), {make_fixnum(1)})).prec, 4);
    EXPECT_EQ(decode(call(sym("sin"), {float_of(1, 1, 0)})).prec, 4);
    EXPECT_EQ(decode(call(sym("float"), {make_fixnum(3), sym("long_float")})).prec, 8);
    EXPECT_EQ(decode(call(sym("frac"), {float_of(8, 5, -2)})).prec, 8);
    // With operands of 12 and 1 the sum has neither precision but that of float_prec.
    EXPECT_EQ(decode(float_binary_op(sym("float"), float_op_add, float_of(12, 1, 0), float_of(1, 1, 0))).prec, 4);
    // sqrt(4) = 2.0 exactly, sqrt(2) chopped
    EXPECT_EQ(decode(call(sym("sqrt"), {make_fixnum(4)})).hex, "8000000000000000");
    float_prec = 2;
    Bits root2 = decode(call(sym("sqrt"), {make_fixnum(2)}));
    EXPECT_EQ(root2.hex, "B504F333");  // floor(sqrt(2) * 2^31)
    EXPECT_EQ(root2.exp, -31);
    // 1/3 is chopped, not rounded
    Bits third = decode(float_binary_op(sym("float"), float_op_div, make_fixnum(1), make_fixnum(3)));
    // The bits of 1/3 go on with 1010..., so rounding to nearest would have ended in AB.
    EXPECT_EQ(third.hex, "AAAAAAAA");
    EXPECT_EQ(third.exp, -33);
    // log 2 is the stored constant truncated
    EXPECT_EQ(decode(call(sym("log"), {make_fixnum(2)})).hex, "B17217F7");
}

// --- builtins ------------------------------------------------------------------------------------------

TEST_F(FloatTest, RoundingBuiltins) {
    // value = mant * 2^exp; expected trunc, round, floor as integers, frac as mant' * 2^exp'
    struct {
        unsigned long long mant;
        long exp;
        bool neg;
        // trunc goes towards zero, floor goes down, and round takes halves away from zero: -2.5
        // gives -2, -3 and -3. The fraction is x minus trunc(x) and keeps the sign of x, here
        // -0.5.
        int trunc, round, floor;
        long long fmant;
        long fexp;
    } table[] = {
        {5, -1, false, 2, 3, 2, 1, -1},  // 2.5
        {5, -1, true, -2, -3, -3, -1, -1},  // -2.5
        {12, -2, true, -3, -3, -3, 0, 0},  // -3.0 exactly: no fraction
        {1, -1, true, 0, -1, -1, -1, -1},  // -0.5
        {5, -2, true, -1, -1, -2, -1, -2},  // -1.25
        {49, -4, false, 3, 3, 3, 1, -4},  // 3.0625
        {19, -3, true, -2, -2, -3, -3, -3},  // -2.375
    };
    // Covers both storage forms: short floats inside the word, and heap floats of the smallest and
    // the largest size.
    for (int p : {1, 2, 12}) {
        for (auto& t : table) {
            Value x = float_of(p, t.mant, t.exp, t.neg);
            EXPECT_EQ(call(sym("trunc"), {x}), make_small_int(t.trunc)) << p << " " << t.mant;
            EXPECT_EQ(call(sym("round"), {x}), make_small_int(t.round)) << p << " " << t.mant;
            EXPECT_EQ(call(sym("floor"), {x}), make_small_int(t.floor)) << p << " " << t.mant;
            Value f = call(sym("frac"), {x});
            Bits fb = decode(f);
            EXPECT_EQ(fb.prec, p);
            if (t.fmant == 0) {
                EXPECT_TRUE(fb.hex.empty());
            } else {
                Bits want = decode(float_of(p, static_cast<unsigned long long>(t.fmant < 0 ? -t.fmant : t.fmant),
                                            t.fexp, t.fmant < 0));
                EXPECT_EQ(show(fb), show(want)) << p << " " << t.mant;
            }
        }
    }
    // -2.4 rounds to -2; integers pass unchanged, frac of an integer is the float zero
    float_prec = 2;
    Value m24 = float_binary_op(sym("float"), float_op_div, make_small_int(-12), make_fixnum(5));
    EXPECT_EQ(call(sym("round"), {m24}), make_small_int(-2));
    EXPECT_EQ(call(sym("trunc"), {make_small_int(-7)}), make_small_int(-7));
    EXPECT_EQ(call(sym("frac"), {make_fixnum(3)}), make_float_zero(2));
    // a large float converts to a long integer: 2^100 + 2^69
    Value big = float_of(4, (1ULL << 31) + 1, 69);
    Value ib = call(sym("floor"), {big});
    ASSERT_EQ(tag_of(ib), tag_bignum);
    // Bit 100 lies in Digit 6 as bit 4, worth 16, and bit 69 lies in Digit 4 as bit 5, worth 32.
    // That makes seven Digits in all.
    EXPECT_EQ(bignum_length(ib), 7);
    EXPECT_EQ(bignum_digits(ib)[6], 16);
    EXPECT_EQ(bignum_digits(ib)[4], 32);
    EXPECT_EQ(call(sym("round"), {make_string_text("a")}), abort_value);
    EXPECT_EQ(take_errors(), "round: number expected: \"a\"\n");
}

TEST_F(FloatTest, PrecisionSelection) {
    struct {
        Value arg;
        int bits;
        int prec;
    } table[] = {
        {make_fixnum(100), 128, 8},
        {make_fixnum(17), 17, 1},
        {make_fixnum(18), 32, 2},
        {make_small_int(-64), 64, 4},
        {make_fixnum(500), 192, 12},
        {0, 64, 4},
        {0, 64, 4},
    };
    // Set after the table because these two arguments are not plain numbers. The row order
    // matters: the string row expects the 64 bits that double_float selected just before it.
    table[5].arg = sym("double_float");
    table[6].arg = make_string_text("x");  // anything else keeps the precision
    for (auto& t : table) {
        // A requested bit count is rounded up to the next width on offer, so 18 gives 32 and 100
        // gives 128. The sign is ignored, and 500 is held at the largest width, 192.
        EXPECT_EQ(call(sym("set_floatprec"), {t.arg}), make_fixnum(t.bits));
        EXPECT_EQ(float_prec, t.prec);
    }
    EXPECT_EQ(call(sym("get_floatprec"), {}), make_fixnum(64));
    // Given a precision name or a float, get_floatprec reports the width of that argument; for an
    // ordinary integer it reports the current setting.
    EXPECT_EQ(call(sym("get_floatprec"), {sym("extended_float")}), make_fixnum(192));
    EXPECT_EQ(call(sym("get_floatprec"), {float_of(1, 1, 0)}), make_fixnum(17));
    EXPECT_EQ(call(sym("get_floatprec"), {make_float_zero(8)}), make_fixnum(128));
    EXPECT_EQ(call(sym("get_floatprec"), {make_fixnum(5)}), make_fixnum(64));
    // float with a non-number prints the message and returns the argument
    Value s = make_string_text("q");
    EXPECT_EQ(call(sym("float"), {s}), s);
    EXPECT_EQ(take_errors(), "float: number expected: \"q\"\n");
}

TEST_F(FloatTest, ComparisonsAndPowers) {
    float_prec = 2;
    auto half = [] { return float_of(2, 1, -1); };
    auto mhalf = [] { return float_of(2, 1, -1, true); };
    EXPECT_EQ(float_compare_values(make_fixnum(1), float_of(2, 1, 0)), 0);
    EXPECT_EQ(float_compare_values(mhalf(), make_float_zero(2)), -1);
    EXPECT_EQ(float_compare_values(make_float_zero(2), half()), -1);
    EXPECT_EQ(float_compare_values(float_of(12, 3, 0), float_of(1, 3, 0)), 0);
    // 1 + 2^-40 needs 41 bits. The answer 1 shows that operands are not cut to the 32 bits of
    // float_prec before they are compared.
    EXPECT_EQ(float_compare_values(float_of(12, (1ULL << 40) + 1, -40), make_fixnum(1)), 1);
    EXPECT_EQ(compare_fresh([] { return float_of(4, 3, 0, true); }, [] { return float_of(4, 2, 0, true); }), -1);
    EXPECT_EQ(compare_fresh([] { return float_of(8, 5, -3); }, [] { return float_of(2, 5, -3); }), 0);
    // powers through the logarithm and the exponential
    Value r = float_binary_op(sym("float"), float_op_pow, float_of(2, 8, 0, true), make_fixnum(3));
    Bits b = decode(r);
    EXPECT_EQ(b.sign, 1);
    // The fixed scale 2^-23 fits a result just under 512, whose mantissa is close to 2^32. The
    // true power is approached from below, so exact equality is not asked for.
    EXPECT_NEAR(static_cast<double>(std::stoull(b.hex, nullptr, 16)) * 0x1p-23, 512.0, 1e-5);
    Bits q = decode(float_binary_op(sym("float"), float_op_pow, make_fixnum(2), make_small_int(-2)));
    EXPECT_NEAR(static_cast<double>(std::stoull(q.hex, nullptr, 16)) * std::ldexp(1.0, static_cast<int>(q.exp)), 0.25,
                1e-8);
    // An exponent of zero gives 1.0 even for base zero. Otherwise a zero base is accepted with a
    // positive exponent and refused with a negative one, as the next checks show.
    EXPECT_EQ(decode(float_binary_op(sym("float"), float_op_pow, make_float_zero(2), make_fixnum(0))).hex, "80000000");
    EXPECT_EQ(float_binary_op(sym("float"), float_op_pow, make_float_zero(2), make_fixnum(3)), make_float_zero(2));
    EXPECT_EQ(binop(
                  float_op_pow, [] { return float_of(2, 8, 0, true); },
                  [] { return float_binary_op(sym("float"), float_op_div, make_fixnum(1), make_fixnum(3)); }),
              abort_value);
    EXPECT_EQ(take_errors(), "float: positive number expected: -8.00000000\n");
    EXPECT_EQ(float_binary_op(sym("float"), float_op_pow, make_float_zero(2), make_small_int(-1)), abort_value);
    EXPECT_EQ(take_errors(), "float: positive number expected: 0.0\n");
    EXPECT_EQ(float_binary_op(sym("float"), float_op_div, half(), make_float_zero(4)), abort_value);
    EXPECT_NE(take_errors().find("division by zero"), std::string::npos);
}

TEST_F(FloatTest, DecimalConversionEdges) {
    Digit rec[decimal_rec_words(60)], work[decimal_work_words(60)];
    FloatRec r{0, 0, 0, rec};
    EXPECT_EQ(float_to_decimal(3, float_of(2, 1, -1), r, work), 3);
    // 0.5 with three digits is 500 * 10^-3, packed as one decimal digit per four bits.
    EXPECT_EQ(rec[0], 0x500);
    EXPECT_EQ(r.exponent, -3);
    EXPECT_EQ(float_to_decimal(3, float_of(2, 1999, -1), r, work), 3);  // 999.5
    // 999.5 rounds up to 1000, which no longer fits three digits. It becomes 100 and the exponent
    // goes up to 1.
    EXPECT_EQ(rec[0], 0x100);
    EXPECT_EQ(r.exponent, 1);
    EXPECT_EQ(float_to_decimal(5, make_float_zero(2), r, work), 0);
    struct {
        unsigned long long mant;
        long exp;
        int t;
    } table[] = {{1, 0, 0}, {1, -1, 0}, {1, 10, 3}, {1, -10, -3}};
    for (auto& t : table) {
        Digit d[1] = {static_cast<Digit>(t.mant)};
        FloatRec x{static_cast<std::int32_t>(t.exp), 0, 1, d};
        // The result is not the floor of the decimal logarithm: 0.5 has logarithm -0.30 and gives
        // 0, and 2^-10 has -3.01 and gives -3.
        EXPECT_EQ(float_decimal_exponent(x), t.t) << t.exp;
    }
    // 0.1 from its digits: chopped at every precision
    Digit m[float_rec_words];
    m[0] = 1;
    // On input the exponent is a power of ten, so this is 1 * 10^-1. After a successful conversion
    // the same record holds a binary float that make_float can take.
    FloatRec lit{-1, 0, 1, m};
    ASSERT_NE(float_from_decimal(4, lit, work), float_overflow);
    Bits tenth = decode(make_float(2, lit));
    EXPECT_EQ(tenth.hex, "CCCCCCCC");
    EXPECT_EQ(tenth.exp, -35);
    // the largest decimal exponent of a literal still converts
    m[0] = 1;
    FloatRec huge{MAX_DECIMAL_EXPONENT, 0, 1, m};
    EXPECT_GT(float_from_decimal(4, huge, work), 0);
    // The buffer was handed to the previous conversion as working record, so the literal's single
    // digit is written again.
    m[0] = 1;
    FloatRec tiny{-MAX_DECIMAL_EXPONENT, 0, 1, m};
    EXPECT_GT(float_from_decimal(4, tiny, work), 0);
}

TEST_F(FloatTest, SumAndProductOfVectors) {
    float_prec = 2;
    Value v = make_vector(4);
    work_push(v);
    Value e1 = float_of(2, 3, -1);  // 1.5
    // The vector is reached through the work stack each time, because making a float may allocate
    // and move it. The element is built in its own statement first, so the address is taken after
    // that allocation.
    value_address(work_at(0))[1] = e1;
    value_address(work_at(0))[2] = make_small_int(-4);
    Value e3 = float_of(4, 1, -2);  // 0.25
    value_address(work_at(0))[3] = e3;
    value_address(work_at(0))[4] = make_fixnum(2);
    Bits s = decode(float_sum(sym("sum"), work_at(0)));  // -0.25
    // 1.5 - 4 + 0.25 + 2 = -0.25, which is -2^31 * 2^-33. The mixed integers and precisions come
    // out at float_prec.
    EXPECT_EQ(show(s), "-80000000p-33");
    Bits p = decode(float_product(sym("product"), work_at(0)));  // -3.0
    // 1.5 * -4 * 0.25 * 2 = -3, and C0000000 * 2^-30 is 3.
    EXPECT_EQ(show(p), "-C0000000p-30");
    value_address(work_at(0))[2] = make_string_text("z");
    EXPECT_EQ(float_sum(sym("sum"), work_at(0)), abort_value);
    EXPECT_EQ(take_errors(), "sum: number expected: \"z\"\n");
    // Takes the vector off again so that the work stack is balanced for the tests that follow.
    work_pop();
}

}  // namespace
