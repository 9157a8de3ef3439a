// Handlers of the data-structure builtins defined outside data/arrays.cpp,
// for the single registration routine there.
#pragma once
#include "core/value.h"

// records.cpp
Value builtin_record(int n);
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

// Symbols of listed builtins defined in those files (error contexts).
extern Value new_symbol;
extern Value stack_push_symbol, stack_pop_symbol, stack_top_symbol, stack_reset_symbol,
    stack2array_symbol, stack_empty_symbol;
extern Value mem_btest_symbol, mem_bset_symbol, mem_bclear_symbol, mem_shift_symbol,
    mem_and_symbol, mem_or_symbol, mem_xor_symbol, mem_not_symbol, mem_bitswap_symbol,
    mem_byteswap_symbol;

inline bool is_nonnegative_fixnum(Value v) { return tag_of(v) == tag_fixnum && aux_of(v) == 0; }
inline bool is_sequence_tag(unsigned t) { return t == tag_vector || t == tag_string || t == tag_byte_string; }
inline bool is_text_tag(unsigned t) { return t == tag_string || t == tag_byte_string; }

