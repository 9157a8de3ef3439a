// Binary floating point: encodings, the working form and the float paths of
// the arithmetic builtins.  See float.h.
#include "arith/float.h"

#include <cstring>

#include "arith/elementary.h"
#include "arith/nat.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/symbols.h"

// Converts numbers between their tagged encodings and a working record of sign, Digit mantissa and
// binary exponent, and does arithmetic, comparison and rounding on that record. An operator
// unpacks its operands into local buffers, usually with one Digit more than the result needs,
// works there, and lets make_float normalise, truncate and encode the result. Sums first align
// both operands to whole-Digit exponents, while products and quotients use the Digit routines
// directly and check the exponent range afterwards. The global float_prec, counted in Digits, sets
// the result size for most operators. float_register must run before the precision names can be
// recognised, since it creates their symbols.
int float_prec = 2;
// Derived from the largest integer length (5000 Digits), so that every float
// converts into an integer of at most that many Digits.
int max_exponent = 79744;
// About max_exponent times log10(2), taken as 3/10: 79744 / 10 = 7974, times 3 gives 23922.
int MAX_DECIMAL_EXPONENT = 23922;
// Slightly below max_exponent times ln 2, about 55274, so an argument within it keeps e^x inside
// the binary exponent range.
int max_exp_arg = 55261;

Value short_float_symbol, single_float_symbol, double_float_symbol, long_float_symbol, extended_float_symbol,
    real_symbol;
Value slash_symbol, float_symbol, set_floatprec_symbol, get_floatprec_symbol, decode_float_symbol, trunc_symbol,
    round_symbol, floor_symbol, frac_symbol;

namespace {

// Shared view buffer of fixnums and short floats.
Digit small_buffer[2];

constexpr int max_digits_of_integers = 5000;

// Rounds toward minus infinity, where plain division would round toward zero: -1 gives -1, -16
// gives -1 and -17 gives -2. It pairs with mod16, so that e = 16 * floor_div16(e) + mod16(e) holds
// for negative exponents too.
inline std::int32_t floor_div16(std::int32_t e) { return e >= 0 ? e / 16 : -((-e + 15) / 16); }
inline int mod16(std::int32_t e) { return static_cast<int>(e & 15); }

// The one canonical zero: no Digits, the reserved exponent and sign 0. Later code tests only the
// length, and the digits pointer is left alone so the buffer can be reused.
void set_zero(FloatRec& r) {
    r.length = 0;
    r.exponent = zero_exponent;
    r.sign = 0;
}

// Removes the k lowest Digits in place (moving the rest down).
void drop_low(FloatRec& r, int k) {
    if (k <= 0) return;
    if (r.length <= k) {
        set_zero(r);
        return;
    }
    // Source and destination overlap, with the destination lower. The exponent grows by 16 per
    // dropped Digit, so the value is only truncated toward zero.
    nat_copy(r.digits + k, r.length - k, r.digits);
    r.length = static_cast<std::int16_t>(r.length - k);
    r.exponent += 16 * k;
}

// Returns the length without leading zero Digits; 0 means the whole number is zero.
int strip(const Digit* d, int n) {
    while (n > 0 && d[n - 1] == 0) --n;
    return n;
}

// The short-float exponent field of a short-float Value (-4096 = zero).
int short_exponent(Value v) {
    // The exponent is a 13-bit signed number: the low 5 bits sit in the tag, the rest in the aux
    // field. Bit 0x1000 is its sign, hence the subtraction of 0x2000.
    int e = (tag_of(v) & 31) | (aux_of(v) << 5);
    if (e & 0x1000) e -= 0x2000;
    return e;
}

bool is_abort(Value v) { return v == abort_value; }

// Checks the result exponent of a product or quotient: zero below the range,
// overflow at or above it.
int apply_limits(FloatRec& r) {
    if (r.length == 0) {
        set_zero(r);
        return 0;
    }
    // The caller turns float_overflow into an error message; r still holds the out-of-range value
    // at this point.
    if (r.exponent >= max_exponent) return float_overflow;
    if (r.exponent <= -max_exponent) {
        set_zero(r);
        return 0;
    }
    return r.length;
}

}  // namespace

// --- precisions -----------------------------------------------------------------------

int precision_bits(int digits) {
    // A short float stores 16 mantissa bits and implies a leading one, which makes 17. The other
    // sizes have 16 bits per Digit, and the default stands for 12 Digits.
    switch (digits) {
    case 1:
        return 17;
    case 2:
        return 32;
    case 4:
        return 64;
    case 8:
        return 128;
    default:
        return 192;
    }
}

// Integers have no precision of their own and take the current one. In heap floats and long zeros
// the Digit count sits in tag bits 1 to 3, and the mask also drops the low bit that marks a zero.
int prec_of(unsigned tag) {
    if (is_integer_tag(tag)) return float_prec;
    if (is_short_float_tag(tag)) return 1;
    return static_cast<int>(tag & 14);
}

