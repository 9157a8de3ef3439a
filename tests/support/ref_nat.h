// Deliberately simple reference arithmetic for the kernel and number-theory
// tests: vectors of 16-bit Digits, schoolbook loops on 32-bit intermediates,
// bit-by-bit division, and modular products and powers by shift-and-add.
// Shares no code with arith/ or numtheory/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arith/nat.h"

using Num = std::vector<Digit>;

// Every result passes through here or is built from such results, so zero is the empty vector and
// the top digit is otherwise nonzero. ref_cmp and ref_bits rely on that form.
inline Num ref_norm(Num a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
    return a;
}

inline int ref_cmp(const Num& a, const Num& b) {
    // Comparing lengths first is valid only without leading zero digits: {5, 0} would rank above
    // {6}.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

inline Num ref_add(const Num& a, const Num& b) {
    Num r(std::max(a.size(), b.size()) + 1);
    uint32_t c = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        // The sum is at most 65535 + 65535 + 1, so the carry is 0 or 1 and the extra top digit of
        // r can hold the last one.
        c += (i < a.size() ? a[i] : 0u) + (i < b.size() ? b[i] : 0u);
        r[i] = Digit(c);
        c >>= 16;
    }
    return ref_norm(r);
}

// a - b, a >= b.
inline Num ref_sub(const Num& a, const Num& b) {
    Num r(a.size());
    int32_t br = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A negative t borrows 65536 from the next digit: {0, 1} - {1} gives 65535 with a borrow,
        // then 1 - 0 - 1 = 0. With a < b the final borrow would be lost.
        int32_t t = int32_t(a[i]) - (i < b.size() ? b[i] : 0) - br;
        br = t < 0;
        r[i] = Digit(t + (br ? 65536 : 0));
    }
    return ref_norm(r);
}

inline Num ref_mul(const Num& a, const Num& b) {
    if (a.empty() || b.empty()) return {};
    Num r(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t c = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            uint32_t t = uint32_t(a[i]) * b[j];
            // The old digit, the product and the incoming carry together stay below 2^32, so the
            // outgoing carry fits one digit.
            uint64_t s = uint64_t(r[i + j]) + (t & 0xFFFF) + c;
            r[i + j] = Digit(s);
            c = uint32_t(s >> 16) + (t >> 16);
        }
        // Earlier rows have not reached r[i + b.size()], which is still 0, so the carry settles
        // there in one step.
        for (size_t k = i + b.size(); c; ++k) {
            uint32_t s = r[k] + c;
            r[k] = Digit(s);
            c = s >> 16;
        }
    }
    return ref_norm(r);
}

inline Num ref_shl(const Num& a, long s) {
    if (a.empty()) return {};
    // Room for the whole digits shifted in plus one for bits crossing a boundary: {0x8000} shifted
    // by 1 becomes {0, 1}.
    Num r(a.size() + s / 16 + 1, 0);
    for (long i = 0; i < long(a.size()) * 16; ++i)
        if ((a[i / 16] >> (i % 16)) & 1) r[(i + s) / 16] |= Digit(1u << ((i + s) % 16));
    return ref_norm(r);
}

inline Num ref_shr(const Num& a, long s) {
    long bits = long(a.size()) * 16;
    // Must come before the size is computed, which could otherwise turn negative.
    if (s >= bits) return {};
    Num r((bits - s + 15) / 16, 0);
    for (long i = s; i < bits; ++i)
        if ((a[i / 16] >> (i % 16)) & 1) r[(i - s) / 16] |= Digit(1u << ((i - s) % 16));
    return ref_norm(r);
}

inline long ref_bits(const Num& a) {
    if (a.empty()) return 0;
    long b = 16 * long(a.size() - 1);
    for (unsigned t = a.back(); t; t >>= 1) ++b;
    return b;
}

