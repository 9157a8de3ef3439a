// On-line help: entries of the help file, and the introduction pages.
#pragma once
#include "core/value.h"

extern Value help_symbol;

// Prints the entry for name from the help file at path on the standard
// output (pausing every 22 lines at a terminal).  Reports "can't open file"
// with context `help` when the file cannot be opened.
void show_help_entry(const char* path, const char* name);
// The three introduction pages, with the RETURN prompt between them.
void show_introduction();

// Registers `help` (kind 32, 0 or 1 unevaluated argument).
void help_register();