// Accepts a precision name or a fixnum counting bits, which is rounded up to the next size: 24
// gives 2 Digits, 53 gives 4, and anything above 128 gives 12. The sign of the fixnum is not
// looked at. Other values yield the fallback.
int precision_from_value(Value v, int fallback) {
    if (v == short_float_symbol) return 1;
    if (v == single_float_symbol) return 2;
    if (v == double_float_symbol) return 4;
    if (v == long_float_symbol) return 8;
    if (v == extended_float_symbol) return 12;
    if (tag_of(v) == tag_fixnum) {
        unsigned bits = payload_of(v);
        if (bits <= 17) return 1;
        if (bits <= 32) return 2;
        if (bits <= 64) return 4;
        if (bits <= 128) return 8;
        return 12;
    }
    return fallback;
}

// --- working form -----------------------------------------------------------------------

int float_unpack(int a, Value x, FloatRec& r) {
    // The result is a view: r.digits is redirected to the number's own storage or to small_buffer,
    // so it must not be written through. The next fixnum or short float unpacked overwrites
    // small_buffer, so two such views cannot be held at once.
    unsigned tag = tag_of(x);
    r.sign = 0;
    if (tag == tag_fixnum) {
        if (payload_of(x) == 0) {
            set_zero(r);
            return 0;
        }
        small_buffer[0] = payload_of(x);
        r.digits = small_buffer;
        r.length = 1;
        r.exponent = 0;
        r.sign = aux_of(x) ? sign_negative : sign_positive;
        return 1;
    }
    if (tag == tag_bignum) {
        int n = bignum_length(x);
        // Keeps the a most significant Digits and makes up for the skipped ones in the exponent.
        // With 7 Digits and a = 3, four are skipped and the exponent becomes 64.
        int skip = n > a ? n - a : 0;
        r.digits = bignum_digits(x) + skip;
        r.length = static_cast<std::int16_t>(n - skip);
        r.exponent = 16 * skip;
        r.sign = value_is_negative(x) ? sign_negative : sign_positive;
        return r.length;
    }
    if (is_short_float_tag(tag)) {
        int e = short_exponent(x);
        if (e == -4096) {
            set_zero(r);
            return 0;
        }
        small_buffer[0] = payload_of(x);
        // Puts back the implied leading one: the value is (65536 + payload) * 2^e, so 1.0 has
        // payload 0 and e = -16.
        small_buffer[1] = 1;
        r.digits = small_buffer;
        r.length = 2;
        r.exponent = e;
        r.sign = (tag & 0x20) ? sign_negative : sign_positive;
        return 2;
    }
    if (is_heap_float_tag(tag)) {
        Cell* p = value_address(x);
        int w = header_kind(*p) & 14;
        std::int32_t e = static_cast<std::int16_t>(header_count(*p));
        // A wide exponent keeps its upper 16 bits in the header count and its low 3 bits in the
        // kind field. For -40001 these are -5001 and 7, and -5001 * 8 + 7 gives -40001 again.
        if (tag & 32) e = e * 8 + ((header_kind(*p) >> 4) & 7);
        int skip = w > a ? w - a : 0;
        r.digits = reinterpret_cast<Digit*>(p + 1) + skip;
        r.length = static_cast<std::int16_t>(w - skip);
        r.exponent = e + 16 * skip;
        r.sign = header_flag(*p) ? sign_negative : sign_positive;
        return r.length;
    }
    if (is_float_zero_tag(tag)) {
        set_zero(r);
        return 0;
    }
    // A value that is no number is reported as an internal error and then treated as zero, so the
    // caller still gets a valid record.
    report_error(void_value, err_internal, void_value);
    set_zero(r);
    return 0;
}

// Unlike float_unpack, this needs r.digits to point at a writable buffer on entry and keeps it
// there. In-place work on r then cannot change the heap object or small_buffer.
int float_unpack_copy(int a, Value x, FloatRec& r) {
    Digit* buffer = r.digits;
    FloatRec view;
    view.digits = nullptr;
    float_unpack(a, x, view);
    r.sign = view.sign;
    r.exponent = view.exponent;
    r.length = view.length;
    // For zero the view has no Digits and its pointer may still be null, so the copy is skipped.
    if (view.length) nat_copy(view.digits, view.length, buffer);
    r.digits = buffer;
    return r.length;
}

void float_align(int a, FloatRec& r) {
    if (r.length == 0) return;
    // The largest shift that keeps the mantissa within a Digits and makes
    // the exponent a multiple of 16.  It is counted from the bit length, not
    // the Digit count, so that a mantissa with a short top Digit (a short
    // float's [m, 1]) is spread over the working Digits too instead of
    // losing the other operand's low Digits when the pair is aligned.
    std::int32_t room = 16 * a - (16 * (r.length - 1) + word_bit_length(r.digits[r.length - 1]));
    // Subtracting the remainder makes the shift congruent to the exponent modulo 16. A short 1.0
    // with a = 3 has 17 bits and exponent -16: room is 31, the remainder 15, the shift 16 and the
    // new exponent -32. If the room is smaller than the remainder, the shift is negative and low
    // bits are lost.
    std::int32_t shift = room - mod16(room - r.exponent);
    r.length = static_cast<std::int16_t>(nat_shift_long(r.digits, r.length, shift));
    r.exponent -= shift;
    if (r.length == 0) set_zero(r);
}

