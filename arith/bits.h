// Bit operations on the two's-complement forms of integers, and the
// byte-string conversions `cardinal` and `integer`.
//
// An integer x is read as a digit array of n Digits plus a sign Digit at
// index n (0x0000 for x >= 0, 0xFFFF for x < 0; for x < 0 the n Digits are
// the complement of |x| − 1), an infinitely sign-extended two's-complement
// number whose normal form has no top Digits equal to the sign Digit.  Bit k
// is bit k mod 16 of Digit k / 16.  Results go back to sign and magnitude.
//
// bits_register also registers the random-number builtins (arith/random.h)
// and sets the generator's start values; numtheory_register calls it.
#pragma once
#include "core/value.h"

extern Value bit_not_symbol, bit_and_symbol, bit_or_symbol, bit_xor_symbol, bit_test_symbol, bit_set_symbol,
    bit_clear_symbol, bit_shift_symbol, bit_length_symbol, byte_length_symbol, cardinal_symbol;
// The unlisted builtin `integer` behind the type name `integer`: the parser
// calls it for `integer(s)` (kind 16, extra = arity spec 11).
extern Value integer_conv_symbol;

// Byte strings of this many bytes or more are refused by `cardinal` and
// `integer` ("string too long").
constexpr int byte_conversion_limit = 9998;

// All may collect.
Value builtin_bit_not(int n);
Value builtin_bit_and(int n);
Value builtin_bit_or(int n);
Value builtin_bit_xor(int n);
Value builtin_bit_test(int n);
Value builtin_bit_set(int n);
Value builtin_bit_clear(int n);
Value builtin_bit_shift(int n);
Value builtin_bit_length(int n);
Value builtin_byte_length(int n);
Value builtin_cardinal(int n);
Value builtin_integer_conv(int n);

void bits_register();
