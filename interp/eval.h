// The evaluator: a recursive walker over code nodes.
//
// Data (tags >= 32) evaluate to themselves; variable references (tags < 10)
// are fetched; code nodes run with the node on eval_stack, where builtin
// handlers of kind 32 find it.  Non-local exits travel as abort_value with
// its reason (return, break, exit, error); only resets jump (ResetSignal).
#pragma once
#include "core/calls.h"
#include "core/errors.h"
#include "core/value.h"

// Built with QALDOR_GENERAL_CALLS, every evaluation goes the general way:
// no compiled function bodies or loops (compile.h), no machine-word loop
// counter, no shortcut in assignment.  The test suite runs in that build
// too, which proves the fast paths and the general walker agree.
#if defined(QALDOR_GENERAL_CALLS)
inline constexpr bool eval_fast_paths = false;
#else
inline constexpr bool eval_fast_paths = true;
#endif

// Unlisted self-valued symbol "eval": context of the evaluator's reports.
extern Value eval_symbol;

// The evaluation entry points (eval, fetch_variable, eval_node,
// call_user_function, truth_value, make_reference) are declared with the
// rest of the builtin interface in core/calls.h.

// Evaluates the code node at the top of eval_stack in place, as the tail
// position of an if or a sequence does.  May collect.
Value eval_dispatch_top();

// Registers the context symbol eval.
void eval_register();
