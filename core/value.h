// The Value word and the layout of every object.
//
// Every datum and every node of parsed code is one 32-bit Value:
//   bits 0-7   tag
//   bits 8-15  aux byte: sign/flag of an immediate, or the block number of a
//              heap reference
//   bits 16-31 payload: the immediate datum, or the cell index in the block
// A Value is immediate when (tag & 0x41) != 0; every other Value refers to an
// object of 4-byte cells.  Tags below 32 are code, 32 and above data.
//
// Objects start with a header cell (kind byte, flag byte, 16-bit count),
// except call nodes (tags 10..22), whose cell 0 is the function's symbol.
// The size of an object in cells follows from its tag and its first cell
// alone (object_cells); the collector relies on exactly that rule.
//
// Digits of bignums and floats are 16-bit words stored inside the cells; we
// build with -fno-strict-aliasing so that cells may be read as Digits.
//
// Nothing here allocates except the make_* constructors, which may collect
// (see heap.h): a Value held in a C++ local across one of them may go stale.
#pragma once
#include <cstdint>

using Value = std::uint32_t;
using Cell = std::uint32_t;
using Digit = std::uint16_t;

enum : std::uint8_t {
    tag_symbol = 1,
    tag_local = 3,
    tag_var_param = 5,
    tag_arg_slot = 7,
    tag_const_ref = 9,
    tag_special_call1 = 10,
    tag_call0 = 11,
    tag_special_call2 = 12,
    tag_special_calln = 14,
    tag_builtin_call1 = 16,
    tag_builtin_call2 = 18,
    tag_builtin_calln = 20,
    tag_call = 22,
    tag_seq = 24,
    tag_if = 26,
    tag_while = 28,
    tag_for = 30,
    tag_function = 32,
    tag_pointer = 34,
    tag_tuple = 36,
    tag_stack = 38,
    tag_stream = 40,
    tag_record = 48,
    tag_vector = 50,
    tag_string = 52,
    tag_byte_string = 54,
    tag_boolean = 57,
    tag_char = 59,
    tag_fixnum = 61,
    tag_bignum = 62,
    tag_short_float = 64,  // 64..127
    tag_float = 128,  // 128 + words (130,132,136,140), +32 when wide
    tag_float_zero = 129,  // 129 + words (131,133,137,141)
};

// --- the word ---------------------------------------------------------------
constexpr std::uint8_t tag_of(Value v) { return static_cast<std::uint8_t>(v); }
constexpr std::uint8_t aux_of(Value v) { return static_cast<std::uint8_t>(v >> 8); }
constexpr std::uint16_t payload_of(Value v) { return static_cast<std::uint16_t>(v >> 16); }
constexpr Value make_word(unsigned tag, unsigned aux, unsigned payload) {
    return (tag & 0xFFu) | ((aux & 0xFFu) << 8) | ((payload & 0xFFFFu) << 16);
}
constexpr Value with_tag(Value v, unsigned tag) { return (v & ~0xFFu) | (tag & 0xFFu); }
constexpr bool is_immediate(Value v) { return (v & 0x41u) != 0; }
// The tag ranges: variable references below first_code_tag, code nodes
// below first_data_tag, data from there on.  From tag_boolean on, a Value is
// an immediate or a number: it evaluates to itself.
constexpr unsigned first_code_tag = tag_special_call1;
constexpr unsigned first_data_tag = tag_function;
constexpr bool is_code_tag(unsigned tag) { return tag < first_data_tag; }

constexpr bool is_short_float_tag(unsigned t) { return t >= 64 && t < 128; }
constexpr bool is_heap_float_tag(unsigned t) { return t >= 130 && (t & 1) == 0; }
constexpr bool is_float_zero_tag(unsigned t) { return t >= 131 && t <= 141 && (t & 1) == 1; }
constexpr bool is_float_tag(unsigned t) { return t >= 64; }
constexpr bool is_integer_tag(unsigned t) { return t == tag_fixnum || t == tag_bignum; }
constexpr bool is_number_tag(unsigned t) { return is_integer_tag(t) || is_float_tag(t); }
constexpr bool is_call_tag(unsigned t) { return t >= first_code_tag && t <= tag_call; }

