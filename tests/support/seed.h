// The seed of a test's random cases: fixed by default (each suite names its
// own, so its cases stay as they were), overridable with QALDOR_TEST_SEED,
// and printed once so that a failure can be replayed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline std::uint64_t test_seed(std::uint64_t fixed) {
    const char* s = std::getenv("QALDOR_TEST_SEED");
    std::uint64_t seed = s ? std::strtoull(s, nullptr, 10) : fixed;
    static bool printed = false;
    if (!printed) {
        std::printf("[ seed     ] QALDOR_TEST_SEED=%llu\n", static_cast<unsigned long long>(seed));
        printed = true;
    }
    return seed;
}
