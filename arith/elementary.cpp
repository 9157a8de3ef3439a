// Elementary functions in fixed point.  See elementary.h.
//
// A fixed-point number here is a normalised digit array with a binary point
// after f Digits.  Products drop their low Digits, so every result is a
// little below the exact value; the callers work with one guard Digit and
// make_float chops it off.
#include "arith/elementary.h"

#include "arith/nat.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/symbols.h"

// 208 bits of each fraction, truncated; the count word comes first.
const Digit ln2_constant[stored_constant_words] = {14,     0x8A0D, 0xB62D, 0x7298, 0x4326, 0x40F3, 0xF6AF,
                                                   0x03F2, 0xB398, 0xC9E3, 0x79AB, 0xD1CF, 0x17F7, 0xB172};
const Digit pi4_constant[stored_constant_words] = {14,     0x020B, 0xCC74, 0x8A67, 0x4E08, 0x2902, 0x1CD1,
                                                   0x80DC, 0x628B, 0xC4C6, 0xC234, 0x2168, 0xDAA2, 0xC90F};
const Digit arctan_quarter_constant[stored_constant_words] = {14,     0xDE8E, 0xE0DA, 0xE22C, 0xEA40, 0x6A9F, 0x85F9,
                                                              0x7DE8, 0xE7BD, 0x5B71, 0xBAC5, 0x5901, 0xEBF2, 0x3EB6};
// Indexed by j in the first estimate of log_core, where i runs through 1, 3, ..., 15 and j
// therefore stays within 0 to 7.
const std::uint32_t log_table[8] = {0x49A58844, 0x108598B5, 0x04081596, 0x01008055,
                                    0x00400801, 0x00100080, 0x00040008, 0x00010000};

// redmod_symbol has no builtin behind it; it is the name under which reduce_mod reports overflow
// for its callers.
Value pi_symbol, redmod_symbol;
Value sqrt_symbol, exp_symbol, log_symbol, sin_symbol, cos_symbol, tan_symbol, arctan_symbol, arctan2_symbol,
    arcsin_symbol, arccos_symbol;

