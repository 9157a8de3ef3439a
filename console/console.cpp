// The plain console reader and the input history.  See console.h.
//
// Lines are read from file descriptor 0 with our own buffer (never through
// stdio), waiting in wait_readable, which a signal ends at once.
#include "console/console.h"

#include "console/editor.h"
#include "console/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/process.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "output/text.h"

Value history_symbols[7];
Value recall_selector;
bool console_is_terminal;

namespace {

// --- state ------------------------------------------------------------------------------
bool input_needed = true;
bool input_consumed = true;
bool recall_pending = false;
bool first_line_pending = false;

// The current input (a copy of $1's packed text) and the read position.
char current_text[max_packed_input + 1];
int current_length;
int read_position;

char line_out[max_packed_input + 2];
int line_out_length;

// Raw input from fd 0.
char raw_buffer[8192];
int raw_start, raw_end;
bool stdin_at_end;

// The lines of the input being typed: bytes and the start of each line.
std::vector<char> typed;
std::vector<int> line_starts;
constexpr std::size_t typed_limit = 4u * max_packed_input;

// --- reading ------------------------------------------------------------------------------

// Waits for input on fd 0 and refills raw_buffer; false at end of input.
// at_prompt: the wait is for an input (a user interrupt is then dropped),
// not for a line a running program reads.
bool fill_raw(bool at_prompt) {
    // Whatever was written must be out before we wait: a program driving
    // qaldor through pipes waits for the answer before it sends more.
    flush_console();
    // Keys the editor read ahead but did not use (typed during the last
    // computation) come first: readln at the terminal reads them in order.
    int queued = term_take_queued(raw_buffer, static_cast<int>(sizeof raw_buffer));
    if (queued > 0) {
        raw_start = 0;
        raw_end = queued;
        return true;
    }
    for (;;) {
        // A signal acts before anything that came after it is read: the reset
        // abandons the input typed so far, and the bytes still unread start
        // the next input.
        if (wait_readable(0, -1) < 0) {
            act_on_signals_while_waiting(at_prompt);
            continue;
        }
        ssize_t got = read(0, raw_buffer, sizeof raw_buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) continue;
            return false;
        }
        if (got == 0) return false;
        raw_start = 0;
        raw_end = static_cast<int>(got);
        // A signal during the read: the bytes wait in raw_buffer for the
        // next input.
        act_on_signals_while_waiting(at_prompt);
        return true;
    }
}

// What the completion rule needs to know of one line: it is gathered byte by
// byte, so that every line is looked at once (an unfinished input is read
// in linear time) and a line too long to be kept is still judged.
struct LineSummary {
    int text_length = 0;  // from the first to the last non-blank byte
    int pending_blanks = 0;  // blanks after the last non-blank so far
    char first = 0, last = 0;
    char head[4] = {0, 0, 0, 0};
};

inline bool is_blank(unsigned char c) { return c <= ' '; }

void summary_add(LineSummary* s, char c) {
    if (is_blank(static_cast<unsigned char>(c))) {
        if (s->text_length > 0) ++s->pending_blanks;
        return;
    }
    if (s->text_length == 0) s->first = c;
    s->text_length += s->pending_blanks;
    s->pending_blanks = 0;
    if (s->text_length < 4) s->head[s->text_length] = c;
    ++s->text_length;
    s->last = c;
}

// The completion rule over the summaries of the lines so far: the last line
// with text and how many lines have text.
bool summary_complete(const LineSummary& last, int lines_with_text) {
    if (lines_with_text == 0) return false;
    if (last.last == '.' || last.last == '?') return true;
    if (lines_with_text != 1) return false;
    return last.first == '!' || (last.text_length == 4 && std::memcmp(last.head, "exit", 4) == 0);
}

