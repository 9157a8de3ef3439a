// Value stacks, the message table, error paths, recursion guard, interrupts.
#include "core/errors.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"

// Holds the interpreter's value stacks, the error message texts and the ways an error leaves
// running code. Two heap arrays carry two stacks apiece, one from either end, and stacks_init must
// succeed before the tops point at anything. An error can hand back a marker value
// (abort_with_error), unwind by exception (raise_reset) or end the process (fatal_error);
// reset_runtime then empties the stacks and resets the hooked layers. run_on_large_stack gives the
// program a thread with a large machine stack, and machine_stack_init works out how far down that
// stack recursion may go.
Value* region_a;
Value* region_b;
Value* arg_top;
Value* save_top;
Value* work_top;
Value* eval_top;
Value* frame_base;
bool parser_pushing;
bool in_loop;

// Null until another layer sets them; each call site tests for null first, so the core also runs
// without those layers.
void (*reset_parser_hook)();
void (*reset_console_hook)();
void (*flush_output_hook)();

std::uintptr_t machine_stack_floor;
#if defined(QALDOR_FUZZ)
long fuzz_step_budget = 1L << 40;
#endif

// The position in the list is the index, so a new text must go at the place of its code. Too many
// texts fail to compile, while too few leave null pointers at the end.
const char* const error_messages[error_code_count] = {
    "nested function definition not allowed",
    "inadmissible function name",
    "duplicate or inadmissible identifier",
    "syntax error",
    "not yet implemented",
    "this case should not happen",
    "incorrect number of arguments",
    "bad parameter(s)",
    "bad variable list",
    "bad parameter list",
    "undeclared variable",
    "evaluation stack overflow",
    "argument stack overflow",
    "parse stack overflow",
    "save stack overflow",
    "work stack overflow",
    "memory space exhausted",
    "insufficient memory for evaluation",
    "too large piece of memory requested",
    "too deeply nested recursion",
    "user interrupt",
    "garbage collection failed",
    "only allowed values are 2,8,10,16",
    "integer number expected",
    "integer variable expected",
    "odd integer expected",
    "number too big",
    "non-negative integer < 2**31 expected",
    "non-negative integer < 2**16 expected",
    "integer -2**16 < x < 2**16 expected",
    "positive number expected",
    "non-negative number expected",
    "float number expected",
    "number expected",
    "string too long",
    "input buffer overflow",
    "boolean or integer value expected",
    "division by zero",
    "basis must be /= 1",
    "arithmetic overflow",
    "argument out of range",
    "index out of range",
    "inadmissible input",
    "buffer too short",
    "broken string",
    "byte_string expected",
    "byte_string variable expected",
    "string expected",
    "string or symbol expected",
    "array or string expected",
    "bad subarray indices",
    "vector expected",
    "pointer is nil",
    "pointer variable expected",
    "stack variable expected",
    "stack is empty",
    "stack too big",
    "variable argument: symbol expected",
    "variable symbol expected",
    "symbol expected",
    "global symbol expected",
    "non-constant symbol expected",
    "bad field identifier",
    "unbound symbol",
    "undefined function",
    "bad variable",
    "not an admissible function",
    "can't open file",
    "file exists already",
    "file variable expected",
    "output file expected",
    "text output file expected",
    "binary output file expected",
    "input file expected",
    "text input file expected",
    "binary input file expected",
    "character expected",
    "bad character input",
    "integer < 2**16 expected",
    "invalid argument type",
    "bad type specification",
    "type mismatch",
    "unexpected ')'",
    "')' expected",
    "'(' expected",
    "']' expected",
    "unexpected end of file",
    "built-in symbol cannot be made unbound",
};

// Sizes of the regions now in use; stacks_init changes them only together with the pointers.
int region_a_cells = region_a_seed_cells;
int region_b_cells = region_b_seed_cells;

// Sizes both regions to scale times their seed and empties all four stacks, so nothing on them
// survives a call, even one that keeps the old arrays.
bool stacks_init(int scale) {
    int a = region_a_seed_cells * scale, b = region_b_seed_cells * scale;
    if (!region_a || !region_b || a != region_a_cells || b != region_b_cells) {
        // Both new arrays are obtained before an old one is freed. If either fails, the old
        // regions stay in use, emptied, and the result is false.
        Value* na = new (std::nothrow) Value[static_cast<std::size_t>(a)];
        Value* nb = new (std::nothrow) Value[static_cast<std::size_t>(b)];
        if (!na || !nb) {
            delete[] na;
            delete[] nb;
            if (region_a && region_b) stacks_reset();
            return false;
        }
        delete[] region_a;
        delete[] region_b;
        region_a = na;
        region_b = nb;
        region_a_cells = a;
        region_b_cells = b;
    }
    stacks_reset();
    return true;
}