int float_unpack_aligned(int a, Value x, FloatRec& r) {
    float_unpack_copy(a, x, r);
    float_align(a, r);
    return r.length;
}

// Both exponents must already be multiples of 16, as float_align leaves them. The operand with the
// smaller exponent then loses whole low Digits until the exponents agree; with exponents 0 and -32
// it loses two.
void float_align_pair(FloatRec& x, FloatRec& y) {
    if (x.length == 0) {
        // A zero x adopts the exponent of y, so that y can be added or copied into it without
        // losing Digits.
        x.exponent = y.exponent;
        return;
    }
    std::int32_t k = floor_div16(x.exponent - y.exponent);
    if (k > 0) {
        // All of y lies below the lowest Digit of x, so it adds nothing. It is cleared here
        // because drop_low would also reset its exponent.
        if (y.length <= k) {
            y.length = 0;
            y.sign = 0;
        } else {
            drop_low(y, static_cast<int>(k));
        }
        y.exponent = x.exponent;
    } else if (k < 0) {
        std::int32_t target = y.exponent;
        if (x.length <= -k) {
            x.length = 0;
        } else {
            // k is negative here, so this moves the upper Digits down by -k places.
            nat_copy(x.digits - k, x.length + k, x.digits);
            x.length = static_cast<std::int16_t>(x.length + k);
        }
        x.exponent = target;
    }
}

int float_normalise(int a, FloatRec& r) {
    // Leading zero Digits must go first, since the bit length is taken from the top Digit.
    r.length = static_cast<std::int16_t>(strip(r.digits, r.length));
    if (r.length == 0) {
        set_zero(r);
        return 0;
    }
    std::int32_t bits = 16 * (r.length - 1) + word_bit_length(r.digits[r.length - 1]);
    // Brings the top bit of the mantissa to the top of Digit a - 1, so a nonzero value has just
    // one form for a given a. For the integer 1 and a = 2 the shift is 31 and the exponent -31. A
    // mantissa longer than a Digits gets a negative shift and is truncated, not rounded.
    std::int32_t shift = 16 * a - bits;
    nat_shift_long(r.digits, r.length, shift);
    r.exponent -= shift;
    r.length = static_cast<std::int16_t>(a);
    return a;
}

int float_mul(int a, FloatRec& x, const FloatRec& y, Digit* work) {
    if (x.length == 0 || y.length == 0) {
        set_zero(x);
        return 0;
    }
    // Both factors are cut to a Digits first, which limits the product to 2a Digits. y is const,
    // so it is cut through a local pointer and exponent, while x is shortened in place.
    drop_low(x, x.length - a);
    int m = x.length, n = y.length;
    const Digit* yd = y.digits;
    std::int32_t ye = y.exponent;
    if (n > a) {
        yd += n - a;
        ye += 16 * (n - a);
        n = a;
    }
    int len = nat_mul(x.digits, m, yd, n, work, nullptr);
    int dropped = len > a ? len - a : 0;
    // The product is built in work because x is still being read, and only its top a Digits come
    // back. With a = 3 a 6-Digit product drops 3 Digits, adding 48 to the exponent.
    nat_copy(work + dropped, len - dropped, x.digits);
    x.length = static_cast<std::int16_t>(len - dropped);
    x.exponent = x.exponent + ye + 16 * dropped;
    x.sign = x.sign ^ y.sign;
    return apply_limits(x);
}

int float_div(int a, FloatRec& x, const FloatRec& y, Digit* work) {
    // A zero divisor gives the same code as a range overflow, so a caller that wants a separate
    // message must test for it first.
    if (y.length == 0) return float_overflow;
    if (x.length == 0) {
        set_zero(x);
        return 0;
    }
    int n = y.length;
    const Digit* yd = y.digits;
    std::int32_t ye = y.exponent;
    if (n > a) {
        yd += n - a;
        ye += 16 * (n - a);
        n = a;
    }
    // The dividend is brought to exactly n + a Digits, so that the quotient has at least a Digits
    // when the top Digits of both operands are nonzero. For 1 / 3 with a = 3, three zero Digits go
    // below the 1, the quotient is three Digits of 0x5555 and the exponent is -48.
    int d = n + a - x.length;
    Digit* dividend = work;
    Digit* quotient = work + 2 * float_rec_words;
    if (d > 0) {
        nat_fill(dividend, d, 0);
        nat_copy(x.digits, x.length, dividend + d);
    } else {
        // Here d is negative: x is longer than needed and its lowest -d Digits are left out, which
        // the term -16 * d in the exponent accounts for.
        nat_copy(x.digits - d, x.length + d, dividend);
    }
    std::int32_t xe = x.exponent - 16 * d;
    int m = n + a;
    int r = 0;
    int q = nat_divmod(dividend, m, yd, n, quotient, r, nullptr);
    // A quotient of a + 1 Digits arises when the leading part of the dividend is not below the
    // divisor, as in 3 / 1. Its lowest Digit is then dropped and the exponent raised by 16.
    int t = q > a ? 1 : 0;
    nat_copy(quotient + t, q - t, x.digits);
    x.length = static_cast<std::int16_t>(q - t);
    x.exponent = xe + 16 * t - ye;
    x.sign = x.sign ^ y.sign;
    return apply_limits(x);
}

