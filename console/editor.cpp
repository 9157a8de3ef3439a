// The multi-line input editor.  Rows on the screen are tracked from r0, the
// row of line 0; only the rows that change are redrawn, and the screen is
// scrolled by whole rows when the input runs past its top or bottom.
//
// A line may be longer than the screen is wide: the cursor's line then
// scrolls sideways ('<' and '>' at the edges mark the text out of view),
// and when the input is finished it is written out in full, wrapped by the
// terminal, so that the dialogue on the screen shows what was evaluated.
// What limits an input is the space of its packed text; a key or a paste
// that would pass it, or a 51st line, is refused with the bell and a note
// under the input, never taken in part.
#include "console/editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/history.h"
#include "console/terminal.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "files/paths.h"
#include "output/text.h"

namespace {

constexpr int c0 = prompt_columns + 1;  // first input column of line 0

struct Editor {
    std::string text[editor_max_lines];  // text[i][col - 1]; the size is the last used column
    int lines;
    int W, H;
    int x, cur, r0;
    int hoff;  // columns of the cursor's line scrolled off at the left
    int cap;  // bytes the packed text may take (without its final 0)
    int note_row;  // the screen row of the note under the input; 0: none
    int browse;  // the age of the history entry shown; -1: the user's own input
    std::string draft;  // the user's own input while the history is browsed
};
Editor ed;

// The rest of a paste that went on beyond one input: it starts the next one.
std::string queued_paste;

int len(int i) { return static_cast<int>(ed.text[i].size()); }
int row_of(int i) { return ed.r0 + i; }
int line_start(int i) { return i == 0 ? c0 : 1; }
bool on_screen(int i) { return row_of(i) >= 1 && row_of(i) <= ed.H; }
bool has_text(int i) {
    for (int c = line_start(i); c <= len(i); ++c)
        if (ed.text[i][c - 1] != ' ') return true;
    return false;
}
int last_text_line() {
    for (int i = ed.lines - 1; i >= 0; --i)
        if (has_text(i)) return i;
    return -1;
}
int offset(int i) { return i == ed.cur ? ed.hoff : 0; }

// An upper bound of the packed size: a marker of at most 2 bytes and the
// characters of each line.
int packed_bound() {
    int n = 0;
    for (int i = 0; i < ed.lines; ++i) n += 2 + std::max(0, len(i) - line_start(i) + 1);
    return n;
}
bool fits(int chars, int new_lines) { return packed_bound() + chars + 2 * new_lines <= ed.cap; }

void place_cursor() { term_goto(ed.x - offset(ed.cur), row_of(ed.cur)); }

// Redraws line i from column col to the end of its row.
void draw_from(int i, int col) {
    if (!on_screen(i)) return;
    int o = offset(i), row = row_of(i);
    int s = std::max(1, col - o);
    term_goto(s, row);
    if (s == 1 && o > 0) {
        term_write("<", 1);
        s = 2;
    }
    int last = o + ed.W - 1;  // the last column shown; the screen's last column is kept for '>'
    int from = o + s, to = std::min(last, len(i));
    if (from <= to) term_write(&ed.text[i][from - 1], to - from + 1);
    if (len(i) > last) {
        term_goto(ed.W, row);
        term_write(">", 1);
    } else {
        term_clear_eol();
    }
}

void draw_all() {
    for (int i = 0; i < ed.lines; ++i) draw_from(i, 1);
    if (on_screen(ed.lines)) {
        term_goto(1, row_of(ed.lines));
        term_clear_below();
    }
}

// Scrolls the cursor's line sideways so that the cursor is in view.
void fit_view() {
    int i = ed.cur;
    auto in_view = [&](int o) {
        int s = ed.x - o;
        int hi = len(i) > o + ed.W - 1 ? ed.W - 1 : ed.W;
        return s >= (o > 0 ? 2 : 1) && s <= hi;
    };
    if (in_view(ed.hoff)) return;
    int o = 0;
    if (!in_view(0)) {
        o = ed.x - ed.hoff > 1 ? ed.x - (ed.W * 2) / 3 : ed.x - ed.W / 3;
        if (o < 1 || !in_view(o)) o = std::max(1, ed.x - ed.W / 2);
    }
    ed.hoff = o;
    draw_from(i, 1);
}

void set_prompt() { ed.text[0].assign("==> "); }

// Makes row_of(i) visible, scrolling the screen.
void show_line(int i) {
    while (row_of(i) > ed.H) {
        term_scroll_up();
        --ed.r0;
        draw_from(i, 1);
        if (row_of(i) <= ed.H) break;
    }
    while (row_of(i) < 1) {
        term_scroll_down();
        ++ed.r0;
        draw_from(i, 1);
    }
}

// --- the note under the input ------------------------------------------------------------------

void clear_note() {
    if (ed.note_row == 0) return;
    term_goto(1, ed.note_row);
    term_clear_eol();
    int i = ed.note_row - ed.r0;  // an input line shown on that row
    ed.note_row = 0;
    if (i >= 0 && i < ed.lines) draw_from(i, 1);
}

void show_note(const std::string& note) {
    clear_note();
    int row = row_of(ed.lines);
    if (row == ed.H + 1 && row_of(ed.cur) > 1) {
        term_scroll_up();
        --ed.r0;
        row = ed.H;
    }
    if (row > ed.H) row = ed.H;
    if (row < 1) row = 1;
    term_goto(1, row);
    term_write(note.data(), std::min(static_cast<int>(note.size()), ed.W - 1));
    term_clear_eol();
    ed.note_row = row;
}

std::string full_note() {
    char b[96];
    std::snprintf(b, sizeof b, "-- the input is full (at most %d bytes): refused", ed.cap);
    return b;
}
const char lines_note[] = "-- at most 50 lines in one input: refused";

// Refuses a key: the bell and the note.  Keys that were sent with it in one
// burst (a paste the terminal did not mark as one) are refused with it
// rather than put where the cursor happens to be.
void refuse(const std::string& note) {
    term_bell();
    int more = 0;
    while (term_key_waiting(30)) {
        int k = term_read_key();
        if (k == key_interrupted || k == key_eof || k == key_resized) break;
        ++more;
    }
    std::string text = note;
    if (more > 0) text += ", with the " + std::to_string(more) + " keys after it";
    show_note(text);
}

// --- line operations ------------------------------------------------------------------------

void insert_line_data(int at) {
    for (int k = ed.lines; k > at; --k) ed.text[k].swap(ed.text[k - 1]);
    ed.text[at].clear();
    ++ed.lines;
}

// Opens line i + 1 (empty) below line i; false when 50 lines are in use.
bool open_line_below(int i) {
    if (ed.lines >= editor_max_lines) return false;
    insert_line_data(i + 1);
    if (row_of(i + 1) > ed.H) {
        term_scroll_up();
        --ed.r0;
    } else if (row_of(i + 1) >= 1) {
        term_goto(1, row_of(i + 1));
        term_insert_row();
    }
    return true;
}

void remove_line(int i) {
    for (int k = i; k < ed.lines - 1; ++k) ed.text[k].swap(ed.text[k + 1]);
    --ed.lines;
    ed.text[ed.lines].clear();
    if (on_screen(i)) {
        term_goto(1, row_of(i));
        term_delete_row();
        int bottom = ed.H - ed.r0;  // the line now shown on the bottom row
        if (bottom >= 0 && bottom < ed.lines) draw_from(bottom, 1);
    }
}

// Inserts s at column col of line i (a column beyond the end pads with blanks).
void put_text(int i, int col, const std::string& s) {
    std::string& t = ed.text[i];
    if (len(i) < col - 1) t.resize(static_cast<std::size_t>(col - 1), ' ');
    t.insert(static_cast<std::size_t>(col - 1), s);
}

bool insert_char(int ch) {
    int i = ed.cur;
    int pad = std::max(0, ed.x - 1 - len(i));
    if (!fits(pad + 1, 0)) {
        refuse(full_note());
        return false;
    }
    put_text(i, ed.x, std::string(1, static_cast<char>(ch)));
    draw_from(i, ed.x);
    ++ed.x;
    return true;
}

void delete_at(int i, int col, int count) {
    if (col > len(i) || count <= 0) return;
    count = std::min(count, len(i) - col + 1);
    ed.text[i].erase(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(count));
    draw_from(i, col);
}

void split_line() {
    int i = ed.cur;
    if (ed.lines >= editor_max_lines) {
        refuse(lines_note);
        return;
    }
    if (!fits(0, 1)) {
        refuse(full_note());
        return;
    }
    open_line_below(i);
    if (ed.x <= len(i)) {
        ed.text[i + 1] = ed.text[i].substr(static_cast<std::size_t>(ed.x - 1));
        ed.text[i].resize(static_cast<std::size_t>(ed.x - 1));
        draw_from(i, ed.x);
    }
    draw_from(i + 1, 1);
    ed.cur = i + 1;
    ed.x = 1;
}

void move_to_line(int i) {
    ed.cur = i;
    show_line(i);
    if (ed.x < line_start(i)) ed.x = line_start(i);
}

bool input_is_complete() {
    int last = last_text_line();
    if (last < 0 || ed.cur < last) return false;
    // The cursor on an empty line below the text (a paste that ended with a
    // line end) counts as behind the text.
    bool below = ed.cur > last;
    const std::string& s = ed.text[last];
    int end = len(last);
    while (end >= line_start(last) && s[end - 1] == ' ') --end;
    if ((below || end < ed.x) && (s[end - 1] == '.' || s[end - 1] == '?')) return true;
    for (int i = 0; i < ed.lines; ++i)
        if (i != last && has_text(i)) return false;
    int start = line_start(last);
    while (s[start - 1] == ' ') ++start;
    if (s[start - 1] == '!') return true;
    return end - start + 1 == 4 && std::memcmp(s.data() + start - 1, "exit", 4) == 0;
}

// --- replacing the whole input ------------------------------------------------------------------

// Redraws from line first on after the buffer changed there, keeping the
// cursor's line on the screen.
void redraw_from(int first) {
    ed.hoff = 0;
    // A short text in place of a long one scrolled off the top: its rows
    // start on the top row.
    if (first == 0 && row_of(ed.cur) < 1) ed.r0 = 1 - ed.cur;
    int need = row_of(ed.cur) - ed.H;
    for (int k = 0; k < need; ++k) {
        term_scroll_up();
        --ed.r0;
    }
    for (int i = std::max(first, 0); i < ed.lines; ++i) draw_from(i, 1);
    if (on_screen(ed.lines)) {
        term_goto(1, row_of(ed.lines));
        term_clear_below();
    } else if (row_of(ed.lines) < 1) {
        term_goto(1, 1);
        term_clear_below();
    }
}

// Replaces the buffer by the given lines (line 0 without the prompt) and
// redraws it with the cursor at the end of the last line.
void show_lines(const std::vector<std::string>& lines) {
    set_prompt();
    ed.text[0] += lines.empty() ? std::string() : lines[0];
    int n = std::min(static_cast<int>(lines.size()), editor_max_lines);
    if (n < 1) n = 1;
    for (int i = 1; i < editor_max_lines; ++i) ed.text[i] = i < n ? lines[static_cast<std::size_t>(i)] : std::string();
    ed.lines = n;
    ed.cur = n - 1;
    ed.x = std::max(len(ed.cur) + 1, line_start(ed.cur));
    redraw_from(0);
}

std::vector<std::string> packed_lines(const char* p, int n) {
    std::vector<std::string> out;
    int k = 0;
    while (k < n) {
        unsigned char m = static_cast<unsigned char>(p[k++]);
        if (m > 30 || m == 0) break;  // not a marker: malformed text
        int blanks = m == 30 ? (k < n ? static_cast<unsigned char>(p[k++]) : 0) : m - 1;
        if (out.empty()) blanks = std::max(0, blanks - prompt_columns);
        std::string line(static_cast<std::size_t>(blanks), ' ');
        while (k<n&& static_cast<unsigned char>(p[k])> 30) line.push_back(p[k++]);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> split_plain(const std::string& t) {
    std::vector<std::string> out(1);
    for (char c : t) {
        if (c == '\n') out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

// The input as plain text: lines up to the last with text, trailing blanks
// dropped, line 0 without the prompt.
std::string buffer_plain() {
    std::string out;
    int last = std::max(last_text_line(), 0);
    for (int i = 0; i <= last; ++i) {
        if (i > 0) out += '\n';
        int s = line_start(i);
        if (len(i) >= s) out.append(ed.text[i], static_cast<std::size_t>(s - 1), std::string::npos);
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

void show_packed_text(const char* p, int n) { show_lines(packed_lines(p, n)); }

void recall_slot_text(int slot) {
    Value s = symbol_value(history_symbols[slot]);
    int n = tag_of(s) == tag_string ? string_length(s) : 0;
    show_packed_text(n ? string_bytes(s) : "", n);
}

// --- the history list: Up and Down beyond the input's lines, Ctrl-R ------------------------------

void show_entry(int age) {
    ed.browse = age;
    show_lines(split_plain(age < 0 ? ed.draft : history_entry(age)));
}

void history_step(int direction) {
    int target = ed.browse + direction;
    if (target < -1 || target >= history_count()) return;
    if (ed.browse < 0) ed.draft = buffer_plain();
    show_entry(target);
}

// Incremental search, newest first.  Printable keys extend the search text,
// Backspace shortens it, Ctrl-R finds the next older match, Ctrl-G gives the
// input back as it was; any other key ends the search with the match in the
// editor and then acts (Enter runs a complete match).  Returns that key.
int reverse_search() {
    std::string before = buffer_plain();
    int before_browse = ed.browse;
    if (ed.browse < 0) ed.draft = before;
    std::string query;
    int found = -1;
    bool missing = false;
    for (;;) {
        std::string note = "search: " + query + (missing ? "   (not found)" : "");
        show_note(note);
        term_goto(std::min(static_cast<int>(note.size()) + 1, ed.W), ed.note_row);
        int key = term_read_key();
        clear_note();
        int from = -1;
        if (key == 18) {
            from = found + 1;
        } else if (key == 8) {
            if (!query.empty()) query.pop_back();
            from = 0;
        } else if ((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) {
            query.push_back(static_cast<char>(key));
            from = std::max(found, 0);
        } else if (key == 7) {
            show_lines(split_plain(before));
            ed.browse = before_browse;
            return 0;
        } else {
            return key == 27 ? 0 : key;
        }
        int age = query.empty() ? -1 : history_search(query, from);
        missing = age < 0 && !query.empty();
        if (missing) {
            term_bell();
        } else if (age >= 0) {
            found = age;
            show_entry(age);
        }
    }
}

// --- word and run motions ---------------------------------------------------------------------

bool is_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void delete_run() {
    int i = ed.cur;
    if (ed.x > len(i)) return;
    char first = ed.text[i][ed.x - 1];
    int end = ed.x;
    auto same = [&](char c) {
        if (first == ' ') return c == ' ';
        if (is_word_char(first)) return is_word_char(c);
        return c != ' ' && !is_word_char(c);
    };
    while (end <= len(i) && same(ed.text[i][end - 1])) ++end;
    delete_at(i, ed.x, end - ed.x);
}

void word_left() {
    int i = ed.cur, c = ed.x, s = line_start(i);
    while (c > s && (c > len(i) + 1 || ed.text[i][c - 2] == ' ')) --c;
    while (c > s && ed.text[i][c - 2] != ' ') --c;
    ed.x = c;
}

void word_right() {
    int i = ed.cur, c = ed.x;
    while (c <= len(i) && ed.text[i][c - 1] != ' ') ++c;
    while (c <= len(i) && ed.text[i][c - 1] == ' ') ++c;
    ed.x = c;
}

void go_end_of_input() {
    int last = last_text_line();
    if (last < 0) last = 0;
    move_to_line(last);
    ed.x = std::max(len(last) + 1, line_start(last));
}

// Moves below the input before output continues.
void leave_rows() {
    clear_note();
    int row = row_of(ed.cur);
    if (row >= ed.H) {
        term_scroll_up();
        --ed.r0;
        term_goto(1, ed.H);
    } else {
        term_goto(1, row + 1);
    }
    term_flush();
}

// Moves below a finished input.  When part of it was out of view, the whole
// input is written out again, wrapped by the terminal, from its first line
// on the screen.
void leave_finished() {
    clear_note();
    bool hidden = false;
    for (int i = 0; i < ed.lines; ++i) hidden = hidden || len(i) > ed.W - 1;
    if (!hidden) {
        leave_rows();
        return;
    }
    int first = std::max(0, 1 - ed.r0);
    term_goto(1, row_of(first));
    term_clear_below();
    for (int i = first; i < ed.lines; ++i) {
        term_write(ed.text[i].data(), len(i));
        term_write("\r\n", 2);
    }
    term_flush();
}

int pack_result(char* out, int cap) {
    const char* lines[editor_max_lines];
    int lengths[editor_max_lines];
    for (int i = 0; i < ed.lines; ++i) {
        int s = line_start(i);
        lines[i] = len(i) >= s ? &ed.text[i][s - 1] : "";
        lengths[i] = len(i) >= s ? len(i) - s + 1 : 0;
    }
    return pack_input(lines, lengths, ed.lines, out, cap);
}

// The window changed size: the input is laid out again, whole.
void on_resize() {
    term_size(&ed.W, &ed.H);
    // The cursor stayed on its line's row unless the terminal moved the
    // rows; ask it where the cursor is now.
    int row = term_cursor_row(row_of(ed.cur));
    ed.r0 = row - ed.cur;
    if (row_of(ed.cur) > ed.H) ed.r0 = ed.H - ed.cur;
    ed.hoff = 0;
    int first = std::max(0, 1 - ed.r0);
    term_goto(1, row_of(first));
    term_clear_below();
    fit_view();
    draw_all();
}

// --- paste ---------------------------------------------------------------------------------------

// A pasted line with its tabs expanded for start column col (tab stops at
// columns 1, 5, 9, ...) and control characters as blanks.
std::string expand(const std::string& s, int col) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\t') {
            int stop = ((col + static_cast<int>(out.size()) - 1) / 4 + 1) * 4 + 1;
            out.append(static_cast<std::size_t>(stop - col - static_cast<int>(out.size())), ' ');
        } else {
            out.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
        }
    }
    return out;
}

// Puts the first k pasted lines in at the cursor (the text behind the cursor
// goes behind them); the cursor ends behind the pasted text.
void insert_pasted(const std::vector<std::string>& segs, std::size_t k) {
    int i = ed.cur, first = ed.cur;
    std::string tail;
    if (ed.x <= len(i)) {
        tail = ed.text[i].substr(static_cast<std::size_t>(ed.x - 1));
        ed.text[i].resize(static_cast<std::size_t>(ed.x - 1));
    }
    put_text(i, ed.x, expand(segs[0], ed.x));
    for (std::size_t j = 1; j < k; ++j) {
        insert_line_data(++i);
        ed.text[i] = expand(segs[j], 1);
    }
    ed.cur = i;
    ed.x = len(i) + 1;
    ed.text[i] += tail;
    // Rows below the cursor's line move down by the lines added.
    if (k > 1 && row_of(first + 1) >= 1 && row_of(first + 1) <= ed.H) {
        term_goto(1, row_of(first + 1));
        for (std::size_t j = 1; j < k && row_of(first) + static_cast<int>(j) <= ed.H; ++j) term_insert_row();
    }
    redraw_from(first);
}

// A paste: taken whole when it fits the input.  When it does not, but a
// complete input ends inside it and nothing follows the cursor, the part up
// to the last such end that fits is taken and the rest waits for the next
// input.  Otherwise it is refused whole.
void take_paste(const std::string& raw, long total, std::size_t limit) {
    if (total > static_cast<long>(limit)) {
        refuse(full_note());
        return;
    }
    std::vector<std::string> segs(1);
    for (std::size_t k = 0; k < raw.size(); ++k) {
        char c = raw[k];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n') ++k;
            segs.emplace_back();
        } else {
            segs.back().push_back(c);
        }
    }
    // Bytes and lines after the first k pasted lines.
    int base = packed_bound() + std::max(0, ed.x - 1 - len(ed.cur));
    std::vector<int> bytes(segs.size() + 1);
    bytes[0] = base;
    for (std::size_t j = 0; j < segs.size(); ++j)
        bytes[j + 1] = bytes[j] + static_cast<int>(expand(segs[j], j == 0 ? ed.x : 1).size()) + (j > 0 ? 2 : 0);
    auto fit = [&](std::size_t k) {
        return bytes[k] <= ed.cap && ed.lines + static_cast<int>(k) - 1 <= editor_max_lines;
    };
    if (fit(segs.size())) {
        insert_pasted(segs, segs.size());
        return;
    }
    bool tail_empty = ed.x > len(ed.cur) ||
        ed.text[ed.cur].find_first_not_of(' ', static_cast<std::size_t>(ed.x - 1)) == std::string::npos;
    for (int i = ed.cur + 1; i < ed.lines; ++i) tail_empty = tail_empty && !has_text(i);
    if (tail_empty) {
        // The last character of the input up to the end of pasted line j.
        std::size_t k = segs.size() - 1;
        while (k > 0 && !fit(k)) --k;
        for (; k > 0; --k) {
            const std::string* line = nullptr;
            for (std::size_t j = k; j-- > 0 && !line;)
                if (segs[j].find_first_not_of(" \t") != std::string::npos) line = &segs[j];
            if (!line) continue;
            char lastc = (*line)[line->find_last_not_of(" \t")];
            if (lastc != '.' && lastc != '?') continue;
            std::string rest;
            for (std::size_t j = k; j < segs.size(); ++j) {
                if (j > k) rest += '\n';
                rest += segs[j];
            }
            insert_pasted(segs, k);
            queued_paste = rest;
            show_note("-- the paste goes on in the next input; Enter runs this part");
            return;
        }
    }
    refuse(ed.lines + static_cast<int>(segs.size()) - 1 > editor_max_lines
               ? "-- a paste of " + std::to_string(segs.size()) + " lines does not fit one input (50 lines): refused"
               : full_note());
}

std::size_t paste_limit() { return static_cast<std::size_t>(ed.cap) * 4; }

// Applies one key; returns 1 to finish, 0 to go on, -1 for the end of
// input, -2 when Ctrl-C arrived.
int apply_key(int key) {
    int i = ed.cur;
    switch (key) {
    case 8:
        if (ed.x > line_start(i)) {
            --ed.x;
            delete_at(i, ed.x, 1);
        } else if (ed.x == 1 && i > 0 && row_of(i) > 1) {
            int room = len(i - 1);
            ed.text[i - 1] += ed.text[i];
            remove_line(i);
            ed.cur = i - 1;
            ed.x = std::max(room + 1, line_start(ed.cur));
            draw_from(ed.cur, 1);
        }
        return 0;
    case 9: {
        int stop = ((ed.x - 1) / 4 + 1) * 4 + 1;
        if (ed.x > len(i) && stop <= ed.W) {
            ed.x = stop;
        } else if (!fits(stop - ed.x, 0)) {
            refuse(full_note());
        } else {
            put_text(i, ed.x, std::string(static_cast<std::size_t>(stop - ed.x), ' '));
            draw_from(i, ed.x);
            ed.x = stop;
        }
        return 0;
    }
    case key_shift_tab: {
        if (ed.x <= 1) return 0;
        int stop = ((ed.x - 2) / 4) * 4 + 1;
        if (stop < line_start(i)) stop = line_start(i);
        if (stop >= ed.x) return 0;
        if (stop <= len(i)) delete_at(i, stop, (ed.x <= len(i) + 1 ? ed.x : len(i) + 1) - stop);
        ed.x = stop;
        return 0;
    }
    case 13:
        if (input_is_complete()) return 1;
        if (ed.x <= len(i) || i == ed.lines - 1 || has_text(i + 1) || len(i + 1) > 0) {
            split_line();
        } else {
            move_to_line(i + 1);
            ed.x = 1;
        }
        return 0;
    case 10:
        if (input_is_complete()) return 1;
        if (i + 1 < ed.lines && len(i + 1) == 0) {
            move_to_line(i + 1);
            ed.x = 1;
        } else if (ed.lines >= editor_max_lines) {
            refuse(lines_note);
        } else if (!fits(0, 1)) {
            refuse(full_note());
        } else {
            open_line_below(i);
            draw_from(i + 1, 1);
            ed.cur = i + 1;
            ed.x = 1;
        }
        return 0;
    case 27: {
        place_cursor();
        int next = term_read_key();
        if (next == 27) {
            go_end_of_input();
            if (!insert_char('.')) return 0;
            return 1;
        }
        return apply_key(next);
    }
    case 20:
        delete_run();
        return 0;
    case 25:
        if (i == 0) {
            delete_at(0, c0, len(0) - c0 + 1);
            ed.x = c0;
        } else if (ed.lines > 1) {
            remove_line(i);
            if (ed.cur >= ed.lines) ed.cur = ed.lines - 1;
            show_line(ed.cur);
            ed.x = line_start(ed.cur);
        }
        return 0;
    // The usual Unix keys, on codes the PC table leaves free.
    case 1:
        ed.x = line_start(i);
        return 0;  // Ctrl-A
    case 5:
        ed.x = std::max(len(i) + 1, line_start(i));
        return 0;  // Ctrl-E
    case 11:
        delete_at(i, ed.x, len(i) - ed.x + 1);
        return 0;  // Ctrl-K
    case 21: {  // Ctrl-U
        int s = line_start(i), to = std::min(ed.x, len(i) + 1);
        if (to > s) delete_at(i, s, to - s);
        ed.x = s;
        return 0;
    }
    case 23: {  // Ctrl-W
        int to = std::min(ed.x, len(i) + 1);
        word_left();
        if (to > ed.x) delete_at(i, ed.x, to - ed.x);
        return 0;
    }
    case 12:  // Ctrl-L
        term_goto(1, 1);
        term_clear_below();
        ed.r0 = ed.cur < ed.H ? 1 : ed.H - ed.cur;
        draw_all();
        return 0;
    case 18: {  // Ctrl-R
        int next = reverse_search();
        return next ? apply_key(next) : 0;
    }
    case key_home:
        ed.x = line_start(i);
        return 0;
    case key_end:
        ed.x = std::max(len(i) + 1, line_start(i));
        return 0;
    case key_left:
        if (ed.x > line_start(i)) --ed.x;
        return 0;
    case key_right:
        if (ed.x < std::max(ed.W, len(i) + 1)) ++ed.x;
        return 0;
    case key_up:
        if (i > 0) {
            if (row_of(i) <= 1) {
                term_scroll_down();
                ++ed.r0;
                draw_from(i - 1, 1);
            }
            move_to_line(i - 1);
        } else {
            history_step(1);
        }
        return 0;
    case key_down:
        if (i + 1 < ed.lines) {
            if (row_of(i) >= ed.H) {
                term_scroll_up();
                --ed.r0;
                draw_from(i + 1, 1);
            }
            move_to_line(i + 1);
        } else {
            history_step(-1);
        }
        return 0;
    case key_pgup:
        if (row_of(i) <= 1) return apply_key(key_up);
        if (row_of(0) >= 1) move_to_line(0);
        else move_to_line(1 - ed.r0);
        return 0;
    case key_pgdn: {
        if (row_of(i) >= ed.H) return apply_key(key_down);
        int target = ed.lines - 1;
        if (row_of(target) > ed.H) target = ed.H - ed.r0;
        move_to_line(target);
        return 0;
    }
    case key_ctrl_left:
        word_left();
        return 0;
    case key_ctrl_right:
        word_right();
        return 0;
    case key_ctrl_pgup:
        move_to_line(0);
        ed.x = c0;
        return 0;
    case key_ctrl_pgdn:
        go_end_of_input();
        return 0;
    case key_del:
        delete_at(i, ed.x, 1);
        return 0;
    case key_ctrl_f1:
        recall_slot_text(1);
        return 0;
    case key_ctrl_f2:
        recall_slot_text(2);
        return 0;
    case key_ctrl_f3:
        recall_slot_text(3);
        return 0;
    case key_alt_f1:
        recall_slot_text(4);
        return 0;
    case key_alt_f2:
        recall_slot_text(5);
        return 0;
    case key_alt_f3:
        recall_slot_text(6);
        return 0;
    case key_paste_begin: {
        std::string text;
        int total = term_read_paste(&text, paste_limit());
        if (total < 0) return -2;
        take_paste(text, total, paste_limit());
        return 0;
    }
    case key_paste_end:
        return 0;
    case key_resized:
        on_resize();
        return 0;
    case key_interrupted:
        return -2;
    case key_eof:
        if (ed.lines == 1 && !has_text(0)) return -1;
        return 0;
    default:
        // Esc and a key typed quickly arrive as Alt with that key: the key.
        if (int c = term_alt_char(key)) return apply_key(c);
        // A modified cursor key the table leaves free acts as the key itself.
        if (int k = term_plain_key(key)) return apply_key(k);
        if ((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) insert_char(key);
        return 0;
    }
}

// Applies a key and brings the view up to date: a line that was scrolled
// sideways goes back to its start when the cursor leaves it.
int apply_and_show(int key) {
    clear_note();
    int old_cur = ed.cur, old_lines = ed.lines, old_hoff = ed.hoff;
    int result = apply_key(key);
    if (result != 0) return result;
    if (old_hoff > 0 && (ed.cur != old_cur || ed.lines != old_lines)) {
        ed.hoff = 0;
        int keep = ed.note_row;
        ed.note_row = 0;
        fit_view();
        draw_all();
        if (keep) ed.note_row = keep;
    } else {
        fit_view();
    }
    return 0;
}

// A finished input that is only a history reference is not worth keeping.
bool is_reference(const std::string& plain) {
    std::size_t s = plain.find_first_not_of(' ');
    return s != std::string::npos && plain[s] == '!' && plain.find('\n') == std::string::npos;
}

}  // namespace

int editor_read_input(const char* initial, int n, char* out, int cap) {
    // Before the prompt is drawn: a warning about the history file must not
    // land among the input's rows.
    history_open();
    term_enter_raw();
    term_size(&ed.W, &ed.H);
    ed.cap = cap - 1;
    ed.note_row = 0;
    ed.browse = -1;
    ed.draft.clear();
    // Keys typed ahead stay waiting (also those met before the cursor's row).
    ed.r0 = term_cursor_row(ed.H);
    set_prompt();
    ed.lines = 1;
    for (int i = 1; i < editor_max_lines; ++i) ed.text[i].clear();
    ed.cur = 0;
    ed.x = c0;
    ed.hoff = 0;
    term_goto(1, ed.r0);
    term_write("==> ", 4);
    term_clear_eol();
    term_goto(c0, ed.r0);
    term_clear_below();
    if (initial && n > 0) show_packed_text(initial, n);
    if (!queued_paste.empty()) {
        std::string rest;
        rest.swap(queued_paste);
        take_paste(rest, static_cast<long>(rest.size()), paste_limit());
        fit_view();
    }
    int result;
    for (;;) {
        place_cursor();
        result = apply_and_show(term_read_key());
        if (result == -2) {
            queued_paste.clear();
            leave_rows();
            term_leave_raw();
            take_break();  // back to the prompt
            continue;
        }
        if (result != 0) break;
    }
    if (result < 0) {
        leave_rows();
        term_leave_raw();
        return -1;
    }
    leave_finished();
    term_leave_raw();
    int length = pack_result(out, cap);
    if (length < 0) {
        report_error(void_value, err_input_overflow, void_value);
        return -2;
    }
    std::string plain = buffer_plain();
    if (!is_reference(plain)) history_add(plain);
    return length;
}

// --- builtins -------------------------------------------------------------------------------

bool editor_load_pending;

namespace {

Value get_key_symbol, save_input_symbol, load_edit_symbol;

Value builtin_get_key(int) {
    if (!term_is_terminal()) return make_small_int(-1);
    flush_console();
    term_enter_raw();
    int key;
    term_keeps_user_interrupt = true;
    try {
        do { key = term_read_key(); } while (key == key_paste_begin || key == key_paste_end || key == key_resized);
    } catch (...) {
        term_keeps_user_interrupt = false;
        throw;
    }
    term_keeps_user_interrupt = false;
    term_leave_raw();
    if (key == key_interrupted) take_pending_signals();
    if (key == key_eof) key = 4;
    return make_integer32(key);
}

bool small_code(Value v, int* code) {
    unsigned t = tag_of(v);
    if (t == tag_char || (t == tag_fixnum && aux_of(v) == 0)) {
        *code = payload_of(v);
        return true;
    }
    return false;
}

// Writes the packed text as lines: blanks, characters, line feed.
void write_packed(std::FILE* f, const char* p, int n) {
    int k = 0;
    while (k < n) {
        unsigned char m = static_cast<unsigned char>(p[k++]);
        if (m == 0 || m > 30) break;
        int blanks = m == 30 ? (k < n ? static_cast<unsigned char>(p[k++]) : 0) : m - 1;
        for (int b = 0; b < blanks; ++b) std::fputc(' ', f);
        while (k<n&& static_cast<unsigned char>(p[k])> 30) std::fputc(p[k++], f);
        std::fputc('\n', f);
    }
}

Value builtin_save_input(int n) {
    Value target = arg_at(n - 1);
    int slot = 2;
    if (n == 2) {
        int which;
        Value w = arg_at(0);
        slot = small_code(w, &which) ? recall_slot(w) : -1;
        if (slot < 0) {
            report_error(save_input_symbol, "integer 1,2,3 or character 'a', 'b' or 'c' expected", w);
            return false_value;
        }
    }
    int code;
    if (small_code(target, &code)) {
        if (code < 97 || code > 99) {
            report_error(save_input_symbol, "character 'a', 'b' or 'c' expected", target);
            return false_value;
        }
        Value src = symbol_value(history_symbols[slot]);
        Value copy = copy_object(&src);
        set_symbol_value(history_symbols[4 + (code - 97)], copy);
        return arg_at(n - 1);
    }
    if (tag_of(target) != tag_string || string_length(target) == 0) return false_value;
    static char name[file_name_capacity];
    static char given[file_name_capacity];
    int len = string_length(target);
    if (len >= file_name_capacity) len = file_name_capacity - 1;
    std::memcpy(given, string_bytes(target), static_cast<std::size_t>(len));
    given[len] = 0;
    if (!add_default_extension(name, given, ".qld", save_input_symbol)) return false_value;
    std::FILE* f = open_file_for(name, mode_output);
    if (!f) {
        report_error(save_input_symbol, err_cant_open, text_symbol(name));
        return false_value;
    }
    Value s = symbol_value(history_symbols[slot]);
    if (tag_of(s) == tag_string) write_packed(f, string_bytes(s), string_length(s));
    std::fclose(f);
    return arg_at(n - 1);
}

Value builtin_load_edit(int) {
    Value arg = arg_at(0);
    if (tag_of(arg) != tag_string || string_length(arg) == 0) return fail(load_edit_symbol, err_string_expected, arg);
    static char name[file_name_capacity];
    static char given[file_name_capacity];
    int len = string_length(arg);
    if (len >= file_name_capacity) len = file_name_capacity - 1;
    std::memcpy(given, string_bytes(arg), static_cast<std::size_t>(len));
    given[len] = 0;
    if (!add_default_extension(name, given, ".qld", load_edit_symbol)) return false_value;
    std::FILE* f = open_file_for(name, mode_input);
    if (!f) {
        report_error(load_edit_symbol, err_cant_open, text_symbol(name));
        return false_value;
    }
    static char lines[editor_max_lines + 1][84];
    int count = 0;
    bool too_long = false;
    for (;;) {
        char raw[80];
        int rn = 0;
        int c = 0;
        bool any = false;
        while (rn < 79 && (c = std::fgetc(f)) != EOF) {
            any = true;
            if (c == '\n') break;
            raw[rn++] = static_cast<char>(c);
        }
        if (!any) break;
        if (count == editor_max_lines) {
            too_long = true;
            break;
        }
        // Tabs to multiples of 8, control bytes and bytes above 127 to blanks.
        char* out = lines[count];
        int col = 0;
        for (int k = 0; k < rn && col < 79; ++k) {
            unsigned char ch = static_cast<unsigned char>(raw[k]);
            if (ch == '\t') {
                int next = (col / 8 + 1) * 8;
                while (col < next && col < 79) out[col++] = ' ';
            } else {
                out[col++] = (ch < 32 || ch > 127) ? ' ' : static_cast<char>(ch);
            }
        }
        while (col > 0 && static_cast<unsigned char>(out[col - 1]) <= ' ') --col;
        out[col] = 0;
        ++count;
    }
    std::fclose(f);
    if (too_long) {
        report_error(load_edit_symbol, "input file too long", void_value);
        return false_value;
    }
    if (count == 0) {
        lines[0][0] = 0;
        count = 1;
    }
    // Packed with the file's own blank counts: a saved input carries the
    // prompt's 4 columns on its first line already.
    static char packed[editor_max_lines * 90];
    int plen = 0;
    int first = std::strlen(lines[0]) >= 74 ? 1 : 0;
    if (first) packed[plen++] = 1;
    int used = count;
    while (used > 1 && lines[used - 1][0] == 0) --used;
    if (used + first > editor_max_lines) used = editor_max_lines - first;
    for (int k = 0; k < used; ++k) {
        const char* t = lines[k];
        int b = 0;
        while (t[b] == ' ') ++b;
        if (b <= 28) {
            packed[plen++] = static_cast<char>(b + 1);
        } else {
            packed[plen++] = 30;
            packed[plen++] = static_cast<char>(b);
        }
        for (int j = b; t[j]; ++j) packed[plen++] = t[j];
    }
    packed[plen] = 0;
    Value s = make_string(tag_string, packed, plen);
    set_symbol_value(history_symbols[0], s);
    editor_load_pending = true;
    return true_value;
}

}  // namespace

void editor_register() {
    save_input_symbol = register_builtin("save_input", sym_builtin, builtin_save_input, spec_one_or_two_integers);
    load_edit_symbol = register_builtin("load_edit", sym_builtin, builtin_load_edit, spec_one_string);
    get_key_symbol = register_builtin("get_key", sym_builtin, builtin_get_key, spec_none);
}
