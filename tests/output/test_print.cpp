// Printed forms of values, readable and plain, with widths and groups, and
// the unwrapping of formatted values (tuples).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "output/format.h"
#include "output/print.h"
#include "output/text.h"
#include "tests/support/runtime.h"

namespace {

// Readable output is the resting state in these tests. The helper printed() returns to it after
// each call, and a test that changes the mode directly sets it back itself.
void fresh_runtime() {
    test_fresh_runtime();
    print_base = 10;
    readable_output = true;
}

// The mode is a global read while printing, so it is set first. Afterwards it becomes true, not
// its earlier value, so a caller working in plain mode would lose that setting.
std::string printed(Value v, bool readable) {
    readable_output = readable;
    TempStream t;
    print_value(t.stream, v);
    readable_output = true;
    return t.text();
}

// Objects are built from Values on the work stack so that no Value is held
// in a local across an allocation.
Value vector_of(const std::vector<Value>& items) {
    // The items go on the work stack before make_vector because that call may collect and move
    // them. After it, the copies in items may be stale, so the elements are read back from the
    // stack.
    for (Value v : items) work_push(v);
    Value vec = make_vector(static_cast<int>(items.size()));
    // The last item lies at work_top[0], so with three items the first is at work_top[-2].
    // Elements start at cell 1 of the vector. The casts keep the index signed, as an unsigned
    // difference could not go negative.
    for (size_t i = 0; i < items.size(); ++i)
        value_address(vec)[1 + i] = work_top[-(static_cast<int>(items.size()) - 1 - static_cast<int>(i))];
    work_top -= items.size();
    return vec;
}

Value tuple_of(const std::vector<Value>& cells) {
    // Pushing from last to first leaves cells[0] on top of the argument stack, and that cell
    // becomes the formatted value itself.
    for (size_t i = cells.size(); i-- > 0;) arg_push(cells[i]);
    Value t = make_object_from_stack(tag_tuple, static_cast<int>(cells.size()));
    // Building the tuple leaves its arguments on the stack, so the same number must be dropped to
    // keep it balanced.
    arg_drop(static_cast<int>(cells.size()));
    return t;
}

Value bytes_of(const std::vector<unsigned char>& b) {
    return make_string(tag_byte_string, b.data(), static_cast<int>(b.size()));
}

}  // namespace

TEST(PrintValue, ReadableAndPlainFormsOfEveryKind) {
    fresh_runtime();
    // Each value is made right before it is printed: any constructor may
    // collect (every time under QALDOR_GC_STRESS), so none is held across
    // the making of another.
    struct Case {
        const char* name;
        Value (*make)();
        const char* readable;
        const char* plain;
    };
    // Bytes are grouped in pairs from the left, so five bytes end in a short group: 0102_0304_05.
    // A vector of one element is written with braces instead of parentheses. A zero byte or
    // character prints as a blank in plain mode, while readable mode writes the lone character as
    // chr(0).
    const Case cases[] = {
        {"string", [] { return make_string_text("abc"); }, "\"abc\"", "abc"},
        {"empty string", [] { return make_string_text(""); }, "\"\"", ""},
        {"string with zero byte", [] { return make_string(tag_string, "a\0b", 3); }, "\"a b\"", "a b"},
        {"char", [] { return make_char('a'); }, "'a'", "a"},
        {"char 10", [] { return make_char(10); }, "chr(10)", "\n"},
        {"char 127", [] { return make_char(127); }, "chr(127)", "\x7f"},
        {"char 0", [] { return make_char(0); }, "chr(0)", " "},
        {"true", [] { return true_value; }, "true", "true"},
        {"false", [] { return false_value; }, "false", "false"},
        {"fixnum", [] { return make_fixnum(42); }, "42", "42"},
        {"negative", [] { return make_small_int(-7); }, "-7", "-7"},
        {"byte string",
         [] {
             return bytes_of({1, 2, 3, 4, 5});
         },
         "$0102_0304_05", "0102_0304_05"},
        {"empty byte string", [] { return bytes_of({}); }, "$", ""},
        {"empty vector", [] { return make_vector(0); }, "()", "()"},
        {"one element", [] { return vector_of({make_fixnum(5)}); }, "{5}", "{5}"},
        {"vector",
         [] {
             return vector_of({make_fixnum(1), make_fixnum(2), make_fixnum(3)});
         },
         "(1, 2, 3)", "(1, 2, 3)"},
        {"record",
         [] {
             // The count of 2 leaves out the leading cell, which is only a filler: the printed
             // record shows cells[1] and cells[2].
             Cell cells[3] = {zero_value, make_fixnum(1), make_fixnum(2)};
             return make_object_plus1(tag_record, 2, cells);
         },
         "&(1, 2)", "&(1, 2)"},
        {"nil pointer",
         [] {
             Cell cells[3] = {zero_value, nil_value, nil_value};
             return make_object_plus1(tag_pointer, 2, cells);
         },
         "nil", "nil"},
        {"symbol", [] { return nil_value; }, "nil", "nil"},
    };
    for (const Case& c : cases) {
        // The value is made anew for each mode, so the second print does not depend on an object
        // that the first may have let move.
        EXPECT_EQ(printed(c.make(), true), c.readable) << c.name;
        EXPECT_EQ(printed(c.make(), false), c.plain) << c.name;
    }
}

