// Reading and evaluating units: the one read-eval step shared by the main
// loop and the loader, loading source files (the builtin `load`, and
// start-up for the program file and init code), and the recovery from a
// reset.
#pragma once
#include "core/errors.h"
#include "core/value.h"

extern Value load_symbol;  // builtin `load` (context of load errors)

// What run_unit did with one unit of input.
enum UnitOutcome : int {
    unit_evaluated,  // *result holds the unit's value (abort_value too)
    unit_end,  // the end of the input
    unit_unreadable,  // file mode: the unit could not be read (already reported)
    unit_recall,  // interactive mode: a history recall request, handed to the console
};
// Reads one unit from the stream held in *stream (a root or a stack slot)
// in the read mode (READ_INTERACTIVE or READ_FILE) and evaluates it.  The
// interactive mode passes recall requests to the console and evaluates even
// an unreadable unit (its abort reports the error); the file mode stops on
// it.  May collect.
UnitOutcome run_unit(const Value* stream, int mode, Value* result);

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

// The recovery point's work after a ResetSignal has unwound to it: a halt
// empties the stacks and restores the reader; a reset also restores the
// console and prints its message and "** RESET **".
void recover_from_reset(const ResetSignal& signal);

// Registers `load` (between file_types_register and files_register).
void load_register();
