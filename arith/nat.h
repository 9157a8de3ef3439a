// Natural-number kernel: routines on bare digit arrays.
//
// Representation. A number is Digit[0:n], base 65536, least significant
// Digit first, with a length n (an int; lengths stay below 32768). It is
// normalised when n == 0 (the number zero) or x[n-1] != 0. Every routine
// takes normalised operands and returns a normalised length unless its line
// says otherwise. A packed-decimal array holds four decimal digits per Digit
// (one per nibble, the most significant in the top nibble, value 0..9999),
// least significant group first; its length is counted in decimal digits and
// it occupies (digits + 3) / 4 groups.
//
// Notation: x[0:n) is the half-open Digit range; "room k" means the caller
// owns at least k Digits at that pointer. Nothing is written beyond the room
// a line states.
//
// Overlap. In-place routines overwrite their first operand. nat_mul_word may
// have dst == src. nat_copy is safe when dst lies below src, nat_copy_up
// when dst lies above src. nat_mul and nat_pow_word need their result
// disjoint from the operands; nat_mul_high and nat_div_scaled build the
// result in private storage first and may write over their operands. Any
// other pair of arrays must be disjoint.
//
// The kernel never allocates heap memory, never reports and never polls: the
// callers check zero divisors and size limits before calling. Long products,
// divisions, roots, gcds and conversions run in a fixed static scratch arena
// inside this module (a few MB, sized for operands of up to 32767 Digits), so
// the `work` parameters of those routines are not touched and may be null.
// The kernel is not re-entrant across threads.
#pragma once

#include <cstdint>

using Digit = std::uint16_t;

// ---- Digit loops ------------------------------------------------------------

// x[0:n) += y[0:n); returns the carry out (0 or 1). y may equal x.
Digit nat_add_n(Digit* x, int n, const Digit* y);
// x[0:n) -= y[0:n); returns the borrow out (0 or 1).
Digit nat_sub_n(Digit* x, int n, const Digit* y);
// x[0:n) = y[0:n) - x[0:n); returns the borrow out (0 or 1).
Digit nat_rsub_n(Digit* x, int n, const Digit* y);
// x += w in place, carrying only while non-zero; a carry out of the top goes
// to x[n] (room n + 1 then); returns n or n + 1 (n == 0, w != 0 gives 1).
int nat_add_word(Digit* x, int n, Digit w);
// x -= w in place (x >= w); returns n - 1 if the top Digit became 0, else n.
int nat_sub_word(Digit* x, int n, Digit w);
// dst[0:n) = src[0:n), lowest first (safe when dst lies below src).
void nat_copy(const Digit* src, int n, Digit* dst);
// dst[0:n) = src[0:n), highest first (safe when dst lies above src).
void nat_copy_up(const Digit* src, int n, Digit* dst);
// -1, 0 or +1; the longer array is the larger when m != n.
int nat_cmp(const Digit* x, int m, const Digit* y, int n);
// x <<= b (0 <= b <= 15) in place; bits out of the top go to x[n] if non-zero
// (room n + 1 then); returns n or n + 1.
int nat_shl_bits(Digit* x, int n, int b);
// x >>= b (0 <= b <= 15) in place; returns n - 1 if the top Digit became 0.
int nat_shr_bits(Digit* x, int n, int b);
// x[0:n) = w.
void nat_fill(Digit* x, int n, Digit w);
// x[0:n) = ~x[0:n).
void nat_not(Digit* x, int n);
// x[i] &= y[i], |= y[i], ^= y[i] for i < n.
void nat_and_n(Digit* x, int n, const Digit* y);
void nat_or_n(Digit* x, int n, const Digit* y);
void nat_xor_n(Digit* x, int n, const Digit* y);
// dst = src * w, dst may equal src; n <= 0 or w == 0 returns 0 and writes
// nothing; otherwise writes dst[0:n) and dst[n] if the carry is non-zero;
// returns n or n + 1.
int nat_mul_word(const Digit* src, int n, Digit w, Digit* dst);
// x = x div w in place, r = x mod w; returns the quotient length (n or n - 1);
// w == 0 or n <= 0 gives r = 0, returns 0, x untouched.
int nat_divmod_word(Digit* x, int n, Digit w, Digit& r);
// x mod w, x unchanged; 0 when w == 0 or n <= 0.
Digit nat_mod_word(const Digit* x, int n, Digit w);
// dst = v (room 2); returns 0, 1 or 2.
int nat_from_u32(std::uint32_t v, Digit* dst);
// The value of x[0:min(n, 2)).
std::uint32_t nat_to_u32(const Digit* x, int n);
// floor(sqrt(v)).
Digit isqrt32(std::uint32_t v);
// 0 for 0, else 1 + index of the highest set bit (1..16).
int word_bit_length(Digit w);
// 0 for 0, else the number of significant hexadecimal digits (1..4).
int word_hex_length(Digit w);
// Bit length of high * 65536 + low.
int u32_bit_length(Digit low, Digit high);
// The packed decimal group of v (0..9999).
Digit bcd4_from_word(Digit v);
// The value of a packed decimal group (sum of nibble * 10^position).
Digit word_from_bcd4(Digit g);

