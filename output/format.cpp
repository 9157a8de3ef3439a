// Number formatting: integers chunk by chunk, floats in the G, E, F forms,
// the print base and the conversion builtins.
#include "output/format.h"

#include "arith/decimal.h"
#include "arith/float.h"
#include "arith/nat.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/symbols.h"
#include "output/print.h"
#include "output/text.h"

// Turns integers and floats into text, for the printer and for the conversion builtins. An integer
// is split into sign and magnitude, prepare_digits sets up a DigitSource over it, and source_digit
// then reads digits by position, so one path serves four bases. A float is converted into a packed
// decimal record, unpacked into a Decimal and laid out by digits_text. The conversion buffers are
// static and shared: a DigitSource for base 10 or a FloatRec holds good until the next conversion
// overwrites it, so finish with one number before starting another.
int print_base = 10;

Value set_printbase_symbol, get_printbase_symbol, itoa_symbol, ftoa_symbol, float_ecvt_symbol;

// --- conversion buffers ----------------------------------------------------------
// Integers reach at most max_digits (5000) Digits; the buffers take anything
// the kernel's decimal conversion accepts (32767 Digits).  Larger magnitudes
// cannot be made by any builtin; should one appear it prints in base 16.
namespace {

constexpr int conv_max_digits = 32767;
Digit conv_mag[conv_max_digits + 1];  // nat_to_bcd consumes its input
// A 16-bit Digit carries about 4.82 decimal digits, or 1.204 groups of four, hence the factor
// 1.21.
Digit conv_bcd[(conv_max_digits * 121) / 100 + 16];  // packed decimal, 1.21 n + 1 groups

// The digits of one integer magnitude in one base, read by position.
struct DigitSource {
    // Borrowed, not owned: it points at the caller's magnitude or into conv_bcd.
    const Digit* p;  // binary Digits (bases 2, 8, 16) or packed decimal groups
    int words;  // Digits at p
    int bits;  // bits per output digit: 1, 3 or 4
    int count;  // number of significant output digits (0 for zero)
};

// Expects a nonzero top Digit; a zero one would add leading zeros to the digit count.
int bit_length(const Digit* x, int n) { return n == 0 ? 0 : 16 * (n - 1) + word_bit_length(x[n - 1]); }

// Prepares src for mag[0:len) in base; for base 10 converts into conv_bcd.
// Returns the base actually used.
int prepare_digits(const Digit* mag, int len, int base, DigitSource& src) {
    // The base changes here, so a caller that prints a prefix must use the returned base, not the
    // one it asked for.
    if (base == 10 && len > conv_max_digits) base = 16;
    if (base == 10) {
        nat_copy(mag, len, conv_mag);
        int d = nat_to_bcd(conv_mag, len, conv_bcd);
        src.p = conv_bcd;
        src.words = (d + 3) / 4;
        src.bits = 4;
        src.count = d;
        return base;
    }
    src.p = mag;
    src.words = len;
    src.bits = base == 2 ? 1 : base == 8 ? 3 : 4;
    int b = bit_length(mag, len);
    // Rounds up so that a partly filled top digit counts: 17 bits in base 8 give (17 + 2) / 3 = 6
    // digits. Zero bits give 0 in each of the three bases.
    src.count = (b + src.bits - 1) / src.bits;
    return base;
}

// Output digit i (0 = least significant); 0 beyond the number.
inline int source_digit(const DigitSource& s, int i) {
    // print_integer relies on this to get leading zeros when min_digits exceeds the real count.
    if (i >= s.count) return 0;
    std::int32_t pos = static_cast<std::int32_t>(i) * s.bits;
    int w = pos >> 4, off = pos & 15;
    unsigned v = s.p[w] >> off;
    // An octal digit can straddle two Digits, while 1 and 4 bits divide 16 evenly. Digit 5 starts
    // at bit 15: one bit comes from the first Digit and two from the next, shifted left by 1. The
    // words test stops the top digit from reading past the end.
    if (off + s.bits > 16 && w + 1 < s.words) v |= static_cast<unsigned>(s.p[w + 1]) << (16 - off);
    return static_cast<int>(v & ((1u << s.bits) - 1));
}

const char hex_digits[] = "0123456789ABCDEF";

// Sign and magnitude of an integer Value; a fixnum's magnitude goes to one.
void view_integer(Value v, Digit& one, const Digit*& mag, int& len, bool& negative) {
    if (tag_of(v) == tag_fixnum) {
        one = payload_of(v);
        mag = &one;
        len = one != 0 ? 1 : 0;
        negative = aux_of(v) != 0;
    } else {
        // Points into the heap object itself, so a collection can leave it stale; builtin_itoa
        // takes the view again after allocating.
        mag = bignum_digits(v);
        len = bignum_length(v);
        negative = header_flag(*value_address(v)) != 0;
    }
}

bool valid_base(int b) { return b == 2 || b == 8 || b == 10 || b == 16; }

}  // namespace

