// Integer builtins and the argument access of the numeric builtins.
//
// Every builtin here reads its arguments from arg_stack, works on magnitudes
// in the scratch room and allocates once, at the end, to make its result; so
// pointers into argument objects stay valid while it computes.  The only
// exceptions are `inc` and `dec`, which evaluate their operands and re-read
// them from their stack slots afterwards.
#include "arith/integer.h"

#include <cstring>

#include "arith/float.h"
#include "arith/nat.h"
#include "arith/scratch.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/symbols.h"

// Implements integer arithmetic, comparison, extrema, sums, roots and variable stepping as
// handlers that report errors under their own symbols. A typical handler first checks the tags:
// floats anywhere among the operands send the work to the float routines, and pairs of small
// integers are settled in machine words. What remains is viewed as sign and magnitude through
// int_view, computed by the nat_ routines in the two scratch regions, and turned into a Value by
// signed_result. The symbols below are shared state that arith_register fills in, so it must run
// before any handler does.
Value div_word, mod_word;
Value sum_symbol, product_symbol, abs_symbol, max_symbol, min_symbol;
Value odd_symbol, even_symbol, inc_symbol, dec_symbol, isqrt_symbol;
Value integer_type;

// ===== argument access ====================================================================

bool int_view(Value v, IntView* view) {
    unsigned t = tag_of(v);
    if (t == tag_fixnum) {
        // The single Digit is kept inside the view and digits points at it, so a fixnum's view
        // must not be copied or outlive its variable. Zero gets length 0 and a positive sign,
        // which the sign logic of the callers relies on.
        view->word = payload_of(v);
        view->digits = &view->word;
        view->length = view->word ? 1 : 0;
        view->sign = view->word ? aux_of(v) : sign_positive;
        return true;
    }
    if (t == tag_bignum) {
        // No Digits are copied here: the view points into the heap object and holds only as long
        // as that object stays where it is.
        view->digits = bignum_digits(v);
        view->length = bignum_length(v);
        view->sign = header_flag(*value_address(v)) ? sign_negative : sign_positive;
        return true;
    }
    return false;
}

// Gives 0 for zero and -1 for anything that is not an integer, so a caller can test type and size
// at once.
int int_length(Value v) {
    unsigned t = tag_of(v);
    if (t == tag_fixnum) return payload_of(v) ? 1 : 0;
    if (t == tag_bignum) return bignum_length(v);
    return -1;
}

// Copies the magnitude to dst, which needs room for the full length. For a non-integer it returns
// -1 and leaves dst and sign untouched; sign may be null when the caller has no use for it.
int int_load(Value v, Digit* dst, std::uint8_t* sign) {
    IntView x;
    if (!int_view(v, &x)) return -1;
    nat_copy(x.digits, x.length, dst);
    if (sign) *sign = x.sign;
    return x.length;
}

// Writes the two's complement form with its sign Digit at dst[n], so dst needs one Digit more than
// the magnitude; the returned length excludes that Digit. Example: -65536 has magnitude Digits 0,
// 1; subtracting 1 leaves 0xFFFF, its complement is 0x0000, and with 0xFFFF on top the form reads
// 0xFFFF0000.
int int_load_twos(Value v, Digit* dst) {
    std::uint8_t sign;
    int n = int_load(v, dst, &sign);
    if (n < 0) return -1;
    if (sign == sign_positive) {
        dst[n] = 0x0000;
        return n;
    }
    // -|x| is the complement of |x| - 1; the top Digit of |x| - 1 is not 0,
    // so its complement is not 0xFFFF and the form is already normal.
    n = nat_sub_word(dst, n, 1);
    nat_not(dst, n);
    dst[n] = 0xFFFF;
    return n;
}

bool int_to_long(Value v, std::int32_t* out) {
    IntView x;
    if (!int_view(v, &x) || x.length > 2) return false;
    std::uint32_t m = nat_to_u32(x.digits, x.length);
    // The accepted range is symmetric, -(2^31 - 1) to 2^31 - 1. Refusing the magnitude 2^31 for
    // both signs keeps the cast and the negation below within range; *out is not written on
    // failure.
    if (m >= 0x80000000u) return false;
    *out = x.sign == sign_negative ? -static_cast<std::int32_t>(m) : static_cast<std::int32_t>(m);
    return true;
}

// Needs a normalised x, whose top Digit is not 0. Example: 65536 is the Digits 0, 1, giving 16 * 1
// + 1 = 17 bits.
std::int32_t nat_bit_length(const Digit* x, int n) {
    if (n <= 0) return 0;
    return 16 * (n - 1) + word_bit_length(x[n - 1]);
}