// ---- Multi-precision routines -----------------------------------------------

// x = x * 2^s (s > 0, room n + s / 16 + 1) or floor(x / 2^-s) (s < 0), in
// place; returns the new length; s == 0 or n == 0 returns n.
int nat_shift(Digit* x, int n, int s);
// The same with a 32-bit shift count.
int nat_shift_long(Digit* x, int n, std::int32_t s);
// x = x + y in place, room max(m, n) + 1; returns the length. y may equal x.
int nat_add(Digit* x, int m, const Digit* y, int n);
// x = x - y in place (x >= y); returns the length.
int nat_sub(Digit* x, int m, const Digit* y, int n);
// x = y - x in place (y >= x, room n); returns the length.
int nat_rsub(Digit* x, int m, const Digit* y, int n);
// dst[0:m+n) = x * y, dst disjoint from x and y; returns the length.
// x == y with m == n squares. work is not used.
int nat_mul(const Digit* x, int m, const Digit* y, int n, Digit* dst, Digit* work);
// q = x div y, x = x mod y in place, r = remainder length; returns the
// quotient length. y != 0 (n == 0 returns 0 with r = 0). When x < y, q is not
// written, x is unchanged and r = m. Otherwise q gets exactly the quotient
// length Digits (at most m - n + 1), x[0:r) the remainder and x[r:m) is
// cleared. q == work or q == nullptr discards the quotient. work is not used.
int nat_divmod(Digit* x, int m, const Digit* y, int n, Digit* q, int& r, Digit* work);
// x = x mod y in place (x[r:m) cleared); returns the remainder length r.
// work is not used.
int nat_mod(Digit* x, int m, const Digit* y, int n, Digit* work);
// dst = floor(x * y / 65536^k) (k >= 0; room m + n - k); 0 when m == 0,
// n == 0 or m + n <= k. dst may overlap x or y. work is not used.
int nat_mul_high(int k, const Digit* x, int m, const Digit* y, int n, Digit* dst, Digit* work);
// q = floor(x * 65536^k / y) (y != 0, room k + m - n + 1); x unchanged, the
// remainder is discarded; returns the quotient length. work is not used.
int nat_div_scaled(int k, const Digit* x, int m, const Digit* y, int n, Digit* q, Digit* work);
// gcd(a, b) by Euclid's remainder loop; word_gcd(a, 0) = a.
Digit word_gcd(Digit a, Digit b);
// x = gcd(x, y) (room max(m, n) when m == 0, else m); y may be overwritten;
// returns the length. gcd(x, 0) = x, gcd(0, y) = y. work is not used.
int nat_gcd(Digit* x, int m, Digit* y, int n, Digit* work);
// Extended Euclid on a > b >= 0: the remainder sequence of (a, b) with the
// cofactors of b, u_0 = 0, u_1 = 1, u_(k+1) = u_(k-1) - q_k * u_k, so that
// u * b == gcd (mod a) for the cofactor u of the last non-zero remainder
// (|u| <= a / (2 gcd) unless b divides a). Lehmer's method carries exactly
// the quotients of the single steps, so u is that of the plain loop. The
// gcd is left in a (room na), |u| in u (room na) with its length in *nu and
// its sign in *u_negative; b is overwritten; returns the gcd's length.
// work is not used.
int nat_gcd_cofactor(Digit* a, int na, Digit* b, int nb, Digit* u, int* nu, bool* u_negative, Digit* work);
// dst = x^e (e == 0 gives 1, also for x == 0); dst, t and work each have
// room for the result (callers size-check first); x disjoint from them.
int nat_pow_word(const Digit* x, int m, Digit e, Digit* dst, Digit* t, Digit* work);
// b^e cut to its top a Digits at every step (a >= 1): b^e >= dst * 65536^g
// with g the count of dropped Digits; dst room a; returns the length.
// work is not used.
int nat_pow_digit_trunc(int a, Digit b, Digit e, Digit* dst, int& g, Digit* work);
// root = floor(sqrt(x)), room (m + 1) / 2; x unchanged; returns the root
// length. work is not used.
int nat_isqrt(Digit* x, int m, Digit* root, Digit* work);
// out = x as packed decimal (room (digits + 3) / 4 groups, at most
// 1.21 * n + 1); x[0:n) is cleared; returns the decimal digit count (0 for 0).
int nat_to_bcd(Digit* x, int n, Digit* out);
// dst = value of count packed groups g[0:count) (top group non-zero); writes
// only the result's Digits; returns the length (0 for count == 0).
int nat_from_bcd(const Digit* g, int count, Digit* dst);
// dst = value of a NUL-terminated string of '0'..'9'; writes only the result's
// Digits (about 0.21 * characters + 1); returns the length. work is not used.
int nat_from_decimal(const char* text, Digit* dst, Digit* work);
// dst = value of a NUL-terminated string of base-2^k digits (k = 1, 3, 4),
// leading '0's skipped, cnt = characters left; writes and returns
// ceil(k * cnt / 16) Digits; the top Digit may be 0 (octal), the caller
// normalises.
int nat_from_radix_string(const char* text, int k, Digit* dst);
// '0'..'9' -> 0..9, 'A'..'Z' -> 10..35, any other ch -> ch - 87.
int digit_value(int ch);
// 0..9 -> '0'..'9', 10..15 -> 'A'..'F', anything else -> '0'.
char digit_char(int v);
// Bit k of x; Digit k / 16 must be readable (no length is checked).
int nat_bit(const Digit* x, std::int32_t k);
// Digit k of x in base 16 (kind 4), 2 (kind 1) or 8 (kind 3, reads Digit
// (3k + 2) / 16); any other kind gives 0.
int nat_radix_digit(int kind, const Digit* x, std::int32_t k);
// out = upper-case hex text of x, most significant first, NUL-terminated
// ("0" for 0; room characters + 1); returns the character count.
int nat_to_hex_string(const Digit* x, int n, char* out);
// Shifts a packed-decimal array of d digits by k decimal digits (k < 0 drops,
// k > 0 appends zeros; room (d + 3) / 4 + k / 4 + 1 groups); returns d + k,
// or 0 when -k >= d.
int bcd_shift(Digit* p, int d, int k);
// Adds carry (0 or 1) to a packed-decimal array of d digits in base 10000; a
// carry out of the top appends a group 1 (room one more group); returns the
// new digit count.
int bcd_add_small(Digit* p, int d, int carry);