namespace {

// Room of one fixed-point temporary inside the cores (a <= 14, plus carries).
constexpr int fx = 32;

// Length without zero top Digits, the normalised form that the length comparisons in this code
// depend on. A zero value gives 0.
int strip(const Digit* d, int n) {
    while (n > 0 && d[n - 1] == 0) --n;
    return n;
}

// The fixed-point 1 with f fraction Digits.
int fixed_one(Digit* d, int f) {
    nat_fill(d, f, 0);
    d[f] = 1;
    return f + 1;
}

// Position of the leading bit plus one (b of the decimal exponent); the
// value lies in [2^(b-1), 2^b).
std::int32_t leading_bit(const FloatRec& r) {
    // Needs a non-empty record, as it reads the top Digit. One Digit of value 1 with exponent 0
    // gives 1, and the value 1 lies in [2^0, 2^1).
    return 16 * (r.length - 1) + word_bit_length(r.digits[r.length - 1]) + r.exponent;
}

// S = S * e^(+-d 65536^-k), S a fixed-point number with a fraction Digits.
// The terms S u^j / j! are summed until the next one vanishes on the grid:
// a term of k - 1 Digits or fewer has nothing left once its k - 1 lowest
// Digits are dropped.  (Stopping at k Digits would discard a term of up to
// a whole Digit, about one unit of the result precision, per step.)
// t1, t2: fx Digits each.
int factor_step(Digit* s, int ls, int k, Digit d, bool negative, Digit* t1, Digit* t2) {
    // S itself is term 0 of the series, so the loop starts from a copy of it and the sum in s
    // needs no other start value.
    nat_copy(s, ls, t1);
    int lt = ls;
    Digit* t = t1;
    Digit* other = t2;
    for (unsigned j = 1; lt > k - 1; ++j) {
        // Multiplying by d * 65536^-k drops k low Digits in all: k - 1 before the product and the
        // last one after it, so that this Digit's carry still counts.
        int len = nat_mul_word(t + (k - 1), lt - (k - 1), d, other);
        // read one Digit lower
        if (len <= 1) {
            lt = 0;
        } else {
            nat_copy(other + 1, len - 1, other);
            lt = len - 1;
        }
        Digit* swap = t;
        t = other;
        other = swap;
        Digit rem;
        // Division by j turns the previous term times u into S u^j / j!.
        lt = nat_divmod_word(t, lt, static_cast<Digit>(j), rem);
        if (lt == 0) break;
        // For e^-u the odd powers are subtracted and the even ones added.
        if (negative && (j & 1)) ls = nat_sub(s, ls, t, lt);
        else ls = nat_add(s, ls, t, lt);
    }
    return ls;
}

// Fixed-point arctangent series for 0 <= z <= about 1 (a fraction Digits);
// the result replaces z.  Returns its length.
int arctan_series(int a, Digit* z, int lz, Digit* work) {
    // First brings z below 1/4 with arctan z = arctan(1/4) + arctan((z - 1/4) / (1 + z/4)),
    // collecting the constants in R, and then sums z - z^3/3 + z^5/5 - ... on top of R. Starting
    // from 1, z goes through 0.6 and about 0.304 to about 0.05, which makes the series short.
    Digit* quarter = work;
    Digit* r = work + fx;
    Digit* num = work + 2 * fx;
    Digit* den = work + 3 * fx;
    Digit* s = work + 4 * fx;
    Digit* t = work + 5 * fx;
    Digit* sq = work + 6 * fx;
    nat_fill(quarter, a, 0);
    // The top fraction Digit weighs 1/65536, so 0x4000 there is exactly 1/4.
    quarter[a - 1] = 0x4000;
    int lq = a;
    int lr = 0;
    const Digit* atq = constant_digits(arctan_quarter_constant, a);
    int latq = strip(atq, a);
    while (nat_cmp(z, lz, quarter, lq) >= 0) {
        nat_copy(z, lz, num);
        int ln = nat_sub(num, lz, quarter, lq);
        nat_copy(z, lz, den);
        int ld = nat_shift(den, lz, -2);
        Digit one[fx];
        int lo = fixed_one(one, a);
        ld = nat_add(den, ld, one, lo);
        // z equal to 1/4 leaves an empty numerator; the new z is then zero and no division is
        // made.
        lz = ln ? nat_div_scaled(a, num, ln, den, ld, z, nullptr) : 0;
        lr = nat_add(r, lr, atq, latq);
    }
    // S = R + z
    nat_copy(r, lr, s);
    int ls = nat_add(s, lr, z, lz);
    int lsq = nat_mul_high(a, z, lz, z, lz, sq, nullptr);
    nat_copy(z, lz, t);
    int lt = lz;
    for (unsigned d = 3; lt > 0; d += 2) {
        // t keeps the bare odd power of z. The division by d is done on a copy, because the next
        // power has to be built from the undivided one.
        lt = nat_mul_high(a, t, lt, sq, lsq, t, nullptr);
        Digit* term = num;
        nat_copy(t, lt, term);
        Digit rem;
        int lterm = nat_divmod_word(term, lt, static_cast<Digit>(d), rem);
        // d / 2 is odd for 3, 7, 11 and so on, the terms with a minus sign.
        if ((d / 2) & 1) ls = nat_sub(s, ls, term, lterm);
        else ls = nat_add(s, ls, term, lterm);
        // A power of one Digit leaves further terms that touch just the lowest Digit.
        if (lt < 2) break;
    }
    nat_copy(s, ls, z);
    return ls;
}

}  // namespace

// --- cores ----------------------------------------------------------------------------------

