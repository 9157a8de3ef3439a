// Arrays, strings and byte strings as sequences, and the registration of
// the whole data-structure subsystem.
#include "data/arrays.h"

#include <cstdio>
#include <cstring>

#include "arith/integer.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/handlers.h"
#include "data/places.h"
#include "data/records.h"

// Implements the operations on vectors, strings and byte strings: indexing, ranges, joining,
// splitting, case change, allocation and sorting. Arguments are read from arg_stack, the last one
// on top; the element and range operations use sequence_length as both type test and bound, and
// index_range to clip a range to it. Since allocation may collect and move objects, values that
// must outlive one wait in arg_stack or work_stack slots, and raw addresses are taken afresh
// afterwards. Sorting funnels into shell_sort, which gets its order from a comparison callback;
// the callback for user functions finds its function and argument slots in two static variables.
Value string_conv_symbol, string_alloc_symbol;
Value byte_string_conv_symbol, byte_alloc_symbol, vector_symbol, pair_symbol, make_stack_symbol;
Value array_type_symbol, string_type_symbol, byte_string_type_symbol, argv_symbol;

Value length_symbol, chr_symbol, ord_symbol, sort_symbol, concat_symbol, string_split_symbol;
Value toupper_symbol, tolower_symbol, substr_index_symbol, create_array_symbol, alloc_symbol;

namespace {

// The last entry is a sentinel: the gap search in shell_sort stops there for lengths up to 65535,
// the largest count a header can hold, so it needs no bound check on the table.
constexpr std::uint16_t shell_gaps[14] = {1, 3, 7, 17, 37, 83, 191, 421, 929, 2053, 4517, 9941, 21871, 65535};

// The longest text string_split takes, and its word table.  Module buffers
// rather than heap or scratch space: they must stay put while the words are
// turned into strings (each of which may collect).
constexpr int split_text_limit = 4998;
// The two extra bytes leave room for the terminating zero after a text of the full length.
char split_text[split_text_limit + 2];
// Words are separated by at least one character, so 4998 characters hold at most 2499 words; half
// the limit plus two entries is enough for both tables.
std::uint16_t split_start[split_text_limit / 2 + 2];
std::uint16_t split_length[split_text_limit / 2 + 2];

bool is_end_marker(Value v) { return v == syntax_end; }

// The deepest of n arguments, so that first[0] is the first one written in the call. For n = 0 the
// result points just above the top and must not be read.
Value* args_base(int n) { return arg_top - (n - 1); }

// Byte stored into a string element or a fill: a character's code or the
// low 8 bits of a fixnum's signed value; -1 for anything else.
int byte_of(Value v) {
    if (tag_of(v) == tag_char) return payload_of(v) & 0xFF;
    // Negative numbers wrap in two's complement: -1 gives 255, and 300 gives 44.
    if (tag_of(v) == tag_fixnum) return fixnum_value(v) & 0xFF;
    return -1;
}

}  // namespace

// Counts elements for vectors and bytes for both string kinds. The result -1 means "not a
// sequence", and callers use it as their type check.
int sequence_length(Value v) {
    switch (tag_of(v)) {
    case tag_vector:
        return header_count(*value_address(v));
    case tag_string:
    case tag_byte_string:
        return string_length(v);
    default:
        return -1;
    }
}

// Turns a 2-tuple of inclusive bounds into a start and a count that fit a sequence of the given
// length. On success start lies in 0..length and start + count does not exceed length, so callers
// can address the range without further checks. False means the pair is malformed; a range outside
// the sequence is not an error but is clipped.
bool index_range(Value pair, int length, int* start, int* count) {
    if (tag_of(pair) != tag_tuple || header_count(*value_address(pair)) != 2) return false;
    Value s = value_address(pair)[1];
    Value e = value_address(pair)[2];
    if (tag_of(s) != tag_fixnum) return false;
    // A negative start is clipped to 0, while a negative end becomes -1 and so yields an empty
    // range.
    int first = aux_of(s) ? 0 : payload_of(s);
    int last;
    if (tag_of(e) == tag_fixnum) {
        last = aux_of(e) ? -1 : payload_of(e);
    } else if (is_end_marker(e)) {
        last = length - 1;
    } else {
        return false;
    }
    if (last > length - 1) last = length - 1;
    // Makes the count come out as 0 rather than negative. With length 5 and bounds 7..9, last is
    // clipped to 4, first becomes 5 and the count is 4 - 5 + 1 = 0; bounds 1..3 give start 1 and
    // count 3.
    if (last < first) first = last + 1;
    *start = first;
    *count = last - first + 1;
    return true;
}