int float_compare(Value x, Value y, int a) {
    Digit xb[float_rec_words], yb[float_rec_words];
    FloatRec rx{0, 0, 0, xb}, ry{0, 0, 0, yb};
    float_unpack_copy(a, x, rx);
    float_unpack_copy(a, y, ry);
    // Zero carries sign 0 like the positive numbers, so it already ranks above a negative operand
    // here.
    if (rx.sign != ry.sign) return rx.sign ? -1 : 1;
    float_normalise(a, rx);
    float_normalise(a, ry);
    int c;
    // After normalising, nonzero mantissas have equal length and a set top bit, so the larger
    // exponent means the larger magnitude. The order of zero against positive numbers depends on
    // zero_exponent lying below their exponents.
    if (rx.exponent != ry.exponent) c = rx.exponent > ry.exponent ? 1 : -1;
    else c = nat_cmp(rx.digits, rx.length, ry.digits, ry.length);
    // Up to here magnitudes were compared, and for two negative numbers the larger magnitude is
    // the smaller value.
    return rx.sign ? -c : c;
}

// Leaves the integer part in ip and moves the fraction to fp, both with the sign of the input.
// fp.digits must be a separate writable buffer, and the buffer of ip needs room for one Digit more
// than its length.
void float_split(FloatRec& ip, FloatRec& fp) {
    fp.sign = ip.sign;
    if (ip.length == 0 || ip.exponent >= 0) {
        set_zero(fp);
        return;
    }
    // The extra Digit guarantees a left shift, so no bit is lost while the binary point moves to a
    // Digit boundary. Single 2.5 is 0xA0000000 with exponent -30; it shifts by 2 to the Digits 0,
    // 0x8000, 2 with exponent -32, so the lowest two are the fraction.
    float_align(ip.length + 1, ip);
    std::int32_t i = -ip.exponent / 16;
    if (i < ip.length) {
        int k = strip(ip.digits, static_cast<int>(i));
        nat_copy(ip.digits, k, fp.digits);
        fp.length = static_cast<std::int16_t>(k);
        fp.exponent = ip.exponent;
        fp.sign = ip.sign;
        if (k == 0) set_zero(fp);
        // The fraction Digits are cleared, not removed, so ip keeps its exponent until
        // float_to_integer shifts them out.
        nat_fill(ip.digits, static_cast<int>(i), 0);
    } else {
        nat_copy(ip.digits, ip.length, fp.digits);
        fp.length = ip.length;
        fp.exponent = ip.exponent;
        fp.sign = ip.sign;
        set_zero(ip);
    }
}

void float_to_integer(FloatRec& r) {
    // A positive exponent shifts left and a negative one right, dropping the fraction. The buffer
    // must hold the full integer, which for large exponents is far longer than the mantissa.
    if (r.length) r.length = static_cast<std::int16_t>(nat_shift_long(r.digits, r.length, r.exponent));
    r.exponent = 0;
    if (r.length == 0) r.sign = 0;
}

bool float_to_fixed(int a, FloatRec& r) {
    if (r.length == 0) {
        r.exponent = -16 * a;
        r.sign = 0;
        return true;
    }
    // The sum bounds the number of Digits above the binary point; more than a of them is refused
    // and r stays unchanged. With length 3 and exponent -16 it is 2, which fits a = 3.
    if (r.length + floor_div16(r.exponent) > a) return false;
    // Afterwards the lowest Digit weighs 2^(-16a), and bits below that are lost.
    r.length = static_cast<std::int16_t>(nat_shift_long(r.digits, r.length, r.exponent + 16 * a));
    r.exponent = -16 * a;
    return true;
}

// The magnitude of n must fit one Digit, because just a single Digit is written.
void float_from_small(int n, FloatRec& r) {
    if (n == 0) {
        set_zero(r);
        return;
    }
    r.sign = n < 0 ? sign_negative : sign_positive;
    r.digits[0] = static_cast<Digit>(n < 0 ? -n : n);
    r.length = 1;
    r.exponent = 0;
}

// Copies the Digits into the buffer dst already owns, which must be large enough; the two records
// do not share storage afterwards.
void float_copy(const FloatRec& src, FloatRec& dst) {
    dst.sign = src.sign;
    dst.length = src.length;
    dst.exponent = src.exponent;
    if (src.length) nat_copy(src.digits, src.length, dst.digits);
}

// Long zeros need no heap cell: the size is kept in an odd tag, from which prec_of still reads a.
Value make_float_zero(int a) {
    if (a == 1) return short_float_zero;
    return make_word(129u + static_cast<unsigned>(a), 0, 0);
}

