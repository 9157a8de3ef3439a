// The interface through which builtins reach the evaluator.
//
// Declared at the bottom so that the builtins of every layer (arithmetic,
// number theory, data, output, files, reader) can evaluate argument
// expressions, call user functions and store into variables without
// depending on the layer above them; implemented in interp (eval.cpp,
// control.cpp, places.cpp).  The evaluator calls the handlers through
// builtin_handlers[], the handlers call back through this header: a cycle at
// link time only.
//
// eval takes the ADDRESS of the Value (a node cell, a stack slot, a symbol's
// value cell) because references are resolved where they are stored and tail
// evaluation replaces the top of eval_stack.  The Value at that address is
// read once, before anything allocates, so a heap address is allowed.
#pragma once
#include "core/errors.h"
#include "core/names.h"
#include "core/value.h"

// --- evaluation ---------------------------------------------------------------------------
// A variable reference (tag < 10) stored at place: globals by symbol kind,
// frame slots, by-reference slots, absolute slots, constant-table entries.
// Reports "unbound symbol" (context eval) for kind 0.  May collect (only
// through the element access of a by-reference slot).
Value fetch_variable(Value* place);

// Evaluates the code node (tags 10..31) stored at place.  May collect.
Value eval_node(Value* place);

// Evaluates the Value stored at place.  May collect.  Data and locals are
// answered inline: they are most of what the evaluator is asked for.
inline Value eval(Value* place) {
    Value v = *place;
    unsigned tag = tag_of(v);
    if (tag >= first_data_tag) return v;
    if (tag == tag_local) return frame_base[payload_of(v)];
    if (tag < first_code_tag) return fetch_variable(place);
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

// Installs the constant table: void_value clears it (result 0); otherwise
// cell 2 of the given object (the parser's const node) becomes the table and
// its entries are evaluated in place, in order.  Returns the entry count, or
// -1 when an entry aborted.  May collect.
int evaluate_constants(Value tuple);

// --- places ----------------------------------------------------------------------------------
// Where an assignment or a builtin that changes a variable finds and stores
// its value.
enum PlaceKind : int {
    place_none = 0,  // not a place
    place_new_global,  // a symbol of kind 0, now made a variable (resolve_target only)
    place_cell,  // a global variable's value cell or a frame slot
    place_element,  // a[i]
    place_subarray,  // a[i..j]
    place_field,  // r.f
    place_pointer,  // p^
};
struct Place {
    int kind;
    // The cell kinds: the Value cell to store into (a symbol's value cell or
    // an arg_stack slot: valid until the next allocation only).  The node
    // kinds: the address where the node Value is stored (the node itself
    // must be re-read through it after an allocation).
    Value* cell;
    // After resolve_place, the node kinds: the arg_stack slots of the
    // evaluated container / record / pointer and of the index, pair or
    // field symbol (none for a pointer).
    Value* first;
    Value* second;
};

// Classifies the target expression stored at t (an unbound symbol becomes a
// variable).  Never allocates.
Place resolve_target(Value* t);

// Resolves the target expression held in the stable slot expr (arg_stack or
// work_stack), evaluating the parts of a node place onto arg_stack (the
// caller restores arg_top afterwards); a new global comes back as
// place_cell.  Returns false when an evaluation aborted (already reported);
// a non-place gives kind place_none and true.  May collect.
bool resolve_place(Value* expr, Place* p);

// The value now held by a resolved place (for place_subarray: the
// container), or abort_value after a report (element and field lookups
// check as reading does).  Never allocates.
Value place_value(const Place& p);

// Stores v into a resolved cell, element or field place.  Returns v, or
// abort_value after a report.  Never allocates.
Value place_store(const Place& p, Value v);

// Stores v into the target expression stored at target (which must not be
// in the heap across the call unless it is a node cell re-read by the caller;
// pass an arg_stack or work_stack slot when in doubt).  Returns the stored
// value or abort_value after a report.  No copy is made: ":= " copies
// aggregates before calling this.  May collect.
Value assign(Value* target, Value v);

// --- special-form arguments ---------------------------------------------------------------
// A kind-32 handler receives its argument expressions unevaluated, in the
// node at the top of eval_stack.  Nested evaluations push and pop above that
// slot, so it stays valid for the whole call; the node itself moves, so it is
// read through the slot each time.
struct SpecialCall {
    Value* slot;
};
inline SpecialCall special_call() { return SpecialCall{eval_top}; }
// Number of argument expressions of the node (tags 10, 12, 14, 22).
inline int special_count(SpecialCall c) {
    Value node = *c.slot;
    switch (tag_of(node)) {
    case tag_special_call1:
    case tag_builtin_call1:
        return 1;
    case tag_special_call2:
    case tag_builtin_call2:
        return 2;
    case tag_special_calln:
    case tag_builtin_calln:
    case tag_call:
        return payload_of(value_address(node)[1]);
    default:
        return 0;
    }
}
// The cell of argument expression i (1-based, within the count: not
// checked) in the node; the expressions lie in consecutive cells.  Valid
// until the next allocation (the node moves).
inline Value* special_cell(SpecialCall c, int i) {
    Value node = *c.slot;
    unsigned t = tag_of(node);
    bool short_form =
        t == tag_special_call1 || t == tag_builtin_call1 || t == tag_special_call2 || t == tag_builtin_call2;
    return value_address(node) + (short_form ? i : i + 1);
}
// Argument expression i (1-based), or void_value beyond the count.
inline Value special_arg(SpecialCall c, int i) {
    if (i < 1 || i > special_count(c)) return void_value;
    return *special_cell(c, i);
}

// Evaluates argument expression i where it lies in the node (void_value
// beyond the count).  May collect.
Value special_eval(SpecialCall c, int i);
// Evaluates expr from a work_stack copy.  May collect.
Value eval_copy(Value expr);
// Stores v into argument expression i (taken into a work_stack copy) as
// into the target of an assignment.  May collect.
Value special_store(SpecialCall c, int i, Value v);
// Pushes argument expression i on arg_stack (*expr then points at it) and
// resolves it as a place.  False when an evaluation aborted; the caller
// restores arg_top in every case.  May collect.
bool special_place(SpecialCall c, int i, Place* p, Value** expr);

// Pushes expr on arg_stack and evaluates it there; the slot then holds the
// result, which is also returned.  May collect.
Value push_evaluated(Value expr);
