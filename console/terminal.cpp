// The terminal layer: termios raw mode, escape sequences, key decoding.
#include "console/terminal.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/process.h"

bool term_keeps_user_interrupt;

namespace {

termios saved_mode;
termios raw_mode;  // what term_enter_raw set: put back after a stop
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

// Ctrl-Z: while stopped the shell has the terminal in its own mode; when
// continued (also after a SIGSTOP) the editor needs raw mode again, else keys
// are echoed and cooked by the line discipline, and a fresh layout, since the
// shell wrote below the input.
void on_stop(int sig) {
    int saved_errno = errno;
    restore_now();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);  // stops here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    errno = saved_errno;
}

void on_continue(int) {
    if (!raw_on) return;
    int saved_errno = errno;
    tcsetattr(0, TCSANOW, &raw_mode);
    static const char on[] = "\x1b[?2004h";
    (void)!write(1, on, sizeof on - 1);
    resized = 1;
    errno = saved_errno;
}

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
    // A shell without job control may have SIGTSTP ignored: leave it so.
    struct sigaction old {};
    sa.sa_flags = SA_RESTART;  // a write of results is not cut by a stop
    if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        sa.sa_handler = on_stop;
        sigaction(SIGTSTP, &sa, nullptr);
    }
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, nullptr);
}

// Bytes read from the terminal but not yet used as keys: type-ahead met
// while waiting for the answer to a cursor query, and bytes pushed back by
// the key decoder.  Nothing typed is ever thrown away here.
std::string queued;
std::size_t queued_at;
bool lone_escape;  // the second Esc of Esc Esc, still to be delivered

int take_queued() {
    int c = static_cast<unsigned char>(queued[queued_at++]);
    if (queued_at == queued.size()) {
        queued.clear();
        queued_at = 0;
    }
    return c;
}

void push_front(int c) {
    if (queued_at > 0) {
        queued[--queued_at] = static_cast<char>(c);
    } else {
        queued.insert(queued.begin(), static_cast<char>(c));
    }
}

// One byte within timeout_ms (-1: wait); -1 on timeout, -2 when a signal
// interrupted the wait, -3 at the end of input.
int read_byte(int timeout_ms) {
    if (queued_at < queued.size()) return take_queued();
    for (;;) {
        // A signal ends the wait at once; slices of 100 ms notice a resize.
        int r = wait_readable(0, timeout_ms < 0 ? 100 : timeout_ms);
        if (r < 0) {
            // An end signal ends the input; a user interrupt is dropped
            // unless a program waits for the key.
            if (end_signal) end_by_signal();
            if (break_pending || term_keeps_user_interrupt) return -2;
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
        if (n == 0) return -3;  // end of input
        if (errno != EINTR) return -3;
        return -2;
    }
}

// The PC keys that terminals send as escape sequences, in the order of the
// columns of pc_scan: plain, Shift, Ctrl, Alt.
enum PcKey {
    pk_f1,
    pk_f2,
    pk_f3,
    pk_f4,
    pk_f5,
    pk_f6,
    pk_f7,
    pk_f8,
    pk_f9,
    pk_f10,
    pk_f11,
    pk_f12,
    pk_insert,
    pk_delete,
    pk_home,
    pk_end,
    pk_pgup,
    pk_pgdn,
    pk_up,
    pk_down,
    pk_left,
    pk_right,
    pk_count
};

const unsigned char pc_scan[pk_count][4] = {
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},
    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {82, 82, 146, 162}, {83, 83, 147, 163}, {71, 71, 119, 151},
    {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161}, {72, 72, 141, 152}, {80, 80, 145, 160},
    {75, 75, 115, 155},   {77, 77, 116, 157},
};

// The xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4) as a column
// of pc_scan; the PC keyboard knows one modifier per key, Ctrl wins.
int modifier_column(int param) {
    int bits = param > 1 ? param - 1 : 0;
    if (bits & 4) return 2;
    if (bits & 2) return 3;
    if (bits & 1) return 1;
    return 0;
}

