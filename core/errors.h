// The four Value stacks, the message table, and the three ways an error ends.
//
// Region A holds arg_stack (growing up) and save_stack (growing down);
// region B holds work_stack (up) and eval_stack (down).  Each push is tested
// against the top of the other stack of its region.  Every Value that must
// survive an allocation lives on one of these stacks (they are the
// collector's roots) or in a registered root.
//
// Errors: a reported error prints one line (context: message: value) and the
// caller returns abort_with_error(); a resetting error (raise_reset) throws
// ResetSignal to a recovery point, which empties the stacks and prints the
// message; a fatal error ends the program with exit code 0.
#pragma once
#include "core/process.h"
#include "core/value.h"

// Region sizes in cells: 7000 and 6000 times the stack scale, which is 1 up
// to -M 1024 and grows with larger memory settings (heap_init).
constexpr int region_a_seed_cells = 7000;
constexpr int region_b_seed_cells = 6000;
extern int region_a_cells;
extern int region_b_cells;

extern Value* region_a;  // first cell of region A
extern Value* region_b;
extern Value* arg_top;  // topmost entry; region_a - 1 when empty
extern Value* save_top;  // region_a + region_a_cells when empty
extern Value* work_top;  // region_b - 1 when empty
extern Value* eval_top;  // region_b + region_b_cells when empty
extern Value* frame_base;  // slot 0 of the running user function
extern bool parser_pushing;  // arg_stack overflow reads "parse stack overflow"

// False (nothing changed) when regions of that scale cannot be had.
bool stacks_init(int scale = 1);
void stacks_reset();

// --- the message table --------------------------------------------------------------
enum ErrorCode {
    err_nested_definition = 0,
    err_bad_function_name,
    err_bad_identifier,
    err_syntax,
    err_not_implemented,
    err_internal,
    err_arg_count,
    err_bad_parameters,
    err_bad_variable_list,
    err_bad_parameter_list,
    err_undeclared_variable,
    err_eval_stack_overflow,
    err_arg_stack_overflow,
    err_parse_stack_overflow,
    err_save_stack_overflow,
    err_work_stack_overflow,
    err_memory_exhausted,
    err_memory_for_evaluation,
    err_piece_too_large,
    err_recursion,
    err_user_interrupt,
    err_gc_failed,
    err_base_values,
    err_integer_expected,
    err_integer_variable_expected,
    err_odd_integer_expected,
    err_number_too_big,
    err_int31_expected,
    err_int16_expected,
    err_int_pm16_expected,
    err_positive_expected,
    err_nonnegative_expected,
    err_float_expected,
    err_number_expected,
    err_string_too_long,
    err_input_overflow,
    err_boolean_or_integer,
    err_division_by_zero,
    err_basis_one,
    err_overflow,
    err_out_of_range,
    err_index_range,
    err_bad_input,
    err_buffer_short,
    err_broken_string,
    err_byte_string_expected,
    err_byte_string_variable,
    err_string_expected,
    err_string_or_symbol,
    err_array_or_string,
    err_bad_subarray,
    err_vector_expected,
    err_nil_pointer,
    err_pointer_variable,
    err_stack_variable,
    err_stack_empty,
    err_stack_too_big,
    err_var_argument_symbol,
    err_variable_symbol,
    err_symbol_expected,
    err_global_symbol,
    err_nonconstant_symbol,
    err_bad_field,
    err_unbound,
    err_undefined_function,
    err_bad_variable,
    err_not_admissible_function,
    err_cant_open,
    err_file_exists,
    err_file_variable,
    err_output_file,
    err_text_output_file,
    err_binary_output_file,
    err_input_file,
    err_text_input_file,
    err_binary_input_file,
    err_character_expected,
    err_bad_character_input,
    err_int_below_16_expected,
    err_invalid_type,
    err_bad_type_spec,
    err_type_mismatch,
    err_unexpected_rparen,
    err_rparen_expected,
    err_lparen_expected,
    err_rbracket_expected,
    err_unexpected_eof,
    err_builtin_unbind,
    error_code_count
};
extern const char* const error_messages[error_code_count];

// --- error paths ----------------------------------------------------------------------
// Set by every report (report_error, a reset's message, a fatal error): in
// filter mode the exit status tells a script that something failed.
extern bool error_reported;
// Standard input is not a terminal (set at start-up).
extern bool filter_mode;

// context: message: value on the error stream (void_value parts are left out).
// Returns abort_value without setting the reason (callers use abort_with_error).
// Defined by the output layer (output/report.cpp), which prints Values.
Value report_error(Value context, const char* message, Value value);
inline Value report_error(Value context, ErrorCode code, Value value) {
    return report_error(context, error_messages[code], value);
}
Value abort_with_error();
// report_error + abort_with_error in one call, the usual ending of a builtin.
inline Value fail(Value context, ErrorCode code, Value value) {
    report_error(context, code, value);
    return abort_with_error();
}
inline Value fail(Value context, const char* message, Value value) {
    report_error(context, message, value);
    return abort_with_error();
}