// --- a[i] -------------------------------------------------------------------------------
Value element_fetch(Value container, Value index) {
    // An operand that is already abort_value is passed on before the type checks, so it does not
    // raise a second error about a wrong type.
    if (container == abort_value || index == abort_value) return abort_value;
    int len = sequence_length(container);
    if (len < 0) return fail(index_symbol, err_array_or_string, container);
    // Indices are zero-based, and a fixnum covers every position a 16-bit count allows; a bignum
    // index is therefore rejected by its tag alone.
    if (tag_of(index) != tag_fixnum) return fail(index_symbol, err_int_pm16_expected, index);
    int i = fixnum_value(index);
    if (i < 0 || i >= len) return fail(index_symbol, err_index_range, index);
    switch (tag_of(container)) {
    case tag_vector:
        return value_address(container)[1 + i];
    case tag_string:
        return make_char(static_cast<unsigned char>(string_bytes(container)[i]));
    default:
        return make_fixnum(static_cast<unsigned char>(string_bytes(container)[i]));
    }
}

// Overwrites one element in place, so other references to the same object see the change. The
// result is the value as given, not the byte stored: putting 300 into a string writes byte 44 but
// returns 300.
Value element_store(Value container, Value index, Value value) {
    if (container == abort_value || index == abort_value || value == abort_value) return abort_value;
    int len = sequence_length(container);
    if (len < 0) return fail(index_symbol, err_array_or_string, container);
    if (tag_of(index) != tag_fixnum) return fail(index_symbol, err_int_pm16_expected, index);
    int i = fixnum_value(index);
    if (i < 0 || i >= len) return fail(index_symbol, err_index_range, index);
    if (tag_of(container) == tag_vector) {
        value_address(container)[1 + i] = value;
        return value;
    }
    int b = byte_of(value);
    if (b < 0) return fail(index_symbol, err_character_expected, value);
    string_bytes(container)[i] = static_cast<char>(b);
    return value;
}

// The container was pushed before the index, so it lies one below the top.
Value builtin_index(int) { return element_fetch(arg_at(1), arg_at(0)); }

// --- a[i..j] ----------------------------------------------------------------------------
Value builtin_subarray(int) {
    Value container = arg_at(1), pair = arg_at(0);
    if (container == abort_value || pair == abort_value) return abort_value;
    int len = sequence_length(container);
    if (len < 0) return fail(subarray_symbol, err_array_or_string, container);
    int start, count;
    if (!index_range(pair, len, &start, &count)) return fail(subarray_symbol, err_bad_subarray, void_value);
    if (tag_of(container) == tag_vector) {
        // An empty range gets a fresh empty vector, just as an empty range of a string gives an
        // empty string.
        if (count == 0) return make_vector(0);
        // The source address points into the heap object itself; make_object accepts that, as
        // make_string does below. The elements are copied as Values, so nested objects are shared
        // with the original.
        return make_object(tag_vector, count, value_address(container) + 1 + start);
    }
    return make_string(tag_of(container), string_bytes(container) + start, count);
}

