// The read-eval step and the recovery from a reset.  See load.h.
#include "interp/load.h"

#include "console/console.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"
#include "output/report.h"
#include "output/text.h"
#include "reader/parser.h"
#include "reader/scanner.h"

UnitOutcome run_unit(const Value* stream, int mode, Value* result) {
    Value unit = read_unit(*stream, mode);
    if (unit == eof_symbol) return unit_end;
    if (mode == READ_INTERACTIVE) {
        if (unit == history_marker || unit == recall_selector) {
            // The parser's marker carries the request; the console reads
            // the selector.
            set_symbol_value(recall_selector, symbol_value(unit));
            console_request_recall();
            return unit_recall;
        }
        set_stream_column(stdout_stream, 0);
    } else if (unit == abort_value) {
        return unit_unreadable;
    }
    work_push(unit);
    *result = eval(work_top);
    work_pop();
    return unit_evaluated;
}

void recover_from_reset(const ResetSignal& signal) {
    if (signal.code != reset_code) {  // a halt, or an end signal
        stacks_reset();
        if (reset_parser_hook) reset_parser_hook();
        return;
    }
    reset_runtime();
    report_reset(signal.message);
}
