// Residue rings for the primality test and the factoring methods.
//
// Both rings keep residues modulo an odd m > 1 in Montgomery form (a·R mod m)
// and share one interface, so that an algorithm is written once as a
// template over the ring:
//   E make()                          a zero register
//   mul(r, a, b), sqr(r, a)           products (r may be a or b)
//   add(r, a, b), sub(r, a, b)        sums and differences
//   set_int(r, v)                     the form of a small signed integer
//   is_zero(a), eq(a, b), copy(r, a)
//
// Mod64 works on one machine word with 128-bit products.  ModN works on n
// 64-bit limbs through mont_mul_limbs, or for 2..mont_rows_long_max limbs
// straight on the assembler rows of mont_rows.h (stack only, 2n limbs) where
// the processor has them.  A ring owns its buffers: a copy made
// on the main thread may be handed to a worker thread, which then touches
// nothing shared.  Building a ModN divides with the kernel and so belongs to
// the main thread; everything else is thread-safe.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "arith/nat.h"
#include "numtheory/mont_rows.h"
#include "numtheory/montgomery.h"

using Limb64 = std::uint64_t;
using U128 = unsigned __int128;

struct Mod64 {
    using E = Limb64;
    Limb64 m = 1, minv = 1, r1 = 0, r2 = 0;  // minv = m^-1 mod 2^64

    Mod64() = default;
    explicit Mod64(Limb64 modulus) : m(modulus) {
        minv = ~mont_neg_inverse(m) + 1;
        r1 = (0 - m) % m;
        r2 = Limb64(U128(r1) * r1 % m);
    }
    // t / 2^64 mod m for t < m·2^64.
    Limb64 redc(U128 t) const {
        Limb64 q = Limb64(t) * minv;
        Limb64 h = Limb64((U128(q) * m) >> 64);
        Limb64 hi = Limb64(t >> 64);
        return hi >= h ? hi - h : hi - h + m;
    }
    E make() const { return 0; }
    void mul(E& r, const E& a, const E& b) const { r = redc(U128(a) * b); }
    void sqr(E& r, const E& a) const { r = redc(U128(a) * a); }
    void add(E& r, const E& a, const E& b) const {
        Limb64 s = a + b;
        r = (s < a || s >= m) ? s - m : s;
    }
    void sub(E& r, const E& a, const E& b) const { r = a >= b ? a - b : a - b + m; }
    Limb64 to_form(Limb64 v) const { return redc(U128(v % m) * r2); }
    Limb64 from_form(Limb64 a) const { return redc(a); }
    void set_int(E& r, std::int64_t v) const {
        Limb64 f = to_form(Limb64(v < 0 ? -v : v));
        r = (v < 0 && f != 0) ? m - f : f;
    }
    bool is_zero(const E& a) const { return a == 0; }
    bool eq(const E& a, const E& b) const { return a == b; }
    void copy(E& r, const E& a) const { r = a; }
};

struct ModN {
    struct E {
        std::vector<Limb64> v;
    };
    int n = 0;
    std::vector<Limb64> m, one, r2;  // the modulus, R mod m, R² mod m
    mutable std::vector<Limb64> t;  // product room, 2n + 1 limbs
    bool adx = false;
    Limb64 inv = 0;
    std::vector<Limb64> minv;  // -m^-1 mod R when the kernel reduces
    bool kernel = false;
    bool rows = false;  // products by the assembler rows (mont_rows.h), stack only
    // m next to a power of two, on the interpreter's thread: plain residues
    // (one and r2 are 1), the kernel's products and the folds of
    // near_power_reduce instead of Montgomery forms.
    bool plain = false;
    NearPower near{};
    mutable std::vector<Limb64> h;  // the folds' high parts, n + 3 limbs

    ModN() = default;
    // m[0:nm) odd, > 1.  Main thread (divides with the kernel).
    ModN(const Digit* modulus, int nm);

    // Reduces with the kernel's fast products from now on when that is
    // faster for this length (long moduli).  The ring then belongs to the
    // interpreter's thread: no copy of it may go to a worker.
    void use_kernel();
    MontModulus c() const {
        return MontModulus{m.data(), n, inv, adx, minv.empty() ? nullptr : minv.data(), kernel, rows};
    }
    E make() const { return E{std::vector<Limb64>(std::size_t(n), 0)}; }
    void mul(E& r, const E& a, const E& b) const {
        if (plain) return plain_product(r, a.v.data(), b.v.data());
        if (rows && minv.empty()) {
            mont_rows_mul(r.v.data(), a.v.data(), b.v.data(), m.data(), inv, n);
            return;
        }
        MontModulus mm = c();
        mont_mul_limbs(r.v.data(), a.v.data(), b.v.data(), mm, t.data());
    }
    void sqr(E& r, const E& a) const {
        if (plain) return plain_product(r, a.v.data(), a.v.data());
        if (rows && minv.empty()) {
            mont_rows_sqr(r.v.data(), a.v.data(), m.data(), inv, n);
            return;
        }
        MontModulus mm = c();
        mont_sqr_limbs(r.v.data(), a.v.data(), mm, t.data());
    }
    void add(E& r, const E& a, const E& b) const;
    void sub(E& r, const E& a, const E& b) const;
    void set_int(E& r, std::int64_t v) const;
    bool is_zero(const E& a) const {
        for (Limb64 x : a.v)
            if (x) return false;
        return true;
    }
    bool eq(const E& a, const E& b) const { return a.v == b.v; }
    void copy(E& r, const E& a) const { std::memcpy(r.v.data(), a.v.data(), std::size_t(n) * 8); }
    // r = 1/a (forms), by the binary extended gcd on limbs; false (r left
    // as it was) when a shares a factor with m.  Thread-safe.
    bool invert(E& r, const E& a) const;
    // The plain residue of a form, as limbs (n of them).
    void from_form(Limb64* out, const E& a) const;
    // The form of a plain residue x < m given as n limbs.
    void to_form(E& r, const Limb64* x) const;
    // r = a·b mod m for plain residues (a == b squares).
    void plain_product(E& r, const Limb64* a, const Limb64* b) const;
};

// Steps of a loop between two interrupt polls (or stop-flag checks) for a
// ring of n limbs when a step costs about `products` products: one check per
// 2^16 limb products or so (tens of microseconds), at most `most` steps
// apart on short numbers, every step on long ones.
inline int poll_stride(int n, int products, int most = 16) {
    const long s = 65536L / (long(n) * n * products);
    return s < 1 ? 1 : s > most ? most : int(s);
}

// Plain limb helpers (thread-safe).
// x mod d for x[0:n) and d != 0.
Limb64 limbs_mod_u64(const Limb64* x, int n, Limb64 d);
// Digits <-> limbs: x[0:nx) into out (room (nx + 3) / 4 limbs, zero-padded to
// n limbs); and back, returning the normalised Digit length (room 4n).
void limbs_from_digits(const Digit* x, int nx, Limb64* out, int n);
int digits_from_limbs(const Limb64* x, int n, Digit* out);
// The Jacobi symbol (a / m) for an odd m, single words.
int jacobi_u64(Limb64 a, Limb64 m);
// floor(sqrt(v)).
Limb64 isqrt_u64(Limb64 v);
Limb64 gcd_u64(Limb64 a, Limb64 b);
