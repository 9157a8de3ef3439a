// Helpers shared by the data and file builtins: the argument expressions of
// a special-form call (kind 32 handlers read them unevaluated from the node
// at the top of eval_stack), evaluation into a stable slot, and places
// (where a builtin that changes a variable finds and stores its value).
#pragma once
#include "core/value.h"

// --- special-form arguments ----------------------------------------------------------
// The node of the running kind-32 handler: the eval_stack slot that holds it.
// Nested evaluations push and pop above it, so the slot stays valid for the
// whole call; the node itself moves, so read it through the slot each time.
struct SpecialCall { Value* slot; };
SpecialCall special_call();
// Number of argument expressions of the node (tags 10, 12, 14, 22).
int special_count(SpecialCall c);
// Argument expression i (1-based), or void_value beyond the count.
Value special_arg(SpecialCall c, int i);

// Pushes expr on arg_stack and evaluates it there; the slot then holds the
// result, which is also returned.  May collect.
Value push_evaluated(Value expr);

// --- places ---------------------------------------------------------------------------------
enum PlaceKind : int {
    place_none = 0,   // not a place
    place_cell,       // a variable's value cell or a frame slot
    place_element,    // a[i]: container and index on arg_stack
    place_subarray,   // a[i..j]: container and index pair on arg_stack
    place_field,      // r.f: record value and field symbol on arg_stack
    place_pointer,    // p^: the pointer on arg_stack
};
struct Place {
    int kind;
    Value* cell;      // place_cell: the cell (a symbol's value cell or an arg_stack slot)
    Value* first;     // node kinds: the evaluated container / record / pointer slot
    Value* second;    // element, sub-array, field: the index, pair or field symbol slot
};

// Resolves the target expression held in the stable slot expr (arg_stack or
// work_stack).  Node places push their evaluated parts on arg_stack (the
// caller restores arg_top afterwards).  Returns false when an evaluation
// aborted (already reported); a non-place gives kind place_none and true.
// May collect.
bool resolve_place(Value* expr, Place* p);

// The value now held by the place (for place_subarray: the container), or
// abort_value after a report (element and field lookups check as reading
// does).  Never allocates.
Value place_value(const Place& p);

// Stores v into a cell, element or field place.  Returns v, or abort_value
// after a report.  Never allocates.
Value place_store(const Place& p, Value v);

// --- byte-string places ---------------------------------------------------------------------
// The bytes [start, start + count) of the byte string (or string) in
// *holder, an arg_stack slot; the range always lies inside the object.
struct ByteRange {
    Value* holder;
    int start;
    int count;
};
inline unsigned char* range_bytes(const ByteRange& r) {
    return reinterpret_cast<unsigned char*>(string_bytes(*r.holder)) + r.start;
}
// Resolves argument expression i of the running special form as a place
// holding a byte string (with allow_string also a string): a variable, an
// element of a vector, or a slice b[i..j] of one.  False after a report
// (self: "byte_string expected": the expression) or after an evaluation
// that aborted.  Pushes on arg_stack; the caller restores arg_top.
// May collect.
bool byte_place(Value self, SpecialCall call, int i, bool allow_string, ByteRange* out);
