// Integer builtins through their handlers, the argument-access layer, and the
// scratch room at the smallest memory setting.
//
// References: small and medium cases against __int128 arithmetic written
// here (floor division done by hand); long operands against identities
// (x = (x div y) * y + x mod y, r^2 <= x < (r + 1)^2, ...).  Random operands
// come from a fixed seed, overridable with QALDOR_TEST_SEED.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arith/bits.h"
#include "arith/float.h"
#include "arith/integer.h"
#include "arith/scratch.h"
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
#include "tests/support/seed.h"

namespace {

using i128 = __int128;

// One base seed for the suite. The later random tests add 1, 2 or 3 to it, so they draw different
// sequences while a single override still moves all of them.
std::uint64_t suite_seed() { return test_seed(20240611u); }

// --- runtime --------------------------------------------------------------------------

void fresh_runtime(long memory_kb) {
    // Rebuilds the runtime from nothing, so no symbol change, heap object or message is carried
    // over from the test before. The registrations have to follow it, since they enter builtins
    // into the symbol table that has just been rebuilt.
    test_fresh_runtime(memory_kb);
    text_symbol_register();
    arith_register();
    float_register();
    bits_register();
    numtheory_register();
    bpsw_register();
    // The tests hold Values in locals; collection on every allocation is
    // switched on only where a test says so.
    gc_stress = false;
    // From here on messages are collected instead of printed. The tests compare take_errors() with
    // exact text and count on a call returning just what has come in since the previous call.
    capture_errors();
}

// Calls the builtin sym with two integers made here; each is pushed as soon
// as it is made, so that a collection cannot leave the first one stale.
Value call_ints(Value sym, i128 a, i128 b);

// --- integers as Values, independently of the code under test ----------------------------

Value int_value(i128 n) {
    // Splits the magnitude into 16-bit Digits, least significant first, and keeps the sign apart.
    // For example -70000 gives d = {4464, 1}, because 70000 = 1 * 65536 + 4464. Eight Digits cover
    // the full 128 bits, and zero leaves the loop with len 0.
    bool neg = n < 0;
    // The negation is done on the unsigned type because the lowest __int128 has no positive
    // counterpart and negating it as signed would overflow.
    unsigned __int128 m = neg ? -static_cast<unsigned __int128>(n) : static_cast<unsigned __int128>(n);
    Digit d[8];
    int len = 0;
    while (m) {
        d[len++] = static_cast<Digit>(m);
        m >>= 16;
    }
    return make_integer(neg ? sign_negative : sign_positive, d, len);
}

// The Value as an __int128 (false when it is not an integer or too long).
bool value_int(Value v, i128* out) {
    // A fixnum keeps its magnitude in the payload and its sign in aux, so the two are put together
    // here.
    if (tag_of(v) == tag_fixnum) {
        *out = aux_of(v) ? -static_cast<i128>(payload_of(v)) : payload_of(v);
        return true;
    }
    // The result is signed while eight Digits are 128 unsigned bits, so callers keep their
    // magnitudes below 2^127. An error result such as abort_value is no integer and gives false,
    // which makes the ASSERT_TRUE around the calls fail.
    if (tag_of(v) != tag_bignum || bignum_length(v) > 8) return false;
    unsigned __int128 m = 0;
    // Runs from the top Digit down. The Digits {0, 1} give m = 1 first and then (1 << 16) | 0 =
    // 65536.
    for (int i = bignum_length(v) - 1; i >= 0; --i) m = (m << 16) | bignum_digits(v)[i];
    *out = value_is_negative(v) ? -static_cast<i128>(m) : static_cast<i128>(m);
    return true;
}

// The magnitude Digits of an integer Value.
std::vector<Digit> digits_of(Value v) {
    // Zero gives an empty vector, matching the len of 0 that int_value passes for it.
    if (tag_of(v) == tag_fixnum) return payload_of(v) ? std::vector<Digit>{payload_of(v)} : std::vector<Digit>{};
    return std::vector<Digit>(bignum_digits(v), bignum_digits(v) + bignum_length(v));
}

// Takes the Digits least significant first. The callers here pass either a nonzero top Digit or,
// for zero, an empty vector.
Value from_digits(std::uint8_t sign, const std::vector<Digit>& d) {
    return make_integer(sign, d.data(), static_cast<int>(d.size()));
}

// 2^k as a Value built Digit by Digit.
Value power_of_two(int k, std::uint8_t sign = sign_positive) {
    // Bit k lies in Digit k / 16 at position k % 16. The tests use this to choose exact lengths:
    // 16 * n gives n + 1 Digits with top Digit 1, while 16 * n - 1 gives n Digits with top Digit
    // 0x8000.
    std::vector<Digit> d(static_cast<std::size_t>(k / 16 + 1), 0);
    d.back() = static_cast<Digit>(1u << (k % 16));
    return from_digits(sign, d);
}

// The result has exactly the requested number of Digits, and a request for 0 Digits gives zero.
// The object is fresh on the heap, so a caller that allocates again has to push it first.
Value random_int(std::mt19937_64& rng, int digits, bool allow_negative = true) {
    std::vector<Digit> d(static_cast<std::size_t>(digits));
    for (Digit& x : d) x = static_cast<Digit>(rng());
    // The length would not be exact if the top Digit came out as zero, so a value from 1 to 0xFFFF
    // is or-ed into it.
    if (digits) d.back() |= static_cast<Digit>(1 + rng() % 0xFFFF);
    if (!d.empty() && d.back() == 0) d.back() = 1;
    return from_digits(allow_negative && (rng() & 1) ? sign_negative : sign_positive, d);
}

// Draws the bit length first and the bits afterwards. Uniform 120-bit numbers would almost never
// be short, whereas here one-Digit operands turn up regularly next to long ones.
i128 random_i128(std::mt19937_64& rng, int max_bits) {
    int bits = static_cast<int>(rng() % static_cast<unsigned>(max_bits + 1));
    unsigned __int128 m = (static_cast<unsigned __int128>(rng()) << 64) | rng();
    // A length of 0 is handled apart because shifting a 128-bit value by 128 is undefined.
    m = bits == 0 ? 0 : (m >> (128 - bits));
    // The halving leaves one bit unused, so the magnitude is below 2^(max_bits - 1). With max_bits
    // = 120 it is below 2^119, and the sum of two such numbers still fits easily.
    i128 v = static_cast<i128>(m >> 1);
    return (rng() & 1) ? -v : v;
}

// Floor division, written out for the reference.
i128 floor_div(i128 a, i128 b) {
    // C++ division truncates toward zero, so an inexact quotient of operands with different signs
    // is one too high. For -7 and 2, a / b is -3 with remainder -1, which is corrected to -4; -6
    // and 3 divide exactly and stay at -2.
    i128 q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) q -= 1;
    return q;
}
// The remainder follows from the floored quotient and so takes the sign of the divisor: -7 - 2 *
// (-4) = 1, and 7 - (-2) * (-4) = -1.
i128 floor_mod(i128 a, i128 b) { return a - b * floor_div(a, b); }

