// The plain console: completion rule, packed input text, recall mapping,
// and the line hand-out with the history shift (stdin replaced by a pipe).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/editor.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/symbols.h"
#include "interp/control.h"
#include "output/text.h"

namespace {

bool complete(std::vector<std::string> lines) {
    std::vector<const char*> p;
    std::vector<int> n;
    for (auto& l : lines) {
        p.push_back(l.data());
        n.push_back(static_cast<int>(l.size()));
    }
    return input_complete(p.data(), n.data(), static_cast<int>(lines.size()));
}

TEST(ConsoleCompletion, Table) {
    struct Case {
        std::vector<std::string> lines;
        bool done;
    };
    const Case cases[] = {
        {{"1+1."}, true},
        {{"1+1"}, false},
        {{"1+1", "."}, true},
        {{"help?"}, true},
        {{"x := 1.   "}, true},  // trailing blanks do not count
        {{"1. 2"}, false},  // the LAST non-blank decides
        {{"exit"}, true},
        {{"  exit  "}, true},
        {{"exit;"}, false},
        {{"exits"}, false},
        {{"!"}, true},
        {{"!!"}, true},
        {{"  !a"}, true},
        {{"x", "!"}, false},  // a reference only counts alone
        {{"x", "", "exit"}, false},
        {{""}, false},
        {{"", "   "}, false},
        {{"", "2."}, true},
        {{"while x do", "x := x - 1", "end."}, true},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (auto& l : c.lines) shown += "[" + l + "]";
        EXPECT_EQ(complete(c.lines), c.done) << shown;
    }
}

// Reference for packing, written from the format: marker k+1 (k <= 28) or
// 30,k; the characters from the first to the last non-blank.
std::string ref_pack(const std::vector<std::string>& lines) {
    std::string out;
    size_t used = lines.size();
    while (used > 1 && lines[used - 1].find_first_not_of(' ') == std::string::npos) --used;
    for (size_t i = 0; i < used; ++i) {
        const std::string& l = lines[i];
        size_t first = l.find_first_not_of(' ');
        size_t k = (first == std::string::npos ? l.size() : first) + (i == 0 ? 4 : 0);
        if (k <= 28) out += char(k + 1);
        else {
            out += char(30);
            out += char(k);
        }
        if (first != std::string::npos) {
            size_t last = l.find_last_not_of(' ');
            out += l.substr(first, last - first + 1);
        }
    }
    return out;
}

std::string pack(const std::vector<std::string>& lines, int cap = max_packed_input + 1) {
    std::vector<const char*> p;
    std::vector<int> n;
    for (auto& l : lines) {
        p.push_back(l.data());
        n.push_back(static_cast<int>(l.size()));
    }
    std::vector<char> out(cap + 1, 'Z');
    int len = pack_input(p.data(), n.data(), static_cast<int>(lines.size()), out.data(), cap);
    if (len < 0) return "<overflow>";
    EXPECT_EQ(out[len], 0);
    return std::string(out.data(), len);
}

TEST(ConsolePacking, MatchesReference) {
    const std::vector<std::vector<std::string>> cases = {
        {"0."},
        {"x := 1;", "  y := 2."},
        {"   1 + 1.   "},
        {"", "", "a."},
        {"a", std::string(24, ' ') + "b."},  // k = 24: one byte
        {"a", std::string(28, ' ') + "b."},  // k = 28: the last one-byte marker
        {"a", std::string(29, ' ') + "b."},  // k = 29: 30 followed by k
        {std::string(40, ' ') + "c."},  // line 0: 44 columns
        {"f(x).", "", "   "},  // trailing empty lines dropped
    };
    for (const auto& c : cases) EXPECT_EQ(pack(c), ref_pack(c)) << c[0];
}

TEST(ConsolePacking, TabsAndControls) {
    // Line 0 starts at column 4: a leading tab goes to column 8.
    EXPECT_EQ(pack({"\tx."}), std::string("\x09") + "x.");
    // A tab inside the text fills to the next multiple of 4 (column 5 -> 8).
    EXPECT_EQ(pack({"a\tb."}), std::string("\x05") + "a   b.");
    // Other control bytes become blanks, so no byte of the text looks like a marker.
    EXPECT_EQ(pack({"a\x01"
                    "b."}),
              std::string("\x05") + "a b.");
}

TEST(ConsolePacking, CapacityIsExact) {
    std::string line(100, 'x');
    // marker + 100 characters + the 0 byte = 102 bytes of room.
    EXPECT_EQ(pack({line}, 102).size(), 101u);
    EXPECT_EQ(pack({line}, 101), "<overflow>");
}

TEST(ConsoleRecall, SlotMapping) {
    struct Case {
        Value sel;
        int slot;
    };
    const Case cases[] = {
        {make_fixnum(1), 2}, {make_fixnum(2), 3},  {make_fixnum(3), 0},      {make_fixnum(97), 4}, {make_char('b'), 5},
        {make_char('c'), 6}, {make_fixnum(4), -1}, {make_small_int(-1), -1}, {make_char('d'), -1}, {true_value, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(recall_slot(c.sel), c.slot) << std::hex << c.sel;
}

// --- line hand-out and history, with fd 0 replaced by a pipe -------------------------------

class ConsoleIO : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        heap_init(0);
        output_init(80);
        core_register();
        text_symbol_register();
        console_register();
        editor_register();
    }
    // A file rather than a pipe: inputs longer than a pipe's buffer would block the writer.
    void feed(const std::string& text) {
        char path[] = "/tmp/qaldor_console_XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        lseek(fd, 0, SEEK_SET);
        dup2(fd, 0);
        close(fd);
        unlink(path);
    }
    static std::string history(int slot) {
        Value s = symbol_value(history_symbols[slot]);
        return std::string(string_bytes(s), string_length(s));
    }
};

TEST_F(ConsoleIO, LinesAndHistoryShift) {
    feed("A.\nx := 1;\n   y.\nB.\n");
    console_prepare_input();
    // First input: an empty first line, then the text.
    EXPECT_STREQ(console_next_line(), "\n");
    EXPECT_STREQ(console_next_line(), "A.\n");
    EXPECT_EQ(history(1), std::string("\x05") + "A.");
    EXPECT_EQ(history(2), std::string("\x05") + "0.");  // the initial entry
    // Second input: two lines; the marker blanks are not reproduced.
    console_prepare_input();
    EXPECT_STREQ(console_next_line(), "\n");
    EXPECT_STREQ(console_next_line(), "x := 1;\n");
    EXPECT_STREQ(console_next_line(), "y.\n");
    EXPECT_EQ(history(1), std::string("\x05") + "x := 1;" + "\x04" + "y.");
    EXPECT_EQ(history(2), std::string("\x05") + "A.");
    console_prepare_input();
    EXPECT_STREQ(console_next_line(), "\n");
    EXPECT_STREQ(console_next_line(), "B.\n");
    EXPECT_EQ(history(3), std::string("\x05") + "A.");
    EXPECT_EQ(history(0), std::string("\x05") + "0.");  // $7 took the old $3
    // End of input.
    console_prepare_input();
    EXPECT_EQ(console_next_line(), nullptr);
}

TEST_F(ConsoleIO, RecallSubmitsTheEntryAgain) {
    feed("P.\n!\n");
    console_prepare_input();
    console_next_line();
    EXPECT_STREQ(console_next_line(), "P.\n");
    console_prepare_input();
    console_next_line();
    EXPECT_STREQ(console_next_line(), "!\n");
    // The parser sets the selector (1 for `!`), the main loop asks for the recall.
    set_symbol_value(recall_selector, make_fixnum(1));
    console_request_recall();
    console_prepare_input();
    EXPECT_STREQ(console_next_line(), "\n");
    EXPECT_STREQ(console_next_line(), "P.\n");
    // The recall replaced the "!" entry in $1 and shifted nothing.
    EXPECT_EQ(history(1), std::string("\x05") + "P.");
    EXPECT_EQ(history(2), std::string("\x05") + "P.");
}

TEST_F(ConsoleIO, OverlongInputIsRefusedWhole) {
    std::string big(max_packed_input + 10, '1');
    feed(big + "\n+1.\n2.\n");
    console_prepare_input();
    // The refused input leaves the history alone and the next input is read.
    EXPECT_STREQ(console_next_line(), "\n");
    EXPECT_STREQ(console_next_line(), "2.\n");
    EXPECT_EQ(history(1), std::string("\x05") + "2.");
}

TEST_F(ConsoleIO, LongLineWithinCapacity) {
    // The longest input a heap block holds as a string: marker, text, '.'.
    std::string big(static_cast<std::size_t>((block_cells - 2) * 4 - 2), '7');
    feed(big + ".\n");
    console_prepare_input();
    EXPECT_STREQ(console_next_line(), "\n");
    const char* l = console_next_line();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::strlen(l), big.size() + 2);
    EXPECT_EQ(console_line_length(), static_cast<int>(big.size() + 2));
}

}  // namespace