// Copies elements over a range in place without changing the container's length. The shorter of
// range and value decides: storing 2 elements into the range 1..3 writes positions 1 and 2 and
// leaves position 3 alone, and surplus elements of the value are ignored.
Value subarray_store(Value container, Value pair, Value value) {
    if (container == abort_value || pair == abort_value || value == abort_value) return abort_value;
    int len = sequence_length(container);
    if (len < 0) return fail(subarray_symbol, err_array_or_string, container);
    int vlen = sequence_length(value);
    if (vlen < 0) return fail(subarray_symbol, err_array_or_string, value);
    bool container_vector = tag_of(container) == tag_vector;
    // Vectors hold cells and strings hold bytes, so the two do not mix; a string and a byte string
    // may be stored into each other.
    if (container_vector != (tag_of(value) == tag_vector)) return abort_with_error();
    int start, count;
    if (!index_range(pair, len, &start, &count)) return fail(subarray_symbol, err_bad_subarray, void_value);
    int n = count < vlen ? count : vlen;
    // The value may be the container itself, with overlapping ranges, which is why memmove is used
    // and not memcpy.
    if (n > 0) {
        if (container_vector)
            std::memmove(value_address(container) + 1 + start, value_address(value) + 1, n * sizeof(Cell));
        else std::memmove(string_bytes(container) + start, string_bytes(value), n);
    }
    return value;
}

// --- length, chr, ord ---------------------------------------------------------------------
Value builtin_length(int) {
    Value v = arg_at(0);
    switch (tag_of(v)) {
    case tag_vector:
    case tag_string:
    case tag_byte_string:
        return make_fixnum(sequence_length(v));
    case tag_record:
        return make_fixnum(header_count(*value_address(v)));
    case tag_stack:
        return make_integer32(stack_count(v));
    // An output stream reports its current position. For the others the size is found by seeking
    // to the end, and the old position is then restored so that the next read continues where it
    // was. The position is fetched first because without it there would be nothing to go back to.
    case tag_stream: {
        unsigned mode = stream_mode(v);
        std::FILE* f = stream_file(v);
        if (mode == 0 || (mode & mode_console) || !f) return abort_with_error();
        long pos = std::ftell(f);
        if (pos < 0) return abort_with_error();
        if (mode & mode_output) return make_integer_int64(pos);
        if (std::fseek(f, 0, SEEK_END) != 0) return abort_with_error();
        long size = std::ftell(f);
        std::fseek(f, pos, SEEK_SET);
        if (size < 0) return abort_with_error();
        return make_integer_int64(size);
    }
    default:
        if (v == abort_value) return abort_value;
        return make_fixnum(1);
    }
}

Value builtin_chr(int) {
    Value v = arg_at(0);
    if (v == abort_value) return abort_value;
    if (tag_of(v) == tag_char) return v;
    // Keeps the low 8 bits of the signed value: 321 is 0x141 and gives character 65.
    if (tag_of(v) == tag_fixnum) return make_char(static_cast<unsigned char>(fixnum_value(v) & 0xFF));
    return fail(chr_symbol, err_int_below_16_expected, v);
}

Value builtin_ord(int) {
    Value v = arg_at(0);
    if (v == abort_value) return abort_value;
    if (tag_of(v) == tag_char) return make_fixnum(payload_of(v));
    // Integers pass through unchanged, bignums included, so code may apply this to a value that is
    // already a number.
    if (is_integer_tag(tag_of(v))) return v;
    return fail(ord_symbol, err_character_expected, v);
}

// --- strings --------------------------------------------------------------------------------
Value builtin_concat(int n) {
    Value* first = args_base(n);
    long total = 0;
    for (int i = 0; i < n; ++i) {
        Value v = first[i];
        if (tag_of(v) == tag_string) total += string_length(v);
        else if (tag_of(v) == tag_char || tag_of(v) == tag_fixnum) total += 1;
        else return fail(concat_symbol, err_string_expected, v);
    }
    // The header keeps the length in 16 bits, so 65535 bytes is the limit.
    if (total >= 65536) return fail(concat_symbol, err_string_too_long, void_value);
    Value r = make_string_zero(tag_string, static_cast<int>(total));
    // The allocation may have moved the argument strings. They are read again from their slots,
    // and byte addresses are taken only from here on, where nothing allocates.
    first = args_base(n);
    char* out = string_bytes(r);
    for (int i = 0; i < n; ++i) {
        Value v = first[i];
        if (tag_of(v) == tag_string) {
            int len = string_length(v);
            std::memcpy(out, string_bytes(v), len);
            out += len;
        } else if (tag_of(v) == tag_char) {
            *out++ = static_cast<char>(payload_of(v));
        } else {
            *out++ = static_cast<char>(payload_of(v) & 0xFF);
        }
    }
    *out = 0;
    return r;
}

