// The shared vocabulary.  See names.h.
#include "core/names.h"

// Gives the globals declared in names.h their one definition, with no initialisers: they name no
// symbol until the registration routines assign them, so comparisons against them mean something
// only after that.
Value void_value, none_value, abort_value, error_reason, nil_value;

Value boolean_type;
Value keyword_exit, keyword_break, keyword_return, keyword_not;
Value keyword_function, keyword_procedure;
Value keyword_var, keyword_const, keyword_type;
Value keyword_while, keyword_for, keyword_if;
Value syntax_external, syntax_to, syntax_by, syntax_do, syntax_then;
Value syntax_elsif, syntax_else, syntax_begin, syntax_end;
Value exit_symbol, break_symbol;
Value equal_symbol, not_equal_symbol;
Value assign_symbol, var_symbol, var_marker_symbol;
Value not_symbol, return_symbol;
Value and_symbol, or_symbol;
Value word_and, word_or;
Value true_symbol, false_symbol;
Value const_holder;
Value package_qaldor, package_user;
Value timer_symbol, make_unbound_symbol, symbols_symbol;

Value plus_symbol, minus_symbol, times_symbol, power_symbol;
Value less_symbol, greater_symbol, less_equal_symbol, greater_equal_symbol;
Value div_symbol, mod_symbol;

// mod_power_symbol is filled by numtheory_register, the index and field nodes by data_register, so
// both must run before the parser builds such nodes.
Value index_symbol, subarray_symbol, field_symbol, deref_symbol, mod_power_symbol;