// Standard streams have no output for __int128. The tests therefore compare the decimal texts, and
// a failure prints both numbers readably.
std::string show(i128 v) {
    if (v == 0) return "0";
    bool neg = v < 0;
    unsigned __int128 m = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string s;
    while (m) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    return neg ? "-" + s : s;
}

// Equal bignums may be separate objects, so they are compared by sign and Digits, while fixnums
// are compared as Values. The tag test comes first, so a small number wrongly left as a bignum
// does not count as equal to the fixnum.
bool same_integer(Value a, Value b) {
    if (tag_of(a) != tag_of(b)) return false;
    if (tag_of(a) == tag_fixnum) return a == b;
    return value_is_negative(a) == value_is_negative(b) && digits_of(a) == digits_of(b);
}

// Builds a vector from Values held by the caller. The result is not on arg_stack, so the caller
// has to use it at once or push it. The elems of the caller may also be stale afterwards if
// make_vector collected.
Value vector_of(const std::vector<Value>& elems) {
    Value* base = arg_top;
    for (Value e : elems) arg_push(e);
    Value v = make_vector(static_cast<int>(elems.size()));
    // Reads the elements back from arg_stack and not from elems, because make_vector may have
    // collected and moved them. The first push landed at base[1], and slot 0 of the vector is its
    // header, hence the 1 + i on both sides.
    for (std::size_t i = 0; i < elems.size(); ++i) value_address(v)[1 + i] = base[1 + i];
    arg_top = base;
    return v;
}

// Calls the handler directly with the argument count, the operands lying on arg_stack as for an
// evaluated call. Putting arg_top back to base clears them whatever the handler leaves there. The
// result is not protected, so callers decode or compare it before they allocate again.
Value call_ints(Value sym, i128 a, i128 b) {
    Value* base = arg_top;
    arg_push(int_value(a));
    arg_push(int_value(b));
    Value r = symbol_handler(sym)(2);
    arg_top = base;
    return r;
}

// Fixture for the tests at the default test memory. Each test gets its own runtime, so results do
// not depend on the order in which the tests run.
class Integers : public ::testing::Test {
protected:
    void SetUp() override { fresh_runtime(0); }
    // The random test ends with gc_stress on, and a failed ASSERT can leave a test halfway through
    // its stress round. Without this reset the next runtime could be set up with a collection on
    // every allocation.
    void TearDown() override { gc_stress = false; }
};

}  // namespace

// --- small and medium operands against __int128 ----------------------------------------

TEST_F(Integers, DivModSignsFollowFloorDivision) {
    struct Case {
        i128 x, y, q, r;
    };
    // 2^70 takes five Digits, which sends the later rows through bignum division. One of them
    // worked out: -(big + 1) = -2 * big + (big - 1), so the quotient is -2 and the remainder big -
    // 1.
    const i128 big = static_cast<i128>(1) << 70;
    const Case cases[] = {
        {-7, 2, -4, 1},
        {7, -2, -4, -1},
        {-7, -2, 3, -1},
        {7, 2, 3, 1},
        {-6, 3, -2, 0},
        {6, -3, -2, 0},
        {0, -5, 0, 0},
        {-1, 5, -1, 4},
        {-7, 3, -3, 2},
        {7, -3, -3, -2},
        {-7 * big, 2 * big, -4, big},
        {7 * big, -2 * big, -4, -big},
        {-(big + 1), big, -2, big - 1},
        {big + 1, -big, -2, 1 - big},
        {-3, big, -1, big - 3},
        {3, -big, -1, 3 - big},  // |x| < |y|, signs differ
        {-big, 65535, floor_div(-big, 65535), floor_mod(-big, 65535)},
    };
    for (const Case& c : cases) {
        i128 q, r;
        // The first operand is not on arg_stack while the second is made. That holds up here
        // because gc_stress is off; the stress round in the next test goes through call_ints
        // instead.
        ASSERT_TRUE(value_int(call(div_symbol, {int_value(c.x), int_value(c.y)}), &q));
        ASSERT_TRUE(value_int(call(mod_symbol, {int_value(c.x), int_value(c.y)}), &r));
        EXPECT_EQ(show(q), show(c.q)) << show(c.x) << " div " << show(c.y);
        EXPECT_EQ(show(r), show(c.r)) << show(c.x) << " mod " << show(c.y);
    }
    // An empty text shows that no builtin reported an error on the way, which a comparison of
    // results alone would not reveal.
    EXPECT_EQ(take_errors(), "");
}

