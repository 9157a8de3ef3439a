// Stacks: entries in chunks of 32, each chunk a vector of 33 elements whose
// last element links to the chunk below.  The header's flag byte counts the
// entries of the top chunk (0..31), its count the full chunks; cell 2 is the
// top chunk or none_value when the stack is empty.
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "data/handlers.h"
#include "data/records.h"

// Implements push, pop, top, reset, the empty test and conversion to an array for stack objects.
// The fill, the count of full chunks and the top-chunk cell must change together, because the
// number of entries is computed from them. A fill of 0 means either an empty stack or a full top
// chunk, and only the top-chunk cell tells which. Push links a new chunk above the old top, and
// pop unlinks a chunk once its last entry has gone.
Value stack_push_symbol, stack_pop_symbol, stack_top_symbol, stack_reset_symbol;
Value stack2array_symbol, stack_empty_symbol;

namespace {

constexpr int chunk_entries = 32;

unsigned top_fill(Value s) { return header_flag(*value_address(s)); }
unsigned full_chunks(Value s) { return header_count(*value_address(s)); }
Value top_chunk(Value s) { return value_address(s)[2]; }

void empty_stack(Value s) {
    Cell* c = value_address(s);
    set_header_flag(c, 0);
    set_header_count(c, 0);
    c[1] = zero_value;
    c[2] = none_value;
}

}  // namespace

// With 33 entries there is one full chunk and a fill of 1, so 32 * 1 + 1 = 33. At 32 the full top
// chunk is already in the count and the fill is 0.
int stack_count(Value s) {
    if (top_chunk(s) == none_value) return 0;
    return chunk_entries * static_cast<int>(full_chunks(s)) + static_cast<int>(top_fill(s));
}

Value builtin_make_stack(int) { return make_stack(); }

Value builtin_stack_push(int) {
    Value s = arg_at(1), v = arg_at(0);
    if (v == abort_value || s == abort_value) return abort_value;
    if (tag_of(s) != tag_stack) return fail(stack_push_symbol, err_stack_variable, void_value);
    unsigned f = top_fill(s);
    // Tested only where a new chunk would be needed, so a stack ends at 65535 * 32 = 2097120
    // entries and the chunk count stays within 16 bits.
    if (f == 0 && top_chunk(s) != none_value && full_chunks(s) == 0xFFFF)
        return fail(stack_push_symbol, err_stack_too_big, void_value);
    if (f == 0) {
        Value chunk = make_vector(chunk_entries + 1);
        // make_vector may collect and move the stack, so s is read again from its argument slot,
        // as v is below.
        s = arg_at(1);
        // For the first chunk this link is none_value, which later tells pop that the stack has
        // run empty.
        value_address(chunk)[1 + chunk_entries] = top_chunk(s);
        value_address(s)[2] = chunk;
    }
    v = arg_at(0);
    value_address(top_chunk(s))[1 + f] = v;
    Cell* c = value_address(s);
    if (f < chunk_entries - 1) {
        set_header_flag(c, f + 1);
    } else {
        set_header_flag(c, 0);
        set_header_count(c, full_chunks(s) + 1);
    }
    return v;
}

namespace {

Value stack_take(Value self, bool remove) {
    Value s = arg_at(0);
    if (s == abort_value) return abort_value;
    if (tag_of(s) != tag_stack) return fail(self, err_stack_variable, void_value);
    Value chunk = top_chunk(s);
    if (chunk == none_value) return fail(self, err_stack_empty, void_value);
    unsigned f = top_fill(s);
    // Fill 0 on a non-empty stack means a full top chunk, so the newest entry is at index 31.
    unsigned e = f == 0 ? chunk_entries - 1 : f - 1;
    Value entry = value_address(chunk)[1 + e];
    if (remove) {
        Cell* c = value_address(s);
        value_address(chunk)[1 + e] = zero_value;  // no stale reference keeps it alive
        set_header_flag(c, e);
        // Taking an entry from a full chunk makes it partial: 64 entries (count 2, fill 0) become
        // count 1, fill 31.
        if (e == chunk_entries - 1) set_header_count(c, full_chunks(s) - 1);
        // The chunk's only entry was taken, so the full chunk below becomes the top, matching the
        // fill of 0 just set.
        if (e == 0) c[2] = value_address(chunk)[1 + chunk_entries];
        if (c[2] == none_value) empty_stack(s);
    }
    return entry;
}

}  // namespace

Value builtin_stack_pop(int) { return stack_take(stack_pop_symbol, true); }
Value builtin_stack_top(int) { return stack_take(stack_top_symbol, false); }

Value builtin_stack_reset(int) {
    Value s = arg_at(0);
    if (s == abort_value) return abort_value;
    if (tag_of(s) != tag_stack) return fail(stack_reset_symbol, err_stack_variable, void_value);
    empty_stack(s);
    return zero_value;
}

Value builtin_stack_empty(int) {
    Value s = arg_at(0);
    if (s == abort_value) return abort_value;
    if (tag_of(s) != tag_stack) return fail(stack_empty_symbol, err_stack_variable, void_value);
    return make_boolean(top_chunk(s) == none_value);
}

Value builtin_stack2array(int) {
    Value s = arg_at(0);
    if (s == abort_value) return abort_value;
    if (tag_of(s) != tag_stack) return fail(stack2array_symbol, err_stack_variable, void_value);
    int m = stack_count(s);
    if (m > block_cells || m > 0xFFFF) return fail(stack2array_symbol, err_stack_too_big, void_value);
    Value v = make_vector(m);
    s = arg_at(0);
    Value chunk = top_chunk(s);
    // Filled from the last element down, since chunks link only downwards. With 33 entries,
    // element 32 comes from the top chunk, then the walk moves to the chunk below for 31 to 0.
    int in_chunk = top_fill(s) == 0 ? chunk_entries : static_cast<int>(top_fill(s));
    for (int i = m - 1; i >= 0; --i) {
        if (in_chunk == 0) {
            chunk = value_address(chunk)[1 + chunk_entries];
            in_chunk = chunk_entries;
        }
        --in_chunk;
        value_address(v)[1 + i] = value_address(chunk)[1 + in_chunk];
    }
    // The conversion consumes the stack, but only after every entry has been copied; the failures
    // above leave it intact.
    empty_stack(s);
    return v;
}
