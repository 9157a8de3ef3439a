// Output layer: routing, columns, wrapping, the formatter.
#include "output/text.h"

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/heap.h"
#include "core/streams.h"

// Carries text from the printing code to console, protocol file or other streams. The put
// functions keep the column and break lines at max_column, then pass characters one at a time to
// emit_char, which sends them to a capture, to standard output and the protocol, or to the
// stream's own file. emit_char does not touch the column, so a direct caller must set it.
// output_init has to run before console output, since it creates the standard streams.
char format_buffer[format_buffer_size];
int line_width = 80;
// Normally line_width - 1; write_values changes it for the length of one call.
int max_column = 79;
bool protocol_active;
Value stdin_stream, stdout_stream, stderr_stream;

namespace {
std::FILE* protocol = nullptr;
std::FILE* last_console = nullptr;  // the standard file written last

// Standard output and error may be one file: flush the other before
// switching so that the text keeps the order in which it was produced.
inline void console_put(std::FILE* f, int ch) {
    if (f != last_console) {
        // A failed flush belongs to the file written before, not to the one about to be written.
        if (last_console && std::fflush(last_console) != 0) note_write_failure(last_console, errno);
        last_console = f;
    }
    if (std::putc(ch, f) == EOF) note_write_failure(f, errno);
}

inline bool is_console(Value s) { return s == stdout_stream || s == stderr_stream; }
}  // namespace

void output_init(int columns) {
    // A width outside 40 to 160 is replaced by 80, not moved to the nearer limit: 200 gives 80.
    line_width = (columns >= 40 && columns <= 160) ? columns : 80;
    max_column = line_width - 1;
    stdin_stream = make_stream(1, mode_stdin, true);
    stdout_stream = make_stream(2, mode_stdout, true);
    stderr_stream = make_stream(3, mode_stdout, true);
    flush_output_hook = flush_console;
}

// A stream has no elements, so the count in its header serves as its current column. Other values
// report 0, and setting their column does nothing.
int stream_column(Value s) { return tag_of(s) == tag_stream ? header_count(*value_address(s)) : 0; }
void set_stream_column(Value s, int c) {
    if (tag_of(s) == tag_stream) set_header_count(value_address(s), static_cast<unsigned>(c));
}

#if defined(QALDOR_FUZZ)
long fuzz_output_budget = 1L << 40;
#endif

namespace {
// Null when output goes to its real target. The object belongs to the caller and must outlive the
// capture.
OutputCapture* capture;

void capture_char(int ch) {
    if (capture->total < OutputCapture::head_capacity) capture->head[capture->total] = static_cast<char>(ch);
    // The tail is a ring: each character overwrites the one tail_capacity places earlier, so the
    // last ones survive however long the text is.
    capture->tail[capture->total % OutputCapture::tail_capacity] = static_cast<char>(ch);
    ++capture->total;
    if (ch != '\n' && ch != ' ' && ch != '_' && ch != '\\') ++capture->letters;
}
}  // namespace

void set_output_capture(OutputCapture* c) {
    // Only the counters are cleared, since total tells how much of the buffers is valid.
    if (c) {
        c->total = 0;
        c->letters = 0;
    }
    capture = c;
}

void emit_char(Value s, int ch) {
    // The capture comes first, so captured text reaches neither the protocol nor a file.
    if (capture) {
        capture_char(ch);
        return;
    }
#if defined(QALDOR_FUZZ)
    if (--fuzz_output_budget < 0) return;
#endif
    // With a protocol active both console streams go to standard output, so error messages appear
    // there as well as in the protocol.
    if (protocol_active && is_console(s)) {
        if (protocol && std::putc(ch, protocol) == EOF) note_write_failure(protocol, errno, "the protocol file");
        console_put(stdout, ch);
        return;
    }
    std::FILE* f = stream_file(s);
    if (!f) return;
    if (f == stdout || f == stderr) console_put(f, ch);
    else if (std::putc(ch, f) == EOF) note_write_failure(f, errno);
}

