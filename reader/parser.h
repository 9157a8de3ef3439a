// The parser: tokens into code nodes, and the unit reader of the main loop
// and of `load`.
//
// Recursive descent with precedence climbing for the infix operators.
// Parsing and evaluation interleave: constant operands are folded while they
// are read, constants and parameter defaults are evaluated when declared,
// and read_unit evaluates every statement of a unit but the last.
//
// Every routine returns a Value; failure is the symbol `syntax error`
// (syntax_error_symbol) or abort_value.  Partial results live on arg_stack
// (the parse stack, pushed with parser_pushing set so that overflow reads
// "parse stack overflow") and work_stack, never in C++ locals across an
// allocation; each routine leaves both stacks as it found them.  All
// routines here may collect.
#pragma once
#include "core/value.h"

enum : int { READ_INTERACTIVE = 1, READ_FILE = 2 };
constexpr int max_unit_statements = 64;

// One unit of input: the last statement unevaluated, abort_value after a
// failure (already reported), eof_symbol at end of input, or history_marker
// (its value the fixnum n of the recall request).
Value read_unit(Value stream, int mode);

// The routines below read from the stream of the running read_unit; the
// stream argument must be that stream (scan_stream in scanner.h).
Value parse_expression(Value stream, int min_power);
// *complete: a statement or declaration, never an operand.
Value parse_primary(Value stream, bool* complete);
// Expressions up to `closing` (TOK_RPAREN or TOK_RBRACE) pushed on arg_stack
// in order; their number, or -1 after a failure (nothing left pushed).
int parse_arguments(int closing);
// Error recovery: tokens up to TOK_EOL / TOK_EOF; at the terminal the console
// then starts a fresh input at the next read.
void skip_to_line_end(Value stream);

// Binary node of op over the two topmost arg_stack entries (left below right),
// with the `** mod` rewrite and constant folding.  Pops nothing.
Value combine(Value op);

// --- parser state -----------------------------------------------------------------
enum : unsigned {
    IN_DEFINITION = 1,
    IN_LOCAL_CONST = 2,
    IN_EXTERNAL = 4,
    IN_TYPE_DECL = 8,
    IN_HELP_ARGS = 16,
};
extern unsigned parser_state;
extern int slot_counter;
inline bool parser_test(unsigned f) { return (parser_state & f) != 0; }
inline void parser_set(unsigned f) { parser_state |= f; }
inline void parser_clear(unsigned f) { parser_state &= ~f; }
// After an error reset: clears the local slot marks of all listed symbols
// when a definition was being read, slot_counter and every flag.  Installed
// as reset_parser_hook.
void reset_parser();

// --- symbols ------------------------------------------------------------------------
extern Value syntax_error_symbol;  // `syntax error` (unlisted, kind 224): the failure marker
extern Value history_marker;  // `!` (kind 224): recall request, value = fixnum n

// Symbol of an operator token's builtin, or void_value before registration.
Value token_operator(int token);

// Makes the parser's symbols and installs reset_parser_hook.
void parser_register();
