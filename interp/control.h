// Control statements, assignment and the core symbols.
//
// core_register runs before every other registration: it creates the
// distinguished symbols (void_value, none_value, abort_value, error_reason,
// nil_value), the keywords and syntax words the parser needs, the booleans,
// and the builtins of assignment, declaration, comparison, logic and the
// abort statements.  Other subsystems reach these symbols through the
// globals below (fixed once start-up is done).
#pragma once
#include "core/names.h"
#include "core/value.h"

// --- assignment ---------------------------------------------------------------------
enum TargetKind : int {
    target_none = 0,        // not assignable
    target_new_global,      // a symbol of kind 0, now made a variable
    target_cell,            // a global variable's value cell or a frame slot
    target_element,         // a[i]
    target_subarray,        // a[i..j]
    target_field,           // r.f
    target_pointer,         // p^
};
// place: for new_global and cell, the Value cell to store into (a symbol's
// value cell or an arg_stack slot: valid until the next allocation only);
// for the node kinds, the address where the call node Value is stored (the
// node itself must be re-read through it after an allocation).
struct Target { int kind; Value* place; };

// Classifies the target expression stored at t.  Never allocates.
Target resolve_target(Value* t);

// Stores v into the target expression stored at target (which must not be
// in the heap across the call unless it is a node cell re-read by the caller;
// pass an arg_stack or work_stack slot when in doubt).  Returns the stored
// value or abort_value after a report.  No copy is made: ":= " copies
// aggregates before calling this.  May collect.
Value assign(Value* target, Value v);

// Structural equality of `=`: same word; numbers compared numerically;
// nil equals a nil pointer; pointers by target; tuples, records, vectors
// element-wise; strings and byte strings by bytes.  Never allocates.
bool values_equal(Value a, Value b);

// Installs the constant table: void_value clears it (result 0); otherwise
// cell 2 of the given object (the parser's const node) becomes the table and
// its entries are evaluated in place, in order.  Returns the entry count, or
// -1 when an entry aborted.  May collect.
int evaluate_constants(Value tuple);

// The for loop at the top of eval_stack (node tag 30); its statements run
// as the given compiled block when there is one.  May collect.
struct Block;
Value eval_for(const Block* compiled = nullptr);

void core_register();
