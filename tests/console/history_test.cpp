// The history list and its file: the entry encoding, reading files that are
// partial or not ours, the size bound, and two writers at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/history.h"

namespace {

std::string temp_dir() {
    char tmpl[] = "/tmp/qaldor-histXXXXXX";
    return mkdtemp(tmpl);
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A fresh session on the file: the list forgotten, the file read again.
void open_session(const std::string& path) {
    history_reset_for_tests();
    setenv("QALDOR_HISTORY", path.c_str(), 1);
    history_open();
}

TEST(HistoryEncoding, RoundTrip) {
    const std::string entries[] = {"1+1.",        "while x do\n    x := x - 1\nend.", "a\\nb", "\\",
                                   "  indented.", std::string(5000, '7') + "."};
    for (const auto& e : entries) {
        std::string line = history_encode(e), back;
        EXPECT_EQ(line.find('\n'), std::string::npos) << e;
        ASSERT_TRUE(history_decode(line, &back)) << e;
        EXPECT_EQ(back, e);
    }
    std::string out;
    for (const char* bad : {"a\\", "a\\x", "tab\there", ""}) EXPECT_FALSE(history_decode(bad, &out)) << bad;
}

TEST(HistoryParse, Files) {
    struct Case {
        std::string text;
        bool ours;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"#qaldor history 1\n1.\n2.\n", true, {"1.", "2."}},
        {"#qaldor history 1\n1.\n2", true, {"1."}},  // a partial last line: a crash mid-write
        {"#qaldor history 1\n1.\nbad\\q\n3.\n", true, {"1.", "3."}},  // a damaged line is skipped
        {"1.\n2.\n", false, {}},  // not a history file
        {std::string("\x7f"
                     "ELF\0\0",
                     6),
         false,
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        EXPECT_EQ(history_parse(c.text, &got), c.ours) << c.text;
        EXPECT_EQ(got, c.entries) << c.text;
    }
    // Only the newest entries are kept.
    std::string big = "#qaldor history 1\n";
    for (int k = 0; k < history_max_entries + 50; ++k) big += std::to_string(k) + ".\n";
    std::vector<std::string> got;
    ASSERT_TRUE(history_parse(big, &got));
    ASSERT_EQ(static_cast<int>(got.size()), history_max_entries);
    EXPECT_EQ(got.front(), "50.");
}

TEST(HistoryFile, SurvivesASessionAndStaysBounded) {
    std::string dir = temp_dir(), path = dir + "/history";
    open_session(path);
    history_add("6*7.");
    history_add("6*7.");  // a repeat is not added
    history_add("   ");
    open_session(path);
    ASSERT_EQ(history_count(), 1);
    EXPECT_EQ(history_entry(0), "6*7.");
    // Many long entries: the file is rewritten to its newest part and never
    // grows far past its bound.
    std::string tail(900, 'x');
    for (int k = 0; k < 3000; ++k) history_add("(* " + std::to_string(k) + tail + " *) 1.");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_LE(st.st_size, history_file_bound + 1000);
    open_session(path);
    ASSERT_GT(history_count(), 100);
    EXPECT_EQ(history_entry(0), "(* 2999" + tail + " *) 1.");
    EXPECT_EQ(history_search("(* 2998x", 0), 1);
    EXPECT_EQ(history_search("no such", 0), -1);
    std::system(("rm -rf " + dir).c_str());
}

TEST(HistoryFile, ForeignFileIsNeverWritten) {
    std::string dir = temp_dir(), path = dir + "/notes.txt";
    write_file(path, "my own notes\n");
    open_session(path);
    EXPECT_EQ(history_count(), 0);
    history_add("1.");
    EXPECT_EQ(read_file(path), "my own notes\n");
    EXPECT_EQ(history_count(), 1);  // kept in memory for the session
    std::system(("rm -rf " + dir).c_str());
}

TEST(HistoryFile, TwoWritersAtOnce) {
    std::string dir = temp_dir(), path = dir + "/history";
    const int per_writer = 300;
    pid_t kids[2];
    for (int w = 0; w < 2; ++w) {
        kids[w] = fork();
        ASSERT_GE(kids[w], 0);
        if (kids[w] == 0) {
            open_session(path);
            for (int k = 0; k < per_writer; ++k) history_add(std::to_string(w) + ":" + std::to_string(k) + ".");
            _exit(0);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> entries;
    ASSERT_TRUE(history_parse(read_file(path), &entries));
    std::set<std::string> seen(entries.begin(), entries.end());
    EXPECT_EQ(entries.size(), 2u * per_writer);
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < per_writer; ++k) EXPECT_TRUE(seen.count(std::to_string(w) + ":" + std::to_string(k) + "."));
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
