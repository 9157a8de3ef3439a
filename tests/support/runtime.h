// Shared by the unit tests: a fresh runtime with only the distinguished
// symbols the core needs (no subsystem registered), a stream whose output
// can be read back, the error stream captured, and a builtin called with
// its arguments on arg_stack.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "output/text.h"

inline void test_fresh_runtime(long memory_kb = 0) {
    heap_init(memory_kb);
    output_init(80);
    void_value = make_self_symbol("", sym_system);
    none_value = make_self_symbol("", sym_system);
    error_reason = make_self_symbol("error", sym_system);
    abort_value = make_internal_symbol("break", sym_internal, zero_value, 0);
    symbol_extra(abort_value) = abort_value;
    nil_value = define_symbol("nil", sym_named_constant, 0);
    set_symbol_value(nil_value, nil_value);
}

inline std::string read_back(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

struct TempStream {
    std::FILE* f;
    Value stream;
    TempStream() {
        f = std::tmpfile();
        stream = make_stream(file_handle_new(f), mode_output, true);
    }
    std::string text() { return read_back(f); }
};

// The error stream goes to a temporary file; take_errors() returns what was
// reported since the last call.
inline std::FILE*& test_error_file() {
    static std::FILE* f = nullptr;
    return f;
}

inline void capture_errors() {
    test_error_file() = std::tmpfile();
    stderr_stream = make_stream(file_handle_new(test_error_file()), mode_output, true);
}

inline std::string take_errors() {
    std::string s = read_back(test_error_file());
    std::fclose(test_error_file());
    capture_errors();
    return s;
}

// Calls the kind-16 builtin sym with args pushed on arg_stack (immediates,
// or Values nothing can move before the call).
inline Value call(Value sym, const std::vector<Value>& args) {
    Value* base = arg_top;
    for (Value a : args) arg_push(a);
    Value r = symbol_handler(sym)(static_cast<int>(args.size()));
    arg_top = base;
    return r;
}
