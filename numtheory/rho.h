// Pollard-Brent rho: x -> x² + c with Brent's cycle search and one gcd per
// batch of products, for the small factors of a composite.
#pragma once
#include <cstdint>
#include <vector>

#include "arith/nat.h"

// A proper factor of the odd composite n < 2^64 (not a prime power of a
// prime below 2^16... any odd composite): always found.
std::uint64_t rho_factor_u64(std::uint64_t n);

// A proper factor of the odd composite N (Digits) within about `steps`
// iterations, or an empty vector.  Main thread; calls poll() between
// batches.
std::vector<Digit> rho_factor_big(const std::vector<Digit>& N, long steps, void (*poll)(void*), void* ctx);