// Bit-by-bit shift-and-subtract division; slow, for short operands.
inline void ref_divmod(const Num& a, const Num& b, Num& q, Num& r) {
    // b must be nonzero, and q and r must be different objects from a and b, because they are
    // overwritten while the operands are still being read.
    q.assign(a.size(), 0);
    r.clear();
    for (long i = ref_bits(a) - 1; i >= 0; --i) {
        // r < b holds before each step, so doubling it and adding a bit stays below 2b and one
        // subtraction is enough. For 13 / 3, the bits 1101 leave q = 4 and r = 1.
        r = ref_shl(r, 1);
        if ((a[i / 16] >> (i % 16)) & 1) {
            if (r.empty()) r.push_back(0);
            r[0] |= 1;
        }
        if (ref_cmp(r, b) >= 0) {
            r = ref_sub(r, b);
            q[i / 16] |= Digit(1u << (i % 16));
        }
    }
    q = ref_norm(q);
}

// Division by one Digit, top down on 32-bit values.
inline Num ref_divmod_small(const Num& a, uint32_t w, uint32_t& rem) {
    Num q(a.size());
    uint32_t r = 0;
    for (size_t i = a.size(); i-- > 0;) {
        // Since r < w, t fits 32 bits and t / w fits a Digit.
        uint32_t t = (r << 16) | a[i];
        q[i] = Digit(t / w);
        r = t % w;
    }
    rem = r;
    return ref_norm(q);
}

inline std::string ref_to_decimal(Num a) {
    if (a.empty()) return "0";
    std::string s;
    while (!a.empty()) {
        uint32_t r;
        a = ref_divmod_small(a, 10000, r);
        // Each group yields four digits, zeros included, because inner groups need them: 70000
        // gives "0000", then "0007" in front, and the leading zeros are cut at the end.
        for (int k = 0; k < 4; ++k, r /= 10) s.insert(s.begin(), char('0' + r % 10));
    }
    size_t nz = s.find_first_not_of('0');
    return s.substr(nz);
}

inline std::string ref_hex(const Num& a) {
    if (a.empty()) return "0";
    static const char* hx = "0123456789ABCDEF";
    std::string s;
    for (size_t i = a.size(); i-- > 0;)
        for (int k = 3; k >= 0; --k) s += hx[(a[i] >> (4 * k)) & 15];
    return s.substr(s.find_first_not_of('0'));
}

// There is no bounds check, so k must lie within the digits of a; callers here count down from
// ref_bits.
inline int ref_bit(const Num& a, long k) { return (a[k / 16] >> (k % 16)) & 1; }

// a mod m by doubling and subtracting, a bit at a time: quicker than
// ref_divmod on the long operands of the modular-power tests.
inline Num ref_mod(const Num& a, const Num& m) {
    Num r;
    for (long k = ref_bits(a) - 1; k >= 0; --k) {
        r = ref_add(r, r);
        if (ref_bit(a, k)) r = ref_add(r, Num{1});
        // r stays below m between steps, so 2r + 1 is under 2m and a single subtraction reduces
        // it. m must be nonzero.
        if (ref_cmp(r, m) >= 0) r = ref_sub(r, m);
    }
    return r;
}

// a b mod m by shift-and-add, reduced at every step.
inline Num ref_mulmod(const Num& a, const Num& b, const Num& m) {
    Num r;
    // Reducing a first keeps r + am below 2m. b needs no reduction, as only its bits are used.
    Num am = ref_mod(a, m);
    for (long k = ref_bits(b) - 1; k >= 0; --k) {
        r = ref_add(r, r);
        if (ref_cmp(r, m) >= 0) r = ref_sub(r, m);
        if (ref_bit(b, k)) {
            r = ref_add(r, am);
            if (ref_cmp(r, m) >= 0) r = ref_sub(r, m);
        }
    }
    return r;
}

inline Num ref_powmod(const Num& b, const Num& e, const Num& m) {
    // Reducing 1 matters for m = 1, where the result must be zero even if e is zero.
    Num r = ref_mod(Num{1}, m);
    for (long k = ref_bits(e) - 1; k >= 0; --k) {
        // Squares for each exponent bit from the top and multiplies by b where the bit is set: e =
        // 5 (101) goes through b, b^2 and b^4 * b.
        r = ref_mulmod(r, r, m);
        if (ref_bit(e, k)) r = ref_mulmod(r, b, m);
    }
    return r;
}
