// Bit operations, byte-string conversions, and the registration of both
// with the random-number builtins.
#include "arith/bits.h"

#include "arith/float.h"
#include "arith/integer.h"
#include "arith/nat.h"
#include "arith/random.h"
#include "arith/scratch.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"

// Implements the bit builtins on integers of many Digits and turns byte strings into integers. A
// typical entry point finds its operands on the argument stack, checks their type, carves a Digit
// buffer from a scratch region and loads the operands there. The logical, set and clear operations
// work on sign-extended two's-complement Digits and go through make_from_twos to get sign and
// magnitude back, while not and shift work on the magnitude directly. bits_register must run
// before the builtins are called, because they name themselves in error reports through the
// symbols it fills in.
Value bit_not_symbol, bit_and_symbol, bit_or_symbol, bit_xor_symbol, bit_test_symbol, bit_set_symbol, bit_clear_symbol,
    bit_shift_symbol, bit_length_symbol, byte_length_symbol, cardinal_symbol, integer_conv_symbol;

namespace {

// arg_top points at the last argument, so for n = 2 the first one is at arg_top - 1 and the
// returned pointer indexes the arguments in call order.
inline Value* handler_args(int n) { return arg_top - (n - 1); }

// The two's-complement form d[0:n) with sign Digit s back to an integer
// Value: top Digits equal to s are dropped; a negative form is complemented
// and incremented into its magnitude (d needs room n + 1).  May collect.
Value make_from_twos(Digit* d, int n, Digit s) {
    while (n > 0 && d[n - 1] == s) --n;
    if (s == 0) return make_integer(sign_positive, d, n);
    // With s = 0xFFFF and d = {0x0000} the complement is 0xFFFF, and adding 1 carries into a new
    // Digit: magnitude 65536. For -1 no Digits are left at this point, and 0 + 1 gives magnitude
    // 1.
    nat_not(d, n);
    int len = n;
    while (len > 0 && d[len - 1] == 0) --len;
    len = nat_add_word(d, len, 1);
    return make_integer(sign_negative, d, len);
}

enum class BitOp { and_op, or_op, xor_op };

// Widens both operands to the longer length plus a sign Digit, then combines them. For 5 xor -1
// the widened forms are {0x0005, 0x0000} and {0xFFFF, 0xFFFF}; the result {0xFFFA, 0xFFFF} has a
// negative sign Digit and comes back as -6.
Value bitwise(Value self, int n, BitOp op) {
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 2)) return abort_with_error();
    const int lx = int_length(a[0]), ly = int_length(a[1]);
    const int len = lx > ly ? lx : ly;
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    Digit* x = scratch_carve(&ca, len + 2);
    Digit* y = scratch_carve(&cb, len + 2);
    if (!x || !y) return scratch_refuse(self, void_value);
    int nx = int_load_twos(a[0], x);
    int ny = int_load_twos(a[1], y);
    // Sign-extend both to len Digits; the sign Digits sit at index len.
    const Digit sx = x[nx], sy = y[ny];
    nat_fill(x + nx, len + 1 - nx, sx);
    nat_fill(y + ny, len + 1 - ny, sy);
    // The operation covers len + 1 Digits, so the sign of the result is worked out together with
    // its value Digits.
    switch (op) {
    case BitOp::and_op:
        nat_and_n(x, len + 1, y);
        break;
    case BitOp::or_op:
        nat_or_n(x, len + 1, y);
        break;
    case BitOp::xor_op:
        nat_xor_n(x, len + 1, y);
        break;
    }
    return make_from_twos(x, len, x[len]);
}

// The shift count of bit_test/bit_set/bit_clear: a non-negative integer;
// `big` marks a count beyond the 32-bit range.
bool read_bit_index(Value self, Value k, std::int32_t* out, bool* big) {
    if (value_is_negative(k)) {
        report_error(self, err_nonnegative_expected, k);
        return false;
    }
    *big = !int_to_long(k, out);
    // A count too large for 32 bits still returns true. Callers have to look at `big` before they
    // rely on *out.
    return true;
}

