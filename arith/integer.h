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
#include "core/value.h"

// The largest number of Digits of a result of `*`, `**` and `product`.
constexpr int max_digits = 5000;
constexpr std::int32_t max_bits = 16 * max_digits;   // 80000

// --- argument access ----------------------------------------------------------------
// A view of an integer's magnitude without copying.  For a bignum, digits
// points into the heap object: valid until the next allocation.  For a
// fixnum, the magnitude is held in the view itself (word), so a view is
// passed by pointer and never copied.
struct IntView {
    const Digit* digits;
    int length;            // 0 for zero
    std::uint8_t sign;     // sign_positive or sign_negative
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
// The integer n as a Value.  May collect.
Value make_integer_int64(std::int64_t n);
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

// The builtin node sym(x, y) for two integers x and y already evaluated, when
// sym is one of + - < > <= >= = /=: true with the builtin's own result in
// *out (abort_value after an overflow report).  False, untouched, for any
// other sym.  The evaluator answers such leaves without a frame.  May collect.
bool integer_leaf(Value sym, Value x, Value y, Value* out);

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