bool reduce_mod(int a, FloatRec& x, const Digit* K, int k, Digit* work, std::int32_t* n) {
    *n = 0;
    if (x.length == 0) {
        x.exponent = -16 * a;
        x.sign = 0;
        return true;
    }
    // K has to be given with as many fraction Digits as a, because x is put on that same grid
    // before the division. The result satisfies x = n K + r with 0 <= r < K, and r replaces x.
    int lk = strip(K, k);
    // A quotient of 2^31 or more needs |x| >= 2^31 K > 2^30; above 2^32 it
    // is certain, so such arguments never get shifted into a long array.
    if (leading_bit(x) > 33) {
        report_error(redmod_symbol, err_overflow, void_value);
        return false;
    }
    // Turns x into an integer count of 65536^-a units; bits below that grid are lost.
    int lx = nat_shift_long(x.digits, x.length, x.exponent + 16 * a);
    Digit q[fx];
    int r = lx;
    int lq = 0;
    if (lx) {
        lq = nat_divmod(x.digits, lx, K, lk, q, r, nullptr);
        // With a zero quotient the dividend itself is the remainder.
        if (lq == 0) r = lx;
    }
    // The length test comes first since the conversion covers 32 bits, that is two Digits. The
    // quotient must also fit a signed count.
    if (lq > 2 || nat_to_u32(q, lq) >= 0x80000000u) {
        report_error(redmod_symbol, err_overflow, void_value);
        return false;
    }
    std::int32_t count = static_cast<std::int32_t>(nat_to_u32(q, lq));
    r = strip(x.digits, r);
    // For negative x the quotient is rounded down so that the remainder stays non-negative. With K
    // = 0.785 and x = -1, |x| is 1 K + 0.215; the count becomes -2 and the remainder K - 0.215 =
    // 0.570.
    if (x.sign) {
        count = -count;
        if (r) {
            r = nat_rsub(x.digits, r, K, lk);
            count -= 1;
        }
    }
    x.length = static_cast<std::int16_t>(r);
    x.exponent = -16 * a;
    x.sign = 0;
    *n = count;
    return true;
}

// Writes x as n ln 2 + r with 0 <= r < ln 2, computes e^r as a product of one factor per Digit of
// r, and puts 2^n into the exponent. Zero is answered directly with 1.
int exp_core(int a, FloatRec& x, Digit* work) {
    if (x.length == 0) {
        fixed_one(x.digits, a);
        x.length = static_cast<std::int16_t>(a + 1);
        x.exponent = -16 * a;
        x.sign = 0;
        return x.length;
    }
    bool negative = x.sign != 0;
    // Large arguments are sorted out before the shift below, which keeps the integer part within
    // the two Digits that a 32-bit comparison can hold.
    bool out_of_range = x.exponent >= 2 || leading_bit(x) > 32;
    if (!out_of_range && leading_bit(x) > 0) {
        // integer part
        Digit ip[fx];
        nat_copy(x.digits, x.length, ip);
        int li = nat_shift_long(ip, x.length, x.exponent);
        if (nat_to_u32(ip, li) >= static_cast<std::uint32_t>(max_exp_arg)) out_of_range = true;
    }
    if (out_of_range) {
        // The same limit works both ways: e^x is too large for positive x, while for negative x it
        // is replaced by zero.
        if (!negative) return float_overflow;
        x.length = 0;
        x.exponent = zero_exponent;
        x.sign = 0;
        return 0;
    }
    std::int32_t n;
    // The error of the truncated ln 2 is multiplied by n, so the reduction is done with one more
    // fraction Digit than the result needs.
    reduce_mod(a + 1, x, constant_digits(ln2_constant, a + 1), a + 1, work, &n);
    // drop the lowest of the a + 1 fraction Digits
    Digit* r = x.digits;
    int lr = x.length;
    if (lr > 0) {
        nat_copy(r + 1, lr - 1, r);
        lr -= 1;
    }
    Digit* s = work;
    Digit* t1 = work + fx;
    Digit* t2 = work + 2 * fx;
    int ls = fixed_one(s, a);
    // r is the sum of its Digits d_k * 65536^-k, so e^r is the product of the factors e^(d_k *
    // 65536^-k). Fraction Digit k sits at index a - k, and a zero Digit stands for the factor 1.
    for (int k = 1; k <= a; ++k) {
        int idx = a - k;
        Digit d = idx < lr ? r[idx] : 0;
        if (d) ls = factor_step(s, ls, k, d, false, t1, t2);
    }
    nat_copy(s, ls, x.digits);
    x.length = static_cast<std::int16_t>(ls);
    // s holds e^r with a fraction Digits; adding n to the exponent multiplies it by 2^n.
    x.exponent = n - 16 * a;
    x.sign = 0;
    return ls;
}

