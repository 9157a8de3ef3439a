// The full-screen multi-line input editor used at a terminal, and the
// builtins get_key, save_input and load_edit.
//
// The editor composes one input on the rows below the prompt "==> ": up to
// 50 lines, as long as the packed text fits the space given (a line longer
// than the screen scrolls sideways).  It finishes when Enter is pressed on a
// complete input and hands the text back packed (marker byte with the blank
// count, then the characters, per line).  Keys typed while the interpreter
// computed are kept and start the next input.
#pragma once
#include "core/value.h"

constexpr int editor_max_lines = 50;

// Edits one input, starting from the packed text initial (n bytes; n = 0
// for an empty input).  The packed result goes to out (cap bytes with the
// final 0); returns its length, -1 at the end of input (Ctrl-D on an empty
// input), -2 when the input cannot be packed (reported).  Ctrl-C abandons the
// input with the break reset.  Never allocates on the Value heap.  The
// finished input also goes to the history list (console/history.h).
int editor_read_input(const char* initial, int n, char* out, int cap);

// Set by load_edit: the next input starts with $7's text (which is then
// cleared).  The console consumes it.
extern bool editor_load_pending;

// Registers get_key, save_input and load_edit.
void editor_register();