// Finds the first zero-based position of the second text in the first: "nan" in "banana" gives 2.
// An empty or longer search text gives -1, as does a text that does not occur. The comparison goes
// by length, so zero bytes inside the texts take part.
Value builtin_substr_index(int) {
    Value s = arg_at(1), t = arg_at(0);
    if (!is_text_tag(tag_of(s)) || !is_text_tag(tag_of(t))) {
        report_error(substr_index_symbol, err_string_expected, is_text_tag(tag_of(s)) ? t : s);
        return make_small_int(-1);
    }
    int ls = string_length(s), lt = string_length(t);
    if (lt == 0 || lt > ls) return make_small_int(-1);
    const char* a = string_bytes(s);
    const char* b = string_bytes(t);
    for (int i = 0; i + lt <= ls; ++i)
        if (std::memcmp(a + i, b, lt) == 0) return make_fixnum(static_cast<std::uint16_t>(i));
    return make_small_int(-1);
}

Value builtin_string_split(int n) {
    Value* first = args_base(n);
    Value s = first[0];
    if (tag_of(s) != tag_string) return fail(string_split_symbol, err_string_expected, s);
    bool separator[256] = {};
    if (n >= 2) {
        Value sep = first[1];
        if (tag_of(sep) != tag_string) return fail(string_split_symbol, err_string_expected, sep);
        // Each byte of the second argument is a separator of its own, not part of a longer
        // delimiter. The scan stops at the first zero byte.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(string_bytes(sep)); *p; ++p)
            separator[*p] = true;
    } else {
        separator[' '] = separator['\t'] = separator['\n'] = true;
    }
    int len = string_length(s);
    if (len > split_text_limit) return fail(string_split_symbol, err_string_too_long, make_fixnum(len));
    std::memcpy(split_text, string_bytes(s), len);
    split_text[len] = 0;
    int words = 0;
    int i = 0;
    // Runs of separators produce no empty words. For "ab  c" the loop records start 0 with length
    // 2, then start 4 with length 1. A zero byte in the text ends the scan early.
    while (i < len && split_text[i]) {
        unsigned char c = static_cast<unsigned char>(split_text[i]);
        if (separator[c]) {
            ++i;
            continue;
        }
        int b = i;
        while (i < len && split_text[i] && !separator[static_cast<unsigned char>(split_text[i])]) ++i;
        split_start[words] = static_cast<std::uint16_t>(b);
        split_length[words] = static_cast<std::uint16_t>(i - b);
        ++words;
    }
    // Finished words wait on work_stack, because making the next word or the vector may collect.
    // Word w lies at mark[1 + w], and the slots are released only once the vector holds the words.
    Value* mark = work_top;
    for (int w = 0; w < words; ++w) {
        Value str = make_string(tag_string, split_text + split_start[w], split_length[w]);
        work_push(str);
    }
    Value v = make_vector(words);
    for (int w = 0; w < words; ++w) value_address(v)[1 + w] = mark[1 + w];
    work_top = mark;
    return v;
}

static Value change_case(Value self, bool upper) {
    Value v = arg_at(0);
    if (v == abort_value) return abort_value;
    unsigned lo = upper ? 'a' : 'A', hi = upper ? 'z' : 'Z';
    if (tag_of(v) == tag_char || tag_of(v) == tag_fixnum) {
        unsigned c = payload_of(v);
        // Upper and lower case of an ASCII letter differ only in bit 0x20: 'a' is 0x61 and 'A' is
        // 0x41. The range test keeps other characters from being flipped.
        if (c >= lo && c <= hi) c ^= 0x20;
        return make_char(static_cast<unsigned char>(c & 0xFF));
    }
    if (tag_of(v) != tag_string) return fail(self, err_string_expected, v);
    // The case change is made in a copy, so the argument string keeps its contents.
    Value r = copy_object(arg_top);
    char* p = string_bytes(r);
    int len = string_length(r);
    for (int i = 0; i < len; ++i) {
        unsigned c = static_cast<unsigned char>(p[i]);
        if (c >= lo && c <= hi) p[i] = static_cast<char>(c ^ 0x20);
    }
    return r;
}

