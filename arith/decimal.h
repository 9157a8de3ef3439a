// Decimal conversion of binary floats: scaling by powers of ten, literals
// to floats, floats to packed-decimal digits and their rounding.
//
// After float_to_decimal the record's buffer holds packed decimal groups
// (four decimal digits per Digit, least significant group first), `length`
// is the number of decimal digits, `exponent` the decimal exponent of the
// lowest digit (value = digits x 10^exponent) and `sign` the number's sign.
// Nothing here allocates.
#pragma once
#include "arith/float.h"

// Digits of room that float_to_decimal needs in the record's buffer and in
// work for n requested digits (n up to a few hundred).
constexpr int decimal_rec_words(int n) { return float_rec_words + n / 4 + 8; }
constexpr int decimal_work_words(int n) { return float_work_words + n / 2 + 16; }

// r = r * 10^k (k >= 0) or r / 10^|k| at precision a; r.digits writable
// (float_rec_words).  work: float_work_words.  Returns the length or
// float_overflow.
int float_scale10(int a, FloatRec& r, std::int32_t k, Digit* work);
// r holds an integer mantissa (sign 0) and, in `exponent`, a decimal
// exponent k: r becomes mantissa x 10^k at precision a.  The mantissa may be
// longer than a (its low Digits are dropped).  Returns length or float_overflow.
int float_from_decimal(int a, FloatRec& r, Digit* work);
// An approximation of the position of the leading bit times log10(2).
std::int32_t float_decimal_exponent(const FloatRec& r);
// The n significant decimal digits of the number x (rounded half up on the
// first dropped digit).  r.digits: decimal_rec_words(n); work:
// decimal_work_words(n).  Returns the digit count, 0 for zero.
int float_to_decimal(int n, Value x, FloatRec& r, Digit* work);
// Rounds packed-decimal digits in r to n digits (nothing when length <= n
// or n <= 0).
void decimal_round(int n, FloatRec& r);
