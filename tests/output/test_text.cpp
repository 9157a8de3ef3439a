// The text layer: format directives, line wrapping and the padding helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/streams.h"
#include "output/text.h"
#include "tests/support/runtime.h"

namespace {

// These tests pin the exact text the output layer produces: directives formatted into a plain char
// buffer, characters sent through a stream to a temporary file and read back, and padding done in
// place on stack arrays. Only the stream test calls this first, because it sets up the heap and
// the 80-column line width that the streams and their wrapping need.
void fresh_runtime(long memory_kb = 0) { test_fresh_runtime(memory_kb); }

}  // namespace

TEST(Format, Directives) {
    struct Case {
        const char* format;
        std::intptr_t a, b;
        const char* want;
    };
    static const char loaded[] = "loaded file";
    // Two values are passed for each format, so a third ~D finds none and ends the text: "~D ~D ~D
    // tail" gives "1 2 ". An unknown directive such as ~d stops it the same way.
    const Case cases[] = {
        {"error in line <= ~D of ~A", 3, reinterpret_cast<std::intptr_t>(loaded), "error in line <= 3 of loaded file"},
        {"~8D|", 12345678, 0, "12345678|"},
        {"~8D|", -5, 0, "      -5|"},
        {"~8D|", 123, 0, "     123|"},
        {"~-8D|", 123, 0, "123|"},
        {"~X ~X", 255, 0, "FF 0"},
        {"~X", 0xFFFFFFFF, 0, "FFFFFFFF"},
        {"~D", -2147483648LL, 0, "-2147483648"},
        {"~C~C", 'o', 0x100 + 'k', "ok"},
        {"~%~D quadratic residues calculated, ~D completely factorized", 3040, 121,
         "\n3040 quadratic residues calculated, 121 completely factorized"},
        {"~D ~D ~D tail", 1, 2, "1 2 "},
        {"a~d b", 1, 0, "a"},
        {"x~5,3,2Dy", 42, 0, "x   42y"},
        {"~5A|", reinterpret_cast<std::intptr_t>("ab"), 0, "   ab|"},
    };
    char buf[256];
    for (const Case& c : cases) {
        int n = format_text(buf, c.format, c.a, c.b);
        EXPECT_STREQ(buf, c.want) << c.format;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.want)));
    }
}

TEST(Output, WrappingAndTokens) {
    fresh_runtime();
    TempStream t;
    std::string hundred(100, 'x');
    // The result counts the caller's characters, not the newline put in after the 79th, so the
    // column ends at 100 - 79 = 21.
    EXPECT_EQ(put_text(t.stream, hundred.c_str()), 100);
    EXPECT_EQ(stream_column(t.stream), 21);
    EXPECT_EQ(t.text(), std::string(79, 'x') + "\n" + std::string(21, 'x'));

    TempStream u;
    put_text(u.stream, std::string(76, 'y').c_str());
    put_token(u.stream, "abc", 3);  // would end at column 79: moves down
    EXPECT_EQ(u.text(), std::string(76, 'y') + "\nabc");
    EXPECT_EQ(stream_column(u.stream), 3);
    fresh_line(u.stream);
    // At column 0 a second call must add nothing.
    fresh_line(u.stream);
    EXPECT_EQ(u.text(), std::string(76, 'y') + "\nabc\n");

    TempStream w;
    put_text(w.stream, "ab\ncd");
    EXPECT_EQ(stream_column(w.stream), 2);
    // From column 2, 77 characters reach column 79 and the 78th starts the next line.
    for (int i = 0; i < 78; ++i) put_char(w.stream, 'z');
    EXPECT_EQ(stream_column(w.stream), 1);  // wrapped after column 79
}

TEST(Output, PadAndCopyHelpers) {
    char buf[32] = "42";
    EXPECT_EQ(pad_left(buf, 5, '0'), 5);
    EXPECT_STREQ(buf, "00042");
    // Text already longer than the width is kept whole, and its real length 5 comes back.
    EXPECT_EQ(pad_left(buf, 3, ' '), 5);
    char dst[8];
    EXPECT_EQ(copy_text_n(dst, "abcdef", 3), 3);
    EXPECT_STREQ(dst, "abc");
    const char raw[3] = {'a', 0, 'b'};
    EXPECT_EQ(copy_bytes_visible(dst, raw, 3), 3);
    EXPECT_STREQ(dst, "a b");
    EXPECT_EQ(fill_blanks(dst, 4), 4);
    EXPECT_STREQ(dst, "    ");
}
