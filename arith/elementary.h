// Elementary functions in fixed point on digit arrays: exp, log, sqrt,
// sin, cos, tan, arctan, arctan2, arcsin, arccos and the constant pi.
//
// Inside the cores a number is a digit array read with a binary point after
// f Digits; products drop their low Digits (truncation), divisions by small
// integers use the one-Digit division.  Results leave the cores as a
// FloatRec with exponent -16a.  x.digits must be a writable buffer of
// float_rec_words Digits; work needs float_work_words Digits.  The cores do
// not allocate; reduce_mod reports its overflow (context `redmod`).
#pragma once
#include "arith/float.h"

// A stored constant: the count word 14, then the 13 most significant Digits
// of the binary fraction, least significant first.
constexpr int stored_constant_words = 14;
extern const Digit ln2_constant[stored_constant_words];
extern const Digit pi4_constant[stored_constant_words];
extern const Digit arctan_quarter_constant[stored_constant_words];
// Top k words of a stored constant (k <= 14).
inline const Digit* constant_digits(const Digit* c, int k) { return c + stored_constant_words - k; }
// -ln(1 - 4^-(j+1)) in units of 2^-32, j = 0..7.
extern const std::uint32_t log_table[8];

extern Value pi_symbol, redmod_symbol;
extern Value sqrt_symbol, exp_symbol, log_symbol, sin_symbol, cos_symbol, tan_symbol, arctan_symbol, arctan2_symbol,
    arcsin_symbol, arccos_symbol;

// x = r + n K with 0 <= r < K; r left in x as fixed point with a fraction
// Digits.  K has k Digits (a fraction).  false after reporting "arithmetic
// overflow" (context `redmod`) when n does not fit 31 bits.
bool reduce_mod(int a, FloatRec& x, const Digit* K, int k, Digit* work, std::int32_t* n);
// x = e^x.  Returns the length (0 for an underflow) or float_overflow.
int exp_core(int a, FloatRec& x, Digit* work);
// x = ln x for x > 0; float_overflow for x <= 0 (no message).
int log_core(int a, FloatRec& x, Digit* work);
// x = sin x (cosine = false) or cos x; false when the reduction overflowed
// (already reported).
bool sin_cos_core(int a, FloatRec& x, Digit* work, bool cosine);
// y = the angle of (x, y) in (-pi, pi]; false when both are zero.
bool arctan2_core(int a, FloatRec& y, FloatRec& x, Digit* work);

// Registers the builtins of this module and the constant `pi`.
void elementary_register();
