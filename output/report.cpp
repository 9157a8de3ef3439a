// The messages of the error paths.  See report.h.
#include "output/report.h"

#include "core/errors.h"
#include "core/names.h"
#include "output/print.h"
#include "output/text.h"

// Writes error messages as context, message and value on the error stream; report_error starts on
// a fresh line, switches to the readable form meanwhile and returns abort_value, so callers can
// pass its result straight on.
Value report_error(Value context, const char* message, Value value) {
    error_reported = true;
    bool was_readable = readable_output;
    readable_output = true;
    Value err = stderr_stream;
    fresh_line(err);
    if (context != void_value && context != 0) {
        print_value(err, context);
        put_text(err, ": ");
    }
    put_text(err, message);
    if (value != void_value && value != 0) {
        put_text(err, ": ");
        print_message_value(err, value);
    }
    new_line(err);
    readable_output = was_readable;
    return abort_value;
}

void report_reset(const char* message) {
    Value err = stderr_stream;
    // Unconditional, so a stream already at column 0 gets an empty line first.
    new_line(err);
    put_text(err, message);
    new_line(err);
    put_text(err, "** RESET **");
    new_line(err);
}
