// The pseudo-random generator and the builtins `random` and `random_seed`.
//
// The state is four Digits s0 (lowest) .. s3: s0..s2 form a 48-bit number,
// s3 is always 1.  One step of width k (2 or 3 Digits) adds 57777 to the
// k-Digit number, multiplies it by 56857, and keeps the low k Digits; the
// carries of the two operations land in s(k) (with k = 3 that is s3, which
// is then set back to 1).  With k = 3 this is s = ((s + 57777)·56857) mod
// 2^48; with k = 2 the low 32 bits move the same way modulo 2^32 and s2
// keeps the multiplication's carry.
#pragma once
#include "arith/nat.h"
#include "core/value.h"

extern Digit random_state[4];

// One generator step of width k (2 or 3).
void random_step(int k);
// One step with k = 2, then s1 mod n (n != 0).
Digit random_below(Digit n);
// The start values: two clock-derived 15-bit values mixed in by steps.
void random_init();

extern Value random_symbol, random_seed_symbol;

// May collect.
Value builtin_random(int n);
Value builtin_random_seed(int n);