// Normalises r in place, so its Digits and exponent are changed for the caller too. The buffer
// must be writable and hold a Digits, or two for a short float.
Value make_float(int a, FloatRec& r) {
    if (a == 1) {
        if (float_normalise(2, r) == 0) return short_float_zero;
        std::uint32_t mant = (static_cast<std::uint32_t>(r.digits[1]) << 16) | r.digits[0];
        // Shifts out the leading one, which is implied in the encoding, and keeps the next 16
        // bits. The exponent rises by 15 because the mantissa shrinks from 32 to 17 bits: 1.0 goes
        // from -31 to -16.
        mant <<= 1;
        unsigned m = mant >> 16;
        std::int32_t e = r.exponent + 15;
        // Exponent -4096 is reserved for zero, so the smallest usable one is -4095.
        if (e < -4095) return short_float_zero;
        if (e > 4095) return fail(short_float_symbol, err_overflow, void_value);
        unsigned tag = 64u | static_cast<unsigned>(e & 31) | (r.sign ? 32u : 0u);
        return make_word(tag, static_cast<unsigned>(e >> 5) & 0xFFu, m);
    }
    if (float_normalise(a, r) == 0) return make_float_zero(a);
    std::int32_t e = r.exponent;
    // Exponents outside 16 bits use the wide form, marked by tag bit 32, in the layout that
    // float_unpack reads back.
    bool wide = e < -32768 || e > 32767;
    unsigned tag = 128u + static_cast<unsigned>(a) + (wide ? 32u : 0u);
    Cell* p;
    // One header cell, plus one cell for every two Digits.
    int cells = 1 + a / 2;
    Value v = allocate_static ? static_alloc(tag, cells, &p) : heap_alloc(tag, cells, &p);
    unsigned kind = static_cast<unsigned>(a) | (wide ? static_cast<unsigned>(e & 7) << 4 : 0u);
    unsigned count = wide ? static_cast<unsigned>(e >> 3) & 0xFFFFu : static_cast<unsigned>(e) & 0xFFFFu;
    p[0] = make_header(kind, r.sign ? sign_negative : sign_positive, count);
    std::memcpy(p + 1, r.digits, static_cast<std::size_t>(a) * sizeof(Digit));
    return v;
}

// Returns -1, 0 or 1 without unpacking. Long float zeros reach the final return, as does any value
// that is not a number.
int number_sign(Value x) {
    unsigned tag = tag_of(x);
    if (tag == tag_fixnum) return payload_of(x) == 0 ? 0 : (aux_of(x) ? -1 : 1);
    if (tag == tag_bignum) return value_is_negative(x) ? -1 : 1;
    if (is_short_float_tag(tag)) return x == short_float_zero ? 0 : ((tag & 32) ? -1 : 1);
    if (is_heap_float_tag(tag)) return header_flag(*value_address(x)) ? -1 : 1;
    return 0;
}

Value number_clear_sign(Value x) {
    unsigned tag = tag_of(x);
    if (tag == tag_fixnum) return make_word(tag_fixnum, 0, payload_of(x));
    // The sign of a short float is a tag bit inside the word itself, so clearing it needs no
    // allocation.
    if (is_short_float_tag(tag)) return x & ~0x20u;
    if (tag == tag_bignum || is_heap_float_tag(tag)) {
        if (header_flag(*value_address(x)) == 0) return x;
        // The object may be referenced elsewhere, so a negative number is copied before its flag
        // is cleared. The work stack keeps x reachable while copy_object allocates.
        work_push(x);
        Value c = copy_object(work_top);
        work_pop();
        set_header_flag(value_address(c), 0);
        return c;
    }
    return x;
}

// --- the float paths of the operators ----------------------------------------------------

