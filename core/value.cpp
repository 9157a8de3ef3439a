// Constructors and copiers of Values (see value.h for the layouts).
#include "core/value.h"

#include <cstring>

#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/symbols.h"

// Builds objects in the heap or the static space and copies existing ones. A constructor works out
// the size in cells, allocates, then fills in the header and contents before anything else
// allocates. A heap allocation may collect and move objects, so sources pass through the staging
// buffer, which the collector sees through staged_values and staged_count, and addresses are taken
// again afterwards. Copying depends on object_cells, whose sizes must agree with those the
// constructors allocate.
Cell* block_base[symbol_block + 1];

namespace {

// A source that lies in the heap may move (or, in scratch_b, be overwritten)
// when the allocation collects, so it is staged here first.  Objects are at
// most one block (65536 cells), so this always suffices.
Cell staging[65536 + 8];

// Under gc_stress even an allocation that fits counts as one that may collect.
bool may_collect(int cells) { return !allocate_static && (gc_stress || cells > heap_room()); }

// Objects of these tags hold Values in their cells (after cell 0).
bool holds_values(unsigned tag) { return tag < tag_stream || (tag > tag_stream && tag <= tag_vector); }

// Allocates cells for tag and copies bytes from src to byte offset `at` of
// the new object; src may lie anywhere.  When the allocation may collect,
// the source is staged first; staged Values (whose first `skip` cells are
// raw) are roots of that collection, so they come out forwarded.
Value alloc_copy(unsigned tag, int cells, int at, const void* src, std::size_t bytes, Cell** out, int skip = 0) {
    const void* from = src;
    bool values = holds_values(tag);
    // Values are staged even from outside the heap, since what they refer to may move. Raw bytes
    // need it only when they lie in the heap themselves.
    if (bytes && may_collect(cells) && (values || heap_contains(src))) {
        std::memcpy(staging, src, bytes);
        from = staging;
        if (values) {
            staged_values = staging + skip;
            staged_count = static_cast<int>(bytes / sizeof(Cell)) - skip;
        }
    }
    Cell* p;
    Value v = heap_alloc(tag, cells, &p);
    // The staged range is withdrawn at once, so that a later collection does not treat old staging
    // contents as roots.
    staged_values = nullptr;
    staged_count = 0;
    if (bytes) std::memcpy(reinterpret_cast<char*>(p) + at, from, bytes);
    *out = p;
    return v;
}

Value alloc_static_or_heap(unsigned tag, int cells, Cell** out, bool is_static) {
    return is_static ? static_alloc(tag, cells, out) : heap_alloc(tag, cells, out);
}

}  // namespace

Value make_integer32_big(std::int32_t n) {
    // Negating as unsigned also covers the lowest int32, whose magnitude does not fit the signed
    // type. For -70000, m is 70000 and the digits are 4464 and 1, lowest first.
    std::uint32_t m = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    std::uint8_t sign = n < 0 ? sign_negative : sign_positive;
    if (m < 65536) return make_word(tag_fixnum, m ? sign : 0, m);
    Digit d[2] = {static_cast<Digit>(m), static_cast<Digit>(m >> 16)};
    return make_integer(sign, d, 2);
}

static Value make_integer_in(std::uint8_t sign, const Digit* digits, int len, bool is_static) {
    if (len <= 0) return zero_value;
    // A single digit fits in the word itself; the static variant still builds an object for it.
    if (len == 1 && !is_static) return make_word(tag_fixnum, digits[0] ? sign : 0, digits[0]);
    // Two digits share a cell, after one for the header: 3 digits take 2 + 1 = 3 cells.
    int cells = (len + 1) / 2 + 1;
    Cell* p;
    Value v;
    if (is_static || allocate_static) {
        v = static_alloc(tag_bignum, cells, &p);
        std::memcpy(p + 1, digits, static_cast<std::size_t>(len) * sizeof(Digit));
    } else if (!gc_stress && cells <= current_end - current_fill) {
        // Cannot collect: the digits stay where they are.
        v = heap_alloc(tag_bignum, cells, &p);
        std::memcpy(p + 1, digits, static_cast<std::size_t>(len) * sizeof(Digit));
    } else {
        v = alloc_copy(tag_bignum, cells, 4, digits, static_cast<std::size_t>(len) * sizeof(Digit), &p);
    }
    p[0] = make_header(tag_bignum, sign, static_cast<unsigned>(len));
    // An odd length leaves half of the last cell unused; it is cleared so that no leftover bits
    // remain in the object.
    if (len & 1) reinterpret_cast<Digit*>(p + 1)[len] = 0;
    return v;
}

Value make_integer_big(std::uint8_t sign, const Digit* digits, int len) {
    return make_integer_in(sign, digits, len, false);
}