// Appends one physical line (without its line end) to typed and summarises
// it.  Returns false when the input ended before any byte of the line.
// Nothing is stored once the input passed typed_limit bytes or lines:
// *overflow is then set, and the lines are still read and judged, so that
// the input that is too long ends where it would have ended and the next
// one starts after it.
bool read_raw_line(bool* overflow, LineSummary* summary) {
    bool any = false;
    *summary = LineSummary{};
    if (line_starts.size() >= typed_limit) *overflow = true;
    if (!*overflow) line_starts.push_back(static_cast<int>(typed.size()));
    for (;;) {
        if (raw_start == raw_end) {
            stdin_at_end = !fill_raw(true);
            if (stdin_at_end) {
                if (!any && !*overflow) line_starts.pop_back();
                return any;
            }
        }
        char c = raw_buffer[raw_start++];
        any = true;
        if (c == '\n') return true;
        summary_add(summary, c);
        if (*overflow) continue;
        if (typed.size() < typed_limit) typed.push_back(c);
        else *overflow = true;
    }
}

// --- packed text ------------------------------------------------------------------------------

void put_marker(char* out, int* n, int k) {
    if (k > 255) k = 255;
    if (k <= 28) {
        out[(*n)++] = static_cast<char>(k + 1);
    } else {
        out[(*n)++] = 30;
        out[(*n)++] = static_cast<char>(k);
    }
}

// Lines of a packed text: calls fn(blanks, text, length) for each line.
template <class F>
void unpack(const char* p, int n, F fn) {
    int i = 0;
    while (i < n) {
        int k = static_cast<unsigned char>(p[i++]);
        if (k == 30 && i < n) k = static_cast<unsigned char>(p[i++]);
        else k -= 1;
        int start = i;
        while (i<n&& static_cast<unsigned char>(p[i])> 30) ++i;
        fn(k, p + start, i - start);
    }
}

Value slot_symbol(int slot) { return history_symbols[slot]; }

// Writes the packed text as lines to the protocol file (prompt columns taken
// off line 0) or, when to_screen, on the standard output after the prompt.
void show_packed(const char* text, int n, bool to_protocol, bool to_screen) {
    int line = 0;
    unpack(text, n, [&](int blanks, const char* s, int len) {
        if (line == 0 && blanks >= prompt_columns) blanks -= prompt_columns;
        for (int j = 0; j < blanks; ++j) {
            if (to_protocol) protocol_put_char(' ');
            if (to_screen) std::fputc(' ', stdout);
        }
        for (int j = 0; j < len; ++j) {
            if (to_protocol) protocol_put_char(static_cast<unsigned char>(s[j]));
            if (to_screen) std::fputc(s[j], stdout);
        }
        if (to_protocol) protocol_put_char('\n');
        if (to_screen) std::fputc('\n', stdout);
        ++line;
    });
    if (to_screen) std::fflush(stdout);
}

void show_prompt() {
    flush_console();
    std::fputs("==> ", stdout);
    std::fflush(stdout);
}

// The longest packed text the history can hold: a string, and one that fits
// a heap block (header and terminating 0 included).
int packed_capacity() {
    int in_block = (block_cells - 2) * 4;
    return in_block < max_packed_input ? in_block : max_packed_input;
}

// Reads lines until the input is complete.  Returns the packed length in
// current_text, -1 at the end of input with nothing typed, -2 after an
// overflow (already reported).
int read_plain_input() {
    typed.clear();
    line_starts.clear();
    bool overflow = false;
    bool any_line = false;
    bool has_text = false;
    LineSummary line, last_with_text;
    int lines_with_text = 0;
    while (read_raw_line(&overflow, &line)) {
        any_line = true;
        if (line.text_length > 0) {
            has_text = true;
            last_with_text = line;
            if (lines_with_text < 2) ++lines_with_text;
        }
        if (summary_complete(last_with_text, lines_with_text)) break;
    }
    if (!any_line) return -1;
    if (!has_text && stdin_at_end) return -1;
    if (overflow) {
        report_error(void_value, err_input_overflow, void_value);
        return -2;
    }
    std::vector<const char*> lines;
    std::vector<int> lengths;
    int count = static_cast<int>(line_starts.size());
    for (int i = 0; i < count; ++i) {
        int start = line_starts[i];
        int end = i + 1 < count ? line_starts[i + 1] : static_cast<int>(typed.size());
        lines.push_back(typed.data() + start);
        lengths.push_back(end - start);
    }
    int n = pack_input(lines.data(), lengths.data(), count, current_text, packed_capacity() + 1);
    if (n < 0) {
        report_error(void_value, err_input_overflow, void_value);
        return -2;
    }
    return n;
}

const char initial_entry[3] = {5, '0', '.'};  // the packed input "0."