// Changes one bit of the two's-complement form, growing the number if the bit lies above its top
// Digit. Setting bit 40 of 5 selects bit 8 of Digit 2: Digits 1 and 2 are filled with the sign 0,
// then Digit 2 becomes 0x0100, giving 2^40 + 5.
Value set_or_clear(Value self, int n, bool set) {
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 2)) return abort_with_error();
    std::int32_t k = 0;
    bool big = false;
    if (!read_bit_index(self, a[1], &k, &big)) return abort_with_error();
    if (big) k = 1048560;
    const long digit = k / 16;
    const bool negative = value_is_negative(a[0]);
    const int lx = int_length(a[0]);
    // Growing up to Digit index `digit` takes digit + 1 value Digits and a sign Digit, hence + 2.
    // An index at or past max_digits adds no room, since the number is not allowed to grow that
    // far.
    const long room = (digit < max_digits && digit > lx ? digit : lx) + 2;
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* d = scratch_carve(&ca, room);
    if (!d) return scratch_refuse(self, void_value);
    int nd = int_load_twos(a[0], d);
    const Digit s = d[nd];
    if (digit >= nd) {
        // Above the top Digit the bits equal the sign, so setting one in a negative number or
        // clearing one in a non-negative number changes nothing.
        if (negative == set) return a[0];
        if (digit >= max_digits) {
            report_error(self, err_overflow, void_value);
            return a[0];
        }
        nat_fill(d + nd, int(digit) + 1 - nd, s);
        nd = int(digit) + 1;
    }
    const Digit bit = Digit(1u << (k & 15));
    if (set) d[digit] |= bit;
    else d[digit] &= Digit(~bit);
    d[nd] = s;
    // The changed bit lies below index nd, so the sign is still s.
    return make_from_twos(d, nd, s);
}

// Packs bytes little-endian into Digits (byte 2i is the low byte of Digit i).
int pack_bytes(const unsigned char* bytes, int b, Digit* d) {
    // An odd last byte gets a zero high half: bytes 01 02 03 become Digits 0x0201 and 0x0003.
    for (int i = 0; i < b; i += 2) d[i / 2] = Digit(bytes[i] | (i + 1 < b ? bytes[i + 1] << 8 : 0));
    return (b + 1) / 2;
}

// Reads the bytes as a little-endian number, unsigned or, with `twos`, in two's complement. The
// single byte 0xFE gives 254 unsigned and -2 signed. An empty string leaves no Digits and takes
// the non-negative path.
Value byte_conversion(Value self, bool twos) {
    Value s = arg_top[0];
    if (tag_of(s) != tag_string && tag_of(s) != tag_byte_string) return fail(self, err_byte_string_expected, s);
    const int b = string_length(s);
    if (b >= byte_conversion_limit) return fail(self, err_string_too_long, make_fixnum(Digit(b)));
    ScratchCursor ca = scratch_open(scratch_region_a);
    // Room for the rounded-up Digit count and the sign Digit: 3 bytes fill 2 Digits, and b / 2 + 2
    // is 3.
    Digit* d = scratch_carve(&ca, b / 2 + 2);
    if (!d) return scratch_refuse(self, s);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(string_bytes(s));
    int n = pack_bytes(bytes, b, d);
    if (twos && b > 0 && (bytes[b - 1] & 0x80)) {
        // An odd byte count leaves the high half of the top Digit zero; it has to continue the
        // sign, so 0x00FE becomes 0xFFFE.
        if (b & 1) d[n - 1] |= 0xFF00;
        d[n] = 0xFFFF;
        return make_from_twos(d, n, 0xFFFF);
    }
    while (n > 0 && d[n - 1] == 0) --n;
    return make_integer(sign_positive, d, n);
}

}  // namespace

// Uses not x = -x - 1 on the magnitude, with no two's-complement form: 5 gives -(5 + 1) and -6
// gives 6 - 1. The additional Digit of room takes the carry of a magnitude such as 0xFFFF.
Value builtin_bit_not(int) {
    Value self = bit_not_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    Value x = arg_top[0];
    const int lx = int_length(x);
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* d = scratch_carve(&ca, lx + 1);
    if (!d) return scratch_refuse(self, x);
    std::uint8_t sign = 0;
    int n = int_load(x, d, &sign);
    if (sign == sign_negative) return make_integer(sign_positive, d, nat_sub_word(d, n, 1));
    return make_integer(sign_negative, d, nat_add_word(d, n, 1));
}

Value builtin_bit_and(int n) { return bitwise(bit_and_symbol, n, BitOp::and_op); }
Value builtin_bit_or(int n) { return bitwise(bit_or_symbol, n, BitOp::or_op); }
Value builtin_bit_xor(int n) { return bitwise(bit_xor_symbol, n, BitOp::xor_op); }

