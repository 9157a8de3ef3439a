// The history list: every finished input at the terminal, newest last, for
// browsing with Up/Down and searching with Ctrl-R.  It lives beside the
// seven slots $1..$7 (which the language's history references use) and is
// kept in a file across sessions.
//
// Entries are plain text: the input's lines joined by '\n', line 0 without
// the prompt, leading blanks as blanks.
//
// The file ($QALDOR_HISTORY; else $XDG_STATE_HOME/qaldor/history; else
// ~/.qaldor_history; an empty QALDOR_HISTORY turns it off) starts with the
// line "#qaldor history 1"; then one entry per line, '\n' written as \n and
// '\' as \\.  Each session appends its entries under an exclusive lock, one
// write per entry; a partial last line (a crash, a full disk) is skipped on
// reading.  When the file grows past history_file_bound bytes it is
// rewritten to its newest entries through a temporary file and a rename, so
// readers never see half a file.  A file that cannot be read, or that is not
// a history file, is left alone with one warning; the session then keeps
// its history in memory only.
#pragma once
#include <string>
#include <vector>

constexpr int history_max_entries = 1000;
constexpr long history_file_bound = 1L << 20;

// Loads the file (once per run; later calls do nothing).  Warnings go to
// standard error.
void history_open();
// Adds a finished input; consecutive repeats and empty inputs are not
// added.  Appends it to the file when there is one.
void history_add(const std::string& entry);
int history_count();
// The entry of the given age (0 = the newest).
const std::string& history_entry(int age);
// The age of the newest entry at least from_age old that contains query;
// -1 when there is none.
int history_search(const std::string& query, int from_age);
// The history file's name; empty when saving is off.
std::string history_file_path();

// --- exposed for tests -----------------------------------------------------------------
std::string history_encode(const std::string& entry);
// False when the line is not a well-formed entry.
bool history_decode(const std::string& line, std::string* entry);
// The entries of a file's text (the newest history_max_entries of them);
// false when the text is not a history file.
bool history_parse(const std::string& text, std::vector<std::string>* entries);
// Forgets the list and the file state (tests only).
void history_reset_for_tests();