// Returns 0 on failure, otherwise tag_bignum if there is at least one bignum and tag_fixnum if
// not, also for a count of 0. An argument that is abort_value fails without a report, so no second
// message is made for it.
int check_integer_args(Value self, const Value* first, int count) {
    int top = tag_fixnum;
    for (int i = 0; i < count; ++i) {
        Value a = first[i];
        unsigned t = tag_of(a);
        if (t == tag_fixnum) continue;
        if (t == tag_bignum) {
            top = tag_bignum;
            continue;
        }
        if (a != abort_value) report_error(self, err_integer_expected, a);
        return 0;
    }
    return top;
}

// Returns the highest tag found, or 0 on failure. The callers depend on the order of the number
// tags: a result above tag_bignum means that at least one operand is a float, and the whole
// operation then goes to the float code.
int check_number_args(Value self, const Value* first, int count) {
    int top = tag_fixnum;
    for (int i = 0; i < count; ++i) {
        Value a = first[i];
        unsigned t = tag_of(a);
        if (!is_number_tag(t)) {
            if (a != abort_value) report_error(self, err_number_expected, a);
            return 0;
        }
        if (static_cast<int>(t) > top) top = static_cast<int>(t);
    }
    return top;
}

int check_number_arg(Value self, Value arg) { return check_number_args(self, &arg, 1); }

int compare_numbers(Value x, Value y) {
    // Identical Values are equal whatever their type, which saves looking at the Digits.
    if (x == y) return 0;
    unsigned tx = tag_of(x), ty = tag_of(y);
    if (!is_integer_tag(tx) || !is_integer_tag(ty)) return float_compare_values(x, y);
    IntView a, b;
    int_view(x, &a);
    int_view(y, &b);
    // Different signs decide without comparing magnitudes; zero counts as positive, so it ranks
    // above every negative number. With equal signs the magnitude order is reversed for negatives:
    // for -5 and -3 the magnitudes give 1, and the result is -1.
    if (a.sign != b.sign) return a.sign == sign_negative ? -1 : 1;
    int c = nat_cmp(a.digits, a.length, b.digits, b.length);
    return a.sign == sign_negative ? -c : c;
}

// ===== helpers ===========================================================================

// The i-th (1-based) of the n arguments of an n-argument handler.
static inline Value& nth_arg(int n, int i) { return arg_at(n - i); }

// |x| as a Value with the given sign: the magnitude is staged by make_integer.
static inline Value signed_result(std::uint8_t sign, const Digit* digits, int len) {
    while (len > 0 && digits[len - 1] == 0) --len;
    // A result without Digits is always made positive, so no negative zero can arise and comparing
    // with zero_value is enough to detect zero.
    return make_integer(len ? sign : sign_positive, digits, len);
}

static inline std::uint8_t flip(std::uint8_t s) { return s == sign_negative ? sign_positive : sign_negative; }

// ===== addition and subtraction ===========================================================

Value integer_add(Value self, Value x, Value y, bool subtract) {
    // Fixnum magnitudes fit in one 16-bit Digit, so the sum or difference cannot overflow 32 bits.
    // Both operands must already be known to be integers, since the results of int_view below are
    // not tested.
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) {
        std::int32_t a = fixnum_value(x), b = fixnum_value(y);
        return make_integer32(subtract ? a - b : a + b);
    }
    std::int64_t u, w;
    if (integer_as_int64(x, &u) && integer_as_int64(y, &w)) {
        // Both below 2^48 (loop sums, counters): one machine addition.
        return make_integer_int64(subtract ? u - w : u + w);
    }
    IntView a, b;
    int_view(x, &a);
    int_view(y, &b);
    // Subtraction becomes addition of y with its sign flipped, so one path serves both. The next
    // line undoes the flip for a zero y, which must stay positive.
    std::uint8_t sb = subtract ? flip(b.sign) : b.sign;
    if (b.length == 0) sb = sign_positive;
    // Adding magnitudes may carry into one more Digit; subtracting them
    // needs only the longer length.
    bool add = a.length == 0 || a.sign == sb;
    int room = (a.length > b.length ? a.length : b.length) + (add ? 1 : 0);
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* acc = scratch_carve(&ca, room);
    if (!acc) return scratch_refuse(self, void_value);
    // The sum is built in place on a copy of |x|, because the Digits of a view may belong to a
    // live heap object that must not change.
    nat_copy(a.digits, a.length, acc);
    if (add) {
        std::uint8_t sign = a.length ? a.sign : sb;
        int len = nat_add(acc, a.length, b.digits, b.length);
        return signed_result(sign, acc, len);
    }
    // With opposite signs the smaller magnitude is taken from the larger, and the result has the
    // sign of the larger. For 3 + (-5) the comparison gives -1, so nat_rsub forms 5 - 3 in acc and
    // the result is -2.
    int c = nat_cmp(a.digits, a.length, b.digits, b.length);
    if (c == 0) return zero_value;
    if (c > 0) return signed_result(a.sign, acc, nat_sub(acc, a.length, b.digits, b.length));
    return signed_result(sb, acc, nat_rsub(acc, a.length, b.digits, b.length));
}