// Splits x into m * 2^E with 1 <= m < 2, then multiplies m by factors e^(-n * 65536^-k) until it
// is 1 up to the last Digit. The sum of these exponents is ln m, to which E ln 2 is added.
int log_core(int a, FloatRec& x, Digit* work) {
    if (x.length == 0 || x.sign) return float_overflow;
    float_normalise(a, x);
    Digit* m = work;
    Digit* lsum = work + fx;
    Digit* t1 = work + 2 * fx;
    Digit* t2 = work + 3 * fx;
    nat_copy(x.digits, a, m);
    int lm = nat_shl_bits(m, a, 1);  // a + 1 Digits, top Digit 1
    // The normalised mantissa has 16 * a bits and m takes its top bit as the integer part, which
    // accounts for the - 1. For x = 1 this gives E = 0.
    std::int32_t E = x.exponent + 16 * a - 1;
    nat_fill(lsum, a + 1, 0);
    int ll = 0;

    // First estimate from the leading fraction Digit.
    std::uint32_t y = static_cast<std::uint32_t>(m[a - 1]) << 16;
    std::uint32_t b = 0;
    // Estimates ln(1 + y) with shifts and subtractions: each step taken multiplies 1 + y by 1 -
    // 2^-(i+1), for example 3/4 at i = 1, and adds the table entry for that factor. The same i is
    // repeated until its step no longer fits.
    for (int i = 1, j = 0; i < 16;) {
        std::uint32_t d = static_cast<std::uint32_t>((0x100000000ull + y) >> (i + 1));
        if (y < d) {
            i += 2;
            ++j;
        } else {
            b += log_table[j];
            y -= d;
        }
    }
    std::uint32_t n = b >> 16;
    int k = 1;
    // k is the fraction Digit being settled and n the current guess for it. A guess need not be
    // exact: what remains in m is handled by another round at the same k or at the next one.
    while (k <= a) {
        if (n) {
            lm = factor_step(m, lm, k, static_cast<Digit>(n), true, t1, t2);
            // m without its Digit at index a has dropped below 1, so n was too large. One unit is
            // multiplied back and n lowered until m is at least 1 again.
            while (lm <= a) {
                lm = factor_step(m, lm, k, 1, false, t1, t2);
                --n;
            }
            // add n at fraction Digit k
            int pos = a - k;
            int len = ll > pos ? ll - pos : 0;
            // The addition starts at index pos, so a carry runs into the higher Digits found in
            // earlier rounds.
            len = nat_add_word(lsum + pos, len, static_cast<Digit>(n));
            if (pos + len > ll) ll = pos + len;
        }
        // For m = 1 + e with small e, ln m is close to e, so the Digits left in m serve as the
        // next guesses.
        Digit dk = lm > a - k ? m[a - k] : 0;
        if (dk >= 2) {
            n = dk;
            continue;
        }
        if (k == a) break;
        if (dk == 1) {
            // A remaining 1 at Digit k is worth 65536 units of Digit k + 1, one more than a Digit
            // can hold, so the largest Digit is used and the rest is left to a further round.
            n = 65535;
        } else {
            Digit next = lm > a - k - 1 ? m[a - k - 1] : 0;
            n = next;
        }
        ++k;
    }
    ll = strip(lsum, ll);

    std::uint8_t sign = 0;
    if (E != 0) {
        std::uint32_t ue = static_cast<std::uint32_t>(E < 0 ? -E : E);
        Digit ed[2];
        int le = nat_from_u32(ue, ed);
        const Digit* ln2 = constant_digits(ln2_constant, a);
        Digit* p = t1;
        int lp = nat_mul(ln2, strip(ln2, a), ed, le, p, nullptr);
        // The sign of E decides how the parts combine. For x = 0.75, m is 1.5 and E is -1: 0.405 -
        // 0.693 is computed as 0.693 - 0.405 and marked negative.
        if (E > 0) {
            ll = nat_add(lsum, ll, p, lp);
        } else if (nat_cmp(lsum, ll, p, lp) >= 0) {
            ll = nat_sub(lsum, ll, p, lp);
        } else {
            ll = nat_rsub(lsum, ll, p, lp);
            sign = sign_negative;
        }
    }
    nat_copy(lsum, ll, x.digits);
    x.length = static_cast<std::int16_t>(ll);
    x.exponent = -16 * a;
    x.sign = ll ? sign : 0;
    if (ll == 0) x.exponent = zero_exponent;
    return ll;
}