int pc_code(int key, int param) { return pc_scan[key][modifier_column(param)] * 256; }

// The key of a final byte that names a key by itself (ESC [ A, ESC O P, ...).
int key_of_final(int c) {
    switch (c) {
    case 'A':
        return pk_up;
    case 'B':
        return pk_down;
    case 'C':
        return pk_right;
    case 'D':
        return pk_left;
    case 'H':
        return pk_home;
    case 'F':
        return pk_end;
    case 'P':
        return pk_f1;
    case 'Q':
        return pk_f2;
    case 'R':
        return pk_f3;
    case 'S':
        return pk_f4;
    default:
        return -1;
    }
}

// The key of ESC [ n ~.
int key_of_tilde(int n) {
    switch (n) {
    case 1:
    case 7:
        return pk_home;
    case 2:
        return pk_insert;
    case 3:
        return pk_delete;
    case 4:
    case 8:
        return pk_end;
    case 5:
        return pk_pgup;
    case 6:
        return pk_pgdn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return pk_f1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return pk_f6 + (n - 17);
    case 23:
        return pk_f11;
    case 24:
        return pk_f12;
    default:
        return -1;
    }
}

// Decodes what follows ESC [ : parameters and the final byte.  0 for a
// sequence that names no key.
int decode_csi() {
    int params[4] = {0, 0, 0, 0};
    int np = 0;
    int c = read_byte(50);
    if (c == '[') {
        // The Linux console: ESC [ [ A .. E are F1 .. F5.
        c = read_byte(50);
        return c >= 'A' && c <= 'E' ? pc_code(pk_f1 + (c - 'A'), 1) : 0;
    }
    for (;; c = read_byte(50)) {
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
    int mod = np >= 2 ? params[1] : 1;
    if (c == '~') {
        if (params[0] == 200) return key_paste_begin;
        if (params[0] == 201) return key_paste_end;
        int k = key_of_tilde(params[0]);
        return k < 0 ? 0 : pc_code(k, mod);
    }
    if (c == 'Z') return key_shift_tab;
    // A late answer to a cursor query (ESC [ row ; column R with a row
    // above 1) is no key; F3 with a modifier is ESC [ 1 ; m R.
    if (c == 'R' && np >= 2 && params[0] > 1) return 0;
    // rxvt: Shift+arrow as ESC [ a .. d.
    if (c >= 'a' && c <= 'd') return pc_code(key_of_final(c - 'a' + 'A'), 2);
    int k = key_of_final(c);
    return k < 0 ? 0 : pc_code(k, mod);
}

// Decodes what follows ESC O (SS3): F1..F4, the cursor keys in application
// mode, with an optional modifier digit (ESC O 5 P), and keypad Enter.
int decode_ss3() {
    int c = read_byte(50);
    int mod = 1;
    if (c >= '1' && c <= '9') {
        mod = c - '0';
        c = read_byte(50);
    }
    if (c < 0) return 0;
    if (c == 'M') return 13;
    // rxvt: Ctrl+arrow as ESC O a .. d.
    if (c >= 'a' && c <= 'd') return pc_code(key_of_final(c - 'a' + 'A'), 5);
    int k = key_of_final(c);
    return k < 0 ? 0 : pc_code(k, mod);
}

// The PC scan codes of Alt with a letter, a digit, '-' and '='.
int alt_scan(int c) {
    static const char rows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int first[] = {16, 30, 44};
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == c) return first[r] + i;
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    if (c == 127 || c == 8) return 14;  // Alt+Backspace
    if (c == 13) return 28;  // Alt+Enter
    return 0;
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
    raw.c_lflag |= ISIG;  // Ctrl-C and Ctrl-\ still signal
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_mode = raw;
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
    if (lone_escape) {
        lone_escape = false;
        return 27;
    }
    for (;;) {
        if (resized) {
            resized = 0;
            return key_resized;
        }
        int c = read_byte(-1);
        if (c == -2) {
            if (break_pending || (term_keeps_user_interrupt && user_interrupt_pending)) return key_interrupted;
            continue;
        }
        if (c == -3) return key_eof;
        if (c == 4) return key_eof;
        if (c == 127) return 8;
        if (c != 27) return c;
        int n = read_byte(50);
        if (n < 0) return 27;  // a lone Esc
        if (n == '[') {
            int k = decode_csi();
            if (k) return k;
            continue;  // an unknown sequence: ignored
        }
        if (n == 'O') {
            int k = decode_ss3();
            if (k) return k;
            continue;
        }
        if (n == 27) {
            // Esc Esc typed quickly: the second Esc is a key of its own, not
            // the start of a sequence with what follows it.
            lone_escape = true;
            return 27;
        }
        if (int scan = alt_scan(n)) return scan * 256;
        // Esc and a key that has no Alt form: both keys, in turn.
        push_front(n);
        return 27;
    }
}

