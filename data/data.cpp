// The registration of the data-structure subsystem: arrays, strings,
// records, pointers, stacks and byte strings, in one list in the fixed order
// (the handlers are declared in data/handlers.h).
#include "core/names.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/handlers.h"
#include "data/records.h"

// Creates the symbols of the subsystem and keeps most of them in globals, through which the
// handlers report errors and recognise nodes. It has to run before a handler is called or a node
// is built from these symbols. make_internal_builtin makes the constructors and operators behind
// syntax, register_builtin binds a callable name to a handler with an argument spec, and
// define_symbol enters types, a keyword and a pseudo-variable together with a starting value. The
// kind given to a builtin must match its handler: sym_builtin handlers find evaluated arguments on
// the stack, while sym_special ones fetch expressions through special_call.
void data_register() {
    const Cell none = none_value;
    index_symbol = make_internal_builtin("array[ ]", sym_builtin, builtin_index, none);
    subarray_symbol = make_internal_builtin("array[..]", sym_builtin, builtin_subarray, none);
    length_symbol = register_builtin("length", sym_builtin, builtin_length, spec_one);
    chr_symbol = register_builtin("chr", sym_builtin, builtin_chr, spec_one);
    ord_symbol = register_builtin("ord", sym_builtin, builtin_ord, spec_one);
    sort_symbol = register_builtin("sort", sym_special, builtin_sort, spec_one_or_two);
    concat_symbol = register_builtin("concat", sym_builtin, builtin_concat, spec_one_or_more);
    string_split_symbol = register_builtin("string_split", sym_builtin, builtin_string_split, spec_one_or_two);
    toupper_symbol = register_builtin("toupper", sym_builtin, builtin_toupper, spec_one);
    tolower_symbol = register_builtin("tolower", sym_builtin, builtin_tolower, spec_one);
    substr_index_symbol = register_builtin("substr_index", sym_builtin, builtin_substr_index, spec_two_operands);
    array_type_symbol = define_symbol("array", sym_type, none_value);
    define_symbol("of", sym_keyword, none_value);
    record_type_symbol = define_symbol("record", sym_type, none_value);
    // Distinct from the type symbol of the same name: pointer_descriptor recognises record
    // constructor nodes by comparing with this one, while field errors are reported under the type
    // symbol.
    record_ctor_symbol = make_internal_builtin("record", sym_builtin, builtin_record, none);
    // Special because its second operand is a field name, which must reach the handler
    // unevaluated.
    field_symbol = make_internal_builtin("rec.field", sym_special, builtin_field, none);
    // Pointers start out as nil, which new replaces and dereferencing reports as an error.
    pointer_type_symbol = define_symbol("pointer", sym_type, nil_value);
    deref_symbol = make_internal_builtin("^", sym_special, builtin_deref, none);
    string_type_symbol = define_symbol("string", sym_type, make_string_static(tag_string, "", 0));
    string_conv_symbol = make_internal_builtin("string", sym_builtin, builtin_string_conv, 5u << 16);
    string_alloc_symbol = make_internal_builtin("string[]", sym_builtin, builtin_string_alloc, none);
    byte_string_type_symbol = define_symbol("byte_string", sym_type, make_string_static(tag_byte_string, "", 0));
    byte_string_conv_symbol = make_internal_builtin("byte_string", sym_builtin, builtin_byte_string, 7u << 16);
    byte_alloc_symbol = make_internal_builtin("$", sym_builtin, builtin_byte_alloc, none);
    // Must precede the definition of stack, whose value is built from this symbol.
    make_stack_symbol = make_internal_builtin("", sym_special, builtin_make_stack, none);
    // The value is a call node without arguments rather than a finished stack, so evaluating it
    // runs the constructor. A record field of this type thus gets a stack of its own.
    define_symbol("stack", sym_type, with_tag(make_stack_symbol, tag_call0));
    define_symbol("char", sym_type, make_char(' '));
    vector_symbol = make_internal_builtin("vector", sym_builtin, builtin_vector, none);
    pair_symbol = make_internal_builtin("pair", sym_builtin, builtin_pair, none);
    create_array_symbol = register_builtin("create_array", sym_builtin, builtin_create_array, spec_one_or_two);
    // Special because it stores the new pointer back into its argument and so needs the place, not
    // the value.
    new_symbol = register_builtin("new", sym_special, builtin_new, spec_one);
    alloc_symbol = register_builtin("alloc", sym_builtin, builtin_alloc, spec_two_or_three);
    stack_push_symbol = register_builtin("stack_push", sym_builtin, builtin_stack_push, spec_two_operands);
    stack_pop_symbol = register_builtin("stack_pop", sym_builtin, builtin_stack_pop, spec_one);
    stack_top_symbol = register_builtin("stack_top", sym_builtin, builtin_stack_top, spec_one);
    stack_reset_symbol = register_builtin("stack_reset", sym_builtin, builtin_stack_reset, spec_one);
    stack2array_symbol = register_builtin("stack2array", sym_builtin, builtin_stack2array, spec_one);
    stack_empty_symbol = register_builtin("stack_empty", sym_builtin, builtin_stack_empty, spec_one);
    // The mem_ builtins are special for the same reason: they write into the bytes of a variable,
    // element or slice. As sym_builtin they would receive values and could not resolve a place.
    mem_btest_symbol = register_builtin("mem_btest", sym_special, builtin_mem_btest, spec_two_operands);
    mem_bset_symbol = register_builtin("mem_bset", sym_special, builtin_mem_bset, spec_two_operands);
    mem_bclear_symbol = register_builtin("mem_bclear", sym_special, builtin_mem_bclear, spec_two_operands);
    mem_shift_symbol = register_builtin("mem_shift", sym_special, builtin_mem_shift, spec_two_operands);
    mem_and_symbol = register_builtin("mem_and", sym_special, builtin_mem_and, spec_two_operands);
    mem_or_symbol = register_builtin("mem_or", sym_special, builtin_mem_or, spec_two_operands);
    mem_xor_symbol = register_builtin("mem_xor", sym_special, builtin_mem_xor, spec_two_operands);
    mem_not_symbol = register_builtin("mem_not", sym_special, builtin_mem_not, spec_one);
    mem_bitswap_symbol = register_builtin("mem_bitswap", sym_special, builtin_mem_bitswap, spec_one);
    mem_byteswap_symbol = register_builtin("mem_byteswap", sym_special, builtin_mem_byteswap, spec_two_operands);
    // Holds no vector until set_program_arguments supplies one.
    argv_symbol = define_symbol("ARGV", sym_pseudo_var, none_value);
    // Assigning nil has no builtin of its own, so nil_assign reports its errors with nil itself as
    // context.
    nil_context_symbol = nil_value;
}
