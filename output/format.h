// Number formatting: integers in bases 2, 8, 10, 16 with prefix, `_` groups,
// leading zeros and field width; floats in the general (G), exponential (E)
// and fixed (F) forms; the print base and the conversion builtins `itoa`,
// `ftoa`, `float_ecvt`, `set_printbase`, `get_printbase`.
//
// Integers are written chunk by chunk with put_token, so a long number wraps
// between groups, never inside one.  Decimal output goes through the
// kernel's packed-decimal conversion (nat_to_bcd); bases 2, 8 and 16 read the
// binary Digits directly.  The conversion buffers are static arrays of this
// module, not the arithmetic scratch areas, so a number can be printed in the
// middle of any computation (report_error does so) without disturbing it.
//
// print_integer, float_text and digits_text never allocate; the builtins may
// collect.
#pragma once
#include <cstdint>
#include "core/value.h"

// How one number is printed (prepared by print_value for each number).
//   integers: style = the value's tag; base 2/8/10/16; group = digits per
//             group (0 or 1: none); min_digits = leading zeros up to this
//             many digits; width > 0 right-aligns, < 0 left-aligns.
//   floats:   style 'G', 'E' or 'F'; digits = significant digits (G, E) or
//             digits after the point (F); precision_digits = significant
//             digits computed for F; width right-aligns.
struct NumberFormat {
    std::uint16_t style;
    std::int16_t width;
    std::uint16_t base;
    std::uint16_t group;
    std::uint16_t min_digits;
    std::uint16_t digits;
    std::uint16_t precision_digits;
};

constexpr std::uint16_t style_general = 'G', style_exponential = 'E', style_fixed = 'F';

extern int print_base;  // 2, 8, 10 or 16; initially 10

// "0x", "0o", "0y" for 16, 8, 2; "" otherwise.
const char* base_prefix(int base);
// b in {2, 8, 10, 16} becomes print_base; returns the base now in force.
int set_print_base(int b);
// The default group size of an integer in a base ("long" = 3 or more Digits).
int default_group(int base, bool is_long);
// The format of an integer printed without fields: print_base, default group.
NumberFormat integer_format(Value v);
// Significant digits of the G and E forms at precision p (in Digits):
// floor((9p + 1) / 2), so 5, 9, 18, 36, 54.
int float_digits_for(int p);

// Writes the integer v (fixnum or bignum) to the stream.  readable_output
// adds the base prefix.  Never allocates.
void print_integer(Value stream, Value v, const NumberFormat& f);

// Digits of an integer magnitude in a base (2, 8, 10, 16), most significant
// first, into out (zero-terminated; "" for zero).  Returns the count.  For
// base 10 the magnitude is converted in this module's static buffers.  out
// needs the digit count + 1 bytes (at most 80001 for 5000 Digits in base 2).
int integer_digit_text(const Digit* mag, int len, int base, char* out);
// The number of digits integer_digit_text would produce.
int integer_digit_count(const Digit* mag, int len, int base);

// digits (most significant first, c of them, decimal exponent x of the
// lowest) with exactly a digits after the point, "-" first when negative.
// Writes into out, zero-terminated; returns the length.
int digits_text(const char* digits, int c, std::int32_t x, int a, bool negative, char* out);

// The text of a float (or of an integer taken as a float at float_prec) in
// the form f asks for; returns its length.  buffer needs 320 bytes (the
// widest field, 255, plus sign, point and exponent).  Never allocates.
int float_text(Value v, char* buffer, const NumberFormat& f);

// Builtin symbols of this module (error contexts).
extern Value set_printbase_symbol, get_printbase_symbol, itoa_symbol, ftoa_symbol, float_ecvt_symbol;

// Handlers (registered by printer_register).
Value builtin_set_printbase(int n);
Value builtin_get_printbase(int n);
Value builtin_itoa(int n);
Value builtin_ftoa(int n);
Value builtin_float_ecvt(int n);
// Registers the builtins above (called by printer_register).
void format_builtins_register();
