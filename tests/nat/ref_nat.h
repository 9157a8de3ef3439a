// Deliberately simple reference arithmetic for the kernel tests: vectors of
// 16-bit Digits, schoolbook loops on 32-bit intermediates, bit-by-bit
// division. Shares no code with arith/nat.cpp.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "arith/nat.h"

using Num = std::vector<Digit>;

// Drops zero Digits from the top (index 0 is the lowest), so each value has one form and zero is
// the empty vector. The ref_ functions that return a Num end with this, which lets tests compare
// results with plain ==.
inline Num ref_norm(Num a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
  return a;
}

// Both operands must be normalised, because a longer vector counts as larger before a Digit is
// read: {5, 0} would rank above {6}.
inline int ref_cmp(const Num& a, const Num& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

inline Num ref_add(const Num& a, const Num& b) {
  // The extra top Digit takes the final carry and is stripped again when it stays 0.
  Num r(std::max(a.size(), b.size()) + 1);
  uint32_t c = 0;
  for (size_t i = 0; i < r.size(); ++i) {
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
    int32_t t = int32_t(a[i]) - (i < b.size() ? b[i] : 0) - br;
    // t lies between -65536 and 65535, so adding 65536 once after a borrow brings it back into
    // Digit range.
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
      uint64_t s = uint64_t(r[i + j]) + (t & 0xFFFF) + c;
      // The low half of the product is added here and its high half joins the carry. The carry
      // stays within 16 bits, since 0xFFFF * 0xFFFF + 2 * 0xFFFF is exactly 2^32 - 1.
      r[i + j] = Digit(s);
      c = uint32_t(s >> 16) + (t >> 16);
    }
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
  // One Digit beyond the whole-Digit shift catches bits that cross a boundary: {0x8000} shifted by
  // 1 becomes {0, 1}.
  Num r(a.size() + s / 16 + 1, 0);
  for (long i = 0; i < long(a.size()) * 16; ++i)
    if ((a[i / 16] >> (i % 16)) & 1) r[(i + s) / 16] |= Digit(1u << ((i + s) % 16));
  return ref_norm(r);
}

inline Num ref_shr(const Num& a, long s) {
  long bits = long(a.size()) * 16;
  if (s >= bits) return {};
  Num r((bits - s + 15) / 16, 0);
  for (long i = s; i < bits; ++i)
    if ((a[i / 16] >> (i % 16)) & 1) r[(i - s) / 16] |= Digit(1u << ((i - s) % 16));
  return ref_norm(r);
}

// Counts the full lower Digits as 16 bits each and then the bits of the top Digit, which must be
// non-zero for an exact length.
inline long ref_bits(const Num& a) {
  if (a.empty()) return 0;
  long b = 16 * long(a.size() - 1);
  for (unsigned t = a.back(); t; t >>= 1) ++b;
  return b;
}

// Bit-by-bit shift-and-subtract division; slow, for short operands.
inline void ref_divmod(const Num& a, const Num& b, Num& q, Num& r) {
  // q and r are overwritten before a and b are read, so neither may be the same object as an
  // operand.
  q.assign(a.size(), 0);
  r.clear();
  for (long i = ref_bits(a) - 1; i >= 0; --i) {
    // r < b holds before each doubling, so one subtraction at most restores it. For 5 / 2 the bits
    // 1, 0, 1 give r = 1, then 2 - 2 = 0 with quotient bit 1 set, then 1: q = 2, r = 1.
    r = ref_shl(r, 1);
    if ((a[i / 16] >> (i % 16)) & 1) {
      // Zero is an empty vector, so it needs a Digit before its low bit can be set.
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
    // r < w keeps this within 32 bits for w up to 65536, and t / w within one Digit. With {0, 1}
    // and w = 10 the steps are 1 / 10, then 65536 / 10, giving 6553 remainder 6.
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
    // Each remainder yields exactly four characters, inner zeros included; 10000 builds
    // "00010000", and the leading zeros are cut afterwards. A non-empty a must therefore be
    // normalised, or no non-zero character might be found.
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

// ---- Random operands -----------------------------------------------------------

inline uint64_t test_seed() {
  static uint64_t seed = [] {
    const char* e = std::getenv("QALDOR_SEED");
    // Base 0 accepts decimal, 0x-prefixed hex and octal. The static initialiser runs once, so the
    // seed is printed once per process.
    uint64_t s = e ? std::strtoull(e, nullptr, 0) : 20240611u;
    std::cout << "[ seed     ] QALDOR_SEED=" << s << "\n";
    return s;
  }();
  return seed;
}

// All callers draw from this one generator, so operands depend on the seed and on every earlier
// draw; running a single test alone can give it different operands.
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
        // Runs of 1 to 80 bits can cover several whole Digits and start or end anywhere inside
        // one.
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
  // Forces the top Digit into 1..0xFFFF, so the result is normalised and has exactly n Digits
  // whatever the pattern produced.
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
  // The 0xDEAD fill shows whether a routine wrote at all; tests check for it where no output is
  // expected.
  Guarded g{std::vector<Digit>(room + 2 * kGuard, 0xDEAD), room};
  for (int i = 0; i < kGuard; ++i) g.buf[i] = g.buf[room + kGuard + i] = kCanary;
  return g;
}
// v must fit in room, or the copy overwrites the upper canaries. Digits above a shorter v keep
// 0xDEAD, so a routine that wrongly relies on zeros there is exposed.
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
// Copies len Digits without normalising, so comparisons also catch a returned length that includes
// leading zeros.
inline Num take_num(Guarded& g, int len) { return Num(ptr(g), ptr(g) + len); }