TEST_F(Integers, RandomOperandsAgreeWithInt128) {
    std::mt19937_64 rng(suite_seed());
    for (int round = 0; round < 2; ++round) {
        gc_stress = round == 1;  // every allocation collects and moves everything
        for (int i = 0; i < 400; ++i) {
            // These magnitudes stay below 2^119, so a + b and a - b fit the reference type.
            i128 a = random_i128(rng, 120), b = random_i128(rng, 120);
            // Products need shorter factors: both are below 2^59, so the product stays below
            // 2^118.
            i128 sa = random_i128(rng, 60), sb = random_i128(rng, 60);
            const std::string ctx = show(a) + " , " + show(b);
            i128 got;
            ASSERT_TRUE(value_int(call_ints(plus_symbol, a, b), &got));
            EXPECT_EQ(show(got), show(a + b)) << ctx;
            ASSERT_TRUE(value_int(call_ints(minus_symbol, a, b), &got));
            EXPECT_EQ(show(got), show(a - b)) << ctx;
            ASSERT_TRUE(value_int(call_ints(times_symbol, sa, sb), &got));
            EXPECT_EQ(show(got), show(sa * sb)) << show(sa) << " * " << show(sb);
            // A drawn bit length of 0 or 1 gives b = 0, so zero does come up. Division by zero
            // would return abort_value and has its own test.
            if (b != 0) {
                ASSERT_TRUE(value_int(call_ints(div_symbol, a, b), &got));
                EXPECT_EQ(show(got), show(floor_div(a, b))) << ctx;
                ASSERT_TRUE(value_int(call_ints(mod_symbol, a, b), &got));
                EXPECT_EQ(show(got), show(floor_mod(a, b))) << ctx;
            }
            EXPECT_EQ(call_ints(less_symbol, a, b), make_boolean(a < b)) << ctx;
            EXPECT_EQ(call_ints(greater_equal_symbol, a, b), make_boolean(a >= b)) << ctx;
            // a goes onto arg_stack before b is made. In the stress round making b moves a, and
            // arg_pop() then hands over its current place.
            arg_push(int_value(a));
            Value vb = int_value(b);
            EXPECT_EQ(compare_numbers(arg_pop(), vb), (a > b) - (a < b)) << ctx;
            i128 ua = a < 0 ? -a : a;
            // Passing a bare Value is enough even in the stress round, since there is a single
            // operand and no second allocation that could move it before the call.
            ASSERT_TRUE(value_int(call(isqrt_symbol, {int_value(ua)}), &got));
            // The root is checked by its definition and not against another root function. ua is
            // below 2^119, so got is below 2^60 and both squares fit __int128.
            EXPECT_TRUE(got * got <= ua && (got + 1) * (got + 1) > ua) << show(ua);
        }
    }
    EXPECT_EQ(take_errors(), "");
}

TEST_F(Integers, FixnumBignumBoundaries) {
    struct Case {
        Value sym;
        i128 x, y, want;
    };
    const Case cases[] = {
        {plus_symbol, 65535, 1, 65536},
        {minus_symbol, -65535, 1, -65536},
        {plus_symbol, 65536, -1, 65535},
        {minus_symbol, 65536, 65536, 0},
        {times_symbol, 65535, 65535, static_cast<i128>(65535) * 65535},
        {times_symbol, -65535, 65535, -static_cast<i128>(65535) * 65535},
        {times_symbol, 0, static_cast<i128>(1) << 100, 0},
    };
    // The comparison includes the tag, so these rows check the representation as well as the
    // number: 65536 + -1 has to come back as a fixnum, and -65535 - 1 as a bignum.
    for (const Case& c : cases) {
        Value r = call(c.sym, {int_value(c.x), int_value(c.y)});
        EXPECT_TRUE(same_integer(r, int_value(c.want))) << symbol_name(c.sym) << " " << show(c.x);
    }
    // 65535 stays a fixnum, 65536 becomes a two-Digit bignum, zero has no sign.
    EXPECT_EQ(tag_of(call(plus_symbol, {int_value(65534), int_value(1)})), tag_fixnum);
    EXPECT_EQ(tag_of(call(plus_symbol, {int_value(65535), int_value(1)})), tag_bignum);
    // Compared as Values, so the difference of two equal bignums must be the fixnum zero itself
    // and not a bignum without Digits.
    EXPECT_EQ(call(minus_symbol, {int_value(-70000), int_value(-70000)}), zero_value);
    EXPECT_EQ(call(mod_symbol, {int_value(-6), int_value(3)}), zero_value);
}

// --- long operands against identities -------------------------------------------------------

TEST_F(Integers, LongDivisionIdentity) {
    std::mt19937_64 rng(suite_seed() + 1);
    for (int i = 0; i < 40; ++i) {
        // m, the length of x, runs from 1 to 4000 Digits.
        int m = 1 + static_cast<int>(rng() % 4000);
        // n runs from 1 to the smaller of m + 2 and 4900 - m, so a divisor can also be longer than
        // the dividend. The quotient has at most m - n + 2 Digits, or one when n > m. The lengths
        // of q and y thus add up to m + 3 at most, and q * y stays clear of the 5000-Digit
        // refusal.
        int n = 1 + static_cast<int>(rng() % (m + 2 < 4900 - m ? m + 2 : 4900 - m));
        Value x = random_int(rng, m), y = random_int(rng, n);
        arg_push(x);
        arg_push(y);
        Value q = call(div_symbol, {x, y});
        arg_push(q);
        // With q pushed, x is at arg_at(2) and y at arg_at(1). They are read from the stack again
        // because the division may have collected and moved them.
        Value r = call(mod_symbol, {arg_at(2), arg_at(1)});
        // The stack now holds r at 0, q at 1, y at 2 and x at 3, and the checks below rely on
        // these positions.
        arg_push(r);
        // q * y + r == x, r has y's sign (or is 0) and |r| < |y|.
        Value qy = call(times_symbol, {arg_at(1), arg_at(2)});
        Value back = call(plus_symbol, {qy, arg_at(0)});
        EXPECT_TRUE(same_integer(back, arg_at(3))) << "m=" << m << " n=" << n;
        // The locals are refreshed from arg_stack because the product and the sum have allocated
        // since they were set.
        r = arg_at(0);
        y = arg_at(2);
        // A zero remainder is left out because it has no sign to compare with that of y.
        if (r != zero_value) {
            EXPECT_EQ(value_is_negative(r), value_is_negative(y));
            Value ar = call(abs_symbol, {r});
            arg_push(ar);
            // Pushing |r| moved everything one place down, so y is now at 3.
            Value ay = call(abs_symbol, {arg_at(3)});  // y
            EXPECT_EQ(compare_numbers(arg_at(0), ay), -1);
            arg_drop(1);
        }
        arg_drop(4);
    }
    EXPECT_EQ(take_errors(), "");
}

