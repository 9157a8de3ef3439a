// Factor search: `rho_factorize` (Pollard's rho with x -> x² + 2, Floyd's
// cycle detection and one gcd per batch of 256 steps) and `cf_factorize`
// (the continued-fraction method: the expansion of sqrt(k·N), a factor base
// of quadratic-residue primes, trial division with early abort, incremental
// elimination over GF(2) with history bits, and a square root by gcd
// recombination).
//
// Both write progress on the standard output stream, poll the user
// interrupt (and the break key, which resets) between batches, and return 0
// when they give up or are stopped.  Nothing is allocated before the result.
#pragma once
#include <cstdint>
#include "core/value.h"

// Largest N (exclusive) in Digits for rho_factorize: its four residues each
// take a quarter of scratch_a.
constexpr int rho_max_digits = 624;
// The local area of cf_factorize (16-bit words, taken from the call stack).
constexpr int cf_local_words = 16000;

extern Value rho_factorize_symbol, cf_factorize_symbol;

// The sizes cf_factorize derives from N (exposed for tests).
struct CfSizes {
    int a, o;  // Digits of room for A_i and Q_i
    int e;  // words per matrix half-row
    int F;  // factor-base length (16e - 1)
    int B0;  // early-abort bound
    int R;  // row capacity from the two areas
};
// n_len, n_top: length and top Digit of N; bits: its bit length; spare:
// the spare area's words.
CfSizes cf_sizes(int n_len, Digit n_top, std::int32_t bits, long spare);

// May collect.
Value builtin_rho_factorize(int n);
Value builtin_cf_factorize(int n);
