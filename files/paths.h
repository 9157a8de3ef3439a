// File names: the buffer capacity and the default extensions.
#pragma once
#include "core/value.h"

// Capacity of a file-name buffer: a path of up to PATH_MAX - 1 bytes.
constexpr int file_name_capacity = 4096;

// Completes name with extension (".qld", ".log") into out (capacity
// file_name_capacity): a final point is removed and nothing added; a point
// before the last character leaves the name as it is; otherwise the
// extension is appended.  A result that would not fit is refused: false,
// after reporting context: "string too long": the name (context void_value
// reports nothing).
bool add_default_extension(char* out, const char* name, const char* extension, Value context);