TEST_F(Integers, LongSumsDifferencesAndRoots) {
    std::mt19937_64 rng(suite_seed() + 2);
    for (int i = 0; i < 30; ++i) {
        // Lengths start at 0, so zero is among the operands, and the two lengths are independent,
        // which gives very unequal pairs too.
        int m = static_cast<int>(rng() % 5000), n = static_cast<int>(rng() % 5000);
        arg_push(random_int(rng, m));
        arg_push(random_int(rng, n));
        // (x + y) - y == x and (x - y) + y == x.
        Value s = call(plus_symbol, {arg_at(1), arg_at(0)});
        Value back = call(minus_symbol, {s, arg_at(0)});
        EXPECT_TRUE(same_integer(back, arg_at(1))) << m << " " << n;
        Value d = call(minus_symbol, {arg_at(1), arg_at(0)});
        back = call(plus_symbol, {d, arg_at(0)});
        EXPECT_TRUE(same_integer(back, arg_at(1))) << m << " " << n;
        // r = isqrt(|x|): r * r <= |x| < (r + 1) * (r + 1).
        arg_push(call(abs_symbol, {arg_at(1)}));
        arg_push(call(isqrt_symbol, {arg_at(0)}));
        // The order is now r + 1 at 0, r at 1, |x| at 2, y at 3 and x at 4. The two squares below
        // are compared with |x| at 2.
        arg_push(call(plus_symbol, {arg_at(0), make_fixnum(1)}));
        Value sq = call(times_symbol, {arg_at(1), arg_at(1)});
        EXPECT_LE(compare_numbers(sq, arg_at(2)), 0) << m;
        Value sq1 = call(times_symbol, {arg_at(0), arg_at(0)});
        EXPECT_GT(compare_numbers(sq1, arg_at(2)), 0) << m;
        arg_drop(5);
    }
    EXPECT_EQ(take_errors(), "");
}

// --- powers -----------------------------------------------------------------------------------

TEST_F(Integers, PowerSmallCases) {
    struct Case {
        i128 x, y, want;
    };
    // The expected values fix the conventions at the edges: 0 ** 0 is 1, and 0 to any other
    // exponent, even a negative one, is 0. The value of 3 ** 40 lies above 2^63, so its literal
    // needs the unsigned suffix.
    const Case cases[] = {
        {0, 0, 1},
        {0, -5, 0},
        {0, 7, 0},
        {1, -3, 1},
        {5, 0, 1},
        {-5, 1, -5},
        {-2, 3, -8},
        {-2, 4, 16},
        {-1, 65535, -1},
        {3, 40, static_cast<i128>(12157665459056928801ULL)},
        {65536, 7, static_cast<i128>(1) << 112},
        {-65535, 2, static_cast<i128>(65535) * 65535},
    };
    for (const Case& c : cases) {
        i128 got;
        ASSERT_TRUE(value_int(call(power_symbol, {int_value(c.x), int_value(c.y)}), &got))
            << show(c.x) << " ** " << show(c.y);
        EXPECT_EQ(show(got), show(c.want)) << show(c.x) << " ** " << show(c.y);
    }
    // 1 ** 100000: the base decides before the (bignum) exponent is looked at.
    EXPECT_EQ(call(power_symbol, {make_fixnum(1), int_value(100000)}), make_fixnum(1));
    EXPECT_EQ(take_errors(), "");
}

TEST_F(Integers, PowerSizeCheck) {
    // 2 ** 79999 is the largest power of two: 5000 Digits, top Digit 0x8000.
    // Its exponent is beyond one Digit: only base 2 may have such exponents.
    Value p = call(power_symbol, {make_fixnum(2), int_value(79999)});
    ASSERT_EQ(tag_of(p), tag_bignum);
    EXPECT_TRUE(same_integer(p, power_of_two(79999)));
    // An odd exponent keeps the minus sign of the base. The even exponent 65536 below drops it, so
    // the sign has to follow the parity of an exponent that is itself a bignum.
    p = call(power_symbol, {make_small_int(-2), int_value(79999)});
    EXPECT_TRUE(same_integer(p, power_of_two(79999, sign_negative)));
    p = call(power_symbol, {make_small_int(-2), int_value(65536)});
    EXPECT_TRUE(same_integer(p, power_of_two(65536)));
    EXPECT_EQ(take_errors(), "");

    struct Refused {
        Value x, y;
    };
    // The size check works on an estimate made before any multiplication, so it also refuses some
    // results that would fit. 3 ** 50471 has 79995 bits but is estimated above 80000. 65536 **
    // 4999 has 79985 bits but counts as 17 * 4999 = 84983.
    const Refused refused[] = {
        {make_fixnum(2), int_value(80000)},      {make_small_int(-1), int_value(65536)},  // bignum exponent
        {make_fixnum(3), int_value(65536)},      {make_fixnum(2), int_value(-70000)},  // checked before the sign
        {make_fixnum(3), make_fixnum(50471)},  // estimated above 80000 bits
        {make_fixnum(65535), make_fixnum(5001)},  // 16 bits x 5001
        {int_value(65536), make_fixnum(4999)},  // two Digits, 17 bits each
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(call(power_symbol, {r.x, r.y}), abort_value);
        EXPECT_EQ(take_errors(), "**: arithmetic overflow\n");
    }
    // Just inside: 3 ** 50000 (79249 bits) and 65535 ** 5000 (80000 bits).
    arg_push(call(power_symbol, {make_fixnum(3), make_fixnum(50000)}));
    ASSERT_EQ(tag_of(arg_at(0)), tag_bignum);
    // 3 ** 50000 = (3 ** 25000) ** 2 and it is odd; checked through isqrt.
    arg_push(call(power_symbol, {make_fixnum(3), make_fixnum(25000)}));
    // 3 ** 50000 is a perfect square, so its integer root has to equal 3 ** 25000 exactly, Digit
    // for Digit.
    EXPECT_TRUE(same_integer(call(isqrt_symbol, {arg_at(1)}), arg_at(0)));
    arg_drop(2);
    arg_push(call(power_symbol, {make_fixnum(65535), make_fixnum(5000)}));
    // (65535 / 65536) ** 5000 is about 0.93, so the result is just below 2^80000 with its top bit
    // set: exactly 5000 Digits, the largest size that passes.
    ASSERT_EQ(bignum_length(arg_at(0)), 5000);
    // 65535 = -1 mod 65536, so an even power is 1 mod 65536.
    EXPECT_EQ(call(mod_symbol, {arg_at(0), int_value(65536)}), make_fixnum(1));
    arg_drop(1);
    EXPECT_EQ(take_errors(), "");
}

// --- products and the length rule ----------------------------------------------------------

