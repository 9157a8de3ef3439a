// The Baillie-PSW probable-prime test and the prime searches built on it:
// `is_prime`, `next_prime`, `prev_prime`.
//
// A number passes when it has no factor among the small primes, is a strong
// probable prime to base 2, and is a strong Lucas probable prime with
// Selfridge's parameters (D the first of 5, -7, 9, -11, ... with Jacobi
// symbol (D/n) = -1, P = 1, Q = (1 - D)/4).  No composite below 2^64 passes
// and none is known above.
#pragma once
#include <cstdint>
#include <vector>

#include "arith/nat.h"
#include "core/value.h"

// The primes below 65536, ascending (built at first use; thread-safe).
const std::vector<std::uint32_t>& small_prime_list();

// Exact for every 64-bit n.
bool is_prime_u64(std::uint64_t n);
// The test on the magnitude x[0:n) (normalised).  Main thread only: it
// divides with the kernel and polls the user interrupt on long numbers.
bool is_probable_prime(const Digit* x, int n);

// The two rounds alone, for odd x > 100 without the trial division: the
// strong base-2 round and the strong Lucas round with Selfridge's D (false
// for a perfect square).  Numbers below 2^64 run on one word unless
// `limbs` asks for the multi-limb ring (tests compare the two).
bool bpsw_base2_round(const Digit* x, int n, bool limbs);
bool bpsw_lucas_round(const Digit* x, int n, bool limbs);
// The Lucas round by the former ladder on V_k(P, Q) and Q^k (three products
// per bit): the reference the tests hold the faster one to.
bool bpsw_lucas_round_reference(const Digit* x, int n, bool limbs);

extern Value is_prime_symbol, next_prime_symbol, prev_prime_symbol;

// May collect.
Value builtin_is_prime(int n);
Value builtin_next_prime(int n);
Value builtin_prev_prime(int n);

// Registers the three builtins (right after numtheory_register).
void bpsw_register();