// Reduces x to an octant number n and a remainder r in [0, pi/4), then picks the sine or cosine
// series from the octant. For sin 2, n is 2 and r is 0.429, so the result is cos 0.429 = 0.909.
// The false return follows an error that reduce_mod has already reported.
bool sin_cos_core(int a, FloatRec& x, Digit* work, bool cosine) {
    std::int32_t n;
    const Digit* K = constant_digits(pi4_constant, a);
    if (!reduce_mod(a, x, K, a, work, &n)) return false;
    // The mask also works for negative counts: -1 becomes 255, whose low three bits give octant 7.
    unsigned o = static_cast<unsigned>(n) & 0xFFu;
    Digit* r = x.digits;
    int lr = x.length;
    // Odd octants are measured from their upper end, as in sin(pi/4 + r) = cos(pi/4 - r).
    if (o & 1) lr = nat_rsub(r, lr, K, strip(K, a));
    // cos x = sin(x + pi/2), and pi/2 is two octants. The parity used above is not affected.
    if (cosine) o += 2;
    // Octants 1, 2, 5 and 6 use the cosine series; octants 4 to 7 give a negative value.
    bool use_cos = ((o + 1) & 2) != 0;
    bool negative = (o & 4) != 0;
    Digit* s = work;
    Digit* sq = work + fx;
    Digit* t = work + 2 * fx;
    int lsq = nat_mul_high(a, r, lr, r, lr, sq, nullptr);
    int ls;
    if (!use_cos) {
        nat_copy(r, lr, s);
        ls = lr;
        nat_copy(r, lr, t);
        int lt = lr;
        for (unsigned w = 2; lt > 0; w += 2) {
            // Builds each sine term from the one before: times r^2, divided by 2 * 3, then by 4 *
            // 5, and so on.
            lt = nat_mul_high(a, t, lt, sq, lsq, t, nullptr);
            Digit rem;
            lt = nat_divmod_word(t, lt, static_cast<Digit>(w * (w + 1)), rem);
            if (lt == 0) break;
            if ((w / 2) & 1) ls = nat_sub(s, ls, t, lt);
            else ls = nat_add(s, ls, t, lt);
        }
    } else {
        ls = fixed_one(s, a);
        // The first cosine term after 1 is r^2 / 2, so t starts as r^2 and is divided before it is
        // used.
        nat_copy(sq, lsq, t);
        int lt = lsq;
        for (unsigned u = 1;; u += 2) {
            Digit rem;
            lt = nat_divmod_word(t, lt, static_cast<Digit>(u * (u + 1)), rem);
            if (((u / 2) & 1) == 0) ls = nat_sub(s, ls, t, lt);
            else ls = nat_add(s, ls, t, lt);
            if (lt < 2) break;
            lt = nat_mul_high(a, t, lt, sq, lsq, t, nullptr);
        }
    }
    nat_copy(s, ls, x.digits);
    x.length = static_cast<std::int16_t>(ls);
    x.exponent = ls ? -16 * a : zero_exponent;
    x.sign = (ls && negative) ? sign_negative : 0;
    return true;
}

