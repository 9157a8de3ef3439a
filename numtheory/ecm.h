// The elliptic-curve method on Montgomery curves B·y² = x³ + A·x² + x with
// Suyama's parametrisation (the group order is divisible by 12).  Stage 1
// multiplies the start point by the product of all prime powers up to B1
// with the Montgomery ladder; stage 2 covers the primes up to B2 = 50·B1 to
// 100·B1 by baby steps j·Q (j prime to 2310) and giant steps k·2310·Q,
// multiplying the cross differences of their x-coordinates into one
// product.  Curves run on the worker threads, each in its own buffers.
#pragma once
#include <vector>

#include "arith/nat.h"
#include "numtheory/parallel.h"

// A proper factor of the odd composite N (Digits) found by `curves` curves
// with bound B1, or an empty vector.  Main thread; polls the user
// interrupt (may reset).
std::vector<Digit> ecm_factor(const std::vector<Digit>& N, double B1, int curves, FactorRun& run);
