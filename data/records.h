// Records, pointers, stacks, the integer-to-byte-string conversion and the
// in-place bit and byte operations on byte strings.
//
// The symbols are installed by data_register (data/arrays.h).
#pragma once
#include "core/value.h"

// Unlisted builtins the parser's nodes call (set by data_register).
extern Value record_ctor_symbol;  // "record"     record constructor node
extern Value record_type_symbol;  // listed type `record` (error context)
extern Value pointer_type_symbol;  // listed type `pointer`
extern Value nil_context_symbol;  // context of the nil assignment: `nil`

// --- operations used by assignment -------------------------------------------
// r.f := v: record (or pointer to a record), field symbol, value.  Returns
// value, or abort_value after "record variable expexted" / "bad field
// identifier".  Never allocates.
Value field_store(Value record, Value field, Value value);

// place holds a record: v must be a record with as many fields; it takes
// the place's descriptor and then occupies the place.  Otherwise "type
// mismatch" with `context` (the assignment builtin) and no value part.
// Returns value or abort_value.  Never allocates.
Value record_assign(Value* place, Value value, Value context);

// p := nil.  target is the address of the target expression; the place is
// resolved (and its container expressions evaluated) like every other
// place.  Sets the shared pointer object's target to nil.  Returns
// nil_value, or abort_value after "pointer variable expected" (context
// `nil`).  May collect.
Value nil_assign(const Value* target);

// Field lookup: index (1-based cell of the record object, i.e. 2..k+1) of
// field `field` in record r after following a pointer; 0 after a report
// (context `record`).  *rec receives the record itself.  Never allocates.
int field_cell(Value r, Value field, Value* rec);

// Number of entries of a stack object.
int stack_count(Value stack);

// The record constructor on a descriptor: a new record whose fields are
// the descriptor's prototypes evaluated in order.  May collect.
Value construct_record(Value descriptor);

// --- byte-string kernels (in place, never outside b[0..L-1]) -------------------------
// The L bytes as a little-endian number shifted by k bits (up for k > 0),
// truncated to L bytes; |k| >= 8L clears them all.
void shift_bytes(unsigned char* b, int L, long long k);
// Reverses every whole group of k bytes; k < 1 or k > L changes nothing.
void swap_byte_groups(unsigned char* b, int L, long long k);
