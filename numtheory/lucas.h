// Lucas-sequence and elliptic-curve multiplication modulo m, the group
// operations of p + 1 and elliptic-curve factoring: `mod_coshmult`
// (T_s(x) mod m, the Chebyshev polynomial, by a two-register ladder) and
// `mod_pemult` (s·P on the Montgomery curve B·y² = x³ + a·x² + x, x-only
// projective coordinates and the Montgomery ladder).
//
// All arguments are used as magnitudes.  The registers are carved from
// scratch_b; a modulus too long for that room is refused with "arithmetic
// overflow" before anything is written.
#pragma once
#include "core/value.h"

// Digits of scratch_b the two ladders need for a modulus of nm Digits.
inline long coshmult_words(int nm) { return 4L * nm + 6; }
inline long pemult_words(int nm) { return 15L * nm + 30; }

extern Value mod_coshmult_symbol, mod_pemult_symbol;

// May collect.
Value builtin_mod_coshmult(int n);
Value builtin_mod_pemult(int n);
