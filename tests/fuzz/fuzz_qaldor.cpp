// libFuzzer driver: every input is written to a temporary source file and
// loaded, so that the scanner, the parser and the evaluator see arbitrary
// bytes exactly as `load` would give them.  Built with QALDOR_FUZZ, which
// gives each input a budget of evaluation steps (the user interrupt fires
// when it is spent) and a budget of output characters.
//
// The runtime is built once and reused across inputs; resets are caught here
// just as the main loop catches them.  Symbol records are never freed, so
// the driver rebuilds the whole runtime before the static space could run
// out (an input that could exhaust it on its own is refused: that fatal
// ending is covered by a transcript test, not by the fuzzer).
//
// Inputs must not reach outside the scratch directory: `system` is disabled
// and the file builtins that create or open files refuse names with a '/'.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "data/arrays.h"
#include "data/places.h"
#include "interp/control.h"
#include "interp/eval.h"
#include "interp/load.h"
#include "interp/startup.h"
#include "output/text.h"

namespace {

constexpr long fuzz_memory_kb = 96;  // a small heap: exhaustion is reached often
constexpr long steps_per_input = 100000;
constexpr long output_per_input = 20000;
// Factorisation loops poll only the user interrupt, not the step budget: a
// timer on the CPU time raises it when an input has run this long (a CPU
// timer, because libFuzzer keeps the real-time timer for its own timeouts).
constexpr int milliseconds_per_input = 2000;
// Bytes of static space one new symbol may take: the record and its name.
constexpr int symbol_record_bytes = 20 + 8;
constexpr int static_margin = 2048;

char source_path[64];
std::FILE* null_file;
int fresh_static_free;

Builtin original_open_read, original_open_write, original_open_append, original_load;

// A file name is safe when it names something in the scratch directory.
bool local_text(const char* p, int len) {
    if (std::memchr(p, '/', len)) return false;
    return !(len >= 2 && p[0] == '.' && p[1] == '.');
}

bool local_string(Value v) { return tag_of(v) != tag_string || local_text(string_bytes(v), string_length(v)); }

// The name argument of open_read/open_write/open_append (a special form:
// its arguments are unevaluated expressions) must be a string literal or a
// variable holding a string, and local; anything computed is refused.
bool local_open(int) {
    SpecialCall call = special_call();
    Value name = special_arg(call, 2);
    if (tag_of(name) == tag_symbol) {
        std::uint8_t kind = header_kind(*symbol_record_of(name));
        if (kind != sym_variable) return false;
        name = symbol_value(name);
    }
    return tag_of(name) == tag_string && local_string(name);
}

// load is an ordinary builtin: its arguments are evaluated on arg_stack.
bool local_load(int n) { return n < 1 || local_string(arg_at(n - 1)); }

Value guarded_open_read(int n) { return local_open(n) ? original_open_read(n) : false_value; }
Value guarded_open_write(int n) { return local_open(n) ? original_open_write(n) : false_value; }
Value guarded_open_append(int n) { return local_open(n) ? original_open_append(n) : false_value; }
Value guarded_load(int n) { return local_load(n) ? original_load(n) : false_value; }
Value disabled_system(int) { return make_small_int(-1); }

Builtin replace_handler(const char* name, Builtin replacement) {
    SymbolLookup l = lookup_symbol(name);
    if (!l.found || !is_builtin_kind(l.kind)) return nullptr;
    Builtin old = symbol_handler(l.sym);
    register_builtin(name, l.kind, replacement, symbol_spec_index(l.sym));
    return old;
}

Builtin original_or_null(Builtin b) { return b ? b : reinterpret_cast<Builtin>(disabled_system); }

// The same registration order as the program's start-up.
void build_runtime() {
    close_all_files();  // also the previous error stream's file
    null_file = std::fopen("/dev/null", "w");
    if (!null_file) std::abort();
    heap_init(fuzz_memory_kb);
    output_init(80);
    register_subsystems();
    package_mark = static_fill;
    set_program_arguments(0, nullptr);

    replace_handler("system", disabled_system);
    original_open_read = original_or_null(replace_handler("open_read", guarded_open_read));
    original_open_write = original_or_null(replace_handler("open_write", guarded_open_write));
    original_open_append = original_or_null(replace_handler("open_append", guarded_open_append));
    original_load = original_or_null(replace_handler("load", guarded_load));

    stderr_stream = make_stream(file_handle_new(null_file), mode_output, true);
    gc_stress = false;
    fresh_static_free = static_cast<int>(heap_statistics().static_free);
}

// An upper bound of the static space the input's names may take: every
// distinct run of letters, digits and underscores counted as a new symbol.
long name_cost(const std::uint8_t* data, std::size_t size) {
    long cost = 0;
    std::size_t i = 0;
    while (i < size) {
        auto word = [](std::uint8_t c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        };
        if (!word(data[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < size && word(data[j])) ++j;
        bool seen = false;
        for (std::size_t k = 0; k + (j - i) <= i && !seen; ++k) {
            if (std::memcmp(data + k, data + i, j - i) == 0 && (k == 0 || !word(data[k - 1])) &&
                !word(data[k + (j - i)]))
                seen = true;
        }
        if (!seen) cost += symbol_record_bytes + static_cast<long>(j - i);
        i = j;
    }
    return cost;
}

void on_input_timer(int) { user_interrupt_pending = 1; }

void set_input_timer(int ms) {
    itimerval t{};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_usec = (ms % 1000) * 1000;
    setitimer(ITIMER_VIRTUAL, &t, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Results and messages go nowhere; libFuzzer reports on its own stderr.
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        dup2(fd, 1);
        close(fd);
    }
    char dir[] = "/tmp/qaldor-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    std::snprintf(source_path, sizeof source_path, "%s/input.qld", dir);
    machine_stack_init(0);
    struct sigaction sa {};
    sa.sa_handler = on_input_timer;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGVTALRM, &sa, nullptr);
    build_runtime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    long cost = name_cost(data, size);
    if (cost > fresh_static_free - static_margin) return -1;
    if (cost > heap_statistics().static_free - static_margin) build_runtime();

    std::FILE* f = std::fopen(source_path, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    fuzz_step_budget = steps_per_input;
    fuzz_output_budget = output_per_input;
    break_pending = 0;
    user_interrupt_pending = 0;
    set_input_timer(milliseconds_per_input);
    try {
        load_file(source_path, true, false);
    } catch (const ResetSignal& signal) {
        recover_from_reset(signal);  // the loader has closed the source file
    }
    set_input_timer(0);
    // Leftover state of one input must not leak into the next: a collection
    // now also checks that the heap is still walkable.
    user_interrupt_pending = 0;
    fuzz_step_budget = 1L << 40;
    try {
        collect(true);
    } catch (const ResetSignal& signal) { recover_from_reset(signal); }
    return 0;
}
