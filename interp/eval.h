// The evaluator: a recursive walker over code nodes.
//
// Data (tags >= 32) evaluate to themselves; variable references (tags < 10)
// are fetched; code nodes run with the node on eval_stack, where builtin
// handlers of kind 32 find it.  Non-local exits travel as abort_value with
// its reason (return, break, exit, error); only resets jump (ResetSignal).
//
// eval takes the ADDRESS of the Value (a node cell, a stack slot, a symbol's
// value cell) because references are resolved where they are stored and tail
// evaluation replaces the top of eval_stack.  The Value at that address is
// read once, before anything allocates, so a heap address is allowed.
#pragma once
#include "core/errors.h"
#include "core/value.h"

// Built with QALDOR_GENERAL_CALLS, every evaluation goes the general way:
// no compiled bodies, no direct calls, no integer leaves, no machine-word
// loop counter, no shortcut in assignment.  The test suite runs in that
// build too, which proves the fast paths and the general walker agree.
#if defined(QALDOR_GENERAL_CALLS)
inline constexpr bool eval_fast_paths = false;
#else
inline constexpr bool eval_fast_paths = true;
#endif

// Unlisted self-valued symbol "eval": context of the evaluator's reports.
extern Value eval_symbol;

// A variable reference (tag < 10) stored at place: globals by symbol kind,
// frame slots, by-reference slots, absolute slots, constant-table entries.
// Reports "unbound symbol" (context eval) for kind 0.  May collect (only
// through the element access of a by-reference slot).
Value fetch_variable(Value* place);

// Evaluates the code node (tags 10..31) stored at place.  May collect.
Value eval_node(Value* place);

// Evaluates the code node at the top of eval_stack in place, as the tail
// position of an if or a sequence does.  May collect.
Value eval_dispatch_top();

// Evaluates the Value stored at place.  May collect.  Data and locals are
// answered inline: they are most of what the evaluator is asked for.
inline Value eval(Value* place) {
    Value v = *place;
    unsigned tag = tag_of(v);
    if (tag >= 32) return v;
    if (tag == tag_local) return frame_base[payload_of(v)];
    if (tag < 10) return fetch_variable(place);
    return eval_node(place);
}

// Calls the user function fn (a tag_function object, or a symbol of kind
// 6/8 whose value is one) with n ready argument Values (not evaluated, no
// arity check, no defaults).  args must not point into the heap.  The result
// is the function's value, or abort_value.  May collect.
Value call_user_function(Value fn, Value* args, int n);

// Truth value of if, while, not, and, or: booleans, characters and fixnums
// by their payload, bignums are true, anything else (abort_value too) is not
// a truth value.
enum : int { truth_none = -1, truth_false = 0, truth_true = 1 };
int truth_value(Value v);

// Builds a reference for a by-reference parameter from the argument
// expression at place, as seen from the current frame: a symbol stays, a
// caller local becomes a tag_arg_slot, a by-reference slot passes its
// reference on, an element/sub-array/field node becomes a new node over the
// reference of its container.  Returns abort_value when the expression is not
// a place (no report).  May collect.
Value make_reference(Value* place);

// Registers the context symbol eval.
void eval_register();