// The history lives in the heap: long inputs kept there would crowd out the
// user's data.  While the seven entries together hold more than an eighth of
// the active half, the older entries $7, $3 and $2 (oldest first) go back to
// the initial entry; the latest input and the user slots stay.
void bound_history() {
    long budget = heap_statistics().active / 8;
    auto length = [](int slot) {
        Value s = symbol_value(slot_symbol(slot));
        return tag_of(s) == tag_string ? static_cast<long>(string_length(s)) : 0L;
    };
    long total = 0;
    for (int slot = 0; slot < 7; ++slot) total += length(slot);
    for (int slot : {0, 3, 2}) {
        if (total <= budget) return;
        long n = length(slot);
        if (n <= 3) continue;
        set_symbol_value(slot_symbol(slot), make_string(tag_string, initial_entry, 3));
        total -= n - 3;
    }
}

// Stores the finished input (current_text, n bytes) in the history.
void store_input(int n) {
    Value s = make_string(tag_string, current_text, n);
    if (recall_pending) {
        recall_pending = false;
        set_symbol_value(slot_symbol(1), s);
    } else {
        set_symbol_value(slot_symbol(0), symbol_value(slot_symbol(3)));
        set_symbol_value(slot_symbol(3), symbol_value(slot_symbol(2)));
        set_symbol_value(slot_symbol(2), symbol_value(slot_symbol(1)));
        set_symbol_value(slot_symbol(1), s);
    }
    bound_history();
}

// Runs one input: the recalled entry, or lines typed by the user.  False at
// the end of the standard input.
bool next_input() {
    // At a terminal the screen editor composes the input; otherwise lines
    // are read as they come (filter mode).
    bool editing = console_is_terminal && term_is_terminal();
    for (;;) {
        if (!recall_pending && console_is_terminal) new_line(stdout_stream);
        stream_line_count(stdin_stream) = 0;
        if (console_is_terminal && !editing) show_prompt();
        if (protocol_active) protocol_put_text("==> ");
        int n;
        // The text the input starts from: a file given to load_edit, or the
        // entry chosen by a history reference.
        int start = -1;
        if (editor_load_pending) {
            editor_load_pending = false;
            start = 0;
        } else if (recall_pending) {
            start = recall_slot(symbol_value(recall_selector));
            if (start < 0) start = 2;
        }
        int start_length = 0;
        if (start >= 0) {
            Value s = symbol_value(slot_symbol(start));
            start_length = tag_of(s) == tag_string ? string_length(s) : 0;
            if (start_length > max_packed_input) start_length = max_packed_input;
            if (start_length > 0) std::memcpy(current_text, string_bytes(s), start_length);
            if (start == 0 && !recall_pending) set_symbol_value(slot_symbol(0), make_string(tag_string, "", 0));
        }
        if (editing) {
            flush_console();
            static char initial[max_packed_input + 1];
            if (start_length > 0) std::memcpy(initial, current_text, start_length);
            n = editor_read_input(initial, start_length, current_text, packed_capacity() + 1);
            reset_column(stdout_stream);
            if (n == -1) return false;
            if (n == -2) continue;
        } else if (start >= 0) {
            n = start_length;
            if (console_is_terminal) show_packed(current_text, n, false, true);
        } else {
            n = read_plain_input();
            if (n == -1) return false;
            if (n == -2) continue;
        }
        current_text[n] = 0;
        if (protocol_active) show_packed(current_text, n, true, false);
        store_input(n);
        current_length = n;
        read_position = 0;
        input_needed = false;
        input_consumed = false;
        return true;
    }
}

}  // namespace

// --- interface --------------------------------------------------------------------------------

const char* console_next_line() {
    if (input_needed || input_consumed) {
        // A request after the input was used up means the reader wants more
        // text: a plain reader then reads on instead of feeding empty lines
        // (which would never end an unterminated comment or statement list).
        if (!next_input()) {
            input_needed = true;
            input_consumed = true;
            return nullptr;
        }
        first_line_pending = true;
    }
    int n = 0;
    if (first_line_pending) {
        // The read position starts on line 0's marker: the first line is empty.
        first_line_pending = false;
        if (current_length == 0) input_consumed = true;
    } else {
        int i = read_position;
        unsigned char m = static_cast<unsigned char>(current_text[i++]);
        if (m == 30 && i < current_length) ++i;
        while (i<current_length&& static_cast<unsigned char>(current_text[i])> 30) line_out[n++] = current_text[i++];
        read_position = i;
        if (i >= current_length) input_consumed = true;
    }
    line_out[n++] = '\n';
    line_out[n] = 0;
    line_out_length = n;
    return line_out;
}