TEST_F(Integers, ProductLengthRule) {
    // Operand lengths adding up to exactly 5000 Digits are refused even
    // though 2^39984 * 2^39984 would have only 4999 Digits.
    arg_push(power_of_two(16 * 2499));  // 2500 Digits
    arg_push(power_of_two(16 * 2498));  // 2499 Digits
    // arg_at(1) is the factor of 2500 Digits, so the lengths add up to 5000.
    EXPECT_EQ(call(times_symbol, {arg_at(1), arg_at(1)}), abort_value);
    EXPECT_EQ(take_errors(), "*: arithmetic overflow\n");
    // 2500 + 2499 = 4999 is just below the limit. The exponents add up to 16 * (2499 + 2498) = 16
    // * 4997, a result of 4998 Digits.
    Value ok = call(times_symbol, {arg_at(1), arg_at(0)});
    EXPECT_TRUE(same_integer(ok, power_of_two(16 * 4997)));

    // The same pair goes through product, which has to apply the same rule but name itself in the
    // message.
    Value v = vector_of({arg_at(1), arg_at(1)});
    EXPECT_EQ(call(product_symbol, {v}), abort_value);
    EXPECT_EQ(take_errors(), "product: arithmetic overflow\n");
    v = vector_of({arg_at(1), arg_at(0), make_small_int(-1)});
    EXPECT_TRUE(same_integer(call(product_symbol, {v}), power_of_two(16 * 4997, sign_negative)));
    arg_drop(2);

    // The running product starts as 1 (one Digit), so even a single factor
    // of 4999 Digits meets the rule, as 1 * x does.
    arg_push(power_of_two(16 * 4999 - 1));  // 4999 Digits
    v = vector_of({arg_at(0)});
    EXPECT_EQ(call(product_symbol, {v}), abort_value);
    EXPECT_EQ(take_errors(), "product: arithmetic overflow\n");
    EXPECT_EQ(call(times_symbol, {make_fixnum(1), arg_at(0)}), abort_value);
    EXPECT_EQ(take_errors(), "*: arithmetic overflow\n");
    arg_drop(1);
    // A fixnum factor: refused when the running product reaches 5000 Digits.
    arg_push(power_of_two(16 * 4998 - 1));  // 4998 Digits, top Digit 0x8000
    // The running product has 4998 Digits, then 4999 with top Digit 1 after the factor 2, then
    // 4999 with top Digit 0xFFFF after 65535. The last factor 2 carries into a 5000th Digit and is
    // refused.
    v = vector_of({arg_at(0), make_fixnum(2), make_fixnum(65535), make_fixnum(2)});
    EXPECT_EQ(call(product_symbol, {v}), abort_value);
    EXPECT_EQ(take_errors(), "product: arithmetic overflow\n");
    // Without the last factor the product stops at 4999 Digits and is accepted; the negative
    // fixnum gives it its sign.
    v = vector_of({arg_at(0), make_fixnum(2), make_small_int(-65535)});
    std::vector<Digit> want(4999, 0);
    want.back() = 0xFFFF;  // -65535 * 65536^4998
    EXPECT_TRUE(same_integer(call(product_symbol, {v}), from_digits(sign_negative, want)));
    arg_drop(1);
    // A zero factor ends the product at once.
    v = vector_of({make_fixnum(0), power_of_two(16 * 4000), power_of_two(16 * 4000)});
    // The two later factors have 4001 Digits each, and their product would break the length rule.
    // The empty error text below shows that they were not multiplied.
    EXPECT_EQ(call(product_symbol, {v}), zero_value);
    EXPECT_EQ(take_errors(), "");
}

TEST_F(Integers, SumAndProductOfVectors) {
    std::mt19937_64 rng(suite_seed() + 3);
    // The empty vector gives the neutral element of each operation: 0 for the sum, 1 for the
    // product.
    EXPECT_EQ(call(sum_symbol, {make_vector(0)}), zero_value);
    EXPECT_EQ(call(product_symbol, {make_vector(0)}), make_fixnum(1));
    // Many large fixnums: the total is far beyond one Digit.
    Value many = make_vector(10000);
    // Index 0 is the header, so elements run from 1 to 10000. Every third one is -65534, which
    // makes 3333 negative and 6667 positive elements and a sum of 218497023.
    for (int i = 1; i <= 10000; ++i) value_address(many)[i] = i % 3 ? make_fixnum(65535) : make_small_int(-65534);
    i128 got;
    ASSERT_TRUE(value_int(call(sum_symbol, {many}), &got));
    EXPECT_EQ(show(got), show(static_cast<i128>(6667) * 65535 - static_cast<i128>(3333) * 65534));
    // Mixed signs and lengths against __int128.
    for (int round = 0; round < 50; ++round) {
        int n = static_cast<int>(rng() % 12);
        std::vector<i128> xs;
        std::vector<Value> vals;
        Value* base = arg_top;
        i128 s = 0, p = 1;
        bool fits = n <= 3;  // every element below 2^40: the product fits __int128
        for (int i = 0; i < n; ++i) {
            // With up to three elements each is below 2^39 and the product below 2^117. Longer
            // vectors check the sum only, and mix up to two long elements with short ones.
            i128 x = random_i128(rng, fits ? 40 : i < 2 ? 100 : 10);
            xs.push_back(x);
            s += x;
            arg_push(int_value(x));
        }
        // Collected only after the last element has been made, from arg_stack, because making a
        // later element may have moved an earlier one.
        for (int i = 0; i < n; ++i) vals.push_back(base[1 + i]);
        Value v = vector_of(vals);
        arg_push(v);
        ASSERT_TRUE(value_int(call(sum_symbol, {v}), &got));
        EXPECT_EQ(show(got), show(s));
        if (fits) {
            for (i128 x : xs) p *= x;
            ASSERT_TRUE(value_int(call(product_symbol, {arg_at(0)}), &got));
            EXPECT_EQ(show(got), show(p));
        }
        arg_top = base;
    }
    EXPECT_EQ(take_errors(), "");
}

// --- max, min, abs, odd, even, comparisons ---------------------------------------------------

TEST_F(Integers, MaxMinReturnTheFirstOfEquals) {
    arg_push(power_of_two(100));
    arg_push(power_of_two(100));  // equal, but another object
    arg_push(power_of_two(100, sign_negative));
    Value a = arg_at(2), b = arg_at(1), c = arg_at(0);
    // The next checks tell a from b by identity, which works only if equal numbers are separate
    // objects here.
    ASSERT_NE(a, b);
    EXPECT_EQ(call(max_symbol, {a, b, c}), a);
    EXPECT_EQ(call(max_symbol, {c, b, a}), b);
    EXPECT_EQ(call(min_symbol, {a, c, b}), c);
    EXPECT_EQ(call(min_symbol, {make_fixnum(3)}), make_fixnum(3));
    // A single vector argument is searched like an argument list: b comes before the equal a and
    // has to win.
    Value v = vector_of({make_fixnum(5), b, make_fixnum(7), a});
    EXPECT_EQ(call(max_symbol, {v}), b);
    v = vector_of({make_fixnum(5), make_small_int(-9), make_small_int(-9)});
    EXPECT_EQ(call(min_symbol, {v}), make_small_int(-9));
    arg_drop(3);
    EXPECT_EQ(take_errors(), "");
}

