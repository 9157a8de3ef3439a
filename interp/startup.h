// Start-up, the read-evaluate-print loop, and the builtins halt and system.
//
// qaldor_main reads qaldor.cfg and the command line, builds the runtime,
// runs every subsystem's registration in the fixed order, loads init code
// and the program file, runs the main loop and returns the exit code: 0
// normally, 254 when a reset or halt happens before the loop has started.
#pragma once
#include "core/value.h"

struct StartupSettings {
    long memory_kb;  // -M (0: the heap's default)
    int columns;  // -C (0: the printer's default)
    bool verbose;  // -Q clears, -V sets
    bool verbose_asked;  // -V was given (in filter mode only that shows the banner)
    const char* help_dir;  // -H (nullptr: none)
    const char* path;  // -P (kept, no effect)
    bool init_code;  // qaldor.cfg has a "-init" line
    int program_index;  // argv index of the program file, 0 when none
    const char* long_option;  // the first word beginning with "--" (not "--" alone)
};

extern StartupSettings startup_settings;
extern char program_directory[4096];  // directory of the running executable
extern char config_path[4096];  // qaldor.cfg that was read ("" when none)
extern char help_path[4096];  // qaldor.hlp found at start-up ("" when none)

// Pseudo-variables and builtins of the main loop.
extern Value last_result_1, last_result_2, last_result_3;  // symbols _, __, ___
extern Value halt_symbol, system_symbol;

// Applies one option letter (upper-cased) with its value; used for the
// command line and for option lines of qaldor.cfg.
void apply_option(StartupSettings& s, int letter, const char* value);
// Parses the command line into s (argv[0] is the program).
void parse_command_line(StartupSettings& s, int argc, char** argv);
// A run of leading decimal digits as a 16-bit number (0 when none).
long option_number(const char* text);

// Registers _, __, ___, halt and system.
void main_register();

// Runs every subsystem's registration once, in the fixed order (the heap
// and the output layer must be initialised).
void register_subsystems();

// The whole program; returns the exit code.
int qaldor_main(int argc, char** argv);
