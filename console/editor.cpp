// The multi-line input editor.  Rows on the screen are tracked from r0, the
// row of line 0; only the rows that change are redrawn, and the screen is
// scrolled by whole rows when the input runs past its top or bottom.
#include "console/editor.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/terminal.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"
#include "files/paths.h"
#include "output/text.h"

namespace {

constexpr int c0 = prompt_columns + 1;   // first input column of line 0
constexpr int max_width = 161;

struct Editor {
    char text[editor_max_lines][max_width + 1];   // text[i][col - 1]
    int len[editor_max_lines];                     // last used column
    int lines;
    int W, H;
    int x, cur, r0;
    bool pasting;
};
Editor ed;

int row_of(int i) { return ed.r0 + i; }
int line_start(int i) { return i == 0 ? c0 : 1; }
bool on_screen(int i) { return row_of(i) >= 1 && row_of(i) <= ed.H; }
bool has_text(int i) {
    for (int c = line_start(i); c <= ed.len[i]; ++c)
        if (ed.text[i][c - 1] != ' ') return true;
    return false;
}
int last_text_line() {
    for (int i = ed.lines - 1; i >= 0; --i)
        if (has_text(i)) return i;
    return -1;
}

void place_cursor() { term_goto(ed.x, row_of(ed.cur)); }

void draw_from(int i, int col) {
    if (!on_screen(i)) return;
    term_goto(col, row_of(i));
    if (col <= ed.len[i]) term_write(&ed.text[i][col - 1], ed.len[i] - col + 1);
    term_clear_eol();
}

void draw_all() {
    for (int i = 0; i < ed.lines; ++i) draw_from(i, 1);
    if (on_screen(ed.lines)) {
        term_goto(1, row_of(ed.lines));
        term_clear_below();
    }
}

void clear_line(int i) {
    std::memset(ed.text[i], ' ', sizeof ed.text[i]);
    ed.len[i] = 0;
}

void set_prompt() {
    clear_line(0);
    std::memcpy(ed.text[0], "==> ", 4);
    ed.len[0] = prompt_columns;
}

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

// --- line operations ------------------------------------------------------------------------

// Opens line i + 1 (empty) below line i; false when 50 lines are in use.
bool open_line_below(int i) {
    if (ed.lines >= editor_max_lines) return false;
    for (int k = ed.lines; k > i + 1; --k) {
        std::memcpy(ed.text[k], ed.text[k - 1], sizeof ed.text[k]);
        ed.len[k] = ed.len[k - 1];
    }
    clear_line(i + 1);
    ++ed.lines;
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
    for (int k = i; k < ed.lines - 1; ++k) {
        std::memcpy(ed.text[k], ed.text[k + 1], sizeof ed.text[k]);
        ed.len[k] = ed.len[k + 1];
    }
    --ed.lines;
    clear_line(ed.lines);
    if (on_screen(i)) {
        term_goto(1, row_of(i));
        term_delete_row();
        int bottom = ed.H - ed.r0;   // the line now shown on the bottom row
        if (bottom >= 0 && bottom < ed.lines) draw_from(bottom, 1);
    }
}

void insert_char(int ch) {
    int i = ed.cur;
    if (ed.len[i] >= ed.W - 1 || ed.x > ed.W - 1) return;
    if (ed.x > ed.len[i] + 1) ed.len[i] = ed.x - 1;   // pad with the blanks already there
    std::memmove(&ed.text[i][ed.x], &ed.text[i][ed.x - 1], static_cast<std::size_t>(ed.len[i] - ed.x + 1));
    ed.text[i][ed.x - 1] = static_cast<char>(ch);
    ++ed.len[i];
    draw_from(i, ed.x);
    ++ed.x;
}

void delete_at(int i, int col, int count) {
    if (col > ed.len[i] || count <= 0) return;
    if (col + count > ed.len[i] + 1) count = ed.len[i] - col + 1;
    std::memmove(&ed.text[i][col - 1], &ed.text[i][col - 1 + count], static_cast<std::size_t>(ed.len[i] - (col - 1 + count)));
    std::memset(&ed.text[i][ed.len[i] - count], ' ', static_cast<std::size_t>(count));
    ed.len[i] -= count;
    draw_from(i, col);
}

void split_line() {
    int i = ed.cur;
    if (!open_line_below(i)) return;
    if (ed.x <= ed.len[i]) {
        int n = ed.len[i] - ed.x + 1;
        std::memcpy(ed.text[i + 1], &ed.text[i][ed.x - 1], static_cast<std::size_t>(n));
        ed.len[i + 1] = n;
        std::memset(&ed.text[i][ed.x - 1], ' ', static_cast<std::size_t>(n));
        ed.len[i] = ed.x - 1;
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
    if (last < 0 || ed.cur != last) return false;
    const char* s = ed.text[last];
    int end = ed.len[last];
    while (end >= line_start(last) && s[end - 1] == ' ') --end;
    if (end < ed.x && (s[end - 1] == '.' || s[end - 1] == '?')) return true;
    for (int i = 0; i < ed.lines; ++i)
        if (i != last && has_text(i)) return false;
    int start = line_start(last);
    while (s[start - 1] == ' ') ++start;
    if (s[start - 1] == '!') return true;
    return end - start + 1 == 4 && std::memcmp(s + start - 1, "exit", 4) == 0;
}

// --- recall ---------------------------------------------------------------------------------

void load_packed(const char* p, int n) {
    set_prompt();
    ed.lines = 1;
    int i = -1;
    int k = 0;
    while (k < n) {
        unsigned char m = static_cast<unsigned char>(p[k++]);
        if (m > 30 || m == 0) break;   // not a marker: malformed text
        int blanks = m == 30 ? (k < n ? static_cast<unsigned char>(p[k++]) : 0) : m - 1;
        if (++i >= editor_max_lines) break;
        if (i > 0) {
            clear_line(i);
            ed.lines = i + 1;
        }
        int col = blanks + 1;
        if (i == 0 && col < c0) col = c0;
        while (k < n && static_cast<unsigned char>(p[k]) > 30) {
            if (col <= ed.W - 1 && col <= max_width) {
                ed.text[i][col - 1] = p[k];
                ed.len[i] = col;
            }
            ++col;
            ++k;
        }
    }
}

// Replaces the buffer by the packed text p and redraws it.
void show_packed_text(const char* p, int n) {
    int old_lines = ed.lines;
    load_packed(p, n);
    // Redraw the whole input so that its last line is visible.
    int needed = row_of(ed.lines - 1) - ed.H;
    for (int k = 0; k < needed; ++k) {
        term_scroll_up();
        --ed.r0;
    }
    for (int i = 0; i < ed.lines || i < old_lines; ++i) {
        if (i < ed.lines) draw_from(i, 1);
        else if (on_screen(i)) { term_goto(1, row_of(i)); term_clear_eol(); }
    }
    ed.cur = ed.lines - 1;
    ed.x = ed.len[ed.cur] + 1;
    if (ed.x < line_start(ed.cur)) ed.x = line_start(ed.cur);
}

void recall_slot_text(int slot) {
    Value s = symbol_value(history_symbols[slot]);
    int n = tag_of(s) == tag_string ? string_length(s) : 0;
    show_packed_text(n ? string_bytes(s) : "", n);
}

// --- word and run motions ---------------------------------------------------------------------

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void delete_run() {
    int i = ed.cur;
    if (ed.x > ed.len[i]) return;
    char first = ed.text[i][ed.x - 1];
    int end = ed.x;
    auto same = [&](char c) {
        if (first == ' ') return c == ' ';
        if (is_word_char(first)) return is_word_char(c);
        return c != ' ' && !is_word_char(c);
    };
    while (end <= ed.len[i] && same(ed.text[i][end - 1])) ++end;
    delete_at(i, ed.x, end - ed.x);
}

void word_left() {
    int i = ed.cur, c = ed.x, s = line_start(i);
    while (c > s && (c > ed.len[i] + 1 || ed.text[i][c - 2] == ' ')) --c;
    while (c > s && ed.text[i][c - 2] != ' ') --c;
    ed.x = c;
}

void word_right() {
    int i = ed.cur, c = ed.x;
    while (c <= ed.len[i] && ed.text[i][c - 1] != ' ') ++c;
    while (c <= ed.len[i] && ed.text[i][c - 1] == ' ') ++c;
    ed.x = c;
}

void go_end_of_input() {
    int last = last_text_line();
    if (last < 0) last = 0;
    move_to_line(last);
    ed.x = ed.len[last] + 1;
    if (ed.x < line_start(last)) ed.x = line_start(last);
}

// Moves below the input before output continues.
void leave_rows() {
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

int pack_result(char* out, int cap) {
    const char* lines[editor_max_lines];
    int lengths[editor_max_lines];
    for (int i = 0; i < ed.lines; ++i) {
        int s = line_start(i);
        lines[i] = &ed.text[i][s - 1];
        lengths[i] = ed.len[i] >= s ? ed.len[i] - s + 1 : 0;
    }
    return pack_input(lines, lengths, ed.lines, out, cap);
}

void on_resize() {
    term_size(&ed.W, &ed.H);
    if (ed.W - 1 > max_width) ed.W = max_width + 1;
    if (row_of(ed.cur) > ed.H) ed.r0 = ed.H - ed.cur;
    for (int i = 0; i < ed.lines; ++i)
        if (ed.len[i] > ed.W - 1) ed.len[i] = ed.W - 1;
    if (ed.x > ed.W) ed.x = ed.W;
    draw_all();
}

// Applies one key; returns 1 to finish, 0 to go on, -1 for the end of input.
int apply_key(int key) {
    int i = ed.cur;
    switch (key) {
    case 8:
        if (ed.x > line_start(i)) {
            --ed.x;
            delete_at(i, ed.x, 1);
        } else if (ed.x == 1 && i > 0 && row_of(i) > 1) {
            int room = ed.len[i - 1];
            if (room + ed.len[i] <= ed.W - 1) {
                std::memcpy(&ed.text[i - 1][room], ed.text[i], static_cast<std::size_t>(ed.len[i]));
                ed.len[i - 1] = room + ed.len[i];
                remove_line(i);
                ed.cur = i - 1;
                ed.x = room + 1;
                if (ed.x < line_start(ed.cur)) ed.x = line_start(ed.cur);
                draw_from(ed.cur, 1);
            }
        }
        return 0;
    case 9: {
        int stop = ((ed.x - 1) / 4 + 1) * 4 + 1;
        if (ed.x > ed.len[i]) {
            if (stop <= ed.W) ed.x = stop;
        } else if (ed.len[i] + (stop - ed.x) <= ed.W - 1) {
            for (int k = ed.x; k < stop; ++k) insert_char(' ');
        }
        return 0;
    }
    case key_shift_tab: {
        if (ed.x <= 1) return 0;
        int stop = ((ed.x - 2) / 4) * 4 + 1;
        if (stop < line_start(i)) stop = line_start(i);
        if (stop >= ed.x) return 0;
        if (stop <= ed.len[i]) delete_at(i, stop, (ed.x <= ed.len[i] + 1 ? ed.x : ed.len[i] + 1) - stop);
        ed.x = stop;
        return 0;
    }
    case 13:
        if (!ed.pasting && input_is_complete()) return 1;
        if (ed.pasting || ed.x <= ed.len[i] || i == ed.lines - 1 || has_text(i + 1) || ed.len[i + 1] > 0) {
            split_line();
        } else {
            move_to_line(i + 1);
            ed.x = 1;
        }
        return 0;
    case 10:
        if (!ed.pasting && input_is_complete()) return 1;
        if (i + 1 < ed.lines && ed.len[i + 1] == 0) {
            move_to_line(i + 1);
            ed.x = 1;
        } else if (open_line_below(i)) {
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
            if (ed.len[ed.cur] < ed.W - 1) insert_char('.');
            return 1;
        }
        return apply_key(next);
    }
    case 20: delete_run(); return 0;
    case 25:
        if (i == 0) {
            delete_at(0, c0, ed.len[0] - c0 + 1);
            ed.x = c0;
        } else if (ed.lines > 1) {
            remove_line(i);
            if (ed.cur >= ed.lines) ed.cur = ed.lines - 1;
            show_line(ed.cur);
            ed.x = line_start(ed.cur);
        }
        return 0;
    case key_home: ed.x = line_start(i); return 0;
    case key_end: ed.x = ed.len[i] + 1 < line_start(i) ? line_start(i) : ed.len[i] + 1; return 0;
    case key_left: if (ed.x > line_start(i)) --ed.x; return 0;
    case key_right: if (ed.x < ed.W) ++ed.x; return 0;
    case key_up:
        if (i > 0) {
            if (row_of(i) <= 1) {
                term_scroll_down();
                ++ed.r0;
                draw_from(i - 1, 1);
            }
            move_to_line(i - 1);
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
    case key_ctrl_left: word_left(); return 0;
    case key_ctrl_right: word_right(); return 0;
    case key_ctrl_pgup: move_to_line(0); ed.x = c0; return 0;
    case key_ctrl_pgdn: go_end_of_input(); return 0;
    case key_del: delete_at(i, ed.x, 1); return 0;
    case key_ctrl_f1: recall_slot_text(1); return 0;
    case key_ctrl_f2: recall_slot_text(2); return 0;
    case key_ctrl_f3: recall_slot_text(3); return 0;
    case key_alt_f1: recall_slot_text(4); return 0;
    case key_alt_f2: recall_slot_text(5); return 0;
    case key_alt_f3: recall_slot_text(6); return 0;
    case key_paste_begin: ed.pasting = true; return 0;
    case key_paste_end: ed.pasting = false; return 0;
    case key_resized: on_resize(); return 0;
    case key_eof:
        if (ed.lines == 1 && !has_text(0)) return -1;
        return 0;
    default:
        if ((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) insert_char(key);
        return 0;
    }
}

}  // namespace

int editor_read_input(const char* initial, int n, char* out, int cap) {
    term_enter_raw();
    term_discard_input();
    term_size(&ed.W, &ed.H);
    if (ed.W - 1 > max_width) ed.W = max_width + 1;
    ed.pasting = false;
    ed.r0 = term_cursor_row(ed.H);
    set_prompt();
    ed.lines = 1;
    for (int i = 1; i < editor_max_lines; ++i) clear_line(i);
    ed.cur = 0;
    ed.x = c0;
    term_goto(1, ed.r0);
    term_write("==> ", 4);
    term_clear_eol();
    term_goto(c0, ed.r0);
    term_clear_below();
    if (initial && n > 0) show_packed_text(initial, n);
    int result;
    for (;;) {
        place_cursor();
        int key = term_read_key();
        if (key == key_interrupted) {
            leave_rows();
            term_leave_raw();
            take_break();
        }
        result = apply_key(key);
        if (result != 0) break;
    }
    if (result < 0) {
        leave_rows();
        term_leave_raw();
        return -1;
    }
    leave_rows();
    term_leave_raw();
    int len = pack_result(out, cap);
    if (len < 0) {
        report_error(void_value, err_input_overflow, void_value);
        return -2;
    }
    return len;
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
    do {
        key = term_read_key();
    } while (key == key_paste_begin || key == key_paste_end || key == key_resized);
    term_leave_raw();
    if (key == key_interrupted) take_break();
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
        while (k < n && static_cast<unsigned char>(p[k]) > 30) std::fputc(p[k++], f);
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
    std::FILE* f = std::fopen(name, "w");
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
    std::FILE* f = std::fopen(name, "r");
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
    save_input_symbol = register_builtin("save_input", sym_builtin, builtin_save_input, 17);
    load_edit_symbol = register_builtin("load_edit", sym_builtin, builtin_load_edit, 13);
    get_key_symbol = register_builtin("get_key", sym_builtin, builtin_get_key, 1);
}