static Value add_or_subtract(Value self, bool subtract) {
    // arg_top addresses the last argument, so the two operands lie in order from first. A pair of
    // fixnums is served before any checking, as it needs neither type errors nor scratch room.
    Value* first = arg_top - 1;
    if (tag_of(first[0]) == tag_fixnum && tag_of(first[1]) == tag_fixnum) {
        std::int32_t a = fixnum_value(first[0]), b = fixnum_value(first[1]);
        return make_integer32(subtract ? a - b : a + b);
    }
    int t = check_number_args(self, first, 2);
    if (!t) return abort_with_error();
    if (t > tag_bignum) return float_binary_op(self, subtract ? float_op_sub : float_op_add, first[0], first[1]);
    return integer_add(self, first[0], first[1], subtract);
}

static Value builtin_plus(int) { return add_or_subtract(plus_symbol, false); }
static Value builtin_minus(int) { return add_or_subtract(minus_symbol, true); }

// ===== multiplication ======================================================================

static Value builtin_times(int) {
    Value* first = arg_top - 1;
    int t = check_number_args(times_symbol, first, 2);
    if (!t) return abort_with_error();
    if (t > tag_bignum) return float_binary_op(times_symbol, float_op_mul, first[0], first[1]);
    Value x = first[0], y = first[1];
    // The product of two fixnums can reach 65535 * 65535 = 4294836225, beyond a signed 32-bit
    // integer, so it is formed in 64 bits.
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum)
        return make_integer_int64(static_cast<std::int64_t>(fixnum_value(x)) * fixnum_value(y));
    IntView a, b;
    int_view(x, &a);
    int_view(y, &b);
    // The product has at most as many Digits as both factors together, so the limit is tested on
    // that sum before any work. This is slightly strict: a product one Digit shorter than the sum
    // is refused as well.
    if (a.length + b.length >= max_digits) return fail(times_symbol, err_overflow, void_value);
    if (a.length == 0 || b.length == 0) return zero_value;
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* prod = scratch_carve(&ca, a.length + b.length);
    if (!prod) return scratch_refuse(times_symbol, void_value);
    int len = nat_mul(a.digits, a.length, b.digits, b.length, prod, nullptr);
    return signed_result(a.sign == b.sign ? sign_positive : sign_negative, prod, len);
}

// ===== division ============================================================================

