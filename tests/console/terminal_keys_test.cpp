// Key decoding: the byte sequences xterm-compatible terminals send become
// the PC key codes (scan code * 256), read through a pipe in place of the
// terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "console/terminal.h"

namespace {

// Feeds bytes as standard input and returns the keys read from them.
std::vector<int> keys_of(const std::string& bytes, int count) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    int saved = dup(0);
    dup2(fds[0], 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::vector<int> keys;
    alarm(20);  // a decoder that swallows a key would wait for ever
    for (int k = 0; k < count; ++k) keys.push_back(term_read_key());
    alarm(0);
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
    return keys;
}

int scan(int s) { return s * 256; }

TEST(TerminalKeys, EveryEncoding) {
    struct Case {
        const char* bytes;
        int code;
    };
    const Case cases[] = {
        // F1..F4: SS3, SS3 with a modifier digit, CSI 1 ; m, vt220/rxvt CSI 11~..14~, Linux console
        {"\x1bOP", scan(59)},
        {"\x1bOQ", scan(60)},
        {"\x1bOR", scan(61)},
        {"\x1bOS", scan(62)},
        {"\x1bO2P", scan(84)},
        {"\x1b[1;2P", scan(84)},
        {"\x1b[1;5P", scan(94)},
        {"\x1b[1;3S", scan(107)},
        {"\x1b[11~", scan(59)},
        {"\x1b[14~", scan(62)},
        {"\x1b[[A", scan(59)},
        {"\x1b[[E", scan(63)},
        // F5..F12 with and without modifiers
        {"\x1b[15~", scan(63)},
        {"\x1b[17~", scan(64)},
        {"\x1b[21~", scan(68)},
        {"\x1b[23~", scan(133)},
        {"\x1b[24~", scan(134)},
        {"\x1b[15;2~", scan(88)},
        {"\x1b[24;5~", scan(138)},
        {"\x1b[24;3~", scan(140)},
        {"\x1b[20;6~", scan(102)},  // Ctrl+Shift: Ctrl wins
        // editing and cursor keys
        {"\x1b[2~", scan(82)},
        {"\x1b[2;5~", scan(146)},
        {"\x1b[3~", scan(83)},
        {"\x1b[3;3~", scan(163)},
        {"\x1b[H", scan(71)},
        {"\x1b[1~", scan(71)},
        {"\x1b[7~", scan(71)},
        {"\x1bOH", scan(71)},
        {"\x1b[F", scan(79)},
        {"\x1b[4~", scan(79)},
        {"\x1b[1;5F", scan(117)},
        {"\x1b[1;5H", scan(119)},
        {"\x1b[5~", scan(73)},
        {"\x1b[6~", scan(81)},
        {"\x1b[5;5~", scan(132)},
        {"\x1b[6;5~", scan(118)},
        {"\x1b[A", scan(72)},
        {"\x1bOA", scan(72)},
        {"\x1b[1;5A", scan(141)},
        {"\x1b[1;3A", scan(152)},
        {"\x1b[1;2B", scan(80)},
        {"\x1b[1;5D", scan(115)},
        {"\x1b[1;5C", scan(116)},
        {"\x1bOd", scan(115)},
        {"\x1b[Z", scan(15)},
        // Alt with a key; control keys
        {"\x1bx", scan(45)},
        {"\x1b"
         "1",
         scan(120)},
        {"\x1b\x7f", scan(14)},
        {"\r", 13},
        {"\x7f", 8},
        {"\x03", 3},
        {"\x1bOM", 13},
    };
    for (const auto& c : cases) {
        std::vector<int> got = keys_of(std::string(c.bytes) + "z", 2);
        EXPECT_EQ(got[0], c.code) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(got[1], 'z') << "the key after " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(TerminalKeys, EscapeAndWhatFollows) {
    // Esc Esc: two Esc keys; Esc and a key with no Alt form: both keys;
    // an unknown sequence is skipped whole; a late cursor report is no key.
    EXPECT_EQ(keys_of("\x1b\x1bz", 3), (std::vector<int>{27, 27, 'z'}));
    EXPECT_EQ(keys_of("\x1b+z", 3), (std::vector<int>{27, '+', 'z'}));
    EXPECT_EQ(keys_of("\x1b[99~z", 1), (std::vector<int>{'z'}));
    EXPECT_EQ(keys_of("\x1b[12;40Rz", 1), (std::vector<int>{'z'}));
    EXPECT_EQ(keys_of("\x1b[200~ab\x1b[201~", 4), (std::vector<int>{key_paste_begin, 'a', 'b', key_paste_end}));
    EXPECT_EQ(term_alt_char(scan(45)), 'x');
    EXPECT_EQ(term_plain_key(scan(141)), scan(72));
    EXPECT_EQ(term_plain_key(scan(72)), 0);
}

}  // namespace
