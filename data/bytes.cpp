// Integers as byte strings, and the in-place bit and byte operations on
// byte strings held in places (variables, vector elements, slices).
//
// Every operation works on the range [start, start + count) of the byte
// string, which index_range keeps inside the object; nothing here writes
// outside it, whatever k is.
#include <cstring>

#include "arith/integer.h"
#include "core/errors.h"
#include "core/names.h"
#include "data/arrays.h"
#include "data/handlers.h"
#include "data/places.h"

// Turns integers into byte strings and changes the bytes of a byte string where they lie. Each
// mem_ handler passes its own symbol, used as error context, to one of four shared routines:
// bit_operation, counted_operation, combine_operation or map_operation. These resolve the target
// with byte_place, fetch a raw pointer with range_bytes only when nothing is left to evaluate, and
// return the whole string from the holder slot; mem_btest returns 0 or 1 instead.
// builtin_byte_string differs in that it finds evaluated arguments on the argument stack and
// allocates its result.
Value mem_btest_symbol, mem_bset_symbol, mem_bclear_symbol, mem_shift_symbol, mem_and_symbol;
Value mem_or_symbol, mem_xor_symbol, mem_not_symbol, mem_bitswap_symbol, mem_byteswap_symbol;

namespace {

// Entry b is b with its bit order reversed.
struct ReverseTable {
    unsigned char t[256];
    constexpr ReverseTable() : t() {
        for (int b = 0; b < 256; ++b) {
            // Bit i of b moves to bit 7 - i: b = 6 has bits 1 and 2 set, so r gets bits 6 and 5,
            // which is 96.
            int r = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) r |= 1 << (7 - i);
            t[b] = static_cast<unsigned char>(r);
        }
    }
};
constexpr ReverseTable bit_reverse_table;

// The k of the bit operations: evaluated before the place; any integer of
// magnitude below 2^31 (negative ones included).
bool bit_count_arg(Value self, SpecialCall call, long long* k) {
    Value v = push_evaluated(special_arg(call, 2));
    if (v == abort_value) return false;
    std::int32_t n;
    // Integers that do not fit 32 bits are reported here; an aborted evaluation above returns
    // without a second report.
    if (!int_to_long(v, &n)) {
        report_error(self, err_int31_expected, v);
        return false;
    }
    *k = n;
    return true;
}

enum BitOp { bit_test_op, bit_set_op, bit_clear_op };

Value bit_operation(Value self, BitOp op) {
    SpecialCall call = special_call();
    ArgMark mark;
    long long k;
    ByteRange r;
    // The count comes first, and a failed count leaves the place unevaluated. Both steps may run
    // user code and collect, so p is derived only afterwards.
    if (!bit_count_arg(self, call, &k) || !byte_place(self, call, 1, false, &r)) { return abort_with_error(); }
    // 8LL keeps the bit count from overflowing int. An index outside the range is no error: the
    // test gives 0, set and clear change nothing. Inside, k = 10 means byte 1, mask 4.
    bool inside = k >= 0 && k < 8LL * r.count;
    Value result = *r.holder;
    unsigned char* p = range_bytes(r);
    unsigned char bit = inside ? static_cast<unsigned char>(1u << (k % 8)) : 0;
    switch (op) {
    case bit_test_op:
        result = make_fixnum(inside && (p[k / 8] & bit) ? 1 : 0);
        break;
    case bit_set_op:
        if (inside) p[k / 8] |= bit;
        break;
    case bit_clear_op:
        if (inside) p[k / 8] &= static_cast<unsigned char>(~bit);
        break;
    }
    return result;
}

}  // namespace

Value builtin_mem_btest(int) { return bit_operation(mem_btest_symbol, bit_test_op); }
Value builtin_mem_bset(int) { return bit_operation(mem_bset_symbol, bit_set_op); }
Value builtin_mem_bclear(int) { return bit_operation(mem_bclear_symbol, bit_clear_op); }

