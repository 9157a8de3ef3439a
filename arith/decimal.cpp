// Decimal conversion of floats.  See decimal.h.
#include "arith/decimal.h"

#include "arith/nat.h"

namespace {
// Where float_scale10 keeps the power of ten inside its work area: behind
// the room that float_mul and float_div use.
constexpr int power_offset = 3 * float_rec_words;
static_assert(power_offset + float_rec_words <= float_work_words, "work area too small");
}  // namespace

int float_scale10(int a, FloatRec& r, std::int32_t k, Digit* work) {
    if (r.length == 0) return 0;
    std::int32_t m = k < 0 ? -k : k;
    // The power routine takes its exponent as one Digit. Beyond that range a positive k counts as
    // overflow and a negative k makes the result zero.
    if (m > 65535) {
        if (k > 0) return float_overflow;
        r.length = 0;
        r.exponent = zero_exponent;
        r.sign = 0;
        return 0;
    }
    Digit* pd = work + power_offset;
    int g = 0;
    // The power is truncated to the working precision; g counts its dropped low Digits, which the
    // exponent 16 * g restores.
    int lp = nat_pow_digit_trunc(a, 10, static_cast<Digit>(m), pd, g, nullptr);
    FloatRec p{16 * g, 0, static_cast<std::int16_t>(lp), pd};
    return k >= 0 ? float_mul(a, r, p, work) : float_div(a, r, p, work);
}

int float_from_decimal(int a, FloatRec& r, Digit* work) {
    std::int32_t k = r.exponent;
    // The field held a decimal exponent. Clearing it makes the mantissa a plain integer in binary
    // terms, so 125 with k = -2 scales to 125 / 100.
    r.exponent = 0;
    r.sign = 0;
    while (r.length > 0 && r.digits[r.length - 1] == 0) --r.length;
    if (r.length == 0) {
        r.exponent = zero_exponent;
        return 0;
    }
    return float_scale10(a, r, k, work);
}

std::int32_t float_decimal_exponent(const FloatRec& r) {
    if (r.length == 0) return zero_exponent;
    std::int32_t b = 16 * (r.length - 1) + word_bit_length(r.digits[r.length - 1]) + r.exponent;
    std::int32_t u = b < 0 ? -b : b;
    // Integer approximation of u * log10(2): u = 100 gives 33 - 3 - 0 = 30.
    std::int32_t t = u / 3 - u / 31 - u / 22088;
    return b < 0 ? -t : t;
}

int float_to_decimal(int n, Value x, FloatRec& r, Digit* work) {
    int p = prec_of(tag_of(x)) + 2;
    float_unpack_copy(p, x, r);
    if (r.length == 0) {
        r.exponent = 0;
        return 0;
    }
    std::int32_t t = float_decimal_exponent(r);
    // Scaling by 10^-h leaves about n + 3 digits before the point, so some remain for rounding.
    std::int32_t h = t - n - 3;
    if (float_scale10(p, r, -h, work) == float_overflow || r.length == 0) {
        r.length = 0;
        r.exponent = 0;
        return 0;
    }
    Digit* m = work;
    // The binary integer moves to work because r.digits receives the packed decimal digits.
    nat_copy(r.digits, r.length, m);
    int lm = nat_shift_long(m, r.length, r.exponent);
    int d = nat_to_bcd(m, lm, r.digits);
    r.length = static_cast<std::int16_t>(d);
    r.exponent = h;
    decimal_round(n, r);
    return r.length;
}

void decimal_round(int n, FloatRec& r) {
    int d = r.length;
    if (!(d > n && n > 0)) return;
    // Position of the highest dropped digit, counted from the lowest: 6 digits cut to 4 look at
    // digit 1.
    int idx = d - n - 1;
    int looked = (r.digits[idx / 4] >> (4 * (idx % 4))) & 15;
    d = bcd_shift(r.digits, d, -(d - n));
    r.exponent += r.length - n;
    if (looked >= 5) {
        d = bcd_add_small(r.digits, d, 1);
        // A carry through all nines adds a digit: 9999 becomes 10000, which is cut to 1000 with
        // the exponent raised by one.
        if (d > n) {
            d = bcd_shift(r.digits, d, -1);
            r.exponent += 1;
        }
    }
    r.length = static_cast<std::int16_t>(d);
}