// x div y (want_mod false) or x mod y, rounding toward minus infinity.
static Value divide(Value self, bool want_mod) {
    Value* first = arg_top - 1;
    if (!check_integer_args(self, first, 2)) return abort_with_error();
    Value x = first[0], y = first[1];
    // Tested before both machine-word paths, where a zero divisor would be undefined behaviour.
    // Comparing with zero_value suffices because zero has a single form.
    if (y == zero_value) return fail(self, err_division_by_zero, void_value);
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) {
        std::int32_t a = fixnum_value(x), b = fixnum_value(y);
        std::int32_t q = a / b, r = a % b;
        // C++ division truncates toward zero, so when a remainder is left and its sign differs
        // from the divisor's, the quotient is one too high. Example: -7 by 2 gives q = -3, r = -1,
        // corrected to q = -4, r = 1.
        if (r != 0 && ((r < 0) != (b < 0))) {
            q -= 1;
            r += b;
        }
        return make_integer32(want_mod ? r : q);
    }
    std::int64_t u, w;
    if (integer_as_int64(x, &u) && integer_as_int64(y, &w)) {
        // Below 2^48 (loop counters): floor division in machine words.
        std::int64_t q = u / w, r = u % w;
        if (r != 0 && ((r < 0) != (w < 0))) {
            q -= 1;
            r += w;
        }
        return make_integer_int64(want_mod ? r : q);
    }
    IntView a, b;
    int_view(x, &a);
    int_view(y, &b);
    int m = a.length, n = b.length;
    // The remainder stays in the copy of |x|; `mod` may replace it by
    // |y| - remainder, so the copy needs room for |y| too.  `mod` needs no
    // quotient.  The quotient (with one Digit for the rounding step) goes to
    // scratch_a, or after the copy in scratch_b when it is longer than
    // scratch_a (a dividend grown by additions).
    ScratchCursor cb = scratch_open(scratch_region_b);
    Digit* rem = scratch_carve(&cb, m > n ? m : n);
    Digit* quot = nullptr;
    if (!want_mod) {
        // The quotient has at most m - n + 1 Digits and rounding may add one. The minimum of 2
        // covers a dividend shorter than the divisor, where m - n + 2 could be zero or negative.
        int qroom = m - n + 2 > 2 ? m - n + 2 : 2;
        ScratchCursor ca = scratch_open(scratch_region_a);
        quot = scratch_carve(&ca, qroom);
        if (!quot) quot = scratch_carve(&cb, qroom);
        if (!quot) return scratch_refuse(self, void_value);
    }
    if (!rem) return scratch_refuse(self, void_value);
    nat_copy(a.digits, m, rem);
    int r = 0;
    // nat_divmod works on magnitudes: it overwrites rem with the remainder, sets r to the
    // remainder's length and returns the quotient's length. For mod, quot is null and no quotient
    // is stored.
    int qlen = nat_divmod(rem, m, b.digits, n, quot, r, nullptr);
    bool differ = a.sign != b.sign && m != 0;
    if (!want_mod) {
        if (!differ) return signed_result(sign_positive, quot, qlen);
        // Rounding toward minus infinity moves a negative quotient away from zero, so its
        // magnitude grows by 1 when there is a remainder. A small negative dividend over a large
        // positive divisor thus goes from 0 to -1.
        if (r != 0) qlen = nat_add_word(quot, qlen, 1);
        return signed_result(sign_negative, quot, qlen);
    }
    if (r == 0) return zero_value;
    // A nonzero remainder takes the divisor's sign, and with differing signs its magnitude becomes
    // |y| - remainder. In small numbers, 7 mod -2 leaves 1, then 2 - 1 = 1, and the result is -1.
    if (differ) r = nat_rsub(rem, r, b.digits, n);
    return signed_result(b.sign, rem, r);
}

static Value builtin_div(int) { return divide(div_symbol, false); }
static Value builtin_mod(int) { return divide(mod_symbol, true); }

// ===== power ===============================================================================

// An upper bound of the bit length of w^256 (w >= 2), computed with the
// mantissa rounded up at every step, so that the room for w^e can be sized
// before anything is written.
static std::int64_t pow256_bits_upper(Digit w) {
    // Eight squarings take w to w^256. For w = 16 the loop ends with m = 2^31 and ex = 993, and
    // the result is 32 + 993 = 1025, exactly the bit length of 2^1024.
    std::uint64_t m = w;  // w^(2^k) <= m * 2^ex, m < 2^32
    std::int64_t ex = 0;
    for (int k = 0; k < 8; ++k) {
        m = m * m;
        int s = 0;
        while ((m >> s) >= (std::uint64_t(1) << 32)) ++s;
        if (s) {
            // Adding 2^s - 1 before the shift rounds up, which keeps m * 2^ex an upper bound. The
            // rounding can carry m to 2^32, so the next test halves it once more; otherwise the
            // next squaring would overflow 64 bits.
            m = (m + (std::uint64_t(1) << s) - 1) >> s;
            if (m >> 32) {
                m = (m + 1) >> 1;
                ++s;
            }
        }
        // Squaring doubles the exponent gathered so far, and the s bits just shifted out are added
        // to it.
        ex = 2 * ex + s;
    }
    int bl = 0;
    while (bl < 64 && (m >> bl)) ++bl;
    return bl + ex;
}