Value make_integer_static(std::uint8_t sign, const Digit* digits, int len) {
    return make_integer_in(sign, digits, len, true);
}

static Value make_string_in(unsigned tag, const void* bytes, int n, bool is_static) {
    if (n < 0) n = 0;
    // The length is cut to what a 16-bit count can hold; longer input is shortened without a
    // report.
    if (n > 65535) n = 65535;
    // There is room for at least one 0 after the text: 3 bytes take 2 cells with one 0, 4 bytes
    // take 3 cells with four.
    int cells = n / 4 + 2;
    Cell* p;
    Value v;
    if (is_static || allocate_static) {
        v = static_alloc(tag, cells, &p);
        if (n && bytes) std::memcpy(p + 1, bytes, static_cast<std::size_t>(n));
        else if (n) std::memset(p + 1, 0, static_cast<std::size_t>(n));
    } else {
        // A null source is passed with size 0, so that nothing is staged or copied, and the bytes
        // are zeroed below.
        v = alloc_copy(tag, cells, 4, bytes, bytes ? static_cast<std::size_t>(n) : 0, &p);
        if (!bytes) std::memset(p + 1, 0, static_cast<std::size_t>(n));
    }
    p[0] = make_header(tag, 0, static_cast<unsigned>(n));
    // The terminating 0 and the rest of the last cell.
    std::memset(reinterpret_cast<char*>(p + 1) + n, 0, static_cast<std::size_t>((cells - 1) * 4 - n));
    return v;
}

Value make_string(unsigned tag, const void* bytes, int n) { return make_string_in(tag, bytes, n, false); }
Value make_string_static(unsigned tag, const void* bytes, int n) { return make_string_in(tag, bytes, n, true); }
Value make_string_text(const char* text) {
    return make_string_in(tag_string, text, static_cast<int>(std::strlen(text)), false);
}
Value make_string_zero(unsigned tag, int n) { return make_string_in(tag, nullptr, n, false); }

Value make_vector(int n) {
    if (n < 0) n = 0;
    // An empty vector still has one spare cell, as object_cells_quiet expects.
    int cells = n > 0 ? n + 1 : 2;
    Cell* p;
    Value v = heap_alloc(tag_vector, cells, &p);
    p[0] = make_header(tag_vector, 0, static_cast<unsigned>(n));
    for (int i = 1; i < cells; ++i) p[i] = zero_value;
    return v;
}

Value make_object(unsigned tag, int n, const Cell* src) {
    Cell* p;
    Value v = alloc_copy(tag, n + 1, 4, src, static_cast<std::size_t>(n) * 4, &p);
    p[0] = make_header(tag, 0, static_cast<unsigned>(n));
    return v;
}

Value make_object_plus1(unsigned tag, int n, const Cell* src) {
    Cell* p;
    // One cell more is copied than the header counts: n = 2 copies 3 cells into an object of 4.
    // This matches the tags sized as count + 2.
    Value v = alloc_copy(tag, n + 2, 4, src, static_cast<std::size_t>(n + 1) * 4, &p);
    p[0] = make_header(tag, 0, static_cast<unsigned>(n));
    return v;
}

Value make_object_from_stack(unsigned tag, int n) {
    Cell* p;
    Value v = heap_alloc(tag, n + 1, &p);
    p[0] = make_header(tag, 0, static_cast<unsigned>(n));
    // The arguments are read after the allocation, so no Value is held in a local across a
    // possible collection.
    for (int i = 1; i <= n; ++i) p[i] = arg_at(i - 1);
    return v;
}

Value make_call_node(Value sym, int n) {
    unsigned kind = symbol_kind_of(sym);
    bool builtin = is_builtin_kind(kind);
    // A builtin call without arguments needs no object: the symbol word with another tag is the
    // node.
    if (n == 0 && builtin) return with_tag(sym, tag_call0);
    Cell* p;
    Value v;
    if (builtin && (n == 1 || n == 2)) {
        unsigned tag = kind == sym_builtin ? (n == 1 ? tag_builtin_call1 : tag_builtin_call2)
                                           : (n == 1 ? tag_special_call1 : tag_special_call2);
        v = heap_alloc(tag, n + 1, &p);
        p[0] = sym;
        // The order is reversed from make_object_from_stack: with n = 2, cell 1 takes arg_at(1)
        // and cell 2 takes arg_at(0).
        for (int i = 1; i <= n; ++i) p[i] = arg_at(n - i);
        return v;
    }
    unsigned tag = !builtin ? tag_call : kind == sym_builtin ? tag_builtin_calln : tag_special_calln;
    v = heap_alloc(tag, n + 2, &p);
    p[0] = sym;
    // Cell 0 holds the symbol instead of a header, so the argument count needs a cell of its own,
    // where object_cells_quiet finds it.
    p[1] = make_fixnum(static_cast<std::uint16_t>(n));
    for (int i = 0; i < n; ++i) p[2 + i] = arg_at(n - 1 - i);
    return v;
}