// Finds the angle as D * pi/4 plus or minus arctan z, where z is the smaller magnitude divided by
// the larger. h encodes quadrant and octant, with 8 standing for pi. The result replaces y, and
// both records are changed on the way. Two zero arguments have no angle and return false.
bool arctan2_core(int a, FloatRec& y, FloatRec& x, Digit* work) {
    // The size comparison below looks at exponent, length and top Digit, so both operands are
    // aligned first.
    float_align(a + 1, y);
    float_align(a + 1, x);
    int h;
    Digit* z = work;  // fx Digits
    int lz = 0;
    if (y.length == 0 && x.length == 0) return false;
    if (y.length == 0) {
        h = x.sign ? 8 : 0;
    } else if (x.length == 0) {
        h = y.sign ? -4 : 4;
    } else {
        bool yneg = y.sign != 0, xneg = x.sign != 0;
        h = !yneg ? (!xneg ? 0 : 4) : (!xneg ? -4 : -8);
        FloatRec* P = &y;
        FloatRec* Q = &x;
        // With different signs the ratio is taken as x over y, so that the angle is counted from
        // the y axis, where h is 4 or -4.
        if (yneg != xneg) {
            P = &x;
            Q = &y;
        }
        bool larger = P->exponent > Q->exponent ||
            (P->exponent == Q->exponent && P->length == Q->length &&
             P->digits[P->length - 1] > Q->digits[Q->length - 1]) ||
            (P->exponent == Q->exponent && P->length > Q->length);
        // Swapping keeps the ratio at about 1 or less, as arctan_series requires; h + 2 records
        // that the complement of the angle was computed.
        if (larger) {
            h += 2;
            FloatRec* swap = P;
            P = Q;
            Q = swap;
        }
        Digit pb[float_rec_words];
        FloatRec ratio{P->exponent, 0, P->length, pb};
        nat_copy(P->digits, P->length, pb);
        FloatRec den{Q->exponent, 0, Q->length, Q->digits};
        float_div(a, ratio, den, work + fx);
        if (!float_to_fixed(a, ratio)) return false;
        nat_copy(ratio.digits, ratio.length, z);
        lz = ratio.length;
    }
    lz = arctan_series(a, z, lz, work + fx);
    int g = h;
    bool negative = g < 0;
    // Negative angles are mapped to a positive code and negated at the end. For y = -1, x = -2 h
    // is -8, so g = 6, D = 4 and the result is -(pi - arctan 1/2).
    if (negative) g = -g - 2;
    unsigned D = static_cast<unsigned>((g + 2) / 2) & ~1u;
    // y's own buffer can take the result because z was copied into work before.
    Digit* res = y.digits;
    const Digit* K = constant_digits(pi4_constant, a);
    int lres = D ? nat_mul_word(K, strip(K, a), static_cast<Digit>(D), res) : 0;
    if (g & 2) lres = nat_sub(res, lres, z, lz);
    else lres = nat_add(res, lres, z, lz);
    y.length = static_cast<std::int16_t>(lres);
    y.exponent = lres ? -16 * a : zero_exponent;
    y.sign = (lres && negative) ? sign_negative : 0;
    return true;
}

// --- builtins -------------------------------------------------------------------------------

