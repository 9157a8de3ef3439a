// Opening text streams by name, default extensions, and loading source files
// (used by `load` and by start-up for the program file and init code).
#pragma once
#include "core/value.h"

// Capacity of a file-name buffer: a path of up to PATH_MAX - 1 bytes.
constexpr int file_name_capacity = 4096;

// Opens name with mode flags (mode_input: "r", mode_output: "w",
// mode_output|mode_append: "a"; mode_binary adds "b") and returns a new
// stream, or abort_value when the file cannot be opened (no report).  name
// may lie in the heap: it is used before anything allocates.  May collect.
Value open_stream(const char* name, unsigned flags);

// Closes the stream's file: -1 when it was already closed (flag byte 0),
// else the close result (0 on success).  The flag byte becomes 0.
int close_stream(Value stream);

// Completes name with extension (".qld", ".log") into out (capacity
// file_name_capacity): a final point is removed and nothing added; a point
// before the last character leaves the name as it is; otherwise the
// extension is appended.  A result that would not fit is refused: false,
// after reporting context: "string too long": the name (context void_value
// reports nothing).
bool add_default_extension(char* out, const char* name, const char* extension, Value context);

// load_file results (load_not_found: the file could not be opened).
constexpr int load_ok = 0, load_exit = -1, load_failed = 1, load_not_found = 2;

// Opens name as a text input stream, reads it unit by unit in file mode and
// evaluates each unit, printing results on the standard output when
// print_results is set.  skip_to_init first skips the lines up to and
// including the first "-init" line ("-init" or "-I nit", after leading
// blanks and tabs).  Reports
// load: "can't open file": name when it cannot be opened.  The stream is
// closed in every case (a reset closes it too).  name must not lie in the
// heap.  May collect.
int load_file(const char* name, bool print_results, bool skip_to_init);