// The unwinding of a reset.  Thrown only by raise_reset and halt, caught only
// at the recovery points (the main loop, start-up, the test and fuzz
// drivers: interp's recover_from_reset), which reset the runtime and print
// the message there, after the unwinding.  The stack tops are therefore
// still those of the throw site while destructors and rethrowing handlers
// run.  A C++ exception rather than longjmp: longjmp over locals with
// destructors is undefined, and unwinding runs them.  An end signal
// (SIGTERM, SIGHUP, SIGPIPE) unwinds with end_code: the main loop then ends
// the run as at the end of the input.
struct ResetSignal {
    int code;  // reset_code, halt_code or end_code
    const char* message;  // a reset's message (static text); nullptr otherwise
};
constexpr int reset_code = 0x1111, halt_code = 0x2222, end_code = 0x3333;
extern bool in_loop;  // false until the main loop runs: a reset then ends the program

[[noreturn]] void raise_reset(const char* message);
[[noreturn]] inline void raise_reset(ErrorCode code) { raise_reset(error_messages[code]); }
// Empties the stacks and restores the reader's and console's state (through
// their hooks); prints nothing.
void reset_runtime();
[[noreturn]] void fatal_error(const char* message);
// Ends the program with exit code 254 (a reset before the loop has started).
[[noreturn]] void exit_before_loop();

// Hooks so that the reader, the console and the output layer can restore or
// flush their own state without core depending on them: reset_runtime calls
// the first two, fatal_error and exit_before_loop the third.
extern void (*reset_parser_hook)();
extern void (*reset_console_hook)();
extern void (*flush_output_hook)();

// --- stack pushes ------------------------------------------------------------------------
inline void arg_push(Value v) {
    if (arg_top + 1 >= save_top) raise_reset(parser_pushing ? err_parse_stack_overflow : err_arg_stack_overflow);
    *++arg_top = v;
}
// Reserve n entries on arg_stack (initialised to zero_value).
inline Value* arg_push_n(int n) {
    if (arg_top + n >= save_top) raise_reset(parser_pushing ? err_parse_stack_overflow : err_arg_stack_overflow);
    Value* first = arg_top + 1;
    for (int i = 0; i < n; ++i) first[i] = zero_value;
    arg_top += n;
    return first;
}
inline Value arg_pop() { return *arg_top--; }
inline void arg_drop(int n) { arg_top -= n; }
inline Value& arg_at(int below_top) { return arg_top[-below_top]; }  // 0 = top

// save_stack holds positions (offsets into region A), not Values, so the
// collector does not scan it; the one exception is a for loop whose counter
// does not fit a machine word, which keeps the step and the counter there as
// Digits (interp/control.cpp).
inline void save_push(std::uint32_t pos) {
    if (!(arg_top < save_top - 1)) raise_reset(err_save_stack_overflow);
    *--save_top = pos;
}
inline std::uint32_t save_pop() { return *save_top++; }
inline std::uint32_t arg_position(const Value* p) { return static_cast<std::uint32_t>(p - region_a); }
inline Value* arg_from_position(std::uint32_t pos) { return region_a + pos; }

inline void work_push(Value v) {
    if (!(work_top + 1 < eval_top)) raise_reset(err_work_stack_overflow);
    *++work_top = v;
}
inline Value work_pop() { return *work_top--; }
inline Value& work_at(int below_top) { return work_top[-below_top]; }

inline void eval_push(Value v) {
    if (!(work_top < eval_top - 1)) raise_reset(err_eval_stack_overflow);
    *--eval_top = v;
}
inline Value eval_pop() { return *eval_top++; }

// --- scoped stack marks ------------------------------------------------------------------------
// Puts arg_top (ArgMark) or arg_top and work_top (StackMark) back where they
// were at construction when the scope ends, by any return.  It also runs
// while a reset unwinds, which is harmless: the recovery point empties the
// stacks afterwards.  keep() leaves the tops as they are at the end (a
// routine that hands its pushes on when it succeeds).
class ArgMark {
public:
    ArgMark() : arg_(arg_top) {}
    ~ArgMark() {
        if (!kept_) arg_top = arg_;
    }
    ArgMark(const ArgMark&) = delete;
    ArgMark& operator=(const ArgMark&) = delete;
    Value* arg() const { return arg_; }
    void keep() { kept_ = true; }

private:
    Value* arg_;
    bool kept_ = false;
};

class StackMark {
public:
    StackMark() : arg_(arg_top), work_(work_top) {}
    ~StackMark() {
        if (kept_) return;
        arg_top = arg_;
        work_top = work_;
    }
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;
    Value* arg() const { return arg_; }
    Value* work() const { return work_; }
    void keep() { kept_ = true; }

private:
    Value* arg_;
    Value* work_;
    bool kept_ = false;
};

// --- machine stack and interrupts -----------------------------------------------------------
// Records the machine stack's start and its usable size (from the process
// limits); check_depth resets "too deeply nested recursion" well before it ends.
void machine_stack_init(std::size_t usable_bytes = 0);
// Runs fn on a thread with a large fixed stack (so that the recursion guard
// does not depend on the process limits) and returns its result.
int run_on_large_stack(int (*fn)(int, char**), int argc, char** argv);
void check_depth_slow();
extern std::uintptr_t machine_stack_floor;
inline void check_depth() {
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < machine_stack_floor) check_depth_slow();
}
// The signal flags, their installation and the waits live in core/process.
#if defined(QALDOR_FUZZ)
// The fuzz build gives every input a budget of evaluation steps; when it is
// spent the user interrupt fires, so no input can hang the fuzzer.
extern long fuzz_step_budget;
#endif
inline void poll_user_interrupt() {
#if defined(QALDOR_FUZZ)
    if (--fuzz_step_budget < 0) user_interrupt_pending = 1;
#endif
    if (break_pending | user_interrupt_pending) take_pending_signals();
}
