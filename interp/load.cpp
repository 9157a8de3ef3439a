// Loading source files, and the builtin load.
#include "interp/load.h"

#include <cstdio>
#include <cstring>

#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "files/paths.h"
#include "output/print.h"
#include "output/text.h"
#include "reader/parser.h"
#include "reader/scanner.h"

Value load_symbol;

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
            Value v;
            UnitOutcome outcome = run_unit(slot, READ_FILE, &v);
            if (outcome == unit_end) break;
            if (outcome == unit_unreadable) {
                result = load_failed;
                break;
            }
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
        // Closed by the handle, which does not depend on the stack slot.
        file_handle_close(handle);
        throw;
    }
    close_stream(*slot);
    work_top = slot - 1;
    return result;
}

namespace {

// The words of load's text (at most 1024 characters, at most 64 words).
constexpr int load_text_limit = 1024;
constexpr int load_word_limit = 64;
char load_words[load_text_limit + 1];

// --- the builtin load -----------------------------------------------------------------------------------
Value builtin_load(int n) {
    Value* first = arg_top - (n - 1);
    Value text = first[0];
    if (tag_of(text) != tag_string || string_length(text) == 0) return fail(load_symbol, err_string_expected, text);
    bool print = !(n >= 2 && first[1] == zero_value);
    int len = string_length(text);
    if (len > load_text_limit) len = load_text_limit;
    std::memcpy(load_words, string_bytes(text), len);
    load_words[len] = 0;
    const char* words[load_word_limit];
    int count = 0;
    for (int i = 0; i < len && load_words[i] && count < load_word_limit;) {
        char c = load_words[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            load_words[i++] = 0;
            continue;
        }
        words[count++] = load_words + i;
        while (i < len && load_words[i] && load_words[i] != ' ' && load_words[i] != '\t' && load_words[i] != '\n') ++i;
        if (i < len) load_words[i++] = 0;
    }
    if (count == 0) return fail(load_symbol, err_string_expected, first[0]);
    // The name lives on the machine stack: a nested load reuses load_words.
    char name[file_name_capacity];
    if (!add_default_extension(name, words[0], ".qld", load_symbol)) return abort_with_error();
    set_program_arguments(count, words);
    int result = load_file(name, print, false);
    if (result == load_exit) {
        symbol_extra(abort_value) = keyword_exit;
        return abort_value;
    }
    return make_boolean(result == load_ok);
}

}  // namespace

void load_register() { load_symbol = register_builtin("load", sym_builtin, builtin_load, spec_one_or_two); }