void flush_console() {
    if (std::fflush(stdout) != 0) note_write_failure(stdout, errno);
    std::fflush(stderr);
    if (protocol && std::fflush(protocol) != 0) note_write_failure(protocol, errno, "the protocol file");
}

// Breaks as soon as the column reaches width, not before the next character: at width 79 the 79th
// character is followed at once by a line end. The result counts the characters of text, without
// marks and added line ends.
int put_wrapped(Value s, const char* text, int width, int mark) {
    int col = stream_column(s);
    int count = 0;
    for (const char* p = text; *p; ++p) {
        emit_char(s, static_cast<unsigned char>(*p));
        ++count;
        col = (*p == '\n') ? 0 : col + 1;
        if (col >= width) {
            if (mark) emit_char(s, mark);
            emit_char(s, '\n');
            col = 0;
        }
    }
    set_stream_column(s, col);
    return count;
}

int put_text(Value s, const char* text) { return put_wrapped(s, text, max_column, 0); }

// Takes the length from len, so zero bytes are written instead of ending the text.
int put_text_n(Value s, const char* text, int len) {
    int col = stream_column(s);
    for (int i = 0; i < len; ++i) {
        emit_char(s, static_cast<unsigned char>(text[i]));
        col = (text[i] == '\n') ? 0 : col + 1;
        if (col >= max_column) {
            emit_char(s, '\n');
            col = 0;
        }
    }
    set_stream_column(s, col);
    return len;
}

int put_token(Value s, const char* text, int len) {
    // The token must end before max_column, or put_text would add a line end after it. With
    // max_column 79 and length 5, column 73 still fits and column 74 starts a new line.
    if (stream_column(s) >= max_column - len) new_line(s);
    return put_text(s, text);
}

void put_line(Value s, const char* text) {
    put_text(s, text);
    new_line(s);
}

void new_line(Value s) {
    emit_char(s, '\n');
    set_stream_column(s, 0);
}

void fresh_line(Value s) {
    if (stream_column(s) != 0) new_line(s);
}

void reset_column(Value s) { set_stream_column(s, 0); }

int put_char(Value s, int ch) {
    int col = stream_column(s);
    // Unlike put_wrapped this breaks before the character, so the column may rest at max_column. A
    // line end arriving there is written only once.
    if (col >= max_column || ch == '\n') {
        emit_char(s, '\n');
        col = 0;
    }
    if (ch != '\n') {
        emit_char(s, ch);
        ++col;
    }
    set_stream_column(s, col);
    return col;
}

void protocol_put_char(int ch) {
    if (protocol_active && protocol) std::putc(ch, protocol);
}

void protocol_put_text(const char* text) {
    if (protocol_active && protocol) std::fputs(text, protocol);
}

void set_protocol_file(std::FILE* f) {
    // Passing the file already in use keeps it open. Any other argument, null included, closes the
    // old file, and this module then owns the new one.
    if (protocol && protocol != f) {
        if (std::fflush(protocol) != 0) note_write_failure(protocol, errno, "the protocol file");
        std::fclose(protocol);
    }
    protocol = f;
    protocol_active = f != nullptr;
}

std::FILE* protocol_file() { return protocol; }

// --- formatter ------------------------------------------------------------------------------

