// Loading source files.
#include "files/load.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "files/files.h"
#include "interp/eval.h"
#include "output/print.h"
#include "output/text.h"
#include "reader/parser.h"
#include "reader/scanner.h"

namespace {

// The "-init" line: after leading blanks and tabs, '-', the letter i in
// either case, optional blanks or tabs, "nit".  The same lines that end the
// option part of qaldor.cfg (which also accepts "-I nit").
bool is_init_line(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p++ != '-') return false;
    if (*p != 'i' && *p != 'I') return false;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    return std::strncmp(p, "nit", 3) == 0;
}

// Skips the lines up to and including the "-init" line; the lines before it
// (each piece of at most 255 characters counts) go to the line counter.
void skip_to_init_line(Value stream) {
    std::FILE* f = stream_file(stream);
    if (!f) return;
    char line[256];
    int passed = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (is_init_line(line)) {
            // The rest of an over-long "-init" line is not code.
            while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, f)) {}
            break;
        }
        ++passed;
    }
    stream_line_count(stream) += passed;
}

}  // namespace

int load_file(const char* name, bool print_results, bool skip_to_init) {
    Value s = open_stream(name, mode_input);
    if (s == abort_value) {
        report_error(load_symbol, err_cant_open, text_symbol(name));
        return load_not_found;
    }
    std::uint32_t handle = stream_handle(s);
    work_push(s);
    Value* slot = work_top;
    int result = load_ok;
    try {
        if (skip_to_init) skip_to_init_line(*slot);
        for (;;) {
            Value unit = read_unit(*slot, READ_FILE);
            if (unit == eof_symbol) break;
            if (unit == abort_value) {
                result = load_failed;
                break;
            }
            work_push(unit);
            Value v = eval(work_top);
            work_pop();
            if (v == abort_value) {
                result = symbol_extra(abort_value) == keyword_exit ? load_exit : load_failed;
                break;
            }
            if (print_results) {
                print_value(stdout_stream, v);
                new_line(stdout_stream);
            }
        }
    } catch (...) {
        // A reset has emptied the stacks: close by the handle.
        file_handle_close(handle);
        throw;
    }
    close_stream(*slot);
    work_top = slot - 1;
    return result;
}
