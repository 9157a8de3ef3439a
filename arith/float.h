// Binary multi-precision floating point.
//
// A float is a short float (immediate, 17-bit mantissa with an implicit
// leading 1) or a heap float of 2, 4, 8 or 12 mantissa Digits; its value is
// (-1)^sign x mantissa x 2^exponent, the exponent being that of the
// mantissa's lowest bit.  Every computation works on the unpacked FloatRec
// and truncates toward zero at every step; only decimal output rounds.
//
// Precisions are counted in Digits: 1 (short_float), 2 (single_float),
// 4 (double_float), 8 (long_float), 12 (extended_float).  float_prec is the
// current one; results of the arithmetic operators are made at float_prec.
//
// Room: a FloatRec's own buffer (float_unpack_copy and every record that is
// written to) needs float_rec_words Digits; the work areas of float_mul,
// float_div and the decimal and elementary routines need float_work_words.
// Nothing here allocates except make_float, number_clear_sign and the
// builtin entry points, which may collect.
#pragma once
#include <cstdint>
#include "core/value.h"

constexpr std::int32_t zero_exponent = -524288;
constexpr int float_rec_words = 40;
constexpr int float_work_words = 320;
constexpr int float_overflow = -1;  // length marker of an overflowing result

struct FloatRec {
    std::int32_t exponent;  // exponent of the mantissa's lowest bit
    std::uint8_t sign;  // 0x00 or 0xFF
    std::int16_t length;  // mantissa Digits in use (0 = zero)
    Digit* digits;  // least significant first
};

extern int float_prec;  // current precision in Digits, initially 2
extern int max_exponent;  // 79744: results at or beyond overflow
extern int MAX_DECIMAL_EXPONENT;  // 23922: largest decimal exponent of a literal
extern int max_exp_arg;  // 55261: largest argument of exp

// The precision symbols (kind 80, value = Digits) and the type name `real`.
extern Value short_float_symbol, single_float_symbol, double_float_symbol, long_float_symbol, extended_float_symbol,
    real_symbol;
// Builtin symbols of this module (error contexts for others too).
extern Value slash_symbol, float_symbol, set_floatprec_symbol, get_floatprec_symbol, decode_float_symbol, trunc_symbol,
    round_symbol, floor_symbol, frac_symbol;

// Bits of a precision: 17, 32, 64, 128, 192.
int precision_bits(int digits);
// Digits of a number tag: integers float_prec, short floats 1, others bits 1-3.
int prec_of(unsigned tag);
// The precision chosen by a `set_floatprec`-style argument (symbol or bits);
// `fallback` for anything else.
int precision_from_value(Value v, int fallback);

// --- working form ---------------------------------------------------------------
// View a number without copying (fixnums and short floats use a shared
// two-Digit static buffer: copy before the next such unpack).  Returns length.
int float_unpack(int a, Value x, FloatRec& r);
// The same with the Digits copied into r.digits (which the caller sets).
int float_unpack_copy(int a, Value x, FloatRec& r);
void float_align(int a, FloatRec& r);
int float_unpack_aligned(int a, Value x, FloatRec& r);
void float_align_pair(FloatRec& x, FloatRec& y);
int float_normalise(int a, FloatRec& r);
// x = x * y, x / y at precision a; x.digits must be a writable buffer.
// Return the length or float_overflow (y zero for float_div gives overflow).
int float_mul(int a, FloatRec& x, const FloatRec& y, Digit* work);
int float_div(int a, FloatRec& x, const FloatRec& y, Digit* work);
int float_compare(Value x, Value y, int a);
// Integer part stays in ip (fraction Digits cleared), fraction goes to fp
// (fp.digits set by the caller).
void float_split(FloatRec& ip, FloatRec& fp);
// Shift to an integer with exponent 0 (toward zero); room: length +
// exponent / 16 + 1 Digits.
void float_to_integer(FloatRec& r);
// To a fixed-point number with a fraction Digits; false (no message) when
// the integer part does not fit in a Digits.
bool float_to_fixed(int a, FloatRec& r);
void float_from_small(int n, FloatRec& r);
void float_copy(const FloatRec& src, FloatRec& dst);
// The float Value of precision a; normalises r in place (r.digits must be a
// writable buffer outside the heap and scratch_b).  A short float beyond the
// exponent range reports "arithmetic overflow" (context `short_float`) and
// returns abort_value.  May collect.
Value make_float(int a, FloatRec& r);
Value make_float_zero(int a);

int number_sign(Value x);
// May collect (a heap float is copied).
Value number_clear_sign(Value x);

// --- entry points for the integer builtins ------------------------------------------
enum FloatOp { float_op_add, float_op_sub, float_op_mul, float_op_div, float_op_pow };
// x op y where at least one operand is a float (or, for float_op_pow and
// float_op_div, any two numbers).  self is the operator's symbol, the error
// context.  The result is made at float_prec.  May collect; x and y are read
// completely before the first allocation.
Value float_binary_op(Value self, FloatOp op, Value x, Value y);
// compare_numbers when a float is involved: -1, 0, +1.
int float_compare_values(Value x, Value y);
// sum / product of a vector of numbers among which there is a float.
// May collect; the vector is read completely before the first allocation.
Value float_sum(Value self, Value vector);
Value float_product(Value self, Value vector);

// Registers `/`, `float`, `set_floatprec`, `get_floatprec`, `decode_float`,
// `trunc`, `round`, `floor`, `frac`, the precision symbols and `real`.
void float_register();
