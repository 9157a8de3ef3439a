// The console: input lines from the terminal (or from a pipe), the packed
// input text and the history $1..$7.
//
// At a terminal the screen editor (console/editor.h) composes each input
// after a blank line and the prompt "==> "; when the standard input is not
// a terminal (filter mode) lines are read as they come, with no prompt and
// no echo.  Either way an input ends by the completion rule (input_complete).
//
// Packed input text: per line a marker byte and the line's characters from
// its first to its last non-blank character.  The marker counts the columns
// before the first non-blank: k in 0..28 is the byte k + 1, larger k the
// byte 30 followed by k.  Line 0's count includes the 4 prompt columns.  A 0
// byte ends the text.  Packed texts are at most max_packed_input bytes (the
// length of a string) and must fit one heap block; a longer input is refused
// whole with "input buffer overflow".
//
// History slots: 1 = $1 (latest), 2 = $2, 3 = $3, 0 = $7, 4..6 = $4..$6.
#pragma once
#include "core/value.h"

constexpr int max_packed_input = 65535;
constexpr int prompt_columns = 4;

extern Value history_symbols[7];  // index = slot: [0] = $7, [1..3] = $1..$3, [4..6] = $4..$6
extern Value recall_selector;  // the unlisted "!" (224); the parser sets its value
extern bool console_is_terminal;  // standard input is a terminal

// The next line of the current input, ending with a line feed, 0-terminated,
// in a buffer owned by the console (valid until the next call).  Starts a new
// input first when one is needed.  nullptr at the end of the standard input.
// Blocking input notices Ctrl-C (resets "interrupted by CTRL-C").  May collect.
const char* console_next_line();
// Length of the line last returned, line feed included.
int console_line_length();
// The next physical line of the standard input (for readln), without its
// line end, in a buffer valid until the next call; nullptr at the end.  A
// line longer than limit bytes sets *too_long; its rest is read and dropped
// (the buffer never holds more than limit bytes).
const char* console_raw_line(int* length, int limit, bool* too_long);

void console_prepare_input();  // input consumed -> a new input is needed
void console_force_input();  // a new input is needed (parser error recovery)
void console_request_recall();  // the next input is the entry chosen by recall_selector
void console_reset();  // clears recall pending (from reset_runtime)

void console_register();

// --- pure helpers (exposed for tests) -------------------------------------------------
// The completion rule for the lines typed so far (each without its line end;
// line 0 without the prompt): the last line with text ends (last non-blank)
// with '.' or '?'; or it is the only line with text and that text starts with
// '!' or is exactly "exit" (after leading blanks, trailing blanks ignored).
bool input_complete(const char* const* lines, const int* lengths, int count);
// Packs count lines into out (capacity cap bytes including the final 0);
// tabs advance to the next multiple of 4 columns, other control bytes are
// blanks.  Returns the packed length without the 0, or -1 when it exceeds
// cap - 1.
int pack_input(const char* const* lines, const int* lengths, int count, char* out, int cap);
// The slot selected by a recall selector value: 1 -> 2, 2 -> 3, 3 -> 0,
// 97..99 (fixnum or character) -> 4..6; -1 for anything else.
int recall_slot(Value selector);
