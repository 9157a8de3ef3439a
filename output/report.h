// The messages of the error paths: the body of report_error (declared in
// core/errors.h, so that every layer reports) and the reset message that the
// recovery points print.
#pragma once

// On the error stream: a fresh line, message, then "** RESET **".
void report_reset(const char* message);