namespace {

// Precision of a comparison or of arctan2: the float operand decides; of two
// floats, the longer mantissa.
int larger_prec(Value x, Value y) {
    unsigned tx = tag_of(x), ty = tag_of(y);
    bool fx = is_float_tag(tx), fy = is_float_tag(ty);
    if (fx && fy) {
        int px = prec_of(tx), py = prec_of(ty);
        return px > py ? px : py;
    }
    if (fx) return prec_of(tx);
    if (fy) return prec_of(ty);
    return float_prec;
}

// x = x + y (both aligned and paired); the sign of the larger magnitude.
void add_signed(FloatRec& x, FloatRec& y) {
    if (y.length == 0) return;
    if (x.length == 0) {
        // After pairing, the exponent of x is the common one, so it is kept when the Digits and
        // sign of y are taken over.
        std::int32_t e = x.exponent;
        float_copy(y, x);
        x.exponent = e;
        return;
    }
    if (x.sign == y.sign) {
        x.length = static_cast<std::int16_t>(nat_add(x.digits, x.length, y.digits, y.length));
        return;
    }
    // Subtraction works on magnitudes, so the larger one must come first: nat_sub forms x - y,
    // nat_rsub forms y - x, and both write into x. Equal magnitudes give the canonical zero, which
    // has no sign.
    int c = nat_cmp(x.digits, x.length, y.digits, y.length);
    if (c == 0) {
        set_zero(x);
        return;
    }
    if (c > 0) {
        x.length = static_cast<std::int16_t>(nat_sub(x.digits, x.length, y.digits, y.length));
    } else {
        x.length = static_cast<std::int16_t>(nat_rsub(x.digits, x.length, y.digits, y.length));
        x.sign = y.sign;
    }
}

// One Digit beyond the result, but at least three: at short precision a 17-bit mantissa aligned to
// a Digit boundary can fill two Digits, leaving nothing spare.
int add_precision() { return float_prec + 1 > 3 ? float_prec + 1 : 3; }

Value float_add_values(Value x, Value y, bool subtract) {
    int a = add_precision();
    Digit xb[float_rec_words], yb[float_rec_words];
    FloatRec rx{0, 0, 0, xb}, ry{0, 0, 0, yb};
    float_unpack_aligned(a, x, rx);
    float_unpack_aligned(a, y, ry);
    // Flips between the two sign values. A zero is left alone, since it must keep sign 0.
    if (subtract && ry.length) ry.sign ^= 0xFF;
    float_align_pair(rx, ry);
    add_signed(rx, ry);
    return make_float(float_prec, rx);
}

bool is_odd_integer(Value y) {
    if (tag_of(y) == tag_fixnum) return payload_of(y) & 1;
    return bignum_digits(y)[0] & 1;
}

// Computes x ** y as e^(y ln |x|) and puts the sign back at the end. The three steps share one
// work buffer, which is possible because each leaves its result in rx before the next begins.
Value float_power(Value self, Value x, Value y) {
    int a = float_prec + 1;
    Digit xb[float_rec_words], yb[float_rec_words], work[float_work_words];
    FloatRec rx{0, 0, 0, xb}, ry{0, 0, 0, yb};
    float_unpack_copy(a, x, rx);
    int ys = number_sign(y);
    if (rx.length == 0) {
        // Zero to a negative power is an error, 0 ** 0 gives 1, and zero to a positive power gives
        // zero.
        if (ys < 0) return fail(self, err_positive_expected, x);
        if (ys == 0) {
            float_from_small(1, rx);
            return make_float(float_prec, rx);
        }
        return make_float_zero(float_prec);
    }
    std::uint8_t sign = 0;
    if (rx.sign) {
        // A negative base needs an exponent of integer type; a float exponent is refused even if
        // its value is whole. An odd exponent makes the result negative, so (-2) ** 3 becomes -(2
        // ** 3).
        if (!is_integer_tag(tag_of(y))) return fail(self, err_positive_expected, x);
        // Parity is read from the original value, because the unpacked copy of a long bignum lacks
        // its low Digits.
        if (is_odd_integer(y)) sign = sign_negative;
        rx.sign = 0;
    }
    float_unpack_copy(a, y, ry);
    if (log_core(a, rx, work) == float_overflow) return fail(self, err_overflow, void_value);
    // The logarithm carries an integer Digit above its a fraction Digits;
    // trimming it to a Digits here would cost 16 bits of the exponent's
    // argument, an error the exponential then magnifies by |log x * y|
    // (10.0 ** 20 came out 10 units low at single precision).
    if (float_mul(a + 1, rx, ry, work) == float_overflow) return fail(self, err_overflow, void_value);
    if (exp_core(a, rx, work) == float_overflow) return fail(self, err_overflow, void_value);
    // An underflow in exp_core leaves length 0, and that zero must stay unsigned.
    if (rx.length) rx.sign = sign;
    return make_float(float_prec, rx);
}

}  // namespace

Value float_binary_op(Value self, FloatOp op, Value x, Value y) {
    // Sums and powers leave early because they choose their own working precision and buffers.
    if (op == float_op_add || op == float_op_sub) return float_add_values(x, y, op == float_op_sub);
    if (op == float_op_pow) return float_power(self, x, y);
    int a = float_prec + 1;
    Digit xb[float_rec_words], yb[float_rec_words], work[float_work_words];
    FloatRec rx{0, 0, 0, xb}, ry{0, 0, 0, yb};
    float_unpack_copy(a, x, rx);
    float_unpack_copy(a, y, ry);
    int len;
    if (op == float_op_mul) {
        len = float_mul(a, rx, ry, work);
    } else {
        // Tested before float_div, whose return code could not be told apart from an overflow.
        if (ry.length == 0) return fail(self, err_division_by_zero, void_value);
        len = float_div(a, rx, ry, work);
    }
    if (len == float_overflow) return fail(self, err_overflow, void_value);
    return make_float(float_prec, rx);
}

int float_compare_values(Value x, Value y) {
    // Identical words are equal without unpacking. Different encodings can still compare equal:
    // fixnum 1 and single 1.0 both normalise to 0x8000, 0, 0 with exponent -47 when a = 3.
    if (x == y) return 0;
    return float_compare(x, y, larger_prec(x, y) + 1);
}