Value builtin_bit_test(int n) {
    Value self = bit_test_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 2)) return abort_with_error();
    std::int32_t k = 0;
    bool big = false;
    if (!read_bit_index(self, a[1], &k, &big)) return abort_with_error();
    const bool negative = value_is_negative(a[0]);
    const int lx = int_length(a[0]);
    // A bit above the magnitude's Digits repeats the sign, so it is answered without loading the
    // number.
    if (big || k > 524272 || k / 16 >= lx) return make_fixnum(negative ? 1 : 0);
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* d = scratch_carve(&ca, lx + 1);
    if (!d) return scratch_refuse(self, void_value);
    int nd = int_load_twos(a[0], d);
    // The two's-complement form is built from |x| - 1 and can be shorter than lx, in which case
    // the sign Digit at nd supplies the bit.
    Digit w = k / 16 < nd ? d[k / 16] : d[nd];
    return make_fixnum((w >> (k & 15)) & 1);
}

Value builtin_bit_set(int n) { return set_or_clear(bit_set_symbol, n, true); }
Value builtin_bit_clear(int n) { return set_or_clear(bit_clear_symbol, n, false); }

// Shifts left for positive k and right for negative k, rounding right shifts towards minus
// infinity.
Value builtin_bit_shift(int n) {
    Value self = bit_shift_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 2)) return abort_with_error();
    std::int32_t k = 0;
    if (!int_to_long(a[1], &k)) return fail(self, err_overflow, void_value);
    const int lx = int_length(a[0]);
    // Bounds the shifted length in bits, 16 * lx + k, below max_exponent before room is carved for
    // it.
    if (!(k < max_exponent - 16 * lx)) return fail(self, err_overflow, void_value);
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* d = scratch_carve(&ca, lx + (k > 0 ? k / 16 : 0) + 2);
    if (!d) return scratch_refuse(self, void_value);
    std::uint8_t sign = 0;
    int nd = int_load(a[0], d, &sign);
    // Shifting |x| - 1 and adding 1 back gives the floor: for -5 and k = -1, 4 becomes 2 and then
    // 3, so the result is -3. Shifting the magnitude 5 itself would give -2.
    if (sign == sign_negative && k < 0) {
        nd = nat_sub_word(d, nd, 1);
        nd = nat_shift_long(d, nd, k);
        nd = nat_add_word(d, nd, 1);
        return make_integer(sign_negative, d, nd);
    }
    nd = nat_shift_long(d, nd, k);
    return make_integer(nd ? sign : sign_positive, d, nd);
}

Value builtin_bit_length(int) {
    Value self = bit_length_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    IntView x;
    int_view(arg_top[0], &x);
    return make_integer32(nat_bit_length(x.digits, x.length));
}

Value builtin_byte_length(int) {
    Value self = byte_length_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    IntView x;
    int_view(arg_top[0], &x);
    // Rounds up to whole bytes: 8 bits need 1 byte, 9 bits need 2, and zero needs none.
    return make_integer32((nat_bit_length(x.digits, x.length) + 7) / 8);
}

Value builtin_cardinal(int) { return byte_conversion(cardinal_symbol, false); }
Value builtin_integer_conv(int) { return byte_conversion(integer_conv_symbol, true); }

void bits_register() {
    // The arity spec sits in the upper half of the last argument, hence the shift by 16.
    integer_conv_symbol = make_internal_builtin("integer", sym_builtin, builtin_integer_conv, Cell(11) << 16);
    cardinal_symbol = register_builtin("cardinal", sym_builtin, builtin_cardinal, spec_one_integer);
    random_symbol = register_builtin("random", sym_builtin, builtin_random, spec_one_real);
    random_seed_symbol = register_builtin("random_seed", sym_builtin, builtin_random_seed, spec_zero_or_one);
    bit_not_symbol = register_builtin("bit_not", sym_builtin, builtin_bit_not, spec_one_integer);
    bit_and_symbol = register_builtin("bit_and", sym_builtin, builtin_bit_and, spec_two_integers);
    bit_or_symbol = register_builtin("bit_or", sym_builtin, builtin_bit_or, spec_two_integers);
    bit_xor_symbol = register_builtin("bit_xor", sym_builtin, builtin_bit_xor, spec_two_integers);
    bit_test_symbol = register_builtin("bit_test", sym_builtin, builtin_bit_test, spec_two_integers);
    bit_set_symbol = register_builtin("bit_set", sym_builtin, builtin_bit_set, spec_two_integers);
    bit_clear_symbol = register_builtin("bit_clear", sym_builtin, builtin_bit_clear, spec_two_integers);
    bit_shift_symbol = register_builtin("bit_shift", sym_builtin, builtin_bit_shift, spec_two_integers);
    bit_length_symbol = register_builtin("bit_length", sym_builtin, builtin_bit_length, spec_one_integer);
    byte_length_symbol = register_builtin("byte_length", sym_builtin, builtin_byte_length, spec_one_integer);
    random_init();
}
