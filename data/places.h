// Byte-string places, shared by the data and file builtins that change the
// bytes of a variable in place.
#pragma once
#include "core/calls.h"
#include "core/value.h"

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