static Value builtin_power(int) {
    Value* first = arg_top - 1;
    int t = check_number_args(power_symbol, first, 2);
    if (!t) return abort_with_error();
    if (t > tag_bignum) return float_binary_op(power_symbol, float_op_pow, first[0], first[1]);
    Value x = first[0], y = first[1];
    // The bases 0 and 1 are settled before the exponent's size is looked at, so they accept even a
    // bignum exponent. 0 ** 0 gives 1.
    if (x == zero_value) return y == zero_value ? make_fixnum(1) : zero_value;
    if (x == make_fixnum(1)) return make_fixnum(1);
    IntView a;
    int_view(x, &a);
    // Only the magnitude is tested, so -2 takes this path too, and its sign is worked out
    // separately from the parity of e.
    bool base_two = a.length == 1 && a.digits[0] == 2;
    std::int32_t e = 0;
    if (tag_of(y) == tag_bignum) {
        // Only a power of two may have an exponent beyond one Digit: 2 ** e
        // is allowed for every e below max_bits (2 ** 79999 has 5000 Digits).
        if (!base_two || value_is_negative(y) || !int_to_long(y, &e) || e >= max_bits)
            return fail(power_symbol, err_overflow, void_value);
    } else {
        // A negative exponent leaves the integers, so the power is computed as a float.
        if (aux_of(y) != 0) return float_binary_op(power_symbol, float_op_pow, x, y);
        e = payload_of(y);
    }
    if (e == 0) return make_fixnum(1);
    std::uint8_t sign = (a.sign == sign_negative && (e & 1)) ? sign_negative : sign_positive;
    if (e == 1) return make_integer(a.sign, a.digits, a.length);
    if (base_two) {
        // 2 ** e is a single bit: no multiplication needed.
        int len = e / 16 + 1;
        ScratchCursor ca = scratch_open(scratch_region_a);
        Digit* dst = scratch_carve(&ca, len);
        if (!dst) return scratch_refuse(power_symbol, void_value);
        // Only the top Digit is nonzero. Example: 2 ** 20 has len = 2 and bit 20 % 16 = 4 set in
        // the top Digit, that is 16 * 65536 = 1048576.
        nat_fill(dst, len - 1, 0);
        dst[len - 1] = static_cast<Digit>(1u << (e % 16));
        return signed_result(sign, dst, len);
    }

    // Size check: refuse oversized results before computing anything, and
    // bound the result's length so that the room can be carved.
    int n = a.length;
    std::int32_t bits = nat_bit_length(a.digits, n);
    // A base of b bits gives a power of at most b * e bits and at least (b - 1) * e + 1. So bits
    // <= limit is certain to fit and bits > limit + 1 is certain not to; only bits == limit + 1 is
    // open, and a base of several Digits is refused there without a closer look.
    std::int32_t limit = max_bits / e;
    std::int64_t result_bits;  // an upper bound of the result's bit length
    if (bits <= limit) {
        result_bits = static_cast<std::int64_t>(bits) * e;
    } else if (n > 1 || bits > limit + 1) {
        return fail(power_symbol, err_overflow, void_value);
    } else {
        Digit d[2];
        int g = 0;
        // For a one-Digit base the open case is decided by the size of w^256, kept as two leading
        // Digits with g counting the Digits dropped, and scaled by e / 256. Example: 3^256 has 406
        // bits, so 3 ** 50000 is put at 406 * 50000 / 256 = 79296 bits.
        int dl = nat_pow_digit_trunc(2, a.digits[0], 256, d, g, nullptr);
        std::int64_t b = 16 * static_cast<std::int64_t>(g) + 16 * (dl - 1) + word_bit_length(d[dl - 1]);
        if (b * e / 256 >= max_bits) return fail(power_symbol, err_overflow, void_value);
        // The estimate above comes from truncated values and could be too low to size a buffer, so
        // the room is taken from the bound that rounds up at every step, itself rounded up here.
        result_bits = (pow256_bits_upper(a.digits[0]) * e + 255) / 256;
    }
    // Bits are rounded up to whole Digits, with one Digit to spare.
    long room = static_cast<long>((result_bits + 15) / 16) + 1;
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    Digit* dst = scratch_carve(&ca, room);
    Digit* tmp = scratch_carve(&cb, room);
    Digit* work = scratch_carve(&cb, room);
    if (!dst || !tmp || !work) return scratch_refuse(power_symbol, void_value);
    // The cast loses nothing: an exponent beyond one Digit is accepted only for a magnitude of 2,
    // and that case has already returned.
    int len = nat_pow_word(a.digits, n, static_cast<Digit>(e), dst, tmp, work);
    return signed_result(sign, dst, len);
}

// ===== comparisons ========================================================================

// -1, 0, +1, or 2 when the pair cannot be compared.
static int compare_values(Value x, Value y) {
    unsigned tx = tag_of(x), ty = tag_of(y);
    if (is_number_tag(tx) && is_number_tag(ty)) return compare_numbers(x, y);
    if (tx == tag_string && ty == tag_string) {
        int lx = string_length(x), ly = string_length(y);
        int n = lx < ly ? lx : ly;
        // Bytes are compared as unsigned values over the common length; if they agree, the shorter
        // string comes first, so "ab" is less than "abc".
        int c = std::memcmp(string_bytes(x), string_bytes(y), static_cast<std::size_t>(n));
        if (c == 0) c = (lx > ly) - (lx < ly);
        // memcmp may return any nonzero number, so the result is reduced to -1, 0 or 1. A raw 2
        // would be taken for the marker of an incomparable pair.
        return (c > 0) - (c < 0);
    }
    if (tx == tag_char && ty == tag_char) {
        int a = payload_of(x), b = payload_of(y);
        return (a > b) - (a < b);
    }
    return 2;
}

