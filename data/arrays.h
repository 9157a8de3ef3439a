// Arrays, strings and byte strings as sequences: indexing and sub-arrays
// for reading and for assignment, the constructors behind the parser's
// nodes, the string builtins, Shell sort and the program-argument vector.
//
// data_register installs every symbol of the data-structure subsystem
// (arrays, strings, records, pointers, stacks, byte strings) in one go
// (data/data.cpp).
#pragma once
#include "core/value.h"

void data_register();

// --- unlisted builtins the parser's nodes call (set by data_register) ---------
extern Value string_conv_symbol;  // "string"     conversion node
extern Value string_alloc_symbol;  // "string[]"   variables of type string[n]
extern Value byte_string_conv_symbol;  // "byte_string" conversion node
extern Value byte_alloc_symbol;  // "$"          variables of type byte_string[n]
extern Value vector_symbol;  // "vector"     (a, b, ...) and {a, ...}
extern Value pair_symbol;  // "pair"       index pair i..j
extern Value make_stack_symbol;  // ""           constructor behind type stack
// Listed symbols of the subsystem that others refer to.
extern Value array_type_symbol;  // type `array`
extern Value string_type_symbol;  // type `string`
extern Value byte_string_type_symbol;  // type `byte_string`
extern Value argv_symbol;  // pseudo-variable `ARGV`

// --- stores used by assignment ------------------------------------------------
// The store behind a[i] := v, with the checks and messages of a[i] reading
// (context "array[ ]"); a string element takes the code of a character or
// the low byte of a fixnum.  Returns value, or abort_value after a report.
// Never allocates.
Value element_store(Value container, Value index, Value value);
// The store behind a[i..j] := v (context "array[..]"): copies
// min(j - i + 1, length(v)) elements of v over the container from i on.
// Returns value, or abort_value.  Never allocates.
Value subarray_store(Value container, Value pair, Value value);

// Element read a[i] (the handler's work without the stack convention).
// Returns abort_value after a report.  Never allocates.
Value element_fetch(Value container, Value index);

// An index pair (start, end) applied to a container of `length` elements:
// *start and *count describe a range that always lies inside the
// container (count may be 0).  False for a malformed pair (no report).
bool index_range(Value pair, int length, int* start, int* count);

// Number of elements of a vector, string or byte string; -1 for others.
int sequence_length(Value v);

// --- sorting --------------------------------------------------------------------
// cmp(t, y) < 0 moves y in front of t.  May collect when cmp does.
using SortCompare = int (*)(Value t, Value y);
// Shell sort of a[0..n-1] with the fixed gap table.  When cmp may collect,
// `a` must lie on work_stack (a place the collector updates but never moves)
// so that no element goes stale; the element being placed is kept in a
// work-stack slot meanwhile.  May collect (through cmp).
void shell_sort(Value* a, int n, SortCompare cmp);

// Byte-wise text comparison up to the first 0 byte (unsigned bytes; a
// prefix sorts first).  <0, 0, >0.
int compare_texts(const char* a, const char* b);

// --- program arguments ------------------------------------------------------------
// ARGV becomes a vector of new strings of the first (at most 64) texts.
// May collect.
void set_program_arguments(int count, const char* const* texts);
