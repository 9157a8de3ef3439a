// `factorize`: the complete factorization of a non-zero integer as the
// vector of its prime factors, ascending, with multiplicity (-1 first for a
// negative number; the empty vector for 1 and -1).
//
// The ladder: trial division by the primes below 65536; perfect powers;
// Pollard-Brent rho; the elliptic-curve method with growing bounds; the
// quadratic sieve for a composite cofactor of up to 95 digits.  Every
// factor returned passes is_prime.  ECM curves and sieving run on worker
// threads (QALDOR_THREADS); Ctrl-C stops the search.
#pragma once
#include <vector>

#include "arith/nat.h"
#include "core/value.h"

// The prime factors of x[0:n) (n > 0), ascending with multiplicity.  Main
// thread; polls the user interrupt (may reset).
std::vector<std::vector<Digit>> factor_completely(const Digit* x, int n);

extern Value factorize_symbol;

// May collect.
Value builtin_factorize(int n);
void factorize_register();