// Positive and negative elements are summed apart, so magnitudes are only added inside the loop
// and a single subtraction at the end joins the two sums. An empty vector gives a float zero.
Value float_sum(Value self, Value vector) {
    int a = add_precision();
    Digit pb[float_rec_words], nb[float_rec_words], eb[float_rec_words];
    FloatRec pos{0, 0, 0, pb}, neg{0, 0, 0, nb}, el{0, 0, 0, eb};
    set_zero(pos);
    set_zero(neg);
    int n = header_count(*value_address(vector));
    for (int i = 1; i <= n; ++i) {
        Value v = value_address(vector)[i];
        if (!is_number_tag(tag_of(v))) return fail(self, err_number_expected, v);
        float_unpack_aligned(a, v, el);
        if (el.length == 0) continue;
        FloatRec& acc = el.sign ? neg : pos;
        std::uint8_t s = el.sign;
        // Either side can lose low Digits here. If the accumulator is shifted out completely it
        // becomes empty with the exponent of el, and the branch below then copies el into it.
        float_align_pair(acc, el);
        if (el.length == 0) continue;
        if (acc.length == 0) {
            std::int32_t e = acc.exponent;
            float_copy(el, acc);
            acc.exponent = e;
        } else {
            acc.length = static_cast<std::int16_t>(nat_add(acc.digits, acc.length, el.digits, el.length));
        }
        acc.sign = s;
    }
    if (neg.length) neg.sign = sign_negative;
    // Without positive elements the negative sum is already the result, and if that is empty too
    // the result is zero.
    if (pos.length == 0) { return make_float(float_prec, neg); }
    float_align_pair(pos, neg);
    add_signed(pos, neg);
    return make_float(float_prec, pos);
}

Value float_product(Value self, Value vector) {
    int a = float_prec + 1;
    Digit rb[float_rec_words], eb[float_rec_words], work[float_work_words];
    FloatRec r{0, 0, 0, rb}, el{0, 0, 0, eb};
    // Starting from 1 makes the product of an empty vector 1.0.
    float_from_small(1, r);
    int n = header_count(*value_address(vector));
    for (int i = 1; i <= n; ++i) {
        Value v = value_address(vector)[i];
        if (!is_number_tag(tag_of(v))) return fail(self, err_number_expected, v);
        // Once the product is zero no more multiplying is needed, but the loop goes on so that a
        // later element that is no number is still reported.
        if (r.length == 0) continue;
        // A view is enough here: float_mul only reads el and is finished before the next unpack
        // can overwrite small_buffer.
        float_unpack(a, v, el);
        if (float_mul(a, r, el, work) == float_overflow) return fail(self, err_overflow, void_value);
    }
    return make_float(float_prec, r);
}

// --- builtins -----------------------------------------------------------------------------