int console_line_length() { return line_out_length; }

const char* console_raw_line(int* length, int limit, bool* too_long) {
    static std::vector<char> line;
    line.clear();
    *too_long = false;
    bool any = false;
    for (;;) {
        if (raw_start == raw_end) {
            if (stdin_at_end || !fill_raw(false)) {
                stdin_at_end = true;
                break;
            }
        }
        char c = raw_buffer[raw_start++];
        any = true;
        if (c == '\n') break;
        if (static_cast<int>(line.size()) < limit) line.push_back(c);
        else *too_long = true;
    }
    if (!any) return nullptr;
    line.push_back(0);
    *length = static_cast<int>(line.size()) - 1;
    return line.data();
}

void console_prepare_input() {
    if (input_consumed) input_needed = true;
}

void console_force_input() { input_needed = true; }

void console_request_recall() { recall_pending = true; }

void console_reset() { recall_pending = false; }

bool input_complete(const char* const* lines, const int* lengths, int count) {
    LineSummary last;
    int with_text = 0;
    for (int i = 0; i < count; ++i) {
        LineSummary s;
        for (int j = 0; j < lengths[i]; ++j) summary_add(&s, lines[i][j]);
        if (s.text_length > 0) {
            last = s;
            if (with_text < 2) ++with_text;
        }
    }
    return summary_complete(last, with_text);
}

int pack_input(const char* const* lines, const int* lengths, int count, char* out, int cap) {
    // Lines up to the last one with text; trailing blanks dropped.
    int n = 0;
    int used = count;
    while (used > 0) {
        bool text = false;
        for (int j = 0; j < lengths[used - 1] && !text; ++j)
            text = !is_blank(static_cast<unsigned char>(lines[used - 1][j]));
        if (text) break;
        --used;
    }
    if (used == 0) used = 1;  // an empty input is one empty line 0
    for (int i = 0; i < used; ++i) {
        const char* s = lines[i];
        int len = i < count ? lengths[i] : 0;
        int column = i == 0 ? prompt_columns : 0;
        // Leading blanks (tabs to the next multiple of 4) become the marker.
        int j = 0;
        for (; j < len && is_blank(static_cast<unsigned char>(s[j])); ++j)
            column = s[j] == '\t' ? (column / 4 + 1) * 4 : column + 1;
        int end = len;
        while (end > j && is_blank(static_cast<unsigned char>(s[end - 1]))) --end;
        if (n + 2 > cap - 1) return -1;
        put_marker(out, &n, column);
        for (; j < end; ++j) {
            unsigned char c = static_cast<unsigned char>(s[j]);
            if (c == '\t') {
                int next = (column / 4 + 1) * 4;
                for (; column < next; ++column) {
                    if (n + 1 > cap - 1) return -1;
                    out[n++] = ' ';
                }
                continue;
            }
            if (n + 1 > cap - 1) return -1;
            out[n++] = static_cast<char>(c < ' ' ? ' ' : c);
            ++column;
        }
    }
    out[n] = 0;
    return n;
}

int recall_slot(Value selector) {
    unsigned t = tag_of(selector);
    if ((t != tag_fixnum || aux_of(selector) != 0) && t != tag_char) return -1;
    switch (payload_of(selector)) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 0;
    case 97:
        return 4;
    case 98:
        return 5;
    case 99:
        return 6;
    default:
        return -1;
    }
}

void console_register() {
    static const char* const names[7] = {"$1", "$2", "$3", "$4", "$5", "$6", "$7"};
    static const int slots[7] = {1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 7; ++i) {
        Value s = make_string(tag_string, initial_entry, 3);
        history_symbols[slots[i]] = define_symbol(names[i], sym_internal, s);
    }
    recall_selector = make_internal_symbol("!", sym_system, make_fixnum(1), none_value);
    console_is_terminal = isatty(0) != 0;
    reset_console_hook = console_reset;
}