TEST_F(Integers, AbsOddEvenAndOrderedPairs) {
    EXPECT_EQ(call(abs_symbol, {make_small_int(-5)}), make_fixnum(5));
    arg_push(power_of_two(90, sign_negative));
    Value r = call(abs_symbol, {arg_at(0)});
    EXPECT_TRUE(same_integer(r, power_of_two(90)));
    arg_drop(1);

    struct Parity {
        Value x;
        bool odd;
    };
    const Parity parities[] = {
        {make_small_int(-3), true},
        {zero_value, false},
        {make_fixnum(65535), true},
        {power_of_two(70), false},
        {int_value((static_cast<i128>(1) << 70) + 1), true},
    };
    // odd and even are checked on the same operand, so the two cannot both be true or both be
    // false unnoticed.
    for (const Parity& p : parities) {
        EXPECT_EQ(call(odd_symbol, {p.x}), make_boolean(p.odd));
        EXPECT_EQ(call(even_symbol, {p.x}), make_boolean(!p.odd));
    }

    Value abc = make_string_text("abc");
    arg_push(abc);
    arg_push(make_string_text("abd"));
    arg_push(make_string_text("ab"));
    // The length is passed explicitly along with the bytes. The last byte is above 127, so
    // comparing characters as signed would put this string before "abc".
    arg_push(make_string(tag_string, "ab\xff", 3));
    struct Ordered {
        Value x, y;
        int c;
    };
    // The strings lie at 3 for "abc", 2 for "abd", 1 for "ab" and 0 for the one ending in 0xFF. c
    // is the expected sign of the comparison: a proper prefix sorts first, and character 200 sorts
    // above 'b', which is 98.
    const Ordered pairs[] = {
        {arg_at(3), arg_at(2), -1},
        {arg_at(2), arg_at(3), 1},
        {arg_at(1), arg_at(3), -1},
        {arg_at(3), arg_at(3), 0},
        {arg_at(0), arg_at(3), 1},  // 0xFF sorts above 'c'
        {make_char('a'), make_char('b'), -1},
        {make_char(200), make_char('b'), 1},
        {make_small_int(-70000), make_fixnum(1), -1},
    };
    // The four relations are all derived from the one sign c, so an equal pair must satisfy both
    // <= and >= and neither strict form.
    for (const Ordered& o : pairs) {
        EXPECT_EQ(call(less_symbol, {o.x, o.y}), make_boolean(o.c < 0));
        EXPECT_EQ(call(greater_symbol, {o.x, o.y}), make_boolean(o.c > 0));
        EXPECT_EQ(call(less_equal_symbol, {o.x, o.y}), make_boolean(o.c <= 0));
        EXPECT_EQ(call(greater_equal_symbol, {o.x, o.y}), make_boolean(o.c >= 0));
    }
    arg_drop(4);
    EXPECT_EQ(take_errors(), "");
}

// --- errors: context, message, value ---------------------------------------------------------

TEST_F(Integers, ErrorsNameContextAndValue) {
    Value str = make_string_text("x");
    arg_push(str);
    struct Case {
        Value sym;
        std::vector<Value> args;
        const char* text;
    };
    const Case cases[] = {
        {plus_symbol, {make_fixnum(1), arg_at(0)}, "+: number expected: \"x\"\n"},
        {minus_symbol, {make_char('c'), make_fixnum(1)}, "-: number expected: 'c'\n"},
        {times_symbol, {make_fixnum(2), true_value}, "*: number expected: true\n"},
        {power_symbol, {arg_at(0), make_fixnum(2)}, "**: number expected: \"x\"\n"},
        {div_symbol, {make_fixnum(7), zero_value}, "div: division by zero\n"},
        {mod_symbol, {power_of_two(40), zero_value}, "mod: division by zero\n"},
        {div_symbol, {make_fixnum(7), short_float_zero}, "div: integer number expected: 0.0\n"},
        {mod_symbol, {arg_at(0), make_fixnum(7)}, "mod: integer number expected: \"x\"\n"},
        {isqrt_symbol, {make_small_int(-4)}, "isqrt: non-negative number expected: -4\n"},
        {isqrt_symbol, {arg_at(0)}, "isqrt: integer number expected: \"x\"\n"},
        {sum_symbol, {make_fixnum(5)}, "sum: vector expected: 5\n"},
        {product_symbol, {arg_at(0)}, "product: vector expected: \"x\"\n"},
        {sum_symbol, {vector_of({make_fixnum(1), arg_at(0)})}, "sum: number expected: \"x\"\n"},
        {max_symbol, {make_vector(0)}, "max: incorrect number of arguments: "},
        {min_symbol, {make_fixnum(1), arg_at(0)}, "min: number expected: \"x\"\n"},
        {abs_symbol, {arg_at(0)}, "abs: number expected: \"x\"\n"},
        // These end without a message.
        {odd_symbol, {arg_at(0)}, ""},
        {even_symbol, {short_float_zero}, ""},
        {less_symbol, {arg_at(0), make_fixnum(1)}, ""},
        {greater_equal_symbol, {make_char('a'), arg_at(0)}, ""},
        // An argument that already failed gives no second message.
        {plus_symbol, {abort_value, make_fixnum(1)}, ""},
        {div_symbol, {make_fixnum(1), abort_value}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.sym, c.args), abort_value) << c.text;
        // The reason is recorded on the abort_value symbol itself, and this is checked for the
        // silent failures too.
        EXPECT_EQ(symbol_extra(abort_value), error_reason) << c.text;
        std::string got = take_errors();
        if (c.sym == max_symbol)  // the printed form of the empty vector is the printer's
            EXPECT_EQ(got.substr(0, std::strlen(c.text)), c.text);
        else EXPECT_EQ(got, c.text);
    }
    arg_drop(1);
}

// --- argument access ----------------------------------------------------------------------------