const char* base_prefix(int base) {
    switch (base) {
    case 16:
        return "0x";
    case 8:
        return "0o";
    case 2:
        return "0y";
    default:
        return "";
    }
}

// An invalid base leaves the setting alone; the result is the base in force afterwards.
int set_print_base(int b) {
    if (valid_base(b)) print_base = b;
    return print_base;
}

int default_group(int base, bool is_long) {
    switch (base) {
    case 2:
        return 8;
    case 8:
        return 5;
    case 16:
        return is_long ? 4 : 8;
    default:
        return is_long ? 5 : 10;
    }
}

NumberFormat integer_format(Value v) {
    NumberFormat f{};
    f.style = tag_of(v);
    f.base = static_cast<std::uint16_t>(print_base);
    // Two Digits hold at most 32 bits, thus 8 hex or 10 decimal digits, which fill one default
    // group without a separator. Longer numbers switch to the smaller groups.
    bool is_long = tag_of(v) == tag_bignum && bignum_length(v) > 2;
    f.group = static_cast<std::uint16_t>(default_group(print_base, is_long));
    return f;
}

// 4.5 decimal digits per Digit of precision, rounded up: p = 1, 2, 4 give 5, 9, 18.
int float_digits_for(int p) { return (9 * p + 1) / 2; }

// --- integers ----------------------------------------------------------------------

int integer_digit_count(const Digit* mag, int len, int base) {
    DigitSource s;
    prepare_digits(mag, len, base, s);
    return s.count;
}

// Writes neither sign nor prefix, and an empty string for zero. The buffer at out needs room for
// the digits plus the terminator.
int integer_digit_text(const Digit* mag, int len, int base, char* out) {
    DigitSource s;
    prepare_digits(mag, len, base, s);
    for (int i = 0; i < s.count; ++i) out[i] = hex_digits[source_digit(s, s.count - 1 - i)];
    out[s.count] = 0;
    return s.count;
}

void print_integer(Value stream, Value v, const NumberFormat& f) {
    Digit one;
    const Digit* mag;
    int len;
    bool negative;
    view_integer(v, one, mag, len, negative);
    int base = valid_base(f.base) ? f.base : print_base;
    DigitSource src;
    base = prepare_digits(mag, len, base, src);

    int m = src.count;
    int min_digits = f.min_digits & 0x7FFF;
    // Zero has no significant digits, so without this it would print nothing.
    if (m == 0 && min_digits == 0) min_digits = 1;
    if (min_digits > m) m = min_digits;

    int g = f.group;
    // Group 0 becomes 1, which means no separators, with the digits sent out one at a time. A
    // requested group of 1 must therefore become 2.
    if (g == 0) g = 1;
    else if (g == 1) g = 2;
    if (g > max_column - 1) g = max_column - 1;
    if (g < 1) g = 1;
    // Number of groups, rounded up. The first takes the remainder: m = 7 and g = 3 give groups of
    // 1, 3 and 3 digits, with two separators counted in total.
    int k = (m + g - 1) / g;

    char prefix[4];
    int plen = 0;
    if (negative) prefix[plen++] = '-';
    if (readable_output) plen += copy_text(prefix + plen, base_prefix(base));
    prefix[plen] = 0;

    int total = plen + m + (g > 1 ? k - 1 : 0);
    int width = f.width;
    // A positive width pads on the left, a negative one on the right.
    int lead = width > total ? width - total : 0;
    int trail = (width < 0 && -width > total) ? -width - total : 0;

    // A chunk holds at most the blanks (< max_column <= 256), the prefix, g
    // digits (< max_column) and a separator.
    char chunk[600];
    int pos = m - 1;
    for (int c = 0; c < k; ++c) {
        int cl = c == 0 ? m - g * (k - 1) : g;
        int n = 0;
        if (c == 0) {
            n += fill_blanks(chunk, lead);
            n += copy_text(chunk + n, prefix);
        }
        for (int j = 0; j < cl; ++j) chunk[n++] = hex_digits[source_digit(src, pos--)];
        if (c < k - 1 && g > 1) chunk[n++] = '_';
        chunk[n] = 0;
        put_token(stream, chunk, n);
    }
    if (trail > 0) {
        fill_blanks(chunk, trail);
        put_text(stream, chunk);
    }
}

