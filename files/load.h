// Loading source files (used by `load` and by start-up for the program file
// and init code).
#pragma once
#include "core/value.h"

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