Value builtin_toupper(int) { return change_case(toupper_symbol, true); }
Value builtin_tolower(int) { return change_case(tolower_symbol, false); }

// --- sort -----------------------------------------------------------------------------------
static int default_number_order(Value t, Value y) { return compare_numbers(y, t); }
// The operands are swapped to suit shell_sort, where a negative result moves y ahead of t. For t =
// "b" and y = "a" the difference is negative, so "a" goes first and the order is ascending.
static int default_text_order(Value t, Value y) { return compare_texts(string_bytes(y), string_bytes(t)); }

static Value user_order_function;  // symbol of the running sort's compare function
static Value* user_order_args;  // two work_stack slots

// Calls the user's function with t and y and reduces its integer result to a sign; a negative one
// puts y ahead of t. The arguments are passed in work_stack slots because the interpreted call may
// collect. A result that is not an integer is reported and counts as equal.
static int user_order(Value t, Value y) {
    user_order_args[0] = t;
    user_order_args[1] = y;
    Value r = call_user_function(user_order_function, user_order_args, 2);
    if (tag_of(r) == tag_fixnum) return payload_of(r) == 0 ? 0 : aux_of(r) ? -1 : 1;
    if (tag_of(r) == tag_bignum) return value_is_negative(r) ? -1 : 1;
    report_error(sort_symbol, err_internal, make_fixnum(tag_of(r)));
    return 0;
}

// Receives its operands unevaluated, so that it can tell a place from a plain expression and sort
// the stored vector itself. With one operand the order is ascending by number or text; with two
// the second names a compare function.
Value builtin_sort(int) {
    SpecialCall call = special_call();
    int nargs = special_count(call);
    ArgMark mark;
    Value* expr;
    Place place;
    if (!special_place(call, 1, &place, &expr)) { return abort_with_error(); }
    Value vec;
    int start = 0, count = 0;
    bool temporary = false;
    if (place.kind == place_none) {
        // Not a place (a vector literal, a call): the value is sorted as a
        // temporary and returned, without evaluating the expression twice.
        vec = push_evaluated(*expr);
        if (vec == abort_value) { return abort_with_error(); }
        if (tag_of(vec) != tag_vector) { return fail(sort_symbol, err_vector_expected, *expr); }
        count = sequence_length(vec);
        temporary = true;
    } else if (place.kind == place_subarray) {
        vec = *place.first;
        if (tag_of(vec) != tag_vector) { return fail(sort_symbol, err_vector_expected, *expr); }
        if (!index_range(*place.second, sequence_length(vec), &start, &count)) {
            return fail(subarray_symbol, err_bad_subarray, void_value);
        }
    } else {
        vec = place_value(place);
        if (vec == abort_value) { return abort_with_error(); }
        if (tag_of(vec) != tag_vector) { return fail(sort_symbol, err_vector_expected, *expr); }
        count = sequence_length(vec);
    }
    arg_push(vec);
    // The vector is reached through this slot from here on, since evaluating the second operand or
    // running the compare function may move it.
    Value* vslot = arg_top;

    if (nargs < 2) {
        // Default order: in place, nothing allocates.
        if (count > 0) {
            Value* a = value_address(*vslot) + 1 + start;
            SortCompare cmp;
            // The first element selects the order and the rest must match it. The checks finish
            // before the first move, so a mixed vector is refused with its order untouched.
            if (is_number_tag(tag_of(a[0]))) {
                if (!check_number_args(sort_symbol, a, count)) { return abort_with_error(); }
                cmp = default_number_order;
            } else if (tag_of(a[0]) == tag_string) {
                for (int i = 1; i < count; ++i)
                    if (tag_of(a[i]) != tag_string) { return abort_with_error(); }
                cmp = default_text_order;
            } else {
                return abort_with_error();
            }
            shell_sort(a, count, cmp);
        }
    } else {
        Value f = push_evaluated(special_arg(call, 2));
        if (f == abort_value) { return abort_with_error(); }
        bool good = tag_of(f) == tag_symbol && symbol_kind_of(f) == sym_function &&
            tag_of(symbol_value(f)) == tag_function && header_count(*value_address(symbol_value(f))) == 2;
        if (!good) { return fail(sort_symbol, "bad compare function", f); }
        // Besides the copied elements, two slots are needed for the compare arguments; the margin
        // of 32 also covers the slot that shell_sort pushes.
        long room = eval_top - work_top - 1;
        if (count + 2 + 32 > room) {
            report_error(sort_symbol, err_memory_for_evaluation, void_value);
        } else if (count > 1) {
            // Each comparison runs interpreted code that may collect: sort a
            // copy on work_stack (the collector updates it in place) and
            // write it back into the vector object, which never changes
            // length, once the order is settled.
            Value* wmark = work_top;
            // The compare function may itself call sort with another function. The outer sort's
            // settings are therefore saved and put back on both ways out; after an exception the
            // vector still has its old order, because the copy was not written back.
            Value saved_function = user_order_function;
            Value* saved_args = user_order_args;
            work_push(zero_value);
            work_push(zero_value);
            user_order_args = work_top - 1;
            Value* copy = work_top + 1;
            Value* a = value_address(*vslot) + 1 + start;
            for (int i = 0; i < count; ++i) work_push(a[i]);
            user_order_function = f;
            try {
                shell_sort(copy, count, user_order);
            } catch (...) {
                user_order_function = saved_function;
                user_order_args = saved_args;
                throw;
            }
            user_order_function = saved_function;
            user_order_args = saved_args;
            Value target = *vslot;
            // The target is read again after the comparisons, and the range is checked against it
            // once more before it is overwritten.
            if (tag_of(target) == tag_vector && start + count <= sequence_length(target)) {
                a = value_address(target) + 1 + start;
                for (int i = 0; i < count; ++i) a[i] = copy[i];
            }
            work_top = wmark;
        }
    }
    // For a place the expression is evaluated after the sort, so that the result shows the new
    // order; for a subarray that is the sorted range.
    Value r = temporary ? *vslot : eval(expr);
    return r;
}

