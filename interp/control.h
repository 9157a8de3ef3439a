// Control statements, assignment and the core symbols.
//
// core_register runs before every other registration: it creates the
// distinguished symbols (void_value, none_value, abort_value, error_reason,
// nil_value), the keywords and syntax words the parser needs, the booleans,
// and the builtins of assignment, declaration, comparison, logic and the
// abort statements.  The symbols are declared in core/names.h, assignment
// and places in core/calls.h.
#pragma once
#include "core/calls.h"
#include "core/names.h"
#include "core/value.h"

// Structural equality of `=`: same word; numbers compared numerically;
// nil equals a nil pointer; pointers by target; tuples, records, vectors
// element-wise; strings and byte strings by bytes.  Never allocates.
bool values_equal(Value a, Value b);

// The for loop at the top of eval_stack (node tag 30); its statements run
// as the given compiled block when there is one.  May collect.
struct CompiledBlock;
Value eval_for(const CompiledBlock* compiled = nullptr);

void core_register();