int format_text(char* buffer, const char* format, std::intptr_t first, std::intptr_t second) {
    int len = 0;
    int args_used = 0;
    const char* f = format;
    // Keeps a place for the terminating zero. The limit is format_buffer_size whatever array is
    // passed, so a caller with a smaller one must keep its text short.
    auto room = [&](int n) { return len + n < format_buffer_size - 1; };
    while (*f) {
        if (*f != '~') {
            if (!room(1)) break;
            buffer[len++] = *f++;
            continue;
        }
        const char* start = f++;
        // Up to five parameters; only the first (the width) has a meaning.
        bool width_set = false;
        long width = 0;
        for (int param = 0; param < 5; ++param) {
            bool neg = false;
            const char* q = f;
            if (*q == '+' || *q == '-') {
                neg = *q == '-';
                ++q;
            }
            bool digits = false;
            long v = 0;
            while (*q >= '0' && *q <= '9') {
                // Digits beyond this are read but no longer counted, which keeps v below 1000000
                // and free of overflow.
                if (v < 100000) v = v * 10 + (*q - '0');
                ++q;
                digits = true;
            }
            if (digits) {
                f = q;
                if (param == 0) {
                    width_set = true;
                    width = neg ? -v : v;
                }
            } else if (q != f) {
                f = q;  // a lone sign
            }
            if (*f == ',') {
                ++f;
                continue;
            }
            break;
        }
        char letter = *f;
        if (letter == '%') {
            if (!room(1)) break;
            buffer[len++] = '\n';
            ++f;
            continue;
        }
        if (letter != 'A' && letter != 'C' && letter != 'D' && letter != 'X') {
            (void)start;
            // An unknown directive ends the formatting; the text built so far is kept. A third
            // directive that needs an argument does the same.
            break;
        }
        if (args_used == 2) break;
        std::intptr_t arg = args_used == 0 ? first : second;
        ++args_used;
        ++f;
        char tmp[64];
        const char* out = tmp;
        int n = 0;
        switch (letter) {
        case 'A':
            out = arg ? reinterpret_cast<const char*>(arg) : "";
            n = static_cast<int>(std::strlen(out));
            break;
        case 'C':
            tmp[0] = static_cast<char>(arg & 0xFF);
            n = 1;
            break;
        case 'D': {
            // The argument is cut to 32 bits, signed for ~D and unsigned for ~X, so -1 prints as
            // -1 or as FFFFFFFF.
            std::int32_t v = static_cast<std::int32_t>(arg);
            n = std::snprintf(tmp, sizeof tmp, "%ld", static_cast<long>(v));
            break;
        }
        case 'X':
            n = std::snprintf(tmp, sizeof tmp, "%lX", static_cast<unsigned long>(static_cast<std::uint32_t>(arg)));
            break;
        }
        // Blanks go in front only: ~5D with 42 gives three blanks and 42. A negative width adds
        // none.
        if (width_set && width > n) {
            long pad = width - n;
            while (pad-- > 0 && room(1)) buffer[len++] = ' ';
        }
        for (int i = 0; i < n && room(1); ++i) buffer[len++] = out[i];
    }
    buffer[len] = 0;
    return len;
}

void put_format(Value s, const char* format, std::intptr_t first, std::intptr_t second) {
    // format_buffer is shared and overwritten here, so an ~A argument must not point into it.
    format_text(format_buffer, format, first, second);
    put_text(s, format_buffer);
}

int copy_text(char* dst, const char* src) {
    int n = 0;
    while ((dst[n] = src[n]) != 0) ++n;
    return n;
}

// dst needs n + 1 bytes, as the zero is added after up to n characters.
int copy_text_n(char* dst, const char* src, int n) {
    int i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return i;
}

int copy_bytes_visible(char* dst, const char* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] ? src[i] : ' ';
    dst[n] = 0;
    return n;
}

int fill_blanks(char* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = ' ';
    dst[n] = 0;
    return n;
}

int pad_left(char* buffer, int width, int fill) {
    int len = static_cast<int>(std::strlen(buffer));
    if (len >= width) return len;
    int shift = width - len;
    // The ranges overlap, hence memmove; the extra byte moves the zero along. The buffer must hold
    // width + 1 bytes. "42" at width 5 with fill '0' becomes "00042".
    std::memmove(buffer + shift, buffer, static_cast<std::size_t>(len) + 1);
    for (int i = 0; i < shift; ++i) buffer[i] = static_cast<char>(fill);
    return width;
}
