// File builtins: opening and closing, positioning, byte and block transfer,
// and the symbols file, binary, stdin, stdout, stderr.  (`load` is the
// interpreter's: interp/load.h.)
#pragma once
#include "core/value.h"

// The symbols file, binary, stdin, stdout and stderr (registered before
// `load`), then the file builtins.
void file_types_register();
void files_register();

extern Value file_type_symbol;  // type `file`
extern Value new_stream_symbol;  // unnamed special builtin: a new closed stream
extern Value binary_symbol;  // small constant `binary`

// Mode checks (flag byte only, so a closed stream fails every one).
bool is_text_input(Value s);
bool is_text_output(Value s);
bool is_binary_input(Value s);
bool is_binary_output(Value s);