// --- floats ------------------------------------------------------------------------

int digits_text(const char* digits, int c, std::int32_t x, int a, bool negative, char* out) {
    int n = 0;
    if (negative) out[n++] = '-';
    std::int32_t shift = a + x;
    int zeros = 0;
    if (shift > 0) zeros = static_cast<int>(shift);
    else if (shift < 0) c = -shift >= c ? 0 : c + static_cast<int>(shift);
    int total = c + zeros;  // digits of the shifted string
    auto digit_at = [&](int i) { return i < c ? digits[i] : '0'; };
    if (total > a) {
        int int_digits = total - a;
        for (int i = 0; i < int_digits; ++i) out[n++] = digit_at(i);
        out[n++] = '.';
        for (int i = int_digits; i < total; ++i) out[n++] = digit_at(i);
    } else {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < a - total; ++i) out[n++] = '0';
        for (int i = 0; i < total; ++i) out[n++] = digit_at(i);
    }
    out[n] = 0;
    return n;
}

namespace {

constexpr int max_float_digits = 64;
Digit dec_rec[decimal_rec_words(max_float_digits)];
Digit dec_work[decimal_work_words(max_float_digits)];

// The decimal digits of a number: c digits, most significant first, value
// digits x 10^x.
struct Decimal {
    char digits[max_float_digits + 8];
    int c;
    std::int32_t x;
    bool negative;
};

// The record packs four decimal digits per Digit, least significant first, so the order is
// reversed here. Zero becomes c = 0 with no sign, and the layout code tests for c == 0.
void decimal_from_rec(const FloatRec& r, Decimal& d) {
    d.c = r.length > max_float_digits ? max_float_digits : r.length;
    d.x = r.length == 0 ? 0 : r.exponent;
    d.negative = r.length != 0 && r.sign != 0;
    for (int i = 0; i < d.c; ++i) {
        int j = d.c - 1 - i;
        d.digits[i] = static_cast<char>('0' + ((r.digits[j >> 2] >> ((j & 3) * 4)) & 15));
    }
    d.digits[d.c] = 0;
}

// float_to_decimal with n digits, leaving the record in r for rounding.
void convert(Value v, int n, FloatRec& r) {
    if (n > max_float_digits) n = max_float_digits;
    r.digits = dec_rec;
    r.length = 0;
    r.sign = 0;
    r.exponent = 0;
    float_to_decimal(n, v, r, dec_work);
}

char precision_letter(int p) {
    // Tested first, so the default precision shows as E even when it equals one of the cases
    // below.
    if (p == float_prec) return 'E';
    switch (p) {
    case 1:
        return 'S';
    case 2:
        return 'F';
    case 4:
        return 'D';
    case 8:
        return 'L';
    default:
        return 'X';
    }
}

int general_text(const Decimal& d, int n, int p, char* out) {
    if (d.c == 0) return copy_text(out, "0.0");
    // Plain notation needs a fractional part that is not too long: "25" with x = -1 gives 2.5.
    // Numbers with x >= 0 go to the exponent form: 15000 as "15" with x = 3 and n = 5 gives 1.5000
    // and exponent 4.
    if (d.x >= -(n + 2) && d.x <= -1) return digits_text(d.digits, d.c, d.x, -d.x, d.negative, out);
    // One digit before the point; the exponent is that of the leading digit.
    int len = digits_text(d.digits, d.c, -(d.c - 1), n - 1, d.negative, out);
    out[len++] = precision_letter(p);
    len += format_text(out + len, "~D", d.x + d.c - 1);
    return len;
}

}  // namespace

