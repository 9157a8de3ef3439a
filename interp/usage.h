// The command line's long words (--help, --version) and the exit statuses
// that make qaldor usable in scripts.
#pragma once

// Exit statuses beyond the loop's 0 and the early-reset 254.
constexpr int exit_errors = 1;  // filter mode: an error was reported, or output was lost
constexpr int exit_usage = 2;  // bad command line, or a missing program file in filter mode

// The name and version, as --version prints them.
extern const char* const qaldor_version;

// Handles one command-line word that begins with "--" (not "--" alone):
// prints the usage summary or the version on standard output, or a one-line
// message on standard error, and returns the exit status.
int run_long_option(const char* word);