enum CompareOp { op_less, op_greater, op_less_equal, op_greater_equal };

static Value compare_builtin(CompareOp op) {
    Value x = arg_at(1), y = arg_at(0);
    int c;
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) {
        std::int32_t a = fixnum_value(x), b = fixnum_value(y);
        c = (a > b) - (a < b);
    } else {
        c = compare_values(x, y);
    }
    // A mixed pair, such as a string and a number, or a type without an order ends in an error,
    // never in false.
    if (c == 2) return abort_with_error();
    switch (op) {
    case op_less:
        return make_boolean(c < 0);
    case op_greater:
        return make_boolean(c > 0);
    case op_less_equal:
        return make_boolean(c <= 0);
    case op_greater_equal:
        return make_boolean(c >= 0);
    }
    return false_value;
}

static Value builtin_less(int) { return compare_builtin(op_less); }
static Value builtin_greater(int) { return compare_builtin(op_greater); }
static Value builtin_less_equal(int) { return compare_builtin(op_less_equal); }
static Value builtin_greater_equal(int) { return compare_builtin(op_greater_equal); }

// ===== max, min ===========================================================================

static Value extremum(Value self, int n, int want) {
    const Value* elems;
    int count;
    Value only = nth_arg(n, 1);
    // A single vector argument stands for its elements; otherwise the arguments themselves are
    // scanned as an array in the argument stack. A vector among several arguments fails the number
    // check below.
    if (n == 1 && tag_of(only) == tag_vector) {
        count = header_count(*value_address(only));
        // The scan starts from elems[0], so an empty vector has to be refused first.
        if (count == 0) return fail(self, err_arg_count, only);
        elems = value_address(only) + 1;
    } else {
        count = n;
        elems = &nth_arg(n, 1);
    }
    if (!check_number_args(self, elems, count)) return abort_with_error();
    Value best = elems[0];
    // Only a strict improvement replaces best, so among equal elements the first is returned, as
    // the given Value and with its own type. want is 1 for the maximum and -1 for the minimum.
    for (int i = 1; i < count; ++i)
        if (compare_numbers(elems[i], best) == want) best = elems[i];
    return best;
}

static Value builtin_max(int n) { return extremum(max_symbol, n, 1); }
static Value builtin_min(int n) { return extremum(min_symbol, n, -1); }

// ===== sum, product =======================================================================

static Value builtin_sum(int) {
    Value vec = arg_at(0);
    if (tag_of(vec) != tag_vector) return fail(sum_symbol, err_vector_expected, vec);
    int count = header_count(*value_address(vec));
    const Value* elems = value_address(vec) + 1;
    int t = check_number_args(sum_symbol, elems, count);
    if (!t) return abort_with_error();
    if (t > tag_bignum) return float_sum(sum_symbol, vec);
    // An empty vector also arrives here, since the check returns tag_fixnum for no elements, and
    // its sum is 0.
    if (t == tag_fixnum) {
        // A vector has at most 65535 elements, so 64 bits cannot overflow.
        std::int64_t s = 0;
        for (int i = 0; i < count; ++i) s += fixnum_value(elems[i]);
        return make_integer_int64(s);
    }
    // Non-negative elements accumulate in scratch_a, negative ones in
    // scratch_b; every addition first checks that its result fits.
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    long room_p, room_n;
    // Each accumulator takes all that is left of its region, because the final length is not known
    // in advance. Keeping the signs apart makes every step a plain addition and leaves one
    // subtraction for the end.
    Digit* pos = scratch_carve_rest(&ca, &room_p);
    Digit* neg = scratch_carve_rest(&cb, &room_n);
    int lp = 0, ln = 0;
    for (int i = 0; i < count; ++i) {
        IntView x;
        int_view(elems[i], &x);
        bool negative = x.sign == sign_negative;
        int& len = negative ? ln : lp;
        // An addition can carry into one Digit beyond the longer operand, so that much room is
        // required before nat_add writes anything.
        long need = (len > x.length ? len : x.length) + 1;
        if (need > (negative ? room_n : room_p)) return scratch_refuse(sum_symbol, void_value);
        len = nat_add(negative ? neg : pos, len, x.digits, x.length);
    }
    int c = nat_cmp(pos, lp, neg, ln);
    if (c == 0) return zero_value;
    // The smaller total is subtracted from the larger in place, and the larger one gives the sign.
    if (c > 0) return signed_result(sign_positive, pos, nat_sub(pos, lp, neg, ln));
    return signed_result(sign_negative, neg, nat_sub(neg, ln, pos, lp));
}