TEST_F(Integers, ArgumentAccess) {
    // as_long is compared only where fits is true. The accepted range is symmetric, from
    // -2147483647 to 2147483647, so -2147483648 is refused although an int32_t could hold it.
    struct Case {
        i128 v;
        std::int32_t as_long;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, true},
        {-1, -1, true},
        {65535, 65535, true},
        {65536, 65536, true},
        {2147483647, 2147483647, true},
        {-2147483647, -2147483647, true},
        {2147483648LL, 0, false},
        {-2147483648LL, 0, false},
        {static_cast<i128>(1) << 40, 0, false},
    };
    for (const Case& c : cases) {
        std::int32_t got = 12345;
        EXPECT_EQ(int_to_long(int_value(c.v), &got), c.fits) << show(c.v);
        if (c.fits) { EXPECT_EQ(got, c.as_long); }
    }
    std::int32_t dummy;
    EXPECT_FALSE(int_to_long(make_char('a'), &dummy));

    // Two's complement: Digits then the sign Digit, no redundant top Digits.
    struct Twos {
        i128 v;
        std::vector<Digit> want;
    };
    // Worked row: -65537 has the magnitude {1, 1}; inverting and adding 1 gives {0xFFFF, 0xFFFE},
    // and the sign Digit 0xFFFF follows. For -65536 the same steps give {0, 0xFFFF}, whose top
    // Digit already serves as the sign, so nothing is added.
    const Twos twos[] = {
        {0, {0x0000}},
        {5, {5, 0x0000}},
        {65535, {0xFFFF, 0x0000}},
        {-1, {0xFFFF}},
        {-2, {0xFFFE, 0xFFFF}},
        {-65535, {0x0001, 0xFFFF}},
        {-65536, {0x0000, 0xFFFF}},
        {-65537, {0xFFFF, 0xFFFE, 0xFFFF}},
        {-(static_cast<i128>(1) << 32), {0x0000, 0x0000, 0xFFFF}},
    };
    for (const Twos& t : twos) {
        Digit buf[8];
        int n = int_load_twos(int_value(t.v), buf);
        // The returned n does not count the sign Digit. It is therefore 0 for both 0 and -1, whose
        // single Digit is the sign.
        ASSERT_EQ(n + 1, static_cast<int>(t.want.size())) << show(t.v);
        EXPECT_EQ(std::vector<Digit>(buf, buf + n + 1), t.want) << show(t.v);
    }
    Digit buf[4];
    EXPECT_EQ(int_load_twos(make_char('a'), buf), -1);
    std::uint8_t sign = 0;
    // int_load, in contrast, delivers the plain magnitude and reports the sign separately: 70000 =
    // 4464 + 65536 * 1.
    EXPECT_EQ(int_load(int_value(-70000), buf, &sign), 2);
    EXPECT_EQ(sign, sign_negative);
    EXPECT_EQ(buf[0] + 65536 * buf[1], 70000);

    Digit one[] = {1}, top[] = {0, 0, 0x8000};
    EXPECT_EQ(nat_bit_length(one, 0), 0);
    EXPECT_EQ(nat_bit_length(one, 1), 1);
    // Two full Digits below and bit 15 of the top one: 2 * 16 + 16 = 48.
    EXPECT_EQ(nat_bit_length(top, 3), 48);

    // The bignum stands between two fixnums, so the first check fails if the result merely follows
    // the first or the last argument. With a count of 1 the bignum must not be looked at.
    Value args[] = {make_fixnum(1), power_of_two(20), make_fixnum(2)};
    EXPECT_EQ(check_integer_args(plus_symbol, args, 3), tag_bignum);
    EXPECT_EQ(check_integer_args(plus_symbol, args, 1), tag_fixnum);
    EXPECT_EQ(check_number_arg(plus_symbol, short_float_zero), tag_of(short_float_zero));
    EXPECT_EQ(take_errors(), "");
}

// --- the scratch room at the smallest memory setting -------------------------------------------

class SmallHeap : public ::testing::Test {
protected:
    void SetUp() override { fresh_runtime(64); }
};

TEST_F(SmallHeap, ScratchCursorsCarveWithinTheAreas) {
    // The offsets below are written for these sizes, so the test stops here if the memory setting
    // yields others.
    ASSERT_EQ(scratch_region_words(scratch_region_b), 16000);
    ASSERT_EQ(scratch_region_words(scratch_region_spare), 0);
    ASSERT_EQ(scratch_region_words(scratch_region_a), scratch_a_words);

    ScratchCursor b = scratch_open(scratch_region_b);
    Digit* first = scratch_carve(&b, 10000);
    ASSERT_EQ(first, scratch_b);
    Digit* second = scratch_carve(&b, 6000);
    EXPECT_EQ(second, scratch_b + 10000);
    EXPECT_EQ(scratch_carve(&b, 1), nullptr);  // exactly full
    EXPECT_EQ(scratch_room(&b), 0);
    // A carve of 0 Digits succeeds even in a full area, so nullptr means a refusal and not an
    // empty piece.
    EXPECT_NE(scratch_carve(&b, 0), nullptr);

    ScratchCursor c = scratch_open_at(scratch_region_b, 15999);
    EXPECT_EQ(scratch_carve(&c, 2), nullptr);
    EXPECT_EQ(scratch_room(&c), 1);  // a failed carve changes nothing
    EXPECT_EQ(scratch_carve(&c, 1), scratch_b + 15999);
    // A start beyond the end of the area gives a room of 0, not a negative number.
    ScratchCursor beyond = scratch_open_at(scratch_region_b, 20000);
    EXPECT_EQ(scratch_room(&beyond), 0);
    ScratchCursor spare = scratch_open(scratch_region_spare);
    EXPECT_EQ(scratch_carve(&spare, 1), nullptr);
    EXPECT_FALSE(scratch_fits(&spare, 1));
    EXPECT_TRUE(scratch_fits(&spare, 0));
    // A negative length is refused although it is smaller than the room of 0.
    EXPECT_FALSE(scratch_fits(&spare, -1));
}

// The active heap is one block of 8000 cells here, so at most two numbers
// of 7064 Digits live at a time.