int float_text(Value v, char* buffer, const NumberFormat& f) {
    int p = prec_of(tag_of(v));
    FloatRec r;
    Decimal d;
    if (f.style == style_fixed) {
        int n = f.precision_digits > 0 ? f.precision_digits : 5 * p;
        int a = f.digits < 1 ? 1 : f.digits > 60 ? 60 : f.digits;
        convert(v, n, r);
        decimal_from_rec(r, d);
        // Integer digits (c + x), decimals and the point. A number too long for both the width and
        // the digit count falls back to the general form.
        std::int32_t length = d.c + d.x + a + 1;
        if (length > f.width && length > n - 1) return general_text(d, n, p, buffer);
        // Significant digits left after cutting at a decimals: c = 5, x = -3, a = 2 keep 4.
        // Rounding happens in the record, which is then unpacked again because digits and exponent
        // may both change.
        std::int32_t t = d.c + a + d.x;
        if (t < d.c && t > 0) {
            decimal_round(static_cast<int>(t), r);
            decimal_from_rec(r, d);
        }
        char text[300];
        int len = digits_text(d.digits, d.c, d.x, a, d.negative, text);
        int pad = f.width > len ? f.width - len : 0;
        int out = fill_blanks(buffer, pad);
        return out + copy_text(buffer + out, text);
    }
    int n = f.digits > 0 ? f.digits : float_digits_for(p);
    if (n > 60) n = 60;
    convert(v, n, r);
    if (f.style == style_exponential) {
        int w = f.width;
        int a;
        // Everything but the decimals takes 9 columns: sign, leading digit, point, E, exponent
        // sign and four exponent digits. With w = 16 and n = 9, a is 7 and a negative number fills
        // the field exactly; a positive one gets a blank in place of its sign.
        if (w - 8 >= n) a = n - 1;
        else if (w >= 10) a = w - 9;
        else {
            a = 1;
            w = 10;
        }
        decimal_round(a + 1, r);
        decimal_from_rec(r, d);
        std::int32_t e = d.c == 0 ? 0 : d.x + d.c - 1;
        int len = 0;
        int blanks = w - a - 9 + (d.negative ? 0 : 1);
        len += fill_blanks(buffer, blanks > 0 ? blanks : 0);
        len += digits_text(d.digits, d.c, d.c == 0 ? 0 : -(d.c - 1), a, d.negative, buffer + len);
        buffer[len++] = 'E';
        std::int32_t mag = e < 0 ? -e : e;
        if (e < 0) buffer[len++] = '-';
        else if (mag < 10000) buffer[len++] = '+';
        char num[16];
        int nl = format_text(num, "~D", mag);
        for (int i = nl; i < 4; ++i) buffer[len++] = '0';
        len += copy_text(buffer + len, num);
        return len;
    }
    decimal_from_rec(r, d);
    return general_text(d, n, p, buffer);
}

// --- builtins -------------------------------------------------------------------------

Value builtin_set_printbase(int) {
    Value b = arg_at(0);
    if (b == abort_value) return b;
    if (tag_of(b) == tag_fixnum && valid_base(payload_of(b))) {
        set_print_base(payload_of(b));
        return make_fixnum(static_cast<std::uint16_t>(print_base));
    }
    report_error(set_printbase_symbol, err_base_values, b);
    // After the error is reported, a fixnum argument still yields the current base, any other
    // argument zero.
    return tag_of(b) == tag_fixnum ? make_fixnum(static_cast<std::uint16_t>(print_base)) : zero_value;
}

Value builtin_get_printbase(int) { return make_fixnum(static_cast<std::uint16_t>(print_base)); }