namespace {

bool is_abort(Value v) { return v == abort_value; }

// Takes the integer square root of a scaled mantissa and halves the exponent.
Value bi_sqrt(int) {
    Value x = arg_at(0);
    if (is_abort(x)) return x;
    if (!is_number_tag(tag_of(x))) return fail(sqrt_symbol, err_number_expected, x);
    if (number_sign(x) < 0) return fail(sqrt_symbol, err_nonnegative_expected, x);
    int p = float_prec;
    Digit xb[float_rec_words], root[float_rec_words];
    FloatRec r{0, 0, 0, xb};
    float_unpack_copy(p + 1, x, r);
    if (r.length == 0) return make_float_zero(p);
    std::int32_t d = 16 * r.length + word_bit_length(r.digits[r.length - 1]);
    // Brings the radicand to 32 * p + 9 bits, so the root has 16 * p + 5 bits, a few more than p
    // Digits.
    std::int32_t e = 32 * p - d + 25;
    int len = nat_shift_long(r.digits, r.length, e);
    std::int32_t ex = r.exponent - e;
    // Only an even exponent can be halved exactly: 1 * 2^3 is rewritten as 2 * 2^2, with root
    // sqrt(2) * 2.
    if (ex & 1) {
        len = nat_shift_long(r.digits, len, 1);
        ex -= 1;
    }
    int lroot = nat_isqrt(r.digits, len, root, nullptr);
    FloatRec out{ex >> 1, 0, static_cast<std::int16_t>(lroot), root};
    return make_float(p, out);
}

Value bi_exp(int) {
    Value x = arg_at(0);
    if (is_abort(x)) return x;
    if (!is_number_tag(tag_of(x))) return fail(exp_symbol, err_number_expected, x);
    int a = float_prec + 1;
    Digit xb[float_rec_words], work[float_work_words];
    FloatRec r{0, 0, 0, xb};
    float_unpack_copy(a, x, r);
    if (exp_core(a, r, work) == float_overflow) return fail(exp_symbol, err_overflow, void_value);
    return make_float(float_prec, r);
}

Value bi_log(int) {
    Value x = arg_at(0);
    if (is_abort(x)) return x;
    if (!is_number_tag(tag_of(x))) return fail(log_symbol, err_number_expected, x);
    if (number_sign(x) <= 0) return fail(log_symbol, err_positive_expected, x);
    int a = float_prec + 1;
    Digit xb[float_rec_words], work[float_work_words];
    FloatRec r{0, 0, 0, xb};
    float_unpack_copy(a, x, r);
    log_core(a, r, work);
    return make_float(float_prec, r);
}

Value sin_cos_builtin(Value self, bool cosine) {
    Value x = arg_at(0);
    if (is_abort(x)) return x;
    if (!is_number_tag(tag_of(x))) return fail(self, err_number_expected, x);
    int a = float_prec + 1;
    Digit xb[float_rec_words], work[float_work_words];
    FloatRec r{0, 0, 0, xb};
    float_unpack_copy(a, x, r);
    // The core has already reported its error, so this just aborts instead of calling fail.
    if (!sin_cos_core(a, r, work, cosine)) return abort_with_error();
    return make_float(float_prec, r);
}

Value bi_sin(int) { return sin_cos_builtin(sin_symbol, false); }
Value bi_cos(int) { return sin_cos_builtin(cos_symbol, true); }

Value bi_tan(int) {
    Value x = arg_at(0);
    if (is_abort(x)) return x;
    if (!is_number_tag(tag_of(x))) return fail(tan_symbol, err_number_expected, x);
    int a = float_prec + 1;
    Digit sb[float_rec_words], cb[float_rec_words], work[float_work_words];
    FloatRec s{0, 0, 0, sb}, c{0, 0, 0, cb};
    float_unpack_copy(a, x, s);
    // sin_cos_core overwrites its argument, so the cosine works on a copy.
    float_copy(s, c);
    if (!sin_cos_core(a, c, work, true)) return abort_with_error();
    if (!sin_cos_core(a, s, work, false)) return abort_with_error();
    if (float_div(a, s, c, work) == float_overflow) return fail(tan_symbol, err_overflow, void_value);
    return make_float(float_prec, s);
}

// arctan2 of the two arguments y, x; the precision follows the float
// operand (the longer of two floats), an integer pair gives float_prec.
Value arctan2_values(Value y, Value x) {
    if (is_abort(y) || is_abort(x)) return abort_value;
    if (!is_number_tag(tag_of(y))) return fail(arctan2_symbol, err_number_expected, y);
    if (!is_number_tag(tag_of(x))) return fail(arctan2_symbol, err_number_expected, x);
    unsigned ty = tag_of(y), tx = tag_of(x);
    int p;
    if (is_float_tag(ty) && is_float_tag(tx)) {
        int py = prec_of(ty), px = prec_of(tx);
        p = py > px ? py : px;
    } else if (is_float_tag(ty)) {
        p = prec_of(ty);
    } else {
        p = prec_of(tx);
    }
    int a = p + 1;
    Digit yb[float_rec_words], xb[float_rec_words], work[float_work_words];
    FloatRec ry{0, 0, 0, yb}, rx{0, 0, 0, xb};
    float_unpack_copy(a, y, ry);
    float_unpack_copy(a, x, rx);
    // The core refuses two zero arguments and a ratio that float_to_fixed cannot represent; both
    // are reported as overflow.
    if (!arctan2_core(a, ry, rx, work)) return fail(arctan_symbol, err_overflow, void_value);
    return make_float(p, ry);
}

Value bi_arctan2(int) { return arctan2_values(arg_at(1), arg_at(0)); }

Value bi_arctan(int) {
    // Computes arctan x as arctan2(x, 1). The push moves x to position 1, where arctan2_values
    // expects y, and the drop afterwards restores the argument stack.
    arg_push(make_fixnum(1));
    Value result = arctan2_values(arg_at(1), arg_at(0));
    arg_drop(1);
    return result;
}

// With w = sqrt(1 - x^2), arcsin x is arctan2(x, w) and arccos x is arctan2(w, x). Arguments of
// magnitude above 1 are refused.
Value arc_builtin(Value self, bool cosine) {
    Value x = arg_at(0);
    if (is_abort(x)) return x;
    if (!is_number_tag(tag_of(x))) return fail(self, err_number_expected, x);
    int a = float_prec + 1;
    Digit xb[float_rec_words], wb[float_rec_words], work[float_work_words];
    FloatRec rx{0, 0, 0, xb}, rw{0, 0, 0, wb};
    float_unpack_copy(a, x, rx);
    Digit one[float_rec_words];
    int lone = fixed_one(one, a);
    if (!float_to_fixed(a, rx) || nat_cmp(rx.digits, rx.length, one, lone) > 0) return fail(self, err_out_of_range, x);
    rw.exponent = -16 * a;
    rw.sign = 0;
    // Magnitude 1 gives w = 0 exactly, so the core takes its branch for a zero operand: arccos(-1)
    // becomes pi without any series error.
    if (nat_cmp(rx.digits, rx.length, one, lone) == 0) {
        rw.length = 0;
    } else if (rx.length == 0) {
        rw.length = static_cast<std::int16_t>(fixed_one(rw.digits, a));
    } else {
        Digit* sq = work;
        Digit* big = work + 2 * fx;
        // The full product has 2 * a fraction Digits, so 1 is built with as many; the square root
        // halves that count back to a.
        int lsq = nat_mul(rx.digits, rx.length, rx.digits, rx.length, sq, nullptr);
        int lbig = fixed_one(big, 2 * a);
        lbig = nat_sub(big, lbig, sq, lsq);
        rw.length = static_cast<std::int16_t>(nat_isqrt(big, lbig, rw.digits, nullptr));
    }
    bool ok = cosine ? arctan2_core(a, rw, rx, work) : arctan2_core(a, rx, rw, work);
    if (!ok) return fail(self, err_overflow, void_value);
    // The core leaves its result in its first operand, which is rw for arccos and rx for arcsin.
    return make_float(float_prec, cosine ? rw : rx);
}

Value bi_arcsin(int) { return arc_builtin(arcsin_symbol, false); }
Value bi_arccos(int) { return arc_builtin(arccos_symbol, true); }

}  // namespace

