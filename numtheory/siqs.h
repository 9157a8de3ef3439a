// The self-initialising quadratic sieve, for composite N of about 20 to 95
// digits without small factors and not a perfect power.
//
// Polynomials g(x) = A·x² + 2B·x + C with A a product of s factor-base
// primes near sqrt(2kN)/M and B² ≡ kN (mod A), so that
// (A·x + B)² ≡ A·g(x) (mod N).  Sieving over [-M, M) in cache-sized blocks
// with the small primes skipped, trial division of the candidates by the
// sieve roots, one large prime per relation; partial relations with the
// same large prime pair up.  The worker threads each run their own
// polynomials in their own buffers; the main thread collects relations,
// does the linear algebra over GF(2) (singleton removal, then Gaussian
// elimination on packed 64-bit words) and the square roots with the kernel.
#pragma once
#include <cstdint>
#include <vector>

#include "arith/nat.h"
#include "numtheory/parallel.h"

// A proper factor of N (as Digits) or an empty vector when none was found.
// N has at most 100 digits.  Polls the user interrupt (may reset).
std::vector<Digit> siqs_factor(const std::vector<Digit>& N, FactorRun& run);
