// The handlers of the data-structure builtins and the symbols of the listed
// ones, for data_register (data/data.cpp) and the files that share them.
#pragma once
#include "core/value.h"

// arrays.cpp
Value builtin_index(int n);
// A handler registered as sym_builtin gets its argument count in n, with the last argument at
// arg_top.
Value builtin_subarray(int n);
Value builtin_length(int n);
Value builtin_chr(int n);
Value builtin_ord(int n);
Value builtin_sort(int n);
Value builtin_concat(int n);
Value builtin_string_split(int n);
Value builtin_toupper(int n);
Value builtin_tolower(int n);
Value builtin_substr_index(int n);
Value builtin_string_conv(int n);
Value builtin_string_alloc(int n);
Value builtin_byte_alloc(int n);
Value builtin_vector(int n);
Value builtin_pair(int n);
Value builtin_create_array(int n);
Value builtin_alloc(int n);

// records.cpp
Value builtin_record(int n);
// Special forms such as this one ignore n and read their operands from the running call.
Value builtin_field(int n);
Value builtin_deref(int n);
Value builtin_new(int n);
// stacks.cpp
Value builtin_make_stack(int n);
Value builtin_stack_push(int n);
Value builtin_stack_pop(int n);
Value builtin_stack_top(int n);
Value builtin_stack_reset(int n);
Value builtin_stack2array(int n);
Value builtin_stack_empty(int n);
// bytes.cpp
Value builtin_byte_string(int n);
// The mem_ handlers evaluate or resolve their operands themselves; each shares its body with
// related operations in bytes.cpp.
Value builtin_mem_btest(int n);
Value builtin_mem_bset(int n);
Value builtin_mem_bclear(int n);
Value builtin_mem_shift(int n);
Value builtin_mem_and(int n);
Value builtin_mem_or(int n);
Value builtin_mem_xor(int n);
Value builtin_mem_not(int n);
Value builtin_mem_bitswap(int n);
Value builtin_mem_byteswap(int n);

// Symbols of listed builtins (error contexts).
extern Value length_symbol, chr_symbol, ord_symbol, sort_symbol, concat_symbol, string_split_symbol;
extern Value toupper_symbol, tolower_symbol, substr_index_symbol, create_array_symbol, alloc_symbol;
extern Value new_symbol;
extern Value stack_push_symbol, stack_pop_symbol, stack_top_symbol, stack_reset_symbol, stack2array_symbol,
    stack_empty_symbol;
// Defined in bytes.cpp but assigned in data_register, so they are meaningful as error contexts
// only after registration.
extern Value mem_btest_symbol, mem_bset_symbol, mem_bclear_symbol, mem_shift_symbol, mem_and_symbol, mem_or_symbol,
    mem_xor_symbol, mem_not_symbol, mem_bitswap_symbol, mem_byteswap_symbol;

// A fixnum keeps its sign in the aux field, apart from the magnitude in the payload. Bignums fail
// the test whatever their sign, so an accepted value can be read directly with payload_of, as
// builtin_byte_string does for its length.
inline bool is_nonnegative_fixnum(Value v) { return tag_of(v) == tag_fixnum && aux_of(v) == 0; }
inline bool is_sequence_tag(unsigned t) { return t == tag_vector || t == tag_string || t == tag_byte_string; }
// Narrower than is_sequence_tag: vectors are excluded because their elements are values, not
// bytes.
inline bool is_text_tag(unsigned t) { return t == tag_string || t == tag_byte_string; }