TEST(PrintValue, ElementsAreReadableEvenInPlainMode) {
    fresh_runtime();
    // The string stays on the work stack until the vector holds it. It is read with work_at(0)
    // only when the item list is built, and vector_of leaves the stack as it found it, so the
    // later pop removes this same string.
    work_push(make_string_text("a"));
    Value v = vector_of({make_fixnum(1), work_at(0), make_char('b')});
    work_pop();
    // The mode is set by hand and not through printed(), because that helper would overwrite the
    // flag the test checks after printing.
    readable_output = false;
    TempStream t;
    print_value(t.stream, v);
    EXPECT_FALSE(readable_output) << "the vector print must restore the mode";
    readable_output = true;
    EXPECT_EQ(t.text(), "(1, \"a\", 'b')");
}

TEST(PrintValue, UnknownKindsUseTheObjectForm) {
    fresh_runtime();
    Value stack = make_stack();
    // The number is the whole Value as one word: tag in the top byte, aux in the next, payload
    // below. Tag 1, aux 2 and payload 3 would print as 1020003, without leading zeros.
    char expect[64];
    std::snprintf(expect, sizeof expect, "<STACK:%X>",
                  (unsigned(tag_of(stack)) << 24) | (unsigned(aux_of(stack)) << 16) | payload_of(stack));
    EXPECT_EQ(printed(stack, true), expect);
    Cell target_cells[3] = {zero_value, make_fixnum(1), make_fixnum(2)};
    Value rec = make_object_plus1(tag_record, 2, target_cells);
    work_push(rec);
    // The pointer is first built with nil cells and gets its target only after the allocation,
    // when the final address of rec is known. The expected text must also wait until then, as it
    // contains that address.
    Cell ptr_cells[3] = {zero_value, nil_value, nil_value};
    Value ptr = make_object_plus1(tag_pointer, 2, ptr_cells);  // may move rec
    rec = work_pop();
    value_address(ptr)[2] = rec;
    std::snprintf(expect, sizeof expect, "<PTR^%X>",
                  (unsigned(tag_of(rec)) << 24) | (unsigned(aux_of(rec)) << 16) | payload_of(rec));
    EXPECT_EQ(printed(ptr, true), expect);
}

// A tuple is a formatted value: [value, width, base, group, digits].
TEST(PrintValue, FormattedValuesApplyTheirFields) {
    fresh_runtime();
    struct Case {
        const char* name;
        std::vector<Value> cells;
        bool string_value;
        const char* expect;
    };
    // A zero cell leaves its field at the default, while none_value as the group turns separators
    // off. The table holds only numbers and constants; strings are made inside the loop, just
    // before their tuple.
    const Case cases[] = {
        {"width", {make_fixnum(5), make_small_int(4)}, false, "   5"},
        {"left width", {make_fixnum(5), make_small_int(-4)}, false, "5   "},
        {"base 16", {make_fixnum(255), zero_value, make_fixnum(16)}, false, "FF"},
        {"bad base keeps the print base", {make_fixnum(255), zero_value, make_fixnum(3)}, false, "255"},
        {"group none", {make_fixnum(12345), zero_value, zero_value, none_value}, false, "12345"},
        {"group 2", {make_fixnum(12345), zero_value, zero_value, make_fixnum(2)}, false, "1_23_45"},
        {"digits", {make_fixnum(5), zero_value, zero_value, none_value, make_fixnum(4)}, false, "0005"},
        {"no fields", {make_fixnum(7)}, false, "7"},
        {"string right", {zero_value, make_small_int(6)}, true, "   abc"},
        {"string left", {zero_value, make_small_int(-6)}, true, "abc   "},
        {"string narrow", {zero_value, make_small_int(2)}, true, "abc"},
    };
    for (const Case& c : cases) {
        // The table is const, so the string is put into a copy of the cells.
        std::vector<Value> cells = c.cells;
        if (c.string_value) cells[0] = make_string_text("abc");
        Value t = tuple_of(cells);
        EXPECT_EQ(printed(t, false), c.expect) << c.name;
    }
    // Byte strings take their group from the fourth cell.
    Value b = bytes_of({1, 2, 3, 4, 5});
    // A group cell of zero removes the separators a byte string has by default, so ten hex digits
    // run together.
    Value t = tuple_of({b, zero_value, zero_value, zero_value});
    EXPECT_EQ(printed(t, false), "0102030405");
}

TEST(PrintValue, ReadableStringsWrapWithBackslash) {
    fresh_runtime();
    std::string s(100, 'x');
    Value v = make_string(tag_string, s.data(), 100);
    // Longer than a line: a line end first, then 77 characters after the
    // quote, a backslash, and the rest.
    std::string expect = "\n\"" + std::string(77, 'x') + "\\\n" + std::string(23, 'x') + "\"";
    // The quote, 77 characters and the backslash fill 79 columns, and the other 23 characters
    // follow on the next line. Plain mode needs no quote or mark, so the same 79 columns hold 79
    // characters and leave 21.
    EXPECT_EQ(printed(v, true), expect);
    // Plain: wraps at max_column, no mark.
    EXPECT_EQ(printed(v, false), "\n" + std::string(79, 'x') + "\n" + std::string(21, 'x'));
}