void stacks_reset() {
    // An empty upward stack has its top one cell below the region, an empty downward one has it
    // one past the end. With 100 cells the tops sit at -1 and 100, leaving 100 - (-1) - 1 = 100
    // free cells between them.
    arg_top = region_a - 1;
    save_top = region_a + region_a_cells;
    work_top = region_b - 1;
    eval_top = region_b + region_b_cells;
    frame_base = region_a;
    parser_pushing = false;
}

bool error_reported;
bool filter_mode;

Value abort_with_error() {
    // The reason travels in the extra cell of the abort symbol, so callers need only pass
    // abort_value on.
    symbol_extra(abort_value) = error_reason;
    return abort_value;
}

void reset_runtime() {
    error_reported = true;
    staged_values = nullptr;
    staged_count = 0;
    // abort_value is still zero if a reset comes before the symbol exists.
    if (abort_value) set_symbol_value(abort_value, zero_value);
    stacks_reset();
    if (reset_parser_hook) reset_parser_hook();
    if (reset_console_hook) reset_console_hook();
}

namespace {
void flush_output() {
    if (flush_output_hook) flush_output_hook();
}
}  // namespace

void exit_before_loop() {
    flush_output();
    close_all_files();
    // _Exit runs no atexit handlers or static destructors, so stdio is flushed explicitly here.
    std::fflush(nullptr);
    std::_Exit(254);
}

void raise_reset(const char* message) { throw ResetSignal{reset_code, message}; }

void fatal_error(const char* message) {
    // Pending program output goes out first, so that the message follows it.
    flush_output();
    std::fputs("\n FATAL ERROR: \n", stdout);
    std::fputs(message, stdout);
    std::fputs("\n", stdout);
    close_all_files();
    std::fflush(nullptr);
    std::_Exit(filter_mode ? 1 : 0);  // a script learns that the run failed
}

// --- machine stack ------------------------------------------------------------------------

namespace {
constexpr std::size_t large_stack_bytes = 256u << 20;  // reserved, committed lazily
constexpr std::size_t stack_margin = 512u << 10;  // room left for reporting
std::size_t known_stack_size;

// Lives in the frame of run_on_large_stack, which reads result only after join_interpreter_thread
// returns.
struct ThreadCall {
    int (*fn)(int, char**);
    int argc;
    char** argv;
    int result;
};

void* thread_main(void* p) {
    ThreadCall* call = static_cast<ThreadCall*>(p);
    // A new thread inherits its creator's signal mask, here the one set for the launch.
    unblock_signals_in_interpreter();
    // Must run on this thread, because the floor is measured from the current frame's address.
    machine_stack_init(known_stack_size);
    call->result = call->fn(call->argc, call->argv);
    return nullptr;
}
}  // namespace

// Sets the floor below the current frame. A usable of 0 means unknown: the stack limit is taken, 8
// MiB if there is none, and at most 64 MiB.
void machine_stack_init(std::size_t usable) {
    std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (usable == 0) {
        struct rlimit rl;
        usable = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) usable = rl.rlim_cur;
        if (usable > (64u << 20)) usable = 64u << 20;
    }
    // Leave the margin plus what the caller's frames already use.
    std::size_t budget = usable > 2 * stack_margin ? usable - 2 * stack_margin : usable / 2;
    // With 256 MiB usable, two margins of 512 KiB leave a budget of 255 MiB; a stack of 1 MiB or
    // less gets half its size instead. The floor stops at 0, since the unsigned subtraction would
    // wrap.
    machine_stack_floor = here > budget ? here - budget : 0;
}

void check_depth_slow() { raise_reset(err_recursion); }

int run_on_large_stack(int (*fn)(int, char**), int argc, char** argv) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ThreadCall call{fn, argc, argv, 0};
    if (pthread_attr_setstacksize(&attr, large_stack_bytes) == 0) {
        // Stored before pthread_create, as thread_main reads it at once.
        known_stack_size = large_stack_bytes;
        pthread_t t;
        // The signals go to the interpreter's thread, where its waits are.
        block_signals_for_launch();
        if (pthread_create(&t, &attr, thread_main, &call) == 0) {
            pthread_attr_destroy(&attr);
            join_interpreter_thread(t);
            return call.result;
        }
        // No thread was started, so the caller gets its signals back and fn runs on the present
        // stack, with a floor taken from the stack limit.
        restore_signals_after_launch();
    }
    pthread_attr_destroy(&attr);
    machine_stack_init(0);
    return fn(argc, argv);
}