// --- constructors ---------------------------------------------------------------------------
Value builtin_vector(int n) {
    Value v = make_vector(n);
    // The arguments are read after the allocation, when their slots hold the current references.
    Value* first = args_base(n);
    for (int i = 0; i < n; ++i) value_address(v)[1 + i] = first[i];
    return v;
}

// The address is that of the deeper slot, so the two cells are copied in the order written. The
// result is the 2-tuple that index_range takes apart.
Value builtin_pair(int) { return make_object(tag_tuple, 2, &arg_at(1)); }

// A vector of n copies of the value in *init (a stable slot).  Immediates,
// pointers, stacks and streams are stored as they are; aggregates are
// copied deeply once per element.  May collect.
static Value filled_vector(int n, const Value* init) {
    Value v = make_vector(n);
    // Read only after make_vector, which may have moved the object that the slot refers to.
    Value x = *init;
    bool shared = is_immediate(x) || tag_of(x) == tag_stream;
    if (shared) {
        // make_vector already fills the elements with zero_value, so that case needs no loop.
        if (x != zero_value)
            for (int i = 0; i < n; ++i) value_address(v)[1 + i] = x;
        return v;
    }
    work_push(v);
    Value* slot = work_top;
    for (int i = 0; i < n; ++i) {
        // The copy is made in a statement of its own, before the vector's address is computed;
        // copy_deep may collect and would leave an address taken earlier stale.
        Value c = copy_deep(init);
        value_address(*slot)[1 + i] = c;
    }
    v = *slot;
    work_pop();
    return v;
}

Value builtin_create_array(int n) {
    Value* first = args_base(n);
    if (!is_nonnegative_fixnum(first[0])) return fail(create_array_symbol, err_int16_expected, first[0]);
    int count = payload_of(first[0]);
    if (n < 2) return make_vector(count);
    return filled_vector(count, &first[1]);
}

