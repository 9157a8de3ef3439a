// Integer arithmetic and the argument access of every numeric builtin.
//
// Integers are sign and magnitude: a tag_fixnum (magnitude below 65536, the
// sign in the aux byte) or a tag_bignum (sign byte and a normalised digit
// array of 2 or more Digits).  There is no negative zero.
//
// The builtins build their results in the scratch room (arith/scratch.h)
// with the kernel (arith/nat.h) and copy each result once into a new Value
// with make_integer.  Before writing, each one carves the areas it needs and
// refuses with "arithmetic overflow" when its operands do not fit, so that no
// operand length, however it was reached, can write past an area.
//
// As soon as an operand is a float, `+`, `-`, `*`, `**`, `sum`, `product`,
// `abs`, `max`, `min` and the comparisons continue in the floating-point
// module (arith/float.h: float_binary_op, float_sum, float_product,
// float_compare_values, number_clear_sign).
#pragma once
#include <cstdint>
#include "core/heap.h"
#include "core/value.h"

// The largest number of Digits of a result of `*`, `**` and `product`.
constexpr int max_digits = 5000;
constexpr std::int32_t max_bits = 16 * max_digits;  // 80000

// --- argument access ----------------------------------------------------------------
// A view of an integer's magnitude without copying.  For a bignum, digits
// points into the heap object: valid until the next allocation.  For a
// fixnum, the magnitude is held in the view itself (word), so a view is
// passed by pointer and never copied.
struct IntView {
    const Digit* digits;
    int length;  // 0 for zero
    std::uint8_t sign;  // sign_positive or sign_negative
    Digit word;
    IntView() = default;
    IntView(const IntView&) = delete;
    IntView& operator=(const IntView&) = delete;
};

// False (view untouched, no message) when v is not an integer.
bool int_view(Value v, IntView* view);
// Digits of the magnitude, or -1 when v is not an integer.
int int_length(Value v);
// Copies the magnitude to dst (room int_length(v)) and the sign to *sign
// (may be null); returns the length, or -1 when v is not an integer.
int int_load(Value v, Digit* dst, std::uint8_t* sign);
// The two's-complement form: n Digits then the sign Digit (0x0000 / 0xFFFF)
// at dst[n], with no top Digits equal to the sign Digit (room
// int_length(v) + 1).  Returns n, or -1 when v is not an integer.
int int_load_twos(Value v, Digit* dst);
// The integer as a signed 32-bit number.  False (too big) when it has more
// than 2 Digits or its magnitude is 2^31 or more, or v is not an integer.
bool int_to_long(Value v, std::int32_t* out);
// The integer n as a Value.  May collect.  Inline: loop counters and sums
// make one per step.  The digits go straight into the new object: they come
// from a register, so nothing needs staging against a collection.
inline Value make_integer_int64(std::int64_t n) {
    std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::uint8_t sign = n < 0 ? sign_negative : sign_positive;
    if (m < 65536) return make_word(tag_fixnum, m ? sign : 0, static_cast<unsigned>(m));
    int len = m >> 48 ? 4 : m >> 32 ? 3 : 2;
    Cell* p;
    Value v = heap_alloc(tag_bignum, len > 2 ? 3 : 2, &p);
    p[0] = make_header(tag_bignum, sign, static_cast<unsigned>(len));
    Digit* d = reinterpret_cast<Digit*>(p + 1);
    d[0] = static_cast<Digit>(m);
    d[1] = static_cast<Digit>(m >> 16);
    if (len > 2) {
        d[2] = static_cast<Digit>(m >> 32);
        d[3] = static_cast<Digit>(m >> 48);
    }
    return v;
}
// An integer (tag_fixnum or tag_bignum) of at most 3 Digits as a machine
// number; false for a longer one.
inline bool integer_as_int64(Value v, std::int64_t* out) {
    if (tag_of(v) == tag_fixnum) {
        std::int32_t m = payload_of(v);
        *out = aux_of(v) ? -m : m;
        return true;
    }
    const Cell* o = value_address(v);
    const Digit* d = reinterpret_cast<const Digit*>(o + 1);
    std::int64_t m;
    switch (header_count(o[0])) {
    case 0:
        m = 0;
        break;
    case 1:
        m = d[0];
        break;
    case 2:
        m = d[0] | static_cast<std::int64_t>(d[1]) << 16;
        break;
    case 3:
        m = d[0] | static_cast<std::int64_t>(d[1]) << 16 | static_cast<std::int64_t>(d[2]) << 32;
        break;
    default:
        return false;
    }
    *out = header_flag(o[0]) ? -m : m;
    return true;
}
// 16 x (n - 1) + word_bit_length(x[n-1]); 0 for n == 0.
std::int32_t nat_bit_length(const Digit* x, int n);

// The argument checks of the builtins.  `first` points at the first of
// `count` arguments, the others following it upward (the arg_stack order:
// for an n-argument handler, first = arg_top - (n - 1)).
// On success the largest tag seen (61 or 62; check_number_args may return a
// float tag, which sends the builtin on to floating point).  On failure 0
// after reporting "integer number expected" / "number expected" with `self`
// as context and the offending argument; the caller then returns
// abort_with_error().  An abort_value argument (an error reported while it
// was evaluated) fails silently, so that one error gives one message.
int check_integer_args(Value self, const Value* first, int count);
int check_number_args(Value self, const Value* first, int count);
int check_number_arg(Value self, Value arg);

// -1, 0, +1 for two numbers (integers or floats).  Never allocates.
int compare_numbers(Value x, Value y);

// --- arithmetic on Values (shared with other builtins) --------------------------------
// x + y and x - y for two integers; `self` is the context of an overflow
// report (abort_value after it).  May collect.
Value integer_add(Value self, Value x, Value y, bool subtract);

// --- symbols ----------------------------------------------------------------------------
// The operators are in core/names.h.  `div` and `mod` as listed word
// operators (kind 48, value = the builtin, same extra as the builtin).
extern Value div_word, mod_word;
// Listed builtins.
extern Value sum_symbol, product_symbol, abs_symbol, max_symbol, min_symbol;
extern Value odd_symbol, even_symbol, inc_symbol, dec_symbol, isqrt_symbol;
// The type name `integer` (kind 112, prototype the fixnum 0).
extern Value integer_type;

// Registers the operators and the integer builtins.
void arith_register();
