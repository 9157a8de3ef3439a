// The history list and its file.  See history.h.
#include "console/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

// Keeps finished inputs in memory, oldest first, and mirrors them to a text file that several
// sessions may share. history_open must run before history_add: it settles the path, decides
// whether saving is on and replaces the list with what the file holds. Each add then updates the
// list first and, while saving is on, appends the encoded entry under a file lock, rewriting the
// file once it has grown too large. A failed open, read or append turns saving off, and the list
// goes on in memory. Browsing and searching use only that list, so entries added by other sessions
// do not appear.
const char header[] = "#qaldor history 1\n";
constexpr int header_length = sizeof header - 1;
// What a rewrite keeps: at most this many bytes of the newest entries.
constexpr long history_keep_bytes = history_file_bound / 2;

std::deque<std::string> entries;  // oldest first
bool opened;
bool saving;  // the file may be written
std::string path;
bool warned;

void warn(const char* what, const char* why) {
    if (warned) return;
    warned = true;
    std::fprintf(stderr, "qaldor: history file %s %s%s%s\n", path.c_str(), what, why ? ": " : "", why ? why : "");
    std::fflush(stderr);
}

// Creates the directories above the file (for the XDG place).
void make_parent_dirs(const std::string& file) {
    // Starts at 1 so that the root slash never yields an empty name. For "/a/b/history" it makes
    // "/a" and then "/a/b"; the last part has no slash after it and is left to the later open.
    for (std::size_t k = 1; k < file.size(); ++k) {
        if (file[k] != '/') continue;
        std::string dir = file.substr(0, k);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

// Reads with pread at explicit offsets, so the descriptor's own position plays no part. A file
// over limit yields the header plus whole lines from its last limit bytes: with limit 1048576 and
// a size of 1048676, reading starts at offset 100.
bool read_all(int fd, std::string* text, long limit) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    text->clear();
    off_t start = 0;
    if (st.st_size > limit) {
        // Only the newest part of an oversized file: the header first.
        char head[header_length];
        if (pread(fd, head, header_length, 0) != header_length) return false;
        text->assign(head, header_length);
        start = st.st_size - limit;
    }
    std::vector<char> buf(64 * 1024);
    off_t at = start;
    bool first_chunk = start > 0;
    for (;;) {
        ssize_t n = pread(fd, buf.data(), buf.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        const char* p = buf.data();
        std::size_t len = static_cast<std::size_t>(n);
        if (first_chunk) {
            // Starts inside a line: skip to the next one.
            const void* nl = std::memchr(p, '\n', len);
            std::size_t skip = nl ? static_cast<const char*>(nl) - p + 1 : len;
            p += skip;
            len -= skip;
            // Stays set while no newline has turned up, so a cut line longer than the buffer is
            // dropped across several reads.
            first_chunk = nl == nullptr;
        }
        text->append(p, len);
        at += n;
    }
    return true;
}

void keep_newest(std::deque<std::string>& list) {
    while (static_cast<int>(list.size()) > history_max_entries) list.pop_front();
}

// Opens the file for appending under the lock; -1 on failure (errno set).
// A rewrite by another session renames a new file into place: the lock
// then belongs to the old one, so it is taken again on the new file.
int open_locked() {
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // close may change errno, which the caller reports.
                int e = errno;
                close(fd);
                errno = e;
                return -1;
            }
        }
        struct stat held {
        }, now{};
        // The lock counts only if the path still names the locked file. Device and inode are
        // compared together because an inode number is unique only within one device.
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// write may take only part of the data, so the loop goes on from the first byte not yet written.
bool write_all(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Rewrites the file (lock held on fd) to its newest entries.
void rewrite(int fd) {
    std::string text;
    std::vector<std::string> list;
    if (!read_all(fd, &text, history_file_bound * 2) || !history_parse(text, &list)) return;
    std::string out = header;
    long bytes = 0;
    std::size_t first = list.size();
    // Walks back from the newest entry, counting encoded bytes plus one for the newline, and stops
    // at the first entry that would pass the limit. What is kept is therefore an unbroken run of
    // the newest entries, which the next loop writes oldest first.
    while (first > 0) {
        long add = static_cast<long>(history_encode(list[first - 1]).size()) + 1;
        if (bytes + add > history_keep_bytes) break;
        bytes += add;
        --first;
    }
    for (std::size_t k = first; k < list.size(); ++k) out += history_encode(list[k]) + "\n";
    std::string temp = path + ".tmp" + std::to_string(getpid());
    int t = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (t < 0) return;
    // The data is synced before the rename, so that a crash cannot leave the history name on a
    // file whose contents never reached the disk.
    bool ok = write_all(t, out) && fsync(t) == 0;
    // close stands first in the condition so that it runs even when the write failed.
    ok = close(t) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

void append_to_file(const std::string& entry) {
    int fd = open_locked();
    if (fd < 0) {
        saving = false;
        warn("not written", std::strerror(errno));
        return;
    }
    struct stat st {};
    fstat(fd, &st);
    std::string line;
    // The size is read under the lock, so among sessions that take it only one finds the file
    // empty and writes the header.
    if (st.st_size == 0) {
        line = header;
    } else {
        // A partial last line (a crash during a write) must not swallow ours.
        char last = '\n';
        if (pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.push_back('\n');
    }
    line += history_encode(entry);
    line += '\n';
    if (!write_all(fd, line)) {
        int e = errno;
        // Cuts the file back to its size before this append, removing whatever part of the entry
        // was written.
        if (ftruncate(fd, st.st_size) != 0) { /* the reader skips a partial line */
        }
        close(fd);
        saving = false;
        warn("not written", std::strerror(e));
        return;
    }
    // Runs while the lock is still held, so no other session can append between the reading of the
    // old file and the rename.
    if (st.st_size + static_cast<off_t>(line.size()) > history_file_bound) rewrite(fd);
    close(fd);
}

}  // namespace

std::string history_file_path() {
    const char* given = std::getenv("QALDOR_HISTORY");
    if (given) return given;
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is passed over and HOME is tried next.
    if (state && state[0] == '/') return std::string(state) + "/qaldor/history";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.qaldor_history";
    return "";
}

// Doubling backslashes keeps a typed backslash followed by n distinct from a line break. The
// result holds no raw newline, so one entry always fills exactly one line of the file.
std::string history_encode(const std::string& entry) {
    std::string out;
    out.reserve(entry.size() + 8);
    for (char c : entry) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

bool history_decode(const std::string& line, std::string* entry) {
    entry->clear();
    for (std::size_t k = 0; k < line.size(); ++k) {
        // Unsigned, so that bytes from 128 up, as in UTF-8 text, do not compare as negative and
        // fail the control character test.
        unsigned char c = static_cast<unsigned char>(line[k]);
        if (c < 32 || c == 127) return false;
        if (c != '\\') {
            entry->push_back(static_cast<char>(c));
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the line makes the
        // entry malformed.
        if (++k == line.size()) return false;
        if (line[k] == 'n') entry->push_back('\n');
        else if (line[k] == '\\') entry->push_back('\\');
        else return false;
    }
    return !entry->empty();
}

bool history_parse(const std::string& text, std::vector<std::string>* out) {
    out->clear();
    if (text.compare(0, header_length, header) != 0) return false;
    std::deque<std::string> list;
    std::size_t at = header_length;
    std::string entry;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;  // a partial last line
        // A malformed line is skipped alone and the entries after it still load.
        if (history_decode(text.substr(at, nl - at), &entry)) {
            list.push_back(entry);
            // Trimming after each entry keeps the list bounded however many lines the text has.
            keep_newest(list);
        }
        at = nl + 1;
    }
    out->assign(list.begin(), list.end());
    return true;
}

void history_open() {
    if (opened) return;
    opened = true;
    path = history_file_path();
    saving = !path.empty();
    if (!saving) return;
    if (std::getenv("QALDOR_HISTORY") == nullptr && std::getenv("XDG_STATE_HOME")) make_parent_dirs(path);
    // O_NONBLOCK keeps the open from hanging if the path names a FIFO with no writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return;  // made by the first input
        saving = false;
        warn("ignored", std::strerror(errno));
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        saving = false;
        // QALDOR_HISTORY=/dev/null is a way to say "no history file".
        if (!S_ISCHR(st.st_mode)) warn("ignored", "not a regular file");
        return;
    }
    std::string text;
    bool ok = read_all(fd, &text, history_file_bound);
    close(fd);
    if (!ok) {
        saving = false;
        warn("ignored", std::strerror(errno));
        return;
    }
    // An empty file would fail the header check, yet it is usable: saving stays on and the first
    // append writes the header.
    if (text.empty()) return;
    std::vector<std::string> list;
    if (!history_parse(text, &list)) {
        // Not ours: never overwritten.
        saving = false;
        warn("ignored", "not a qaldor history file");
        return;
    }
    entries.assign(list.begin(), list.end());
}

void history_add(const std::string& entry) {
    if (entry.find_first_not_of(" \n") == std::string::npos) return;
    // Only the newest entry is compared, so A, B, A keeps all three. After a load that entry may
    // come from an earlier session.
    if (!entries.empty() && entries.back() == entry) return;
    entries.push_back(entry);
    keep_newest(entries);
    if (saving) append_to_file(entry);
}

int history_count() { return static_cast<int>(entries.size()); }

// Age counts back from the end: with three entries, age 0 is index 2 and age 2 is index 0. The
// caller must keep age from 0 to history_count() - 1, as nothing is checked here. The reference
// lasts until that entry is dropped or the list is replaced.
const std::string& history_entry(int age) { return entries[entries.size() - 1 - static_cast<std::size_t>(age)]; }

// The search includes from_age itself, so going on past a hit means passing its age plus one. A
// negative from_age counts as 0, and an empty query matches the first entry looked at.
int history_search(const std::string& query, int from_age) {
    for (int age = from_age < 0 ? 0 : from_age; age < history_count(); ++age)
        if (history_entry(age).find(query) != std::string::npos) return age;
    return -1;
}

// Leaves the file on disk alone; the next history_open works out the path from the environment
// again.
void history_reset_for_tests() {
    entries.clear();
    opened = false;
    saving = false;
    warned = false;
    path.clear();
}
