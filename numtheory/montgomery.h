// Fast modular multiplication for the modular power.
//
// Residues modulo an odd m of more than four Digits are kept in Montgomery
// form, a·R mod m with R = 2^(64n), as arrays of n 64-bit limbs in a private
// static arena (sized for moduli of max_digits Digits), so a squaring or a
// product never divides.  Moduli below 2^64 use 128-bit products and a
// hardware remainder.  Both give exactly b^e mod m; only the speed differs
// from the kernel's multiply-and-divide.
//
// Nothing here allocates or reports; the power loop polls only through the
// hook its caller passes.
#pragma once
#include <cstdint>
#include "arith/nat.h"

// Largest modulus (in Digits) the Montgomery arena holds.
constexpr int mont_max_digits = 5000;

// r = b^e mod m for an odd m of 5..mont_max_digits Digits, b < m.  r has
// room nm; returns the normalised length of r.  When step is given it is
// called before every squaring and multiplication of the power loop (the
// interpreter passes its interrupt poll, which may throw: no temporaries
// are live at that point).  Room: the static arena here, and 2n limbs of
// stack for each product below the fast reduction; moduli of 100 limbs
// (400 Digits) or more (8 limbs where the processor lacks BMI2/ADX) also
// take the kernel's arena during each step (the room its REDC states).
int mont_pow(const Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r,
             void (*step)() = nullptr);

// r = b^e mod m for m < 2^64 (nm 1..4 Digits, m != 0), b < m; r has room 4.
int small_pow(const Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r);

// -m0^-1 mod 2^64 for an odd m0 (Newton's iteration).
std::uint64_t mont_neg_inverse(std::uint64_t m0);

// --- Montgomery products on caller-owned limbs ------------------------------
// The same products as above for callers that keep their own residues (the
// primality test and the factoring methods): nothing static is touched, so
// each thread may use its own modulus and buffers.  m is odd with n limbs;
// a, b < m; r may equal a or b; t has room 2n + 1 limbs.
struct MontModulus {
    const std::uint64_t* m;
    int n;
    std::uint64_t inv;  // -m0^-1 mod 2^64
    bool adx;
    // Long moduli on the interpreter's thread only (the kernel's arena is
    // static): the reduction by the kernel's low-half product with
    // minv = -m^-1 mod R (n limbs), and products by the kernel.
    const std::uint64_t* minv = nullptr;
    bool kernel = false;
    // The assembler rows of mont_rows.h (stack only) take the product when
    // the length has them and the processor the instructions; set by
    // mont_modulus, ignored when minv is given.
    bool rows = false;
};
MontModulus mont_modulus(const std::uint64_t* m, int n);
// Whether a modulus of n limbs reduces faster with the kernel's products (as
// the modular power does); if so, fills minv (n limbs) and returns true.
// Interpreter's thread only.
bool mont_kernel_reduction(std::uint64_t* minv, const std::uint64_t* m, int n, bool* kernel_products);
void mont_mul_limbs(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, const MontModulus& c,
                    std::uint64_t* t);
void mont_sqr_limbs(std::uint64_t* r, const std::uint64_t* a, const MontModulus& c, std::uint64_t* t);

// --- Moduli next to a power of two -------------------------------------------
// m = 2^k − c or 2^k + c with 1 <= c <= 2^32, from a dozen limbs on: a
// product x = H·2^k + L is congruent to L ± H·c, so it reduces by a few
// linear folds (the modular power and the big primality ring use them on
// plain residues instead of Montgomery forms).
struct NearPower {
    int k;  // m = 2^k − c (plus false) or 2^k + c (plus true)
    std::uint64_t c;
    bool plus;
};
// Whether m (n limbs, odd, top limb non-zero) is such a modulus and long
// enough for the folds to pay; fills np.
bool near_power_modulus(const std::uint64_t* m, int n, NearPower* np);
// r = a·b mod m (a == b squares) for plain residues a, b < m of such an m,
// by the kernel's product and the folds; t (room 2n + 2) and h (room n + 3)
// are scratch, r may be a or b. The kernel's products use its arena:
// interpreter's thread only.
void near_power_mul(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b, const std::uint64_t* m, int n,
                    const NearPower& np, std::uint64_t* t, std::uint64_t* h);
