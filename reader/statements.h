// Statements, declarations and definitions: everything the parser meets
// that starts with a keyword (a symbol of kind sym_keyword).  Statements
// are in statements.cpp, declarations and types in declarations.cpp,
// function definitions in definitions.cpp.
//
// Each routine starts with its keyword as the current token and returns a
// complete node, the value its declaration defines, or a failure marker
// (syntax_error_symbol / abort_value) after a report.  Partial results stay
// on arg_stack and work_stack; both are restored on every exit.  All
// routines may collect.
#pragma once
#include "core/symbols.h"
#include "core/value.h"

// The keyword sym is the current token.  *complete tells whether the result
// is a statement (never an operand): everything except `not`.
Value parse_keyword(Value sym, bool* complete);

// A statement list up to a syntax word (kind 160), which is stepped over.
// Pushes the statements on arg_stack in source order; returns their number
// and the ending word in *word, or -1 after a failure (nothing left pushed).
// End of input inside the list reports "unexpected end of file".
int parse_statements(Value* word);

// The current token must be the identifier of `word`; otherwise the report
// is context: "<word> expected".  The next token is scanned either way.
bool expect_word(Value context, Value word);

// A type specification; returns its prototype or a failure marker.
Value parse_type();

Value parse_while();
Value parse_for();
Value parse_if();
Value parse_definition();
Value parse_var_section();
Value parse_const_section();
Value parse_type_section();

// Forgets the names marked by an interrupted definition (their marks are
// cleared by the caller).
void statements_reset();

// The local slot mark of a symbol (low half of its extra cell) while a
// definition is read.
inline unsigned slot_mark(Value sym) { return symbol_extra(sym) & 0xFFFFu; }
inline void set_slot_mark(Value sym, unsigned m) {
    symbol_extra(sym) = (symbol_extra(sym) & 0xFFFF0000u) | (m & 0xFFFFu);
}
constexpr unsigned mark_local_const = 0x7000;
constexpr unsigned mark_var_param = 0x8000;  // exactly: an external name
