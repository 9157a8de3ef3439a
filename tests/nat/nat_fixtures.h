// Fixtures of the kernel tests: the printed, overridable seed, random
// operands with adversarial bit patterns, and canary-guarded output areas.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

#include "tests/support/ref_nat.h"

// ---- Random operands -----------------------------------------------------------

inline uint64_t test_seed() {
    static uint64_t seed = [] {
        const char* e = std::getenv("QALDOR_SEED");
        uint64_t s = e ? std::strtoull(e, nullptr, 0) : 20240611u;
        std::cout << "[ seed     ] QALDOR_SEED=" << s << "\n";
        return s;
    }();
    return seed;
}

inline std::mt19937_64& test_rng() {
    static std::mt19937_64 rng(test_seed());
    return rng;
}

// n Digits, top non-zero. Kinds: uniform, long runs of 0 and 1 bits, runs of
// 0xFFFF Digits, sparse.
inline Num random_num(int n, int kind = -1) {
    auto& g = test_rng();
    Num a(n);
    if (n == 0) return a;
    if (kind < 0) kind = int(g() % 4);
    switch (kind) {
    case 0:
        for (auto& d : a) d = Digit(g());
        break;
    case 1: {  // alternating bit runs
        bool one = g() & 1;
        long i = 0, bits = 16L * n;
        while (i < bits) {
            long run = 1 + long(g() % 80);
            for (long j = i; j < i + run && j < bits; ++j)
                if (one) a[j / 16] |= Digit(1u << (j % 16));
            i += run;
            one = !one;
        }
        break;
    }
    case 2:
        for (auto& d : a) d = (g() % 8) ? 0xFFFF : Digit(g());
        break;
    default:
        for (auto& d : a) d = (g() % 6) ? 0 : Digit(g());
        break;
    }
    if (a[n - 1] == 0) a[n - 1] = Digit(1 + g() % 0xFFFF);
    return a;
}

// ---- Canary-guarded output areas --------------------------------------------------

constexpr int kGuard = 8;
constexpr Digit kCanary = 0xC0DE;

// A buffer of `room` Digits filled with 0xDEAD, with kGuard canary Digits
// on each side.
struct Guarded {
    std::vector<Digit> buf;
    int room;
};

inline Guarded guarded(int room) {
    Guarded g{std::vector<Digit>(room + 2 * kGuard, 0xDEAD), room};
    for (int i = 0; i < kGuard; ++i) g.buf[i] = g.buf[room + kGuard + i] = kCanary;
    return g;
}
inline Guarded guarded_with(const Num& v, int room) {
    Guarded g = guarded(room);
    std::copy(v.begin(), v.end(), g.buf.begin() + kGuard);
    return g;
}
inline Digit* ptr(Guarded& g) { return g.buf.data() + kGuard; }
inline bool canaries_ok(const Guarded& g) {
    for (int i = 0; i < kGuard; ++i)
        if (g.buf[i] != kCanary || g.buf[g.room + kGuard + i] != kCanary) return false;
    return true;
}
inline Num take_num(Guarded& g, int len) { return Num(ptr(g), ptr(g) + len); }