Value builtin_itoa(int n) {
    // Arguments count back from the last one: x is at n - 1 and the optional base at n - 2.
    Value x = arg_at(n - 1);
    if (!is_integer_tag(tag_of(x))) return fail(itoa_symbol, err_integer_expected, x);
    int base = 10;
    if (n >= 2) {
        Value b = arg_at(n - 2);
        if (tag_of(b) != tag_fixnum || !valid_base(payload_of(b))) return fail(itoa_symbol, err_base_values, b);
        base = payload_of(b);
    }
    Digit one;
    const Digit* mag;
    int len;
    bool negative;
    view_integer(x, one, mag, len, negative);
    // This limit lies below conv_max_digits, so prepare_digits cannot change the base and its
    // result can be ignored.
    if (len > 4000) return fail(itoa_symbol, err_number_too_big, x);
    if (len == 0) return make_string_text("0");

    DigitSource src;
    prepare_digits(mag, len, base, src);
    int total = src.count + (negative ? 1 : 0);
    Value s = make_string_zero(tag_string, total);  // may collect
    // Re-read the operand from its slot: the collection may have moved it.
    // The packed decimal digits live in this module's buffer and stay put.
    if (base != 10) {
        view_integer(arg_at(n - 1), one, mag, len, negative);
        src.p = mag;
    }
    char* out = string_bytes(s);
    int k = 0;
    if (negative) out[k++] = '-';
    for (int i = src.count - 1; i >= 0; --i) out[k++] = hex_digits[source_digit(src, i)];
    return s;
}

Value builtin_ftoa(int) {
    Value x = arg_at(0);
    // An abort is passed on before the type test, which would otherwise report it as a wrong
    // argument.
    if (x == abort_value) return x;
    if (!is_number_tag(tag_of(x))) return fail(ftoa_symbol, err_number_expected, x);
    NumberFormat f{};
    f.style = style_general;
    f.digits = static_cast<std::uint16_t>(float_digits_for(prec_of(tag_of(x))));
    char text[300];
    int len = float_text(x, text, f);
    return make_string(tag_string, text, len);
}

// float_ecvt(x, n, e, s): a special form, because e and s are variables.
Value builtin_float_ecvt(int) {
    SpecialCall call = special_call();
    Value x = eval_copy(special_arg(call, 1));
    if (x == abort_value) return x;
    // x stays on the work stack while the second argument is evaluated, and is popped before the
    // abort test so that both outcomes leave the stack balanced.
    work_push(x);
    Value nv = eval_copy(special_arg(call, 2));
    x = work_pop();
    if (nv == abort_value) return nv;
    if (!is_number_tag(tag_of(x))) return fail(float_ecvt_symbol, err_number_expected, x);
    if (!is_integer_tag(tag_of(nv))) return fail(float_ecvt_symbol, err_integer_expected, nv);
    int n = tag_of(nv) == tag_fixnum ? payload_of(nv) : 60;
    if (n < 2) n = 2;
    if (n > 60) n = 60;

    FloatRec r;
    Decimal d;
    convert(x, n, r);
    decimal_from_rec(r, d);
    char text[max_float_digits + 8];
    for (int i = 0; i < n; ++i) text[i] = i < d.c ? d.digits[i] : '0';
    // Position of the decimal point relative to the start of the text: 123.45 has digits 12345 and
    // x = -2, giving 3. A negative result means zeros between the point and the first digit.
    std::int32_t point = d.c == 0 ? 0 : d.c + d.x;
    Value sign = make_small_int(d.negative ? -1 : 0);

    // The string stays on the work stack across the two stores; both the abort path and the normal
    // path must pop it.
    work_push(make_string(tag_string, text, n));  // may collect
    Value e = make_integer32(point);
    if (special_store(call, 3, e) == abort_value || special_store(call, 4, sign) == abort_value) {
        work_pop();
        return abort_value;
    }
    return work_pop();
}

// Must run before the builtins are used, since they name themselves in error reports through these
// symbols. float_ecvt is registered as special because it evaluates its first two arguments itself
// and stores into the last two.
void format_builtins_register() {
    set_printbase_symbol = register_builtin("set_printbase", sym_builtin, builtin_set_printbase, spec_one_integer);
    get_printbase_symbol = register_builtin("get_printbase", sym_builtin, builtin_get_printbase, spec_none);
    itoa_symbol = register_builtin("itoa", sym_builtin, builtin_itoa, spec_one_or_two);
    ftoa_symbol = register_builtin("ftoa", sym_builtin, builtin_ftoa, spec_one);
    float_ecvt_symbol = register_builtin("float_ecvt", sym_special, builtin_float_ecvt, spec_four);
}
