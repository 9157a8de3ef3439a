// Compile once: the body of a user function, at its first call, becomes a
// tree of pre-decoded operations outside the moving heap, kept until the
// function is redefined.
//
// The heap nodes stay the canonical code and the walker (eval.cpp) the
// reference: every node kind the compiler does not know runs through the
// walker, and each compiled operation makes the same pushes as the walker
// in the same order.  The pushes an operation leaves out (the operands of
// an integer sum, for instance) and the ones it makes without a test are
// covered by one room test per activation, against the largest stack use
// of the body computed at compile time; where that test fails the walker
// runs the activation, so the overflow messages and depths stay exact.
//
// Every heap Value the code needs (the function object, literal objects,
// the original node of each operation) lives in the code's root range,
// which the collector forwards.  Interrupts are polled at call entry and at
// loop back-edges.
#pragma once
#include <cstdint>

#include "core/value.h"

struct CompiledBlock;

// Runs the statements of the user function fsym (a tag_symbol), whose frame
// is built and whose body is on top of eval_stack, as compiled code: true
// with the result in *result, false when the body must be walked (no
// compiled form, or too little stack room for it).  May collect.
bool run_compiled_body(Value fsym, Value* result);

// Runs the while loop at the top of eval_stack (pushed there by the walker)
// compiled for this one execution: true with the result in *result, false
// when it must be walked.  May collect.
bool run_compiled_while(Value* result);

// The statement list of a loop (count Values at stmts, on work_stack):
// compiled when given one, or when the loop runs often enough for a
// compilation to pay; walked otherwise.  The room test is made once, here.
class LoopStatements {
public:
    LoopStatements(Value* stmts, int count, std::uint64_t iterations, const CompiledBlock* compiled);
    ~LoopStatements();
    LoopStatements(const LoopStatements&) = delete;
    LoopStatements& operator=(const LoopStatements&) = delete;
    // One pass over the statements; stops at the first abort_value.
    Value run() { return one_run_ ? one_run_(one_) : run_all(); }

private:
    Value run_all();
    // A compiled body of one statement: its operation, called directly.
    Value (*one_run_)(const struct CompiledOp*) = nullptr;
    const struct CompiledOp* one_ = nullptr;
    Value* stmts_;
    int count_;
    const CompiledBlock* block_ = nullptr;
    struct CompiledCode* owned_ = nullptr;
};

// Installs the collector's hook for the root ranges of compiled code.
void compile_register();