static Value builtin_product(int) {
    Value vec = arg_at(0);
    if (tag_of(vec) != tag_vector) return fail(product_symbol, err_vector_expected, vec);
    int count = header_count(*value_address(vec));
    const Value* elems = value_address(vec) + 1;
    int t = check_number_args(product_symbol, elems, count);
    if (!t) return abort_with_error();
    if (t > tag_bignum) return float_product(product_symbol, vec);
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    // len is below max_digits at the start of every step, so a one-Digit factor can carry it to
    // max_digits at most before the test that follows the multiplication.
    Digit* run = scratch_carve(&ca, max_digits + 1);
    Digit* copy = scratch_carve(&cb, max_digits);
    if (!run || !copy) return scratch_refuse(product_symbol, void_value);
    // Starting from 1 makes the product of an empty vector 1.
    run[0] = 1;
    int len = 1;
    std::uint8_t sign = sign_positive;
    for (int i = 0; i < count; ++i) {
        IntView x;
        int_view(elems[i], &x);
        // A zero factor ends the loop at once, but an overflow reached by earlier elements has
        // been reported by then.
        if (x.length == 0) return zero_value;
        if (x.sign == sign_negative) sign = flip(sign);
        if (x.length == 1) {
            len = nat_mul_word(run, len, x.digits[0], run);
            if (len >= max_digits) return fail(product_symbol, err_overflow, void_value);
        } else {
            if (len + x.length >= max_digits) return fail(product_symbol, err_overflow, void_value);
            // The running product is moved aside because nat_mul reads its factors while writing
            // the result to run. A one-Digit factor needs no such copy, as nat_mul_word works in
            // place.
            nat_copy(run, len, copy);
            len = nat_mul(copy, len, x.digits, x.length, run, nullptr);
        }
    }
    return signed_result(sign, run, len);
}

// ===== abs, odd, even, isqrt ==============================================================

static Value builtin_abs(int) {
    Value x = arg_at(0);
    int t = check_number_arg(abs_symbol, x);
    if (!t) return abort_with_error();
    if (t > tag_bignum) return number_clear_sign(x);
    // A fixnum's payload is its magnitude and the sign is stored apart, so the payload alone makes
    // the absolute value.
    if (tag_of(x) == tag_fixnum) return make_fixnum(payload_of(x));
    return make_integer(sign_positive, bignum_digits(x), bignum_length(x));
}

static Value parity(bool want_odd) {
    IntView x;
    if (!int_view(arg_at(0), &x)) return abort_with_error();
    // Numbers are held as sign and magnitude, so the lowest bit gives the parity of negatives too:
    // -3 is odd. Zero has no Digits and counts as even.
    bool odd = x.length > 0 && (x.digits[0] & 1);
    return make_boolean(odd == want_odd);
}

static Value builtin_odd(int) { return parity(true); }
static Value builtin_even(int) { return parity(false); }

static Value builtin_isqrt(int) {
    Value x = arg_at(0);
    if (!check_integer_args(isqrt_symbol, &x, 1)) return abort_with_error();
    IntView a;
    int_view(x, &a);
    if (a.sign == sign_negative) return fail(isqrt_symbol, err_nonnegative_expected, x);
    ScratchCursor cb = scratch_open(scratch_region_b);
    ScratchCursor ca = scratch_open(scratch_region_a);
    // The root is computed from a private copy with two Digits to spare, so the argument object is
    // not touched.
    Digit* copy = scratch_carve(&cb, a.length + 2);
    // A root has half as many Digits as its argument, rounded up, plus one in reserve: 3 Digits
    // need 2 and get 3.
    Digit* root = scratch_carve(&ca, (a.length + 1) / 2 + 1);
    if (!copy || !root) return scratch_refuse(isqrt_symbol, void_value);
    nat_copy(a.digits, a.length, copy);
    int len = nat_isqrt(copy, a.length, root, nullptr);
    return signed_result(sign_positive, root, len);
}

// ===== inc, dec ===========================================================================

