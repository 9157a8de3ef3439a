// A small terminal layer over termios and ANSI/VT100 escape sequences: the
// console operations the line editor needs, and key reading with the PC key
// codes (ordinary keys by their character code, extended keys as scan code
// times 256).
//
// Raw mode is on only while a key is awaited by the editor or get_key; the
// original mode is restored on every exit path (term_leave_raw, at exit and
// on the fatal signals).
#pragma once
#include <cstddef>
#include <string>

// Extended key codes (scan code * 256).
enum : int {
    key_shift_tab = 15 * 256,
    key_f1 = 59 * 256,
    key_f5 = 63 * 256,
    key_f10 = 68 * 256,
    key_f12 = 134 * 256,
    key_insert = 82 * 256,
    key_home = 71 * 256,
    key_up = 72 * 256,
    key_pgup = 73 * 256,
    key_left = 75 * 256,
    key_right = 77 * 256,
    key_end = 79 * 256,
    key_down = 80 * 256,
    key_pgdn = 81 * 256,
    key_del = 83 * 256,
    key_ctrl_f1 = 94 * 256,
    key_ctrl_f2 = 95 * 256,
    key_ctrl_f3 = 96 * 256,
    key_alt_f1 = 104 * 256,
    key_alt_f2 = 105 * 256,
    key_alt_f3 = 106 * 256,
    key_ctrl_left = 115 * 256,
    key_ctrl_right = 116 * 256,
    key_ctrl_pgdn = 118 * 256,
    key_ctrl_pgup = 132 * 256,
    // Not PC keys: what a Unix terminal adds.
    key_eof = -1,  // Ctrl-D
    key_paste_begin = -2,  // bracketed paste
    key_paste_end = -3,
    key_interrupted = -4,  // Ctrl-C arrived while waiting (or Ctrl-\, see below)
    key_resized = -5,  // the window size changed
};

bool term_is_terminal();
void term_enter_raw();  // also turns bracketed paste on
void term_leave_raw();
// Waits for a key (raw mode must be on); returns its code or one of the
// negative codes above.  Every key of the PC keyboard is decoded from the
// sequences xterm-compatible terminals send (ESC O P, ESC [ 15 ~,
// ESC [ 1 ; 5 P, ...); Alt with a letter or digit is ESC and that key.
int term_read_key();
// Whether a user interrupt (Ctrl-\) is dropped while a key is awaited (the
// editor: no input runs yet) or ends the wait as key_interrupted (get_key:
// a program waits).  Default: dropped.
extern bool term_keeps_user_interrupt;
// The character of an Alt+character code (Alt+X -> 'x', Alt+Backspace ->
// 8, Alt+Enter -> 13), 0 for other keys.
int term_alt_char(int key);
// The unmodified key of a Shift/Ctrl/Alt form of a function or cursor key
// (Ctrl+Up -> Up), 0 for other keys.
int term_plain_key(int key);
// True when a key is waiting, or arrives within timeout_ms.
bool term_key_waiting(int timeout_ms);
// After key_paste_begin: reads the pasted text up to the paste end into
// text, keeping at most limit + 1 bytes; returns the number of bytes the
// paste had, or -1 when Ctrl-C arrived.
int term_read_paste(std::string* text, std::size_t limit);
void term_bell();
// Moves up to cap bytes read from the terminal but not yet used as keys
// into buf, carriage returns as line feeds (for a line reader); returns how
// many.
int term_take_queued(char* buf, int cap);

void term_size(int* width, int* height);
// The cursor's row (1-based), asked of the terminal; fallback when no
// answer comes.
int term_cursor_row(int fallback);

void term_goto(int column, int row);
void term_write(const char* text, int n);
void term_clear_eol();
void term_clear_below();
void term_insert_row();  // at the cursor row; rows below move down
void term_delete_row();  // the cursor row; rows below move up
void term_scroll_up();  // the whole screen up one row (new bottom row blank)
void term_scroll_down();  // the whole screen down one row (new top row blank)
void term_flush();