// The bytes as a little-endian number of L bytes, shifted by k bits (up for
// k > 0) and truncated to L bytes.
void shift_bytes(unsigned char* b, int L, long long k) {
    if (k == 0 || L <= 0) return;
    // Negated as long long, so even the lowest 32-bit value has a magnitude.
    long long m = k < 0 ? -k : k;
    long long q = m / 8;
    int r = static_cast<int>(m % 8);
    // Every bit is shifted out. Leaving here also keeps L - qq positive for the moves below.
    if (q >= L) {
        std::memset(b, 0, L);
        return;
    }
    int qq = static_cast<int>(q);
    // Whole bytes move first, then the remaining r bits. The loop runs from the top down because
    // b[i] needs b[i - 1] still unshifted: bytes 81 01 (hex) with k = 1 become 02 03.
    if (k > 0) {
        if (qq) {
            std::memmove(b + qq, b, L - qq);
            std::memset(b, 0, qq);
        }
        if (r) {
            for (int i = L - 1; i > qq; --i) b[i] = static_cast<unsigned char>((b[i] << r) | (b[i - 1] >> (8 - r)));
            b[qq] = static_cast<unsigned char>(b[qq] << r);
        }
    } else {
        if (qq) {
            std::memmove(b, b + qq, L - qq);
            std::memset(b + L - qq, 0, qq);
        }
        // Downward shifts run from the low end, since b[i] needs the old b[i + 1]. Zeros enter at
        // byte top, the last one still holding data, so no sign is kept.
        if (r) {
            int top = L - qq - 1;
            for (int i = 0; i < top; ++i) b[i] = static_cast<unsigned char>((b[i] >> r) | (b[i + 1] << (8 - r)));
            b[top] = static_cast<unsigned char>(b[top] >> r);
        }
    }
}

// Reverses each whole group of k bytes; k < 1 or k > L changes nothing.
void swap_byte_groups(unsigned char* b, int L, long long k) {
    if (k < 1 || k > L) return;
    int g = static_cast<int>(k);
    // Bytes left over after the last full group stay as they are: with L = 7 and k = 3, bytes 0-2
    // and 3-5 are reversed and byte 6 is untouched.
    for (int s = 0; s + g <= L; s += g)
        for (int i = s, j = s + g - 1; i < j; ++i, --j) {
            unsigned char t = b[i];
            b[i] = b[j];
            b[j] = t;
        }
}

namespace {

Value counted_operation(Value self, void (*op)(unsigned char*, int, long long)) {
    SpecialCall call = special_call();
    ArgMark mark;
    long long k;
    ByteRange r;
    if (!bit_count_arg(self, call, &k) || !byte_place(self, call, 1, false, &r)) { return abort_with_error(); }
    // op sees just the bytes of the range, so shifting a slice drops bits at its ends instead of
    // spilling them into the neighbouring bytes.
    op(range_bytes(r), r.count, k);
    Value result = *r.holder;
    return result;
}

enum CombineOp { and_op, or_op, xor_op };

Value combine_operation(Value self, CombineOp op) {
    SpecialCall call = special_call();
    ArgMark mark;
    ByteRange a, b;
    // Resolving the second place may collect; a stays usable because it names a stack slot and an
    // offset, not a byte address.
    if (!byte_place(self, call, 1, false, &a) || !byte_place(self, call, 2, false, &b)) { return abort_with_error(); }
    // The shorter range sets the length; with 4 and 2 bytes, the last two bytes of a keep their
    // values.
    int m = a.count < b.count ? a.count : b.count;
    unsigned char* p = range_bytes(a);
    const unsigned char* q = range_bytes(b);
    for (int i = 0; i < m; ++i) {
        switch (op) {
        case and_op:
            p[i] &= q[i];
            break;
        case or_op:
            p[i] |= q[i];
            break;
        case xor_op:
            p[i] ^= q[i];
            break;
        }
    }
    Value result = *a.holder;
    return result;
}

Value map_operation(Value self, bool reverse_bits) {
    SpecialCall call = special_call();
    ArgMark mark;
    ByteRange r;
    if (!byte_place(self, call, 1, false, &r)) { return abort_with_error(); }
    unsigned char* p = range_bytes(r);
    // The complement is computed as int, so the cast cuts it back to one byte: 0F (hex) gives F0.
    for (int i = 0; i < r.count; ++i)
        p[i] = reverse_bits ? bit_reverse_table.t[p[i]] : static_cast<unsigned char>(~p[i]);
    Value result = *r.holder;
    return result;
}

}  // namespace