// Special form: the node at the top of eval_stack holds the variable
// expression and, optionally, the increment expression.
static Value step_variable(Value self, int n, bool subtract) {
    ArgMark mark;
    // base is the stack position before the pushes below, so base + 1, base + 2 and base + 3 are
    // the slots for target, step and current value. Anything needed after an eval is kept in these
    // slots and read through the pointers, not from local copies.
    Value* base = mark.arg();
    // The handler's argument count is the node's: both cells are there.
    const Value* args = special_cell(special_call(), 1);
    Value target_expr = args[0];
    Value step_expr = n >= 2 ? args[1] : make_fixnum(1);
    arg_push(target_expr);  // the target expression
    arg_push(step_expr);  // the increment (expression)
    Value* target = base + 1;
    Value* step = base + 2;
    arg_push(zero_value);  // the variable's value
    Value* current = base + 3;
    *current = eval(target);
    // An evaluation that has already failed is passed on as it is, without another report.
    if (*current == abort_value) return abort_value;
    if (!is_integer_tag(tag_of(*current))) { return fail(self, err_integer_expected, *current); }
    // The default step is already the number 1 and needs no evaluation. A given step is evaluated
    // after the variable's value has been read, and its result replaces the expression in the
    // slot.
    if (n >= 2) {
        Value d = eval(step);
        *step = d;
        if (d == abort_value) return abort_value;
        if (!is_integer_tag(tag_of(d))) { return fail(self, err_integer_expected, d); }
    }
    // The current value is read from its slot only now, because evaluating the step may have moved
    // a bignum.
    Value result = integer_add(self, *current, *step, subtract);
    if (result == abort_value) return abort_value;
    // assign gets the target expression again, not its value, and what it returns becomes the
    // result. Every earlier failure returns before this point and leaves the variable unassigned
    // by this step.
    result = assign(target, result);
    return result;
}

static Value builtin_inc(int n) { return step_variable(inc_symbol, n, false); }
static Value builtin_dec(int n) { return step_variable(dec_symbol, n, true); }

// ===== registration =======================================================================

void arith_register() {
    plus_symbol = make_internal_builtin("+", sym_builtin, builtin_plus, zero_value);
    minus_symbol = make_internal_builtin("-", sym_builtin, builtin_minus, zero_value);
    times_symbol = make_internal_builtin("*", sym_builtin, builtin_times, zero_value);
    power_symbol = make_internal_builtin("**", sym_builtin, builtin_power, zero_value);
    less_symbol = make_internal_builtin("<", sym_builtin, builtin_less, zero_value);
    greater_symbol = make_internal_builtin(">", sym_builtin, builtin_greater, zero_value);
    less_equal_symbol = make_internal_builtin("<=", sym_builtin, builtin_less_equal, zero_value);
    greater_equal_symbol = make_internal_builtin(">=", sym_builtin, builtin_greater_equal, zero_value);

    // div and mod need two symbols each: the internal one holds the handler, and the infix word
    // has that symbol as its value. The internal symbol must therefore be made first. Both carry
    // the token code in the upper half of their extra field.
    div_symbol = make_internal_builtin("div", sym_builtin, builtin_div, TOK_DIV << 16);
    mod_symbol = make_internal_builtin("mod", sym_builtin, builtin_mod, TOK_MOD << 16);
    div_word = define_symbol("div", sym_infix_word, div_symbol);
    symbol_extra(div_word) = TOK_DIV << 16;
    mod_word = define_symbol("mod", sym_infix_word, mod_symbol);
    symbol_extra(mod_word) = TOK_MOD << 16;

    sum_symbol = register_builtin("sum", sym_builtin, builtin_sum, spec_one_vector);
    product_symbol = register_builtin("product", sym_builtin, builtin_product, spec_one_vector);
    abs_symbol = register_builtin("abs", sym_builtin, builtin_abs, spec_one_real);
    max_symbol = register_builtin("max", sym_builtin, builtin_max, spec_one_or_more);
    min_symbol = register_builtin("min", sym_builtin, builtin_min, spec_one_or_more);
    odd_symbol = register_builtin("odd", sym_builtin, builtin_odd, spec_one_integer);
    even_symbol = register_builtin("even", sym_builtin, builtin_even, spec_one_integer);
    isqrt_symbol = register_builtin("isqrt", sym_builtin, builtin_isqrt, spec_one_integer);
    // inc and dec are registered as special forms, so the handler gets its operands unevaluated
    // and can assign to the first one.
    inc_symbol = register_builtin("inc", sym_special, builtin_inc, spec_one_or_two_integers);
    dec_symbol = register_builtin("dec", sym_special, builtin_dec, spec_one_or_two_integers);

    integer_type = define_symbol("integer", sym_type, zero_value);
}
