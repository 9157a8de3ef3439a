// Modular arithmetic and common divisors: `** mod`, `gcd`, `gcdx`,
// `mod_inverse`, `jacobi`, `factorial`, and the registration of the whole
// number-theory subsystem.
//
// The digit routines below work on magnitudes (Digit arrays, least
// significant first, normalised) in storage the caller owns; they never
// allocate or report, and only mod_pow polls (the user interrupt, once per
// squaring and multiplication of its power loop).  The builtins read their arguments in place,
// compute in the scratch areas and make one Value at the end (two more for
// `gcdx`); every scratch area is carved with its size before it is written,
// and a number too long for the room is refused with "arithmetic overflow".
#pragma once
#include "arith/nat.h"
#include "core/value.h"

// --- digit routines ------------------------------------------------------------------

// Digits of work mod_pow needs for a modulus of nm Digits.  Odd moduli and
// moduli below 2^64 need none (they run in the Montgomery arena); other
// moduli square and multiply through the kernel in 2nm + 2 Digits.
long mod_pow_work_words(const Digit* m, int nm);

// r = b^e mod m (m != 0).  e = 0 gives 1 whatever m.  b is reduced modulo m
// in place (room nb).  r has room max(nm, 4); work has mod_pow_work_words
// Digits and is disjoint from b, e, m and r.  Returns the length of r.
int mod_pow(Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r, Digit* work);

// The Jacobi symbol (±a / m) for an odd m: −1, 0 or 1.  a and m are
// consumed (both arrays are overwritten); a may be longer than m.  Polls
// the interrupts (poll_interrupts) at every step: interpreter thread only.
int nat_jacobi(bool a_negative, Digit* a, int na, Digit* m, int nm);
// The same on single words, starting from +1 (m odd).
int word_jacobi(Digit a, Digit m);

// Digits of work inverse_cofactor asks for (the builtins refuse by it; the
// Lehmer loop uses the first max(nx, ny) + 2), and the room of its result u.
long inverse_cofactor_words(int nx, int ny);
inline long inverse_cofactor_result_words(int nx, int ny) { return (nx > ny ? nx : ny) + 2; }

// g = gcd(x, y) left in x's storage (x is consumed; room max(nx, ny) + 2),
// y (non-zero, unchanged) disjoint from everything else.  u receives the
// cofactor with u·x ≡ g (mod y), 1 <= u < y when y > 1 (u = 1 when y
// divides x).  Returns the length of g; *nu is u's length.  ny = 0 returns 0
// and leaves u alone.
int inverse_cofactor(Digit* x, int nx, const Digit* y, int ny, Digit* u, int* nu, Digit* work);

// Largest n accepted by `factorial`, by its size rule.
bool factorial_fits(unsigned n);
// dst = n! (room factorial_words(n)); returns the length.  Polls the
// interrupts at every round of products: interpreter thread only.
long factorial_words(unsigned n);
int nat_factorial(unsigned n, Digit* dst);

// --- builtins and registration ---------------------------------------------------------

extern Value gcd_symbol, gcdx_symbol, mod_inverse_symbol, jacobi_symbol, factorial_symbol;

// All may collect.
Value builtin_mod_power(int n);
Value builtin_gcd(int n);
Value builtin_gcdx(int n);
Value builtin_mod_inverse(int n);
Value builtin_jacobi(int n);
Value builtin_factorial(int n);

// Registers every builtin of the number-theory subsystem (this Part's and
// those of primes, factor and lucas), then the bit operations, byte-string
// conversions and random numbers (bits_register), and builds prime_sieve.
// Called once by arith_register, after the floats.
void numtheory_register();
