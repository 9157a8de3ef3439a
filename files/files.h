// File builtins: load, opening and closing, positioning, byte and block
// transfer, and the symbols file, binary, stdin, stdout, stderr.
#pragma once
#include "core/value.h"

void files_register();

extern Value file_type_symbol;       // type `file`
extern Value new_stream_symbol;      // unnamed special builtin: a new closed stream
extern Value binary_symbol;          // small constant `binary`
extern Value load_symbol;            // builtin `load` (context of load errors)

// Mode checks (flag byte only, so a closed stream fails every one).
bool is_text_input(Value s);
bool is_text_output(Value s);
bool is_binary_input(Value s);
bool is_binary_output(Value s);