Value make_stack() {
    Cell* p;
    Value v = heap_alloc(tag_stack, 3, &p);
    p[0] = make_header(tag_stack, 0, 0);
    p[1] = zero_value;
    p[2] = none_value;
    return v;
}

Value make_stream(std::uint32_t file, unsigned mode, bool is_static) {
    Cell* p;
    Value v = alloc_static_or_heap(tag_stream, 4, &p, is_static || allocate_static);
    p[0] = make_header(tag_stream, mode, 0);
    p[1] = 1;  // line_count
    // One store sets both 16-bit fields; on a little-endian machine the low half is the one at
    // index 0.
    p[2] = 10;  // current_char = line end, pending_token = 0
    p[3] = file;
    return v;
}

Value make_function(int p, int omissible, int q) {
    Cell* c;
    Value v = heap_alloc(tag_function, 5, &c);
    // The header count holds p, not a size; the object has 5 cells whatever p is.
    c[0] = make_header(tag_function, static_cast<unsigned>(omissible), static_cast<unsigned>(p));
    c[1] = make_fixnum(static_cast<std::uint16_t>(q));
    c[2] = arg_at(0);
    c[3] = arg_at(2);
    c[4] = arg_at(1);
    return v;
}

// Gives the size including cell 0, or -1 for a tag it does not know. A layout changed in a
// constructor must be changed here too, or copies come out too short or read past the object.
int object_cells_quiet(unsigned tag, const Cell* first) {
    switch (tag) {
    case 10:
    case 16:
        return 2;
    case 12:
    case 18:
        return 3;
    case 14:
    case 20:
    case 22:
        return payload_of(first[1]) + 2;
    case 24:
    case 26:
    case 28:
    case 30:
    case 36:
        return header_count(*first) + 1;
    case 32:
        return 5;
    case 34:
    case 48:
        return header_count(*first) + 2;
    case 38:
        return 3;
    case 40:
        return 4;
    case 50: {
        int n = header_count(*first);
        return n > 0 ? n + 1 : 2;
    }
    case 52:
    case 54:
        return header_count(*first) / 4 + 2;
    case 62:
        return (header_count(*first) + 1) / 2 + 1;
    default:
        // Bits 1 to 3 of the kind byte hold the number of cells after the header: a kind of 6
        // gives 3 + 1 = 4.
        if (tag >= 130 && (tag & 1) == 0) return ((header_kind(*first) >> 1) & 7) + 1;
        return -1;
    }
}

int object_cells(unsigned tag, const Cell* first) {
    int n = object_cells_quiet(tag, first);
    if (n >= 0) return n;
    // The name is looked up, not interned, so reporting the error creates no symbol.
    Value gc_sym = lookup_symbol("gc").sym;
    report_error(gc_sym ? gc_sym : void_value, err_internal, make_fixnum(static_cast<std::uint16_t>(tag)));
    return 0;
}

Value copy_object(const Cell* place) {
    Value v = *place;
    if (is_immediate(v)) return v;
    const Cell* o = value_address(v);
    int n = object_cells(tag_of(v), o);
    // Without a usable size the original is returned, shared and not copied.
    if (n <= 0) return v;
    Cell* p;
    // Cell 0 is a header or a call node's symbol, except in a general call
    // node, where it is the expression called.
    Value c = alloc_copy(tag_of(v), n, 0, o, static_cast<std::size_t>(n) * 4, &p, tag_of(v) == tag_call ? 0 : 1);
    return c;
}

// Elements are copied through work_stack, which keeps the new object (and
// so the copies made so far) reachable while the next copy allocates.
Value copy_deep(const Cell* place) {
    // Each level of nesting is a recursive call, so the depth is checked before any work is done.
    check_depth();
    Value c = copy_object(place);
    unsigned t = tag_of(c);
    // Other objects are copied one level deep and go on sharing what their cells refer to.
    if (t != tag_record && t != tag_vector) return c;
    int n = object_cells(t, value_address(c));
    if (n <= 1) return c;
    work_push(c);
    for (int i = 1; i < n; ++i) {
        // The address is worked out anew in each round, because copying the previous element may
        // have moved the container.
        Cell* elem = value_address(work_at(0)) + i;
        unsigned et = tag_of(*elem);
        if (et >= tag_record && et <= tag_byte_string && !is_immediate(*elem) && et != 49 && et != 51 && et != 53) {
            Value e = copy_deep(elem);
            // elem may be stale after the recursive call, so the store goes through the work stack
            // again.
            value_address(work_at(0))[i] = e;
        }
    }
    return work_pop();
}
