// The prime table and the small-factor builtins: `prime32test`,
// `rab_primetest`, `factor16`.
//
// prime_sieve has one bit per odd number below 65536: bit j (bit j mod 16 of
// word j / 16) stands for 2j + 1 and is 1 exactly when 2j + 1 is prime.  It
// is built once by numtheory_register and read by the factor-base selection
// of the continued-fraction method.
#pragma once
#include <cstdint>
#include "arith/nat.h"
#include "core/value.h"

constexpr int prime_sieve_words = 2048;
extern Digit prime_sieve[prime_sieve_words];

void build_prime_sieve();

// True for the primes below 65536 (0 and 1 are not prime).
inline bool is_small_prime(Digit w) {
    if ((w & 1) == 0) return w == 2;
    unsigned j = w >> 1;
    return (prime_sieve[j >> 4] >> (j & 15)) & 1;
}

// The smallest prime q with start <= q <= end dividing x, or 0.  A
// one-Digit prime x gives 0, not itself; end is clipped to 65533 (and to
// x0 / 2 for a one-Digit x).
Digit trial_factor16(const Digit* x, int n, Digit start, Digit end);

// 1 when x is a prime below 2^32, 0 when x is not prime, −1 when x has three
// Digits or more.
int prime32_verdict(const Digit* x, int n);

struct ScratchCursor;
// One strong probable-prime round for x >= 2^32 (n >= 3) with the base
// 2 + random_below(64000) (advances the random generator): 1 probable
// prime, 0 composite, −1 (nothing drawn) when the work areas do not fit:
// n + 4 Digits from `a`, 3n + 2 from `b`.
int strong_probable_prime(const Digit* x, int n, ScratchCursor* a, ScratchCursor* b);

extern Value prime32test_symbol, rab_primetest_symbol, factor16_symbol;

// May collect.
Value builtin_prime32test(int n);
Value builtin_rab_primetest(int n);
Value builtin_factor16(int n);