// All Digits w except the top one, top.
bool digits_are(Value v, int len, Digit w, Digit top, bool negative = false) {
    // The tag is tested before the length and the Digits are read, so an error result gives false.
    // For example, w = 0 and top = 1 describe a power of 65536.
    if (tag_of(v) != tag_bignum || bignum_length(v) != len || value_is_negative(v) != negative) return false;
    const Digit* d = bignum_digits(v);
    for (int i = 0; i < len - 1; ++i)
        if (d[i] != w) return false;
    return d[len - 1] == top;
}

// The longest integer a program can make is the sum that just fits
// scratch_a: scratch_a_words Digits.  Every builtin computes with it or
// refuses with "arithmetic overflow"; none writes past an area.
TEST_F(SmallHeap, LongestReachableOperands) {
    const int longest = scratch_a_words;  // 7064 Digits
    // 7063 Digits with top Digit 0x8000. Adding the number to itself carries exactly one bit into
    // a 7064th Digit, which yields 65536^7063.
    arg_push(power_of_two(16 * (longest - 1) - 1));  // longest - 1 Digits, top 0x8000
    arg_push(call(plus_symbol, {arg_at(0), arg_at(0)}));  // 2^(16 (longest - 1)): longest Digits
    ASSERT_TRUE(digits_are(arg_at(0), longest, 0, 1));
    EXPECT_EQ(take_errors(), "");

    struct Refused {
        Value sym;
        std::vector<Value> args;
        const char* text;
    };
    // An addition reserves a Digit for a carry, so this operand is already too long even if 1 is
    // added. -1 - x is an addition of magnitudes and fails in the same way. Products and powers
    // are far beyond their own 5000-Digit limit.
    const Refused refused[] = {
        {plus_symbol, {arg_at(0), make_fixnum(1)}, "+: arithmetic overflow\n"},
        {minus_symbol, {make_small_int(-1), arg_at(0)}, "-: arithmetic overflow\n"},
        {times_symbol, {arg_at(0), make_fixnum(1)}, "*: arithmetic overflow\n"},
        {power_symbol, {arg_at(0), make_fixnum(2)}, "**: arithmetic overflow\n"},
        {sum_symbol, {vector_of({arg_at(0), make_fixnum(1)})}, "sum: arithmetic overflow\n"},
        {product_symbol, {vector_of({arg_at(0), make_fixnum(1)})}, "product: arithmetic overflow\n"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(call(r.sym, r.args), abort_value) << r.text;
        EXPECT_EQ(take_errors(), r.text);
    }
    // Drops the shorter operand and keeps the longest. With two Digits to a cell this number takes
    // 3533 of the 8000 cells, which leaves room for one result of the same size.
    Value r = arg_at(0);
    arg_drop(2);
    arg_push(r);
    // (65536^k - 1) / 3 is k Digits 0x5555; 65536^k = 1 mod 3.
    EXPECT_EQ(call(mod_symbol, {arg_at(0), make_fixnum(3)}), make_fixnum(1));
    EXPECT_TRUE(digits_are(call(div_symbol, {arg_at(0), make_fixnum(3)}), longest - 1, 0x5555, 0x5555));
    // -1 mod 65536^k = 65536^k - 1: k Digits 0xFFFF.
    EXPECT_TRUE(digits_are(call(mod_symbol, {make_small_int(-1), arg_at(0)}), longest - 1, 0xFFFF, 0xFFFF));
    // -1 div 65536^k = -1 (rounding toward minus infinity).
    EXPECT_EQ(call(div_symbol, {make_small_int(-1), arg_at(0)}), make_small_int(-1));
    // The exponent 7063 is odd, so the root is 65536^3531 * 256: 3532 Digits with top Digit 0x100
    // and zeros below.
    EXPECT_TRUE(digits_are(call(isqrt_symbol, {arg_at(0)}), (longest - 1) / 2 + 1, 0, 0x100));
    EXPECT_EQ(compare_numbers(arg_at(0), make_fixnum(1)), 1);
    // A difference needs no carry Digit: 65536^k - 1 and 1 - 65536^k fit.
    EXPECT_TRUE(digits_are(call(minus_symbol, {arg_at(0), make_fixnum(1)}), longest - 1, 0xFFFF, 0xFFFF));
    Value neg = call(minus_symbol, {make_fixnum(1), arg_at(0)});
    EXPECT_TRUE(value_is_negative(neg));
    EXPECT_TRUE(digits_are(neg, longest - 1, 0xFFFF, 0xFFFF, true));
    EXPECT_EQ(call(minus_symbol, {arg_at(0), arg_at(0)}), zero_value);
    EXPECT_TRUE(digits_are(call(abs_symbol, {arg_at(0)}), longest, 0, 1));
    arg_drop(1);
    EXPECT_EQ(take_errors(), "");
    // A full collection at the end has to succeed, which it could not be expected to do if a
    // builtin had written past its area into the heap.
    EXPECT_TRUE(collect(true));
}

// Longer operands than any program can make still cannot overrun the room.
TEST_F(SmallHeap, OperandsBeyondTheRoomAreRefused) {
    // Made directly through make_integer, since no builtin would return a number this long. It
    // takes nearly the whole active heap, so the calls below can afford just small results.
    arg_push(power_of_two(16 * 14999));  // 15000 Digits, 7501 cells
    struct Refused {
        Value sym;
        std::vector<Value> args;
        const char* text;
    };
    const Refused refused[] = {
        {div_symbol, {arg_at(0), make_fixnum(3)}, "div: arithmetic overflow\n"},
        {isqrt_symbol, {arg_at(0)}, "isqrt: arithmetic overflow\n"},
        {plus_symbol, {arg_at(0), arg_at(0)}, "+: arithmetic overflow\n"},
        {minus_symbol, {make_fixnum(1), arg_at(0)}, "-: arithmetic overflow\n"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(call(r.sym, r.args), abort_value) << r.text;
        EXPECT_EQ(take_errors(), r.text);
    }
    // The remainder needs only the copy in scratch_b (15000 of 16000 Digits).
    EXPECT_EQ(call(mod_symbol, {arg_at(0), make_fixnum(3)}), make_fixnum(1));
    // 65536 leaves 1 when divided by 65535 as well as by 3, so any power of it has remainder 1 for
    // both divisors.
    EXPECT_EQ(call(mod_symbol, {arg_at(0), make_fixnum(65535)}), make_fixnum(1));
    EXPECT_EQ(call(odd_symbol, {arg_at(0)}), false_value);
    arg_drop(1);
    EXPECT_EQ(take_errors(), "");
    EXPECT_TRUE(collect(true));
}