// The length must be a nonnegative fixnum, which limits it to 65535. A fill of 0 needs no work, as
// the bytes start out zero.
static Value filled_text(unsigned tag, Value length, int fill, Value context) {
    if (!is_nonnegative_fixnum(length)) return fail(context, err_int16_expected, length);
    int n = payload_of(length);
    Value r = make_string_zero(tag, n);
    if (fill) std::memset(string_bytes(r), fill, n);
    return r;
}

Value builtin_string_alloc(int) { return filled_text(tag_string, arg_at(0), ' ', string_alloc_symbol); }
Value builtin_byte_alloc(int) { return filled_text(tag_byte_string, arg_at(0), 0, byte_alloc_symbol); }

Value builtin_alloc(int n) {
    Value* first = args_base(n);
    Value type = first[0];
    // A missing third argument, or one that is neither character nor fixnum, gives -1, which
    // selects the default fill: a space for strings, zero for byte strings. Arrays ignore this
    // byte and use the argument itself as the initial element.
    int fill = n >= 3 ? byte_of(first[2]) : -1;
    if (type == array_type_symbol) {
        if (!is_nonnegative_fixnum(first[1])) return fail(create_array_symbol, err_int16_expected, first[1]);
        if (n < 3) return make_vector(payload_of(first[1]));
        return filled_vector(payload_of(first[1]), &first[2]);
    }
    if (type == string_type_symbol)
        return filled_text(tag_string, first[1], fill >= 0 ? fill : ' ', string_alloc_symbol);
    if (type == byte_string_type_symbol)
        return filled_text(tag_byte_string, first[1], fill >= 0 ? fill : 0, byte_alloc_symbol);
    return fail(alloc_symbol, "inadmissible first argument", type);
}

Value builtin_string_conv(int) {
    Value v = arg_at(0);
    if (v == abort_value) return abort_value;
    // Only the tag of the reference changes and no bytes are copied, so a later store through
    // either reference shows in both.
    if (is_text_tag(tag_of(v))) return with_tag(v, tag_string);
    return fail(string_conv_symbol, err_byte_string_expected, v);
}

// --- shared sorting -----------------------------------------------------------------------------
int compare_texts(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q) ++p, ++q;
    return static_cast<int>(*p) - static_cast<int>(*q);
}

// Sorts in place by insertion over shrinking gaps. The length may be at most 65535, and a must
// stay put while cmp runs, so a comparison that may collect needs its array on work_stack. The
// element being placed is kept in a work_stack slot for the same reason.
void shell_sort(Value* a, int n, SortCompare cmp) {
    if (n < 2) return;
    work_push(zero_value);
    Value* t = work_top;
    int k = 0;
    while (shell_gaps[k] < n) ++k;
    // Starts with the largest gap below n: for n = 10 the gaps are 7, 3 and 1. The final pass with
    // gap 1 completes the order.
    for (int g = k - 1; g >= 0; --g) {
        int h = shell_gaps[g];
        for (int j = n - h - 1; j >= 0; --j) {
            // Here the array is a permutation of what it held: a reset
            // leaves every element in it.
            poll_interrupts();
            *t = a[j];
            int e = j + h;
            // Elements that belong before *t move down one gap until its position is found. With
            // gap 1, {3, 1, 2} first leaves 1 before 2, then shifts both down and puts 3 last.
            // Equal elements stop the loop and are not exchanged.
            while (e < n && cmp(*t, a[e]) < 0) {
                a[e - h] = a[e];
                e += h;
            }
            a[e - h] = *t;
        }
    }
    work_pop();
}

// --- program arguments ------------------------------------------------------------------------------
void set_program_arguments(int count, const char* const* texts) {
    if (count > 64) count = 64;
    if (count < 0) count = 0;
    Value* mark = work_top;
    for (int i = 0; i < count; ++i) work_push(make_string_text(texts[i]));
    Value v = make_vector(count);
    for (int i = 0; i < count; ++i) value_address(v)[1 + i] = mark[1 + i];
    work_top = mark;
    set_symbol_value(argv_symbol, v);
}

// --- registration ---------------------------------------------------------------------------------