int term_alt_char(int key) {
    if (key < 256 || key % 256 != 0) return 0;
    int scan = key / 256;
    if (scan == 14) return 8;
    if (scan == 28) return 13;
    for (int c = 'a'; c <= 'z'; ++c)
        if (alt_scan(c) == scan) return c;
    for (int c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '='})
        if (alt_scan(c) == scan) return c;
    return 0;
}

int term_plain_key(int key) {
    if (key < 256 || key % 256 != 0) return 0;
    for (const auto& row : pc_scan)
        for (int col = 1; col < 4; ++col)
            if (row[col] * 256 == key && row[col] != row[0]) return row[0] * 256;
    return 0;
}

bool term_key_waiting(int timeout_ms) {
    if (queued_at < queued.size()) return true;
    struct pollfd p {
        0, POLLIN, 0
    };
    return poll(&p, 1, timeout_ms) > 0;
}

int term_read_paste(std::string* text, std::size_t limit) {
    // The text up to ESC [ 2 0 1 ~; line ends as '\n'.  Bytes beyond limit
    // are read and counted but not kept.
    static const char end_mark[] = "\x1b[201~";
    int matched = 0;
    int total = 0;
    text->clear();
    auto keep = [&](int ch) {
        ++total;
        if (text->size() <= limit) text->push_back(static_cast<char>(ch));
    };
    for (;;) {
        int c = read_byte(2000);
        if (c == -2) {
            if (break_pending) return -1;
            continue;
        }
        if (c < 0) break;  // the end mark never came: what arrived is the paste
        if (c == end_mark[matched]) {
            if (++matched == 6) break;
            continue;
        }
        for (int k = 0; k < matched; ++k) keep(end_mark[k]);
        matched = 0;
        if (c == end_mark[0]) {
            matched = 1;
            continue;
        }
        keep(c);
    }
    for (int k = 0; k < matched && matched < 6; ++k) keep(end_mark[k]);
    return total;
}

void term_bell() { out("\a"); }

int term_take_queued(char* buf, int cap) {
    int n = 0;
    while (n < cap && queued_at < queued.size()) {
        int c = take_queued();
        buf[n++] = static_cast<char>(c == '\r' ? '\n' : c);
    }
    return n;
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
    // The answer is ESC [ row ; column R.  Whatever else arrives first was
    // typed ahead: it is kept, in order, for the editor.
    std::string seen;
    int row = 0;
    for (;;) {
        int c = read_byte(500);
        if (c < 0) break;
        seen.push_back(static_cast<char>(c));
        if (c != 'R') continue;
        std::size_t esc = seen.rfind('\x1b');
        int col = 0;
        char tail;
        if (esc != std::string::npos && std::sscanf(seen.c_str() + esc, "\x1b[%d;%d%c", &row, &col, &tail) == 3 &&
            tail == 'R' && row > 0) {
            seen.erase(esc);
            break;
        }
        row = 0;
    }
    queued.insert(queued.begin() + static_cast<std::ptrdiff_t>(queued_at), seen.begin(), seen.end());
    return row > 0 ? row : fallback;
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
