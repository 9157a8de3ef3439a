// The printed form of every Value, `write`/`writeln` with format fields, and
// the protocol file.
//
// A formatted value is a tag_tuple [value, field...] made by the unnamed
// format builtin (format_value) for an argument of write/writeln written with
// `:` fields; every tuple that reaches print_value is taken as one.
//
// readable_output (initially on) selects the form that the scanner can read
// back: strings in double quotes, characters in single quotes, byte strings
// behind "$", integers behind their base prefix.  write/writeln switch it off
// for their own arguments; vector and record elements are always readable.
//
// print_value never allocates (report_error calls it for the context and the
// value of every message), so it may be called anywhere.
#pragma once
#include "core/value.h"

extern bool readable_output;

// Writes v on the stream.  Never allocates.
void print_value(Value stream, Value v);
// As print_value, for a value shown in a message: a value whose printed form
// is longer than message_value_limit characters keeps its first and last
// lines, and a line "… N digits left out …" (characters, for other kinds)
// replaces the middle.  Never allocates.
constexpr long message_value_limit = 400;
void print_message_value(Value stream, Value v);

// The unnamed format builtin (kind 16, 2 arguments: the evaluated value and
// the tuple of field expressions, which it evaluates itself as needed).
// Returns a formatted value or the plain value.  May collect.
Value format_value(int n);
// The common body of write and writeln: n arguments on arg_stack (argument i
// is n - i places below the top).  Returns n (less the stream) as an integer,
// or abort_value for a stream that is not a text output stream.
Value write_values(int n, bool with_line_end);

// Handlers of `write`, `writeln`, `protocol`.
Value builtin_write(int n);
Value builtin_writeln(int n);
Value builtin_protocol(int n);

// Closes an open protocol file (program end).
void protocol_close();

// Symbols of this subsystem.
//   format_symbol: the unnamed format builtin the parser puts in the format
//                   node (tag 18) of an argument with fields.
//   write_symbol, writeln_symbol: the unlisted builtins behind the keywords.
//   base_symbol, group_symbol, columns_symbol, digits_symbol: the format
//                   names (kind 0), recognised by format_value.
extern Value format_symbol;
extern Value write_symbol, writeln_symbol, write_keyword, writeln_keyword;
extern Value protocol_symbol;
extern Value base_symbol, group_symbol, columns_symbol, digits_symbol;

// Registers the printer's builtins and symbols (after the parser).
void printer_register();