void elementary_register() {
    sqrt_symbol = register_builtin("sqrt", sym_builtin, bi_sqrt, spec_one_real);
    exp_symbol = register_builtin("exp", sym_builtin, bi_exp, spec_one_real);
    log_symbol = register_builtin("log", sym_builtin, bi_log, spec_one_real);
    sin_symbol = register_builtin("sin", sym_builtin, bi_sin, spec_one_real);
    cos_symbol = register_builtin("cos", sym_builtin, bi_cos, spec_one_real);
    tan_symbol = register_builtin("tan", sym_builtin, bi_tan, spec_one_real);
    arctan_symbol = register_builtin("arctan", sym_builtin, bi_arctan, spec_one_real);
    arctan2_symbol = register_builtin("arctan2", sym_builtin, bi_arctan2, spec_two);
    arcsin_symbol = register_builtin("arcsin", sym_builtin, bi_arcsin, spec_one_real);
    arccos_symbol = register_builtin("arccos", sym_builtin, bi_arccos, spec_one_real);
    redmod_symbol = make_self_symbol("redmod", sym_system);

    // pi: the top 12 Digits of the pi/4 record, times 4.
    Digit pd[12];
    nat_copy(constant_digits(pi4_constant, 12), 12, pd);
    // The 12 Digits are a pure fraction, exponent -16 * 12; adding 2 multiplies by 4 without
    // touching them.
    FloatRec r{-16 * 12 + 2, 0, 12, pd};
    bool saved = allocate_static;
    // Set just for the creation of pi and then put back, so later allocations follow the caller's
    // setting.
    allocate_static = true;
    Value pi = make_float(12, r);
    allocate_static = saved;
    pi_symbol = define_symbol("pi", sym_named_constant, pi);
}