// --- headers ------------------------------------------------------------------
constexpr Cell make_header(unsigned kind, unsigned flag, unsigned count) {
    return (kind & 0xFFu) | ((flag & 0xFFu) << 8) | ((count & 0xFFFFu) << 16);
}
constexpr std::uint8_t header_kind(Cell c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t header_flag(Cell c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint16_t header_count(Cell c) { return static_cast<std::uint16_t>(c >> 16); }
inline void set_header_flag(Cell* c, unsigned flag) { *c = (*c & ~0xFF00u) | ((flag & 0xFFu) << 8); }
inline void set_header_count(Cell* c, unsigned n) { *c = (*c & 0xFFFFu) | ((n & 0xFFFFu) << 16); }

// --- blocks ---------------------------------------------------------------------
// block_base[0] is the static space, 1..255 the heap blocks (as many as the
// memory setting makes), and the entry after them, symbol_block, equals 0:
// the symbol accessors take a symbol's cell index and ignore its aux byte.
constexpr int max_heap_blocks = 255;
constexpr int symbol_block = max_heap_blocks + 1;
extern Cell* block_base[symbol_block + 1];

inline Cell* value_address(Value v) { return block_base[aux_of(v)] + payload_of(v); }
inline Cell* symbol_record_of(Value sym) { return block_base[symbol_block] + payload_of(sym); }
inline std::uint8_t symbol_kind_of(Value sym) { return header_kind(*symbol_record_of(sym)); }

// --- distinguished values --------------------------------------------------------
constexpr Value true_value = make_word(tag_boolean, 0, 1);
constexpr Value false_value = make_word(tag_boolean, 0, 0);
constexpr Value zero_value = make_word(tag_fixnum, 0, 0);
constexpr Value short_float_zero = make_word(tag_short_float, 0x80, 0);

constexpr Value make_boolean(bool b) { return b ? true_value : false_value; }

// --- integers ---------------------------------------------------------------------
constexpr std::uint8_t sign_positive = 0x00, sign_negative = 0xFF;

constexpr Value make_fixnum(std::uint16_t n) { return make_word(tag_fixnum, 0, n); }
// The signed value of a fixnum (the tag is not checked).
constexpr std::int32_t fixnum_value(Value v) {
    std::int32_t m = payload_of(v);
    return aux_of(v) ? -m : m;
}
constexpr Value make_small_int(int n) {  // -65535..65535
    return n < 0 ? make_word(tag_fixnum, 0xFF, static_cast<unsigned>(-n))
                 : make_word(tag_fixnum, 0, static_cast<unsigned>(n));
}
// May collect (only for a magnitude of 65536 or more).
Value make_integer32_big(std::int32_t n);
inline Value make_integer32(std::int32_t n) {
    if (n > -65536 && n < 65536) return make_small_int(n);
    return make_integer32_big(n);
}
// len 0: zero; len 1: fixnum; else a bignum copy (digits[len-1] != 0).  May
// collect; the digits may lie anywhere, even in a heap object or scratch_b.
Value make_integer_big(std::uint8_t sign, const Digit* digits, int len);
inline Value make_integer(std::uint8_t sign, const Digit* digits, int len) {
    if (len <= 0) return zero_value;
    if (len == 1) return make_word(tag_fixnum, digits[0] ? sign : 0, digits[0]);
    return make_integer_big(sign, digits, len);
}
Value make_integer_static(std::uint8_t sign, const Digit* digits, int len);

inline bool value_is_negative(Value v) {  // for integers
    return tag_of(v) == tag_fixnum ? aux_of(v) != 0 : header_flag(*value_address(v)) != 0;
}
// Bignum digits start at byte 4 of the object.
inline Digit* bignum_digits(Value v) { return reinterpret_cast<Digit*>(value_address(v) + 1); }
inline int bignum_length(Value v) { return header_count(*value_address(v)); }

constexpr Value make_char(unsigned char c) { return make_word(tag_char, 0, c); }

// --- strings, vectors, objects -------------------------------------------------------
// bytes may lie anywhere (also in a heap object): they are staged before a
// collection can move them.  May collect.
Value make_string(unsigned tag, const void* bytes, int n);
Value make_string_static(unsigned tag, const void* bytes, int n);
Value make_string_text(const char* text);  // tag_string from 0-terminated text
Value make_string_zero(unsigned tag, int n);  // n zero bytes
inline char* string_bytes(Value v) { return reinterpret_cast<char*>(value_address(v) + 1); }
inline int string_length(Value v) { return header_count(*value_address(v)); }

Value make_vector(int n);  // n zero_value elements
// Header (tag,0,n) then n cells copied from src (src may be in the heap).
Value make_object(unsigned tag, int n, const Cell* src);
// The same but n + 1 cells (pointer and record layouts).
Value make_object_plus1(unsigned tag, int n, const Cell* src);
// Header (tag,0,n); cell i = the arg_stack entry i-1 below the top.  Not popped.
Value make_object_from_stack(unsigned tag, int n);
// A call node of sym over the top n arg_stack entries (deepest = first).  Not popped.
Value make_call_node(Value sym, int n);
Value make_stack();
// file is an index into the files module's handle table (0 = closed).
Value make_stream(std::uint32_t file, unsigned mode, bool is_static);
// p params (omissible trailing), q locals; body, locals and params tuples
// taken from the top three arg_stack entries (top = body).  Not popped.
Value make_function(int p, int omissible, int q);

Value copy_object(const Cell* place);
Value copy_deep(const Cell* place);

// Size of an object in cells by the size rule; 0 (reported) for unknown tags.
int object_cells(unsigned tag, const Cell* first);
// The same rule, silent: -1 for unknown tags.
int object_cells_quiet(unsigned tag, const Cell* first);
