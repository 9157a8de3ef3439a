// The terminal layer: termios raw mode, escape sequences, key decoding.
#include "console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/errors.h"
#include "core/process.h"

namespace {

termios saved_mode;
bool have_saved;
bool raw_on;
bool hooks_installed;
volatile sig_atomic_t resized;

char out_buf[8192];
int out_len;

void out_flush() {
    int done = 0;
    while (done < out_len) {
        ssize_t w = write(1, out_buf + done, static_cast<std::size_t>(out_len - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<int>(w);
    }
    out_len = 0;
}

void out(const char* s, int n) {
    if (out_len + n > static_cast<int>(sizeof out_buf)) out_flush();
    if (n > static_cast<int>(sizeof out_buf)) {
        std::memcpy(out_buf, s, sizeof out_buf);
        out_len = sizeof out_buf;
        out_flush();
        out(s + sizeof out_buf, n - static_cast<int>(sizeof out_buf));
        return;
    }
    std::memcpy(out_buf + out_len, s, static_cast<std::size_t>(n));
    out_len += n;
}
void out(const char* s) { out(s, static_cast<int>(std::strlen(s))); }

void restore_at_exit() { term_leave_raw(); }

// Async-signal-safe: the terminal's own mode again, bracketed paste off.
void restore_now() {
    if (have_saved) tcsetattr(0, TCSANOW, &saved_mode);
    static const char off[] = "\x1b[?2004l";
    if (raw_on) (void)!write(1, off, sizeof off - 1);
}

void on_fatal_signal(int sig) {
    restore_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_winch(int) { resized = 1; }

void install_hooks() {
    if (hooks_installed) return;
    hooks_installed = true;
    std::atexit(restore_at_exit);
    // SIGTERM and SIGHUP end the run cleanly (core/process); these are crashes.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) signal(sig, on_fatal_signal);
    emergency_terminal_restore = restore_now;
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
}

// One byte within timeout_ms (-1: wait); -1 on timeout, -2 when a signal
// interrupted the wait.
int pushed_back = -1;

int read_byte(int timeout_ms) {
    if (pushed_back >= 0) {
        int c = pushed_back;
        pushed_back = -1;
        return c;
    }
    for (;;) {
        // A signal ends the wait at once; slices of 100 ms notice a resize.
        int r = wait_readable(0, timeout_ms < 0 ? 100 : timeout_ms);
        if (r < 0) {
            // An end signal ends the input; a user interrupt is dropped here
            // (the editor waits for an input, get_key for a key).
            if (end_signal) end_by_signal();
            if (break_pending) return -2;
            user_interrupt_pending = 0;
            continue;
        }
        if (r == 0) {
            if (timeout_ms >= 0) return -1;
            if (resized) return -2;
            continue;
        }
        unsigned char c;
        ssize_t n = read(0, &c, 1);
        if (n == 1) return c;
        if (n == 0) return -3;   // end of input
        if (errno != EINTR) return -3;
        return -2;
    }
}

// Decodes what follows ESC [ : parameters and the final byte.
int decode_csi() {
    int params[4] = {0, 0, 0, 0};
    int np = 0;
    int c;
    for (;;) {
        c = read_byte(50);
        if (c < 0) return 0;
        if (c >= '0' && c <= '9') {
            if (np == 0) np = 1;
            params[np - 1] = params[np - 1] * 10 + (c - '0');
            if (params[np - 1] > 10000) params[np - 1] = 10000;
        } else if (c == ';') {
            if (np == 0) np = 1;
            if (np < 4) ++np;
        } else if (c >= 0x40 && c <= 0x7E) {
            break;
        }
    }
    int mod = np >= 2 ? params[1] : 1;   // 5 = Ctrl, 3 = Alt
    switch (c) {
    case 'A': return key_up;
    case 'B': return key_down;
    case 'C': return mod == 5 ? key_ctrl_right : key_right;
    case 'D': return mod == 5 ? key_ctrl_left : key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case 'Z': return key_shift_tab;
    case 'P': return mod == 5 ? key_ctrl_f1 : mod == 3 ? key_alt_f1 : 0;
    case 'Q': return mod == 5 ? key_ctrl_f2 : mod == 3 ? key_alt_f2 : 0;
    case 'R': return mod == 5 ? key_ctrl_f3 : mod == 3 ? key_alt_f3 : 0;
    case '~':
        switch (params[0]) {
        case 1: case 7: return key_home;
        case 4: case 8: return key_end;
        case 3: return key_del;
        case 5: return mod == 5 ? key_ctrl_pgup : key_pgup;
        case 6: return mod == 5 ? key_ctrl_pgdn : key_pgdn;
        case 200: return key_paste_begin;
        case 201: return key_paste_end;
        case 11: return mod == 5 ? key_ctrl_f1 : mod == 3 ? key_alt_f1 : 0;
        case 12: return mod == 5 ? key_ctrl_f2 : mod == 3 ? key_alt_f2 : 0;
        case 13: return mod == 5 ? key_ctrl_f3 : mod == 3 ? key_alt_f3 : 0;
        default: return 0;
        }
    default: return 0;
    }
}

}  // namespace

bool term_is_terminal() { return isatty(0) && isatty(1); }

void term_enter_raw() {
    if (raw_on) return;
    install_hooks();
    if (!have_saved) {
        if (tcgetattr(0, &saved_mode) != 0) return;
        have_saved = true;
    }
    termios raw = saved_mode;
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_lflag |= ISIG;   // Ctrl-C and Ctrl-\ still signal
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    raw_on = true;
    out("\x1b[?2004h");
    out_flush();
}

void term_leave_raw() {
    if (!raw_on) return;
    out("\x1b[?2004l");
    out_flush();
    if (have_saved) tcsetattr(0, TCSANOW, &saved_mode);
    raw_on = false;
}

int term_read_key() {
    out_flush();
    for (;;) {
        if (resized) {
            resized = 0;
            return key_resized;
        }
        int c = read_byte(-1);
        if (c == -2) {
            if (break_pending) return key_interrupted;
            continue;
        }
        if (c == -3) return key_eof;
        if (c == 4) return key_eof;
        if (c == 127) return 8;
        if (c != 27) return c;
        int n = read_byte(50);
        if (n < 0) return 27;                 // a lone Esc
        if (n == '[') {
            int k = decode_csi();
            if (k) return k;
            continue;                          // an unknown sequence: ignored
        }
        if (n == 'O') {
            int f = read_byte(50);
            switch (f) {
            case 'A': return key_up;
            case 'B': return key_down;
            case 'C': return key_right;
            case 'D': return key_left;
            case 'H': return key_home;
            case 'F': return key_end;
            default: continue;
            }
        }
        if (n == 27) {
            // Esc Esc typed quickly: the second Esc is a key of its own.
            pushed_back = 27;
            return 27;
        }
        continue;                              // Alt+key: ignored
    }
}

void term_discard_input() {
    pushed_back = -1;
    if (raw_on) tcflush(0, TCIFLUSH);
}

void term_size(int* width, int* height) {
    struct winsize ws {};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        *width = ws.ws_col;
        *height = ws.ws_row;
    } else {
        *width = 80;
        *height = 24;
    }
    if (*width > 160) *width = 160;
    if (*width < 20) *width = 20;
    if (*height < 3) *height = 3;
}

int term_cursor_row(int fallback) {
    out("\x1b[6n");
    out_flush();
    char buf[32];
    int n = 0;
    for (;;) {
        int c = read_byte(200);
        if (c < 0) return fallback;
        if (n == 0 && c != 27) continue;      // typed ahead: dropped
        if (n < 31) buf[n++] = static_cast<char>(c);
        if (c == 'R') break;
    }
    buf[n] = 0;
    int row = 0, col = 0;
    if (std::sscanf(buf, "\x1b[%d;%dR", &row, &col) == 2 && row > 0) return row;
    return fallback;
}

void term_goto(int column, int row) {
    char b[32];
    int n = std::snprintf(b, sizeof b, "\x1b[%d;%dH", row < 1 ? 1 : row, column < 1 ? 1 : column);
    out(b, n);
}
void term_write(const char* text, int n) { out(text, n); }
void term_clear_eol() { out("\x1b[K"); }
void term_clear_below() { out("\x1b[J"); }
void term_insert_row() { out("\x1b[L"); }
void term_delete_row() { out("\x1b[M"); }
void term_scroll_up() {
    int w, h;
    term_size(&w, &h);
    term_goto(1, h);
    out("\n");
}
void term_scroll_down() {
    term_goto(1, 1);
    out("\x1bM");
}
void term_flush() { out_flush(); }
