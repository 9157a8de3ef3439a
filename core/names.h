// The shared vocabulary: the symbols and codes that every layer names.
//
// The symbols are plain globals defined here and created by the registration
// of the subsystem that owns their builtin (core_register for the core
// symbols, arith_register for the operators, data_register for the index and
// field nodes, numtheory_register for `** mod`); they are fixed once start-up
// is done.  Keeping them at the bottom lets any layer compare against them
// without depending on the layer that fills them in.
#pragma once
#include "core/value.h"

// --- distinguished symbols -------------------------------------------------------
extern Value void_value, none_value, abort_value, error_reason, nil_value;

// --- core symbols (core_register) ---------------------------------------------------
extern Value boolean_type;  // type `boolean`, prototype false_value
extern Value keyword_exit, keyword_break;  // kind 96; also the abort reasons
extern Value keyword_return;  // kind 96, value = return_symbol; abort reason
extern Value keyword_not;  // kind 96, value = not_symbol
extern Value keyword_function, keyword_procedure;
extern Value keyword_var, keyword_const, keyword_type;  // var: result of a declaration
extern Value keyword_while, keyword_for, keyword_if;
extern Value syntax_external, syntax_to, syntax_by, syntax_do, syntax_then;
extern Value syntax_elsif, syntax_else, syntax_begin, syntax_end;
extern Value exit_symbol, break_symbol;  // kind 32, unlisted; parser makes tag_call0 of them
extern Value equal_symbol, not_equal_symbol;  // `=`, `/=` kind 16, unlisted
extern Value assign_symbol;  // ":= " kind 32, unlisted; context of assignment errors
extern Value var_symbol;  // `var` kind 32: global declaration
extern Value var_marker_symbol;  // `_var` kind 32: by-reference parameter marker
extern Value not_symbol, return_symbol;  // kind 16, unlisted
extern Value and_symbol, or_symbol;  // kind 32, unlisted; extra high half 211 / 201
extern Value word_and, word_or;  // kind 48, listed; value = the builtin
extern Value true_symbol, false_symbol;  // kind 64
extern Value const_holder;  // unlisted `const` (226): value = constant table
extern Value package_qaldor, package_user;  // kind 224, self-valued
extern Value timer_symbol, make_unbound_symbol, symbols_symbol;

// --- operators (arith_register) -----------------------------------------------------
// Kind 16, unlisted: the scanner's operator_symbol for their tokens.
extern Value plus_symbol, minus_symbol, times_symbol, power_symbol;
extern Value less_symbol, greater_symbol, less_equal_symbol, greater_equal_symbol;
// The unlisted builtins `div` and `mod` (extra high half TOK_DIV / TOK_MOD).
extern Value div_symbol, mod_symbol;

// --- nodes the parser builds (data_register, numtheory_register) -------------------
extern Value index_symbol;  // "array[ ]"   a[i]
extern Value subarray_symbol;  // "array[..]"  a[i..j]
extern Value field_symbol;  // "rec.field"  r.f
extern Value deref_symbol;  // "^"          p^
extern Value mod_power_symbol;  // `** mod`: the parser folds (x ** y) mod m into it

// --- token codes ---------------------------------------------------------------
// The codes are visible: an unexpected token is reported with its code, and
// the binding power of an infix operator follows from its code.
enum : int {
    TOK_EOF = -1,
    TOK_EOL = 0,
    TOK_LPAREN = 10,
    TOK_RPAREN = 11,
    TOK_LBRACKET = 12,
    TOK_RBRACKET = 13,
    TOK_LBRACE = 14,
    TOK_RBRACE = 15,
    TOK_COMMA = 20,
    TOK_COLON = 21,
    TOK_SEMICOLON = 22,
    TOK_STOP = 30,
    TOK_RANGE = 31,
    TOK_FIELD_DOT = 32,
    TOK_CARET = 40,
    TOK_HISTORY = 60,
    TOK_HELP = 70,
    TOK_ASSIGN = 101,
    TOK_OR = 201,  // operator words: never scanned, derived by the parser
    TOK_AND = 211,
    TOK_EQ = 300,
    TOK_NE = 310,
    TOK_LT = 320,
    TOK_LE = 330,
    TOK_GT = 340,
    TOK_GE = 350,
    TOK_PLUS = 400,
    TOK_MINUS = 410,
    TOK_STAR = 500,
    TOK_SLASH = 510,
    TOK_DIV = 520,
    TOK_MOD = 540,
    TOK_NEGATE = 601,  // binding power of the operand of a prefix minus
    TOK_POWER = 701,
    TOK_CHAR = 2020,
    TOK_INTEGER = 2030,
    TOK_FLOAT = 2040,
    TOK_STRING = 2050,
    TOK_BYTES = 2052,
    TOK_IDENT = 2060,
    TOK_BAD = -32768,
};