Value builtin_mem_shift(int) { return counted_operation(mem_shift_symbol, shift_bytes); }
Value builtin_mem_byteswap(int) { return counted_operation(mem_byteswap_symbol, swap_byte_groups); }
Value builtin_mem_and(int) { return combine_operation(mem_and_symbol, and_op); }
Value builtin_mem_or(int) { return combine_operation(mem_or_symbol, or_op); }
Value builtin_mem_xor(int) { return combine_operation(mem_xor_symbol, xor_op); }
Value builtin_mem_not(int) { return map_operation(mem_not_symbol, false); }
Value builtin_mem_bitswap(int) { return map_operation(mem_bitswap_symbol, true); }

// byte_string(x [, n]): a string seen as a byte string, or x modulo 256^n
// in little-endian two's complement (n defaults to the byte length of |x|).
Value builtin_byte_string(int n) {
    Value* first = arg_top - (n - 1);
    // Just the tag changes here; no bytes are copied.
    if (n == 1 && is_text_tag(tag_of(first[0]))) return with_tag(first[0], tag_byte_string);
    if (!check_integer_args(byte_string_conv_symbol, first, n)) return abort_with_error();
    Value x = first[0];
    const Digit* digits;
    int len;
    Digit word;
    // A fixnum is presented as a one-digit number, so the loop below serves both forms. Zero has
    // no digits, as its length is 0.
    if (tag_of(x) == tag_fixnum) {
        word = payload_of(x);
        digits = &word;
        len = word ? 1 : 0;
    } else {
        digits = bignum_digits(x);
        len = bignum_length(x);
    }
    int L;
    if (n >= 2) {
        if (!is_nonnegative_fixnum(first[1])) return abort_with_error();
        L = payload_of(first[1]);
    } else {
        // Rounds the bits of the magnitude up to bytes: 300 has 9 bits and gets 2 bytes, 0 gets
        // none. A minus sign adds no room.
        L = static_cast<int>((nat_bit_length(digits, len) + 7) / 8);
    }
    Value r = make_string_zero(tag_byte_string, L);
    // The allocation may have moved a bignum, so x is read again from its argument slot and the
    // digit pointer is rebuilt.
    x = first[0];
    if (tag_of(x) == tag_fixnum) {
        word = payload_of(x);
        digits = &word;
        len = word ? 1 : 0;
    } else {
        digits = bignum_digits(x);
        len = bignum_length(x);
    }
    bool negative = value_is_negative(x);
    unsigned char* out = reinterpret_cast<unsigned char*>(string_bytes(r));
    // Negative numbers are inverted byte by byte, and this initial carry adds the final 1. For
    // -300 in 2 bytes, 2C 01 (hex) becomes D4 FE.
    unsigned carry = 1;
    for (int i = 0; i < L; ++i) {
        // Each digit holds two bytes, low one first. Past the last digit the magnitude reads as 0,
        // which a negative number turns into FF, so the sign extends.
        unsigned b = i / 2 < len ? (digits[i / 2] >> (8 * (i % 2))) & 0xFF : 0;
        if (negative) {
            b = ((~b) & 0xFF) + carry;
            carry = b >> 8;
            b &= 0xFF;
        }
        out[i] = static_cast<unsigned char>(b);
    }
    return r;
}
