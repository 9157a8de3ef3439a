// The pseudo-random generator.
#include "arith/random.h"

#include <chrono>

#include "arith/float.h"
#include "arith/integer.h"
#include "arith/scratch.h"
#include "core/errors.h"
#include "core/symbols.h"

// Little-endian 16-bit Digits shared by everything below, without a lock. The low three hold the
// state; the top one is kept at 1, so the number always has four significant Digits.
Digit random_state[4] = {0, 0, 0, 1};
Value random_symbol, random_seed_symbol;

// Computes s = (s + 57777) * 56857 mod 2^(16k), for k of 2 or 3. From {0, 0, 0, 1}, k = 2 gives
// s[0] = 34889 and s[1] = 50125.
void random_step(int k) {
    Digit* s = random_state;
    // 1. s += 57777 over k Digits, a carry out of the top into s[k].
    std::uint32_t carry = 57777;
    for (int i = 0; i < k && carry; ++i) {
        std::uint32_t t = std::uint32_t(s[i]) + carry;
        s[i] = Digit(t);
        carry = t >> 16;
    }
    if (carry) s[k] = Digit(carry);
    // 2. s *= 56857 over k Digits; a non-zero carry Digit into s[k].
    std::uint32_t c = 0;
    for (int i = 0; i < k; ++i) {
        std::uint32_t t = std::uint32_t(s[i]) * 56857u + c;
        s[i] = Digit(t);
        c = t >> 16;
    }
    // With k = 2 a carry replaces s[2] but never feeds back into s[0] or s[1]; with k = 3 it lands
    // in s[3], which the next line resets.
    if (c) s[k] = Digit(c);
    s[3] = 1;
}

// Result in [0, n); n must not be zero. It draws on s[1] because s[0] evolves from itself alone
// and so repeats within 65536 steps.
Digit random_below(Digit n) {
    random_step(2);
    return Digit(random_state[1] % n);
}

void random_init() {
    // Two 15-bit values from the clock (seconds and the sub-second part),
    // each stirred in by a full-width step.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::uint64_t seconds = std::uint64_t(micro / 1000000);
    std::uint64_t fraction = std::uint64_t(micro % 1000000);
    random_state[0] = random_state[1] = random_state[2] = 0;
    random_state[3] = 1;
    random_state[1] = Digit((seconds ^ (seconds >> 15)) & 0x7FFF);
    random_step(3);
    // Replaces only the low Digit, so the seconds survive in s[1] and s[2], where the previous
    // step spread them.
    random_state[0] = Digit((fraction ^ (fraction >> 15) ^ seconds) & 0x7FFF);
    random_step(3);
    random_state[3] = 1;
}

namespace {

// Builds a fraction u in [0, 1) from p random Digits, then scales it by x with one guard Digit
// before make_float takes it at p.
Value random_float(Value x) {
    const int p = float_prec;
    Digit u_digits[float_rec_words];
    Digit x_digits[float_rec_words];
    Digit work[float_work_words];
    int len = 0;
    for (int i = 0; i < p; i += 2) {
        random_step(2);
        u_digits[i] = random_state[0];
        if (i + 1 < p) u_digits[i + 1] = random_state[1];
    }
    len = p;
    while (len > 0 && u_digits[len - 1] == 0) --len;
    FloatRec u{-16 * p, 0, std::int16_t(len), u_digits};
    // An all-zero draw has no leading Digit, so it needs the special exponent of zero.
    if (len == 0) u.exponent = zero_exponent;
    FloatRec xr{0, 0, 0, x_digits};
    float_unpack_copy(p + 1, x, xr);
    int r = float_mul(p + 1, u, xr, work);
    if (r == float_overflow) return fail(random_symbol, err_overflow, x);
    return make_float(p, u);
}

}  // namespace

Value builtin_random(int) {
    Value self = random_symbol;
    Value x = arg_top[0];
    int top = check_number_arg(self, x);
    if (!top) return abort_with_error();
    if (top > tag_bignum) return random_float(x);
    if (tag_of(x) == tag_fixnum) {
        random_step(2);
        Digit n = payload_of(x);
        // Zero is answered here because the remainder would divide by it; the state has advanced
        // all the same.
        return n == 0 ? zero_value : make_fixnum(Digit(random_state[1] % n));
    }
    IntView nv;
    int_view(x, &nv);
    const int L = nv.length;
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* d = scratch_carve(&ca, L + 1);
    if (!d) return scratch_refuse(self, x);
    for (int i = 0; i < L; i += 2) {
        random_step(3);
        d[i] = random_state[1];
        if (i + 1 < L) d[i + 1] = random_state[2];
    }
    int len = L;
    while (len > 0 && d[len - 1] == 0) --len;
    // L random Digits reduced modulo the argument's magnitude; its sign is not consulted, and the
    // result is non-negative.
    len = nat_mod(d, len, nv.digits, L, nullptr);
    return make_integer(sign_positive, d, len);
}

// Returns the state as an integer, after loading it if an integer argument is given; any other
// argument leaves it as it was. Seeding with 5 returns 2^48 + 5, and passing that back restores
// the same state, since only the low three Digits are read.
Value builtin_random_seed(int n) {
    if (n >= 1) {
        IntView z;
        if (int_view(arg_top[0], &z)) {
            int k = z.length < 3 ? z.length : 3;
            for (int i = 0; i < 3; ++i) random_state[i] = i < k ? z.digits[i] : 0;
        }
    }
    random_state[3] = 1;
    return make_integer(sign_positive, random_state, 4);
}
