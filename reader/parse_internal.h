// Helpers shared by the expression parser and the statement parser (not for
// other subsystems).
#pragma once
#include "core/errors.h"
#include "core/value.h"
#include "reader/scanner.h"

// The stream of the running read_unit (a registered root).  Every parsing
// routine reads from it; nested evaluation (a statement that loads a file,
// atoi in a constant) may switch the scanner to another source, and
// parse_eval switches it back.
extern Value syntax_error_symbol;
extern Value reader_stream;

// Token helpers on reader_stream.
inline int cur() { return current_token(reader_stream); }
inline int step(bool skip_line_ends) { return next_token(reader_stream, skip_line_ends); }

inline bool failed(Value v) { return v == syntax_error_symbol || v == abort_value; }
// Reports through report_read_error and returns the failure marker.
Value parse_error(Value context, const char* message, Value value);
Value parse_error(Value context, int code, Value value);

// Evaluates the Value at place (an arg_stack or work_stack slot) with the
// evaluator's stack messages, then selects reader_stream again.  May collect.
Value parse_eval(Value* place);

// Reverses the top n arg_stack entries (source order <-> cell order of
// make_object_from_stack).
void reverse_top(int n);

// A call node of fn with tag 14, 20 or 22 over the top n arg_stack entries
// (deepest first), whatever n is.  Pops nothing.  May collect.
Value make_n_node(unsigned tag, Value fn, int n);
// The node for a call of fn with the top n arg_stack entries by check_arity;
// abort: the failure marker after the report.  Pops nothing.  May collect.
Value build_call(Value fn, int n);

// The reference a name stands for inside a definition (local, by-reference
// parameter, inlined constant, external global); 0 when the name has no
// slot mark.
Value local_reference(Value sym);

// The symbol named by the current identifier token, or 0.
Value current_ident_symbol();
// Whether the current token is the identifier of exactly `word`.
bool at_word(Value word);

// --- shared by the statement, declaration and definition parsers -------------------------
// The failure marker of a routine that has already reported.
Value fail_marker();
// "<word> expected" for the word's name (a static buffer).
const char* expected_text(Value word);
// Whether sym is a syntax word (kind 160), which ends a statement list.
bool is_word_kind(Value sym);
// Copies the top n work_stack entries to arg_stack (same order) and makes a
// tuple of them; pops the work entries, leaves the tuple pushed on
// arg_stack.  May collect.
Value tuple_from_work(int n);
// A tuple of the top n arg_stack entries in stack order (deepest first);
// pops them and pushes the tuple.  May collect.
Value tuple_from_args(int n);

enum GroupMode { group_var, group_param, group_field, group_external };
// One group: names on arg_stack, one prototype per name on work_stack.
// Returns the name count; 0 when the section ended at a name of kind above
// 15 (*ending); -1 for a malformed group; -2 after an end-of-input report.
// Nothing stays pushed unless the result is positive.  May collect.
int parse_group(GroupMode mode, Value* ending, bool* had_default);