namespace {

Value bi_slash(int) {
    Value x = arg_at(1), y = arg_at(0);
    if (is_abort(x) || is_abort(y)) return abort_value;
    if (!is_number_tag(tag_of(x))) return fail(slash_symbol, err_number_expected, x);
    if (!is_number_tag(tag_of(y))) return fail(slash_symbol, err_number_expected, y);
    return float_binary_op(slash_symbol, float_op_div, x, y);
}

Value bi_float(int n) {
    // Arguments lie on the stack with the last one at index 0, so the first is at n - 1.
    Value x = arg_at(n - 1);
    int target = float_prec;
    if (n >= 2) target = precision_from_value(arg_at(n - 2), float_prec);
    if (is_abort(x)) return abort_value;
    if (!is_number_tag(tag_of(x))) {
        report_error(float_symbol, err_number_expected, x);
        // Unlike the other builtins here, this one reports the error and then hands back the
        // argument itself.
        return arg_at(n - 1);
    }
    Digit xb[float_rec_words];
    FloatRec r{0, 0, 0, xb};
    float_unpack_copy(target + 1, x, r);
    return make_float(target, r);
}

Value bi_set_floatprec(int) {
    int p = precision_from_value(arg_at(0), float_prec);
    float_prec = (p == 1 || p == 2 || p == 4 || p == 8 || p == 12) ? p : 2;
    // The answer is the size actually chosen, so asking for 53 bits returns 64.
    return make_fixnum(static_cast<std::uint16_t>(precision_bits(float_prec)));
}

Value bi_get_floatprec(int n) {
    int p = float_prec;
    if (n >= 1) {
        // A precision name reports its own size and a float the size it is stored in; other
        // arguments report the current setting.
        Value v = arg_at(0);
        if (tag_of(v) == tag_symbol) {
            p = precision_from_value(v, float_prec);
        } else if (is_float_tag(tag_of(v))) {
            p = prec_of(tag_of(v));
        }
    }
    return make_fixnum(static_cast<std::uint16_t>(precision_bits(p)));
}

// Returns a vector of two integers, mantissa and exponent, with x = mantissa * 2^exponent. Single
// 1.0 gives 2147483648 and -31. An integer is first converted at the current precision, and for
// zero the vector is returned as make_vector built it.
Value bi_decode_float(int) {
    Value x = arg_at(0);
    if (is_abort(x)) return abort_value;
    if (!is_number_tag(tag_of(x))) return fail(decode_float_symbol, err_float_expected, x);
    if (is_integer_tag(tag_of(x))) {
        Digit xb[float_rec_words];
        FloatRec r{0, 0, 0, xb};
        float_unpack_copy(float_prec + 1, x, r);
        x = make_float(float_prec, r);
        if (is_abort(x)) return x;
    }
    Digit mb[float_rec_words];
    FloatRec m{0, 0, 0, mb};
    int p = prec_of(tag_of(x));
    float_unpack_copy(p == 1 ? 2 : p, x, m);
    Value vec = make_vector(2);
    if (m.length == 0) return vec;
    // The vector stays on the work stack while the two integers are allocated, and its address is
    // fetched again after each allocation, because an address taken earlier might no longer hold.
    work_push(vec);
    Value mant = make_integer(m.sign, m.digits, m.length);
    value_address(work_at(0))[1] = mant;
    Value e = make_integer32(m.exponent);
    value_address(work_at(0))[2] = e;
    return work_pop();
}

enum RoundKind { round_trunc, round_round, round_floor, round_frac };

Value round_builtin(Value self, RoundKind kind) {
    Value x = arg_at(0);
    if (is_abort(x)) return abort_value;
    if (!is_number_tag(tag_of(x))) return fail(self, err_number_expected, x);
    if (is_integer_tag(tag_of(x))) return kind == round_frac ? make_float_zero(float_prec) : x;
    int p = prec_of(tag_of(x));
    Digit fb[float_rec_words];
    // The integer part goes to the large shared scratch_a, because float_to_integer may expand it
    // to thousands of Digits; the fraction always fits a local buffer.
    FloatRec ip{0, 0, 0, scratch_a}, fp{0, 0, 0, fb};
    float_unpack_copy(p + 1, x, ip);
    // Saved before the split, which clears the sign of ip when the magnitude is below 1. Floor of
    // -0.5 needs it to arrive at -1.
    std::uint8_t sign = ip.sign;
    float_split(ip, fp);
    if (kind == round_frac) return make_float(p, fp);
    float_to_integer(ip);
    bool bump = false;
    if (kind == round_round && fp.length) {
        std::int32_t bits = 16 * (fp.length - 1) + word_bit_length(fp.digits[fp.length - 1]);
        // True when the fraction is at least one half, that is, when its top bit weighs 2^-1. For
        // 2.5 the fraction has 32 bits and exponent -32, so the result is 3; -2.5 gives -3, so
        // halves round away from zero.
        bump = bits >= -fp.exponent;
    } else if (kind == round_floor) {
        // Dropping the fraction moved a negative number up, so its magnitude grows by one: -2.5
        // becomes 2, then 3, then -3.
        bump = sign && fp.length;
    }
    int len = ip.length;
    if (bump) len = nat_add_word(ip.digits, len, 1);
    return make_integer(sign, ip.digits, len);
}

Value bi_trunc(int) { return round_builtin(trunc_symbol, round_trunc); }
Value bi_round(int) { return round_builtin(round_symbol, round_round); }
Value bi_floor(int) { return round_builtin(floor_symbol, round_floor); }
Value bi_frac(int) { return round_builtin(frac_symbol, round_frac); }

}  // namespace

void float_register() {
    // 16 * 5000 - 256 = 79744. The margin of 256 bits leaves room for the mantissa, at most 192
    // bits, above the exponent.
    max_exponent = 16 * max_digits_of_integers - 256;
    if (max_exponent > 0x7FF00) max_exponent = 0x7FF00;
    MAX_DECIMAL_EXPONENT = (max_exponent / 10) * 3;
    // 1 - 1/3 + 1/38 is about 0.69298, just under ln 2, and is reached in integer arithmetic:
    // 79744 - 26581 + 2098 = 55261.
    max_exp_arg = max_exponent - max_exponent / 3 + max_exponent / 38;
    float_prec = 2;

    // The values of these constants are the mantissa lengths in Digits, while precision_from_value
    // recognises the symbols themselves.
    short_float_symbol = define_symbol("short_float", sym_small_constant, make_fixnum(1));
    single_float_symbol = define_symbol("single_float", sym_small_constant, make_fixnum(2));
    double_float_symbol = define_symbol("double_float", sym_small_constant, make_fixnum(4));
    long_float_symbol = define_symbol("long_float", sym_small_constant, make_fixnum(8));
    extended_float_symbol = define_symbol("extended_float", sym_small_constant, make_fixnum(12));
    real_symbol = define_symbol("real", sym_type, make_float_zero(2));

    slash_symbol = make_internal_builtin("/", sym_builtin, bi_slash, zero_value);
    float_symbol = register_builtin("float", sym_builtin, bi_float, spec_one_or_two_reals);
    set_floatprec_symbol = register_builtin("set_floatprec", sym_builtin, bi_set_floatprec, spec_one_integer);
    get_floatprec_symbol = register_builtin("get_floatprec", sym_builtin, bi_get_floatprec, spec_zero_or_one);
    decode_float_symbol = register_builtin("decode_float", sym_builtin, bi_decode_float, spec_one_float);
    trunc_symbol = register_builtin("trunc", sym_builtin, bi_trunc, spec_one_real);
    round_symbol = register_builtin("round", sym_builtin, bi_round, spec_one_real);
    floor_symbol = register_builtin("floor", sym_builtin, bi_floor, spec_one_real);
    frac_symbol = register_builtin("frac", sym_builtin, bi_frac, spec_one_real);
}
