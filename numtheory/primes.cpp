// The prime table, trial division by the primes below 65536, the exact test
// below 2^32 and one strong probable-prime round above.
#include "numtheory/primes.h"

#include "arith/integer.h"
#include "arith/random.h"
#include "arith/scratch.h"
#include "core/errors.h"
#include "numtheory/modular.h"

// Sieves the odd numbers below 65536 into a bit table and answers primality and small-factor
// questions from it. One-Digit numbers are looked up, two-Digit ones are divided by the table's
// primes up to their square root, and longer ones get a random-base strong test in scratch memory.
// The builtins at the end check their arguments and hand digit views to these routines, so
// build_prime_sieve has to run first.
Digit prime_sieve[prime_sieve_words];
Value prime32test_symbol, rab_primetest_symbol, factor16_symbol;

void build_prime_sieve() {
    for (Digit& w : prime_sieve) w = 0xFFFF;
    prime_sieve[0] &= Digit(~1u);  // 1 is not prime
    // Crossing out from 3p up to p = 255 suffices: 257² > 65535.
    for (unsigned j = 1; j <= 127; ++j) {
        if (!((prime_sieve[j >> 4] >> (j & 15)) & 1)) continue;
        const unsigned p = 2 * j + 1;
        // Index 3j + 1 stands for 3p, and a step of p in the index is 2p in value, which passes
        // over the even multiples: p = 3 clears k = 4, 7, 10, that is 9, 15, 21.
        for (unsigned k = 3 * j + 1; k < 16u * prime_sieve_words; k += p)
            prime_sieve[k >> 4] &= Digit(~(1u << (k & 15)));
    }
}

Digit trial_factor16(const Digit* x, int n, Digit start, Digit end) {
    unsigned hi = end;
    if (n == 1) {
        if (is_small_prime(x[0])) return 0;
        // For x of 0 or 1 this makes hi 0, and the range check below returns 0.
        if (x[0] / 2u < hi) hi = x[0] / 2u;
    }
    if (hi > 65533) hi = 65533;
    if (start > hi || hi < 2 || n == 0) return 0;
    if (start <= 2 && (x[0] & 1) == 0) return 2;
    const std::uint32_t x32 = n <= 2 ? nat_to_u32(x, n) : 0;
    // An even start moves up to the next odd number; start 0 gives q = 1, which its cleared bit
    // skips.
    for (unsigned q = 2 * (start / 2u) + 1; q <= hi; q += 2) {
        unsigned j = q >> 1;
        if (!((prime_sieve[j >> 4] >> (j & 15)) & 1)) continue;
        Digit r = n <= 2 ? Digit(x32 % q) : nat_mod_word(x, n, Digit(q));
        if (r == 0) return Digit(q);
    }
    return 0;
}

int prime32_verdict(const Digit* x, int n) {
    if (n == 0) return 0;
    if (n == 1) return is_small_prime(x[0]) ? 1 : 0;
    // A composite below 2^32 has a prime factor below 65536, so finding none up to the square root
    // proves x prime.
    if (n == 2) return trial_factor16(x, 2, 2, isqrt32(nat_to_u32(x, 2))) == 0 ? 1 : 0;
    return -1;
}

namespace {

// y == x − 1 (x >= 1), without forming x − 1.
bool equals_predecessor(const Digit* y, int ny, const Digit* x, int nx) {
    unsigned borrow = 1;
    int top = -1;  // highest non-zero Digit of x − 1
    for (int i = 0; i < nx; ++i) {
        unsigned xi = x[i];
        Digit di = Digit(xi - borrow);
        borrow = (xi < borrow) ? 1 : 0;
        if (di != 0) top = i;
        if (di != (i < ny ? y[i] : 0)) return false;
    }
    return ny == top + 1;
}

}  // namespace

int strong_probable_prime(const Digit* x, int n, ScratchCursor* a, ScratchCursor* b) {
    Digit* y = scratch_carve(a, n + 4);
    Digit* d = scratch_carve(b, n);
    Digit* sq = scratch_carve(b, 2L * n + 2);
    if (!y || !d || !sq || mod_pow_work_words(x, n) > 2L * n + 2) return -1;
    Digit base = Digit(2 + random_below(64000));
    nat_copy(x, n, d);
    int nd = nat_sub_word(d, n, 1);
    // Splits x − 1 into d·2^s with d odd: x = 2^32 + 1 gives s = 32, d = 1.
    int s = 0;
    while (nd > 0 && (d[s >> 4] >> (s & 15) & 1) == 0) ++s;
    if (nd > 0) nd = nat_shift(d, nd, -s);
    int ny = mod_pow(&base, 1, d, nd, x, n, y, sq);
    if ((ny == 1 && y[0] == 1) || equals_predecessor(y, ny, x, n)) return 1;
    // Modulo a prime the only square roots of 1 are 1 and x − 1, so a chain of squares that never
    // meets x − 1 proves x composite.
    for (int j = 1; j < s; ++j) {
        int np = nat_mul(y, ny, y, ny, sq, nullptr);
        ny = nat_mod(sq, np, x, n, nullptr);
        nat_copy(sq, ny, y);
        if (equals_predecessor(y, ny, x, n)) return 1;
    }
    return 0;
}

Value builtin_prime32test(int) {
    Value self = prime32test_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    IntView x;
    int_view(arg_top[0], &x);
    return make_small_int(prime32_verdict(x.digits, x.length));
}

Value builtin_rab_primetest(int) {
    Value self = rab_primetest_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    IntView x;
    int_view(arg_top[0], &x);
    if (x.length == 0) return false_value;
    if (x.length <= 2) return make_boolean(prime32_verdict(x.digits, x.length) == 1);
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    int v = strong_probable_prime(x.digits, x.length, &ca, &cb);
    if (v < 0) return scratch_refuse(self, arg_top[0]);
    return make_boolean(v == 1);
}

Value builtin_factor16(int n) {
    Value self = factor16_symbol;
    Value* a = arg_top - (n - 1);
    if (!check_integer_args(self, a, n)) return abort_with_error();
    IntView x;
    int_view(a[0], &x);
    Digit start = 2, end = 65533;
    if (n >= 2) {
        // A start that is no fixnum ends the call with 0; such an end just leaves the default
        // 65533.
        if (tag_of(a[1]) != tag_fixnum) return zero_value;
        start = payload_of(a[1]);
    }
    if (n >= 3 && tag_of(a[2]) == tag_fixnum) end = payload_of(a[2]);
    return make_fixnum(trial_factor16(x.digits, x.length, start, end));
}
