// The scanner: sources, characters, tokens and literals.
#include "reader/scanner.h"

#include <cstring>

#include "arith/decimal.h"
#include "arith/float.h"
#include "arith/integer.h"
#include "arith/nat.h"
#include "console/console.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "output/text.h"
#include "reader/parser.h"

// --- state ------------------------------------------------------------------------------
int current_source_kind = SOURCE_TERMINAL;
// Zero until scanner_register points it at the standard input stream. A string source does not
// touch it, so while a string is scanned it still names the stream used before.
Value scan_stream = 0;

// Shared by numbers, strings, characters and byte strings. For a byte string it holds the packed
// bytes that number_literal.digits points at, so another scan destroys that literal.
char text_buffer[TEXT_BUFFER_LENGTH + 4];
int text_length = 0;
char ident_buffer[IDENT_BUFFER_LENGTH];
// Holds the hexadecimal characters of a byte string before scan_bytes packs them, two to a byte,
// into text_buffer.
static char hex_buffer[HEX_BUFFER_LENGTH + 4];

// Digits of integer literals: room for the longest run of the text buffer in
// base 16 (4 bits per character) plus slack for the kernel's conversions.
constexpr int literal_digit_room = TEXT_BUFFER_LENGTH / 4 + 64;
// Four hexadecimal characters fill one 16-bit digit, so the room is 9740 / 4 + 64 = 2499 digits. A
// decimal character carries fewer than 4 bits and needs less.
static Digit literal_digits[literal_digit_room];

NumberLiteral number_literal = {0, 0, 0, literal_digits};
int literal_precision = 2;
Value operator_symbol = 0;

Value eof_symbol = 0;
Value readln_symbol = 0, atoi_symbol = 0, atof_symbol = 0;

// Set together with current_source_kind by select_source and select_string_source. The two must
// agree, because load_current, store_pending and peek_char branch on the kind while next_char
// calls this pointer.
static CharRoutine char_routine = nullptr;

// Terminal: the console line being read.  A fully read line (pos == len)
// makes the next character fetch a new line.
static const char* term_line = nullptr;
static int term_len = 0;
static int term_pos = 0;

// String source: its own copy, so that the literal buffers stay free.
static char string_source[STRING_NUMBER_LIMIT + 8];
// Borrowed, not copied: the text must outlive the scan. scan_number_text passes string_source for
// that reason.
static const char* string_text = nullptr;
static int string_pos = 0;
static int string_char = 10;
static int string_pending = 0;

// --- the current character ------------------------------------------------------------------
static int load_current() {
    // A string has no stream object, so its current character and pending token live in statics.
    // For the other sources they live in the stream.
    if (current_source_kind == SOURCE_STRING) return string_char;
    // The cell is unsigned 16-bit. End of input, -1, is stored as 65535, and the signed cast turns
    // it back into -1.
    return static_cast<std::int16_t>(stream_current_char(scan_stream));
}

static void store_pending(int tok) {
    if (current_source_kind == SOURCE_STRING) string_pending = tok;
    else stream_pending_token(scan_stream) = static_cast<std::uint16_t>(tok);
}

static int load_pending() {
    // Zero means that no token is pending, which is what current_token tests.
    if (current_source_kind == SOURCE_STRING) return string_pending;
    return static_cast<std::int16_t>(stream_pending_token(scan_stream));
}

static int terminal_char() {
    // The line is fetched lazily: taking its last character does not ask the console for more,
    // only the call after that does.
    if (term_line == nullptr || term_pos >= term_len) {
        const char* line = console_next_line();
        // The console may have collected: the standard input stream is static,
        // so scan_stream still names it.
        if (line == nullptr) {
            // With the line forgotten, another call asks the console again instead of reading from
            // a finished line.
            term_line = nullptr;
            term_len = term_pos = 0;
            stream_current_char(scan_stream) = static_cast<std::uint16_t>(-1);
            return -1;
        }
        term_line = line;
        term_len = console_line_length();
        term_pos = 0;
        stream_line_count(scan_stream) += 1;
        // An empty line is delivered as a single line end. As term_pos and term_len are both 0,
        // the following call fetches a new line.
        if (term_len <= 0) {
            stream_current_char(scan_stream) = 10;
            return 10;
        }
    }
    // The unsigned cast keeps bytes 128 to 255 positive, so that none of them can be mistaken for
    // the -1 of end of input.
    int ch = static_cast<unsigned char>(term_line[term_pos++]);
    stream_current_char(scan_stream) = static_cast<std::uint16_t>(ch);
    return ch;
}

static int file_char() {
    std::FILE* f = stream_file(scan_stream);
    // A stream without an open file reads as end of input.
    int ch = f ? stream_getc(f) : EOF;
    if (ch == EOF) ch = -1;
    else if (ch == 10) stream_line_count(scan_stream) += 1;
    stream_current_char(scan_stream) = static_cast<std::uint16_t>(ch);
    return ch;
}

static int string_next() {
    int ch = -1;
    // The position does not move past the terminating zero, so calls after the end keep returning
    // -1.
    if (string_text && string_text[string_pos] != 0) ch = static_cast<unsigned char>(string_text[string_pos++]);
    string_char = ch;
    return ch;
}

CharRoutine select_source(Value stream) {
    // Only the choice of source changes. The current character and pending token are cells of the
    // stream, so switching between two streams loses neither's place.
    scan_stream = stream;
    if (stream == stdin_stream) {
        current_source_kind = SOURCE_TERMINAL;
        char_routine = terminal_char;
    } else {
        current_source_kind = SOURCE_FILE;
        char_routine = file_char;
    }
    return char_routine;
}

void select_string_source(const char* text) {
    string_text = text;
    string_pos = 0;
    // A line end as current character with no pending token is the starting state: the first real
    // character is read by the first next_char, as current_token and scan_number_text do.
    string_char = 10;
    string_pending = 0;
    current_source_kind = SOURCE_STRING;
    char_routine = string_next;
}

// Before a source has been selected there is no routine, and the result is end of input.
int next_char() { return char_routine ? char_routine() : -1; }

int peek_char() {
    switch (current_source_kind) {
    case SOURCE_TERMINAL:
        // Looks only inside the line already fetched. At its end the answer is -1 rather than a
        // request for another line, so peeking never waits for input.
        if (term_line && term_pos < term_len) return static_cast<unsigned char>(term_line[term_pos]);
        return -1;
    case SOURCE_FILE: {
        std::FILE* f = stream_file(scan_stream);
        if (!f) return -1;
        // Reads and pushes back on the FILE itself, bypassing file_char, so that the stream's
        // current character and line count stay as they are.
        int ch = stream_getc(f);
        if (ch == EOF) return -1;
        std::ungetc(ch, f);
        return ch;
    }
    default:
        if (string_text && string_text[string_pos] != 0) return static_cast<unsigned char>(string_text[string_pos]);
        return -1;
    }
}

// Forgets the rest of the terminal line (after an error reset the console
// starts a new input; nothing of the old line may be read after it).
void scanner_discard_terminal_line() {
    term_line = nullptr;
    term_len = term_pos = 0;
    if (stdin_stream) {
        // A made-up line end with pending token 0 makes current_token call next_char first, and
        // with term_line cleared that call fetches a fresh line.
        stream_current_char(stdin_stream) = 10;
        stream_pending_token(stdin_stream) = 0;
    }
}

// --- errors -------------------------------------------------------------------------------------
int report_read_error(Value symbol, const char* message, Value argument) {
    Value err = stderr_stream;
    fresh_line(err);
    // No line number is given for a string, because scan_stream still names some other stream
    // whose count says nothing about the text.
    if (current_source_kind == SOURCE_STRING) {
        put_text(err, "error while reading from string");
    } else {
        const char* where = current_source_kind == SOURCE_TERMINAL ? "terminal input" : "loaded file";
        // The count covers what has been read so far, including the lookahead character, which may
        // lie beyond the faulty token. The message therefore says "<=".
        long line = scan_stream ? stream_line_count(scan_stream) : 0;
        put_format(err, "error in line <= ~D of ~A", static_cast<std::intptr_t>(line),
                   reinterpret_cast<std::intptr_t>(where));
    }
    new_line(err);
    // A zero symbol or argument is replaced by void_value, so callers may pass symbols that have
    // not been set up yet.
    report_error(symbol ? symbol : void_value, message, argument ? argument : void_value);
    return TOK_BAD;
}

int report_read_error(Value symbol, int code, Value argument) {
    return report_read_error(symbol, error_messages[code], argument);
}

static Value syntax_context() { return syntax_error_symbol ? syntax_error_symbol : void_value; }

// --- character classes ------------------------------------------------------------------------
static inline bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
static inline bool is_blank(int c) { return c == ' ' || c == '\t'; }
// Line feed and form feed both end a line.
static inline bool is_line_end(int c) { return c == 10 || c == 12; }
static inline bool is_hex(int c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The end marker -1 is admissible in no base, so a digit run ends there by itself. Bases other
// than 2, 8 and 16 are treated as decimal.
static bool admissible(int c, int base) {
    switch (base) {
    case 2:
        return c == '0' || c == '1';
    case 8:
        return c >= '0' && c <= '7';
    case 16:
        return is_hex(c);
    default:
        return is_digit(c);
    }
}

// --- digit runs ------------------------------------------------------------------------------------
// Collects digits of `base` starting at the current character into buf
// (max digits; buf has room max + 1).  Returns the count stored, or -1 when
// the count reached max ("input buffer overflow" is the caller's report).
// The terminator is written after the digits and returned in *term.  On
// overflow the rest of the run is consumed, so that one literal gives one
// report.
static int digit_run(int base, char* buf, int max, int* term) {
    // n goes on counting after the buffer is full, while storing stops at max. Reading starts at
    // the current character and leaves the first unconsumed one as current.
    int n = 0;
    int ch = load_current();
    bool overflow = false;
    for (;;) {
        if (admissible(ch, base)) {
            if (n < max) buf[n] = static_cast<char>(ch);
            ++n;
            // Reaching max already counts as overflow, so the longest accepted run has max - 1
            // digits and the terminator written at buf[n] stays inside the buffer.
            if (n >= max) overflow = true;
            ch = next_char();
            continue;
        }
        if (ch == '_') {
            // An underscore between digits is dropped: 12_345 reads as 12345. If no digit or line
            // end follows, the underscore stays the current character and *term is the character
            // after it. The two then differ, which is why scan_number compares term with
            // load_current().
            int p = peek_char();
            if (admissible(p, base)) {
                ch = next_char();
                continue;
            }
            if (is_line_end(p)) {
                // An underscore at a line end continues the number on the next line. The first
                // call moves onto the line end, the second past it, and leading blanks are
                // skipped: 123_ followed by a line with "  456" gives 123456.
                next_char();
                ch = next_char();
                while (is_blank(ch)) ch = next_char();
                if (admissible(ch, base)) continue;
                *term = ch;
                break;
            }
            *term = p;
            break;
        }
        *term = ch;
        break;
    }
    if (overflow) {
        *term = 0;
        return -1;
    }
    // End of input, -1, is written as a zero byte.
    buf[n] = static_cast<char>(*term > 0 ? *term : 0);
    return n;
}

// Converts text_buffer[0:n) in the base to number_literal.
static void convert_integer(const char* text, int n, int base) {
    // The conversions get a zero-terminated copy, because text[n] may still hold the terminator
    // character that digit_run wrote, such as a point.
    static char digits_text[TEXT_BUFFER_LENGTH + 4];
    std::memcpy(digits_text, text, static_cast<std::size_t>(n));
    digits_text[n] = 0;
    int len;
    if (base == 10) {
        len = nat_from_decimal(digits_text, literal_digits, nullptr);
    } else {
        // Bits per character: 4 for hexadecimal, 3 for octal, 1 for binary.
        int k = base == 16 ? 4 : base == 8 ? 3 : 1;
        len = nat_from_radix_string(digits_text, k, literal_digits);
    }
    while (len > 0 && literal_digits[len - 1] == 0) --len;
    // Leading zero digits are gone by now, so the value zero has length 0, which literal_value
    // tests for floats. Exponent and sign are reset here; scan_number and scan_number_text set
    // theirs after this call.
    number_literal.exponent = 0;
    number_literal.sign = 0;
    number_literal.length = static_cast<std::uint16_t>(len);
    // Has to be set again each time, since scan_bytes leaves the pointer on text_buffer.
    number_literal.digits = literal_digits;
}

static int buffer_overflow(Value context) {
    report_read_error(context, err_input_overflow, void_value);
    return TOK_BAD;
}

// Gives the precision in words for an exponent letter, or 0 for a letter that is none. E takes the
// current default float_prec instead of a fixed size.
static int precision_letter(int c) {
    switch (c) {
    case 's':
    case 'S':
        return 1;
    case 'f':
    case 'F':
        return 2;
    case 'd':
    case 'D':
        return 4;
    case 'l':
    case 'L':
        return 8;
    case 'x':
    case 'X':
        return 12;
    case 'e':
    case 'E':
        return float_prec;
    default:
        return 0;
    }
}

// A number literal; the current character is its first digit.
static int scan_number() {
    int ch = load_current();
    int term = 0;
    if (ch == '0') {
        // The letter is only peeked at, so that a plain 0 or 0.5 still reaches the decimal path
        // with its first digit current.
        int p = peek_char();
        int base = (p == 'x' || p == 'X') ? 16 : (p == 'o' || p == 'O') ? 8 : (p == 'y' || p == 'Y') ? 2 : 0;
        if (base) {
            // Two steps: onto the base letter, then onto the first digit.
            next_char();
            next_char();
            int n = digit_run(base, text_buffer, TEXT_BUFFER_LENGTH, &term);
            if (n < 0) return buffer_overflow(void_value);
            // A prefix without digits, such as 0x followed by a blank, is no number.
            if (n == 0) return TOK_BAD;
            convert_integer(text_buffer, n, base);
            return TOK_INTEGER;
        }
    }
    int n = digit_run(10, text_buffer, TEXT_BUFFER_LENGTH, &term);
    if (n < 0) return buffer_overflow(void_value);
    ch = load_current();
    // A point belongs to the number only if a digit follows. In 1..5 the second point fails the
    // test, so the literal is the integer 1 and the first point stays current for the range token.
    if (term == '.' && ch == '.' && is_digit(peek_char())) {
        next_char();
        // The fraction is stored one place after the point that digit_run left at text_buffer[n].
        // Both parts share one buffer, so a long integer part leaves less room for the fraction.
        int room = TEXT_BUFFER_LENGTH - (n + 1);
        int m = room > 0 ? digit_run(10, text_buffer + n + 1, room, &term) : -1;
        if (m < 0) return buffer_overflow(void_value);
        ch = load_current();
        int prec = 0;
        std::int32_t written = 0;
        // The letter must follow the fraction directly. When an underscore stands between them,
        // term is the letter but ch is the underscore, and the literal is rejected further down.
        if (ch == term && is_letter(term)) {
            prec = precision_letter(term);
            if (prec == 0) return TOK_BAD;
            ch = next_char();
            bool negative = false;
            if (ch == '+' || ch == '-') {
                negative = ch == '-';
                ch = next_char();
            }
            if (!is_digit(ch)) return TOK_BAD;
            bool too_big = false;
            // Once the limit is passed the remaining digits are consumed but no longer added, so
            // that the whole literal is gone before the single report.
            while (is_digit(ch)) {
                if (!too_big) {
                    written = written * 10 + (ch - '0');
                    if (written > MAX_DECIMAL_EXPONENT) too_big = true;
                }
                ch = next_char();
            }
            if (too_big) {
                report_read_error(syntax_context(), err_overflow, void_value);
                return TOK_BAD;
            }
            if (negative) written = -written;
        } else if (is_letter(term)) {
            return TOK_BAD;
        } else {
            // Without an exponent letter the float gets the default precision.
            prec = float_prec;
        }
        // Mantissa: integer digits then fraction digits, without the point.
        char* frac = text_buffer + n + 1;
        // Closes the gap left by the point. For 12.50, n is 2 and m is 2: the buffer becomes 1250
        // and the exponent starts at 0 - 2 = -2.
        std::memmove(text_buffer + n, frac, static_cast<std::size_t>(m));
        int total = n + m;
        std::int32_t exponent = written - m;
        // Trailing zeros move into the exponent: 1250 with -2 becomes 125 with -1, the same value
        // in fewer digits. At least one character stays, so 0.00 ends as the single digit 0.
        while (total > 1 && text_buffer[total - 1] == '0') {
            --total;
            ++exponent;
        }
        convert_integer(text_buffer, total, 10);
        number_literal.exponent = exponent;
        literal_precision = prec;
        return TOK_FLOAT;
    }
    // A point without a digit after it is left as the current character for the next token.
    if (term == '.' && ch == '.') {
        convert_integer(text_buffer, n, 10);
        return TOK_INTEGER;
    }
    // A letter right after the digits spoils the number: 12ab is rejected, and so is 1e5, since an
    // exponent is accepted only after a fraction.
    if (is_letter(term)) return TOK_BAD;
    convert_integer(text_buffer, n, 10);
    return TOK_INTEGER;
}

// A byte-string literal; the current character follows the '$'.
static int scan_bytes() {
    int term = 0;
    int n = 0;
    // With neither a hexadecimal digit nor an underscore after the dollar sign, n stays 0 and the
    // result is an empty byte string.
    if (admissible(load_current(), 16) || load_current() == '_') {
        n = digit_run(16, hex_buffer, HEX_BUFFER_LENGTH, &term);
        if (n < 0) return buffer_overflow(byte_string_type_symbol ? byte_string_type_symbol : void_value);
    }
    // An odd digit count is filled up on the right: $ABC gives the bytes AB and C0. digit_run
    // accepts at most HEX_BUFFER_LENGTH - 1 characters, so the extra one fits.
    if (n & 1) hex_buffer[n++] = '0';
    int bytes = n / 2;
    for (int i = 0; i < bytes; ++i)
        text_buffer[i] = static_cast<char>(digit_value(hex_buffer[2 * i]) * 16 + digit_value(hex_buffer[2 * i + 1]));
    number_literal.exponent = 0;
    number_literal.sign = 0;
    number_literal.length = static_cast<std::uint16_t>(bytes);
    // Here digits points at bytes and length counts bytes, not 16-bit digits. Only the TOK_BYTES
    // case of literal_value reads them that way.
    number_literal.digits = reinterpret_cast<Digit*>(text_buffer);
    text_length = bytes;
    return TOK_BYTES;
}

static int scan_string() {
    int ch = next_char();
    int n = 0;
    bool overflow = false;
    // A string cannot cross a line end. When one is met it stays the current character, so
    // scanning resumes there after the report.
    while (ch != '"' && ch != -1 && !is_line_end(ch)) {
        if (n < TEXT_BUFFER_LENGTH - 1) text_buffer[n++] = static_cast<char>(ch);
        else overflow = true;
        ch = next_char();
    }
    text_buffer[n] = 0;
    text_length = n;
    if (ch != '"') {
        report_read_error(syntax_context(), err_broken_string, text_symbol(text_buffer));
        return TOK_BAD;
    }
    next_char();
    if (overflow) return buffer_overflow(void_value);
    return TOK_STRING;
}

static int scan_char() {
    int ch = next_char();
    int n = 0;
    if (ch != -1 && !is_line_end(ch)) {
        // The first character is taken whatever it is, so three quotes in a row denote the quote
        // character itself.
        text_buffer[n++] = static_cast<char>(ch);
        ch = next_char();
        while (ch != '\'' && ch != -1 && !is_line_end(ch)) {
            if (n < TEXT_BUFFER_LENGTH - 1) text_buffer[n] = static_cast<char>(ch);
            // n counts characters that no longer fit as well, while kept below limits what is used
            // of the buffer. The check for exactly one character needs the true count.
            ++n;
            ch = next_char();
        }
    }
    if (ch == '\'') next_char();
    int kept = n < TEXT_BUFFER_LENGTH - 1 ? n : TEXT_BUFFER_LENGTH - 1;
    text_buffer[kept] = 0;
    text_length = kept;
    if (n != 1) {
        report_read_error(syntax_context(), err_bad_character_input, text_symbol(text_buffer));
        return TOK_BAD;
    }
    return TOK_CHAR;
}

static int scan_identifier() {
    int ch = load_current();
    int n = 0;
    bool overflow = false;
    // Digits are accepted here in any position; next_token calls this only for a letter or an
    // underscore.
    while (is_letter(ch) || is_digit(ch) || ch == '_') {
        if (n < IDENT_BUFFER_LENGTH - 1) ident_buffer[n++] = static_cast<char>(ch);
        else overflow = true;
        ch = next_char();
    }
    ident_buffer[n] = 0;
    if (overflow) return buffer_overflow(void_value);
    return TOK_IDENT;
}

static int scan_history() {
    // Accepts one to three exclamation marks, or one followed by a, b or c, and leaves the form in
    // ident_buffer. Only one such letter is taken: after !ab the b is still to be scanned.
    int n = 0;
    ident_buffer[n++] = '!';
    int ch = next_char();
    if (ch == '!') {
        ident_buffer[n++] = '!';
        ch = next_char();
        if (ch == '!') {
            ident_buffer[n++] = '!';
            ch = next_char();
        }
    } else if (ch == 'a' || ch == 'b' || ch == 'c') {
        ident_buffer[n++] = static_cast<char>(ch);
        ch = next_char();
    }
    ident_buffer[n] = 0;
    // A closing point is swallowed with the token, so no separate TOK_STOP follows.
    if (ch == '.') next_char();
    return TOK_HISTORY;
}

// --- operator symbols ---------------------------------------------------------------------------
Value token_operator(int token) {
    Value v = 0;
    switch (token) {
    case TOK_ASSIGN:
        v = assign_symbol;
        break;
    case TOK_EQ:
        v = equal_symbol;
        break;
    case TOK_NE:
        v = not_equal_symbol;
        break;
    case TOK_LT:
        v = less_symbol;
        break;
    case TOK_LE:
        v = less_equal_symbol;
        break;
    case TOK_GT:
        v = greater_symbol;
        break;
    case TOK_GE:
        v = greater_equal_symbol;
        break;
    case TOK_PLUS:
        v = plus_symbol;
        break;
    case TOK_MINUS:
        v = minus_symbol;
        break;
    case TOK_STAR:
        v = times_symbol;
        break;
    case TOK_SLASH:
        v = slash_symbol;
        break;
    case TOK_POWER:
        v = power_symbol;
        break;
    default:
        break;
    }
    // Tokens without an operator, and operators whose symbol is still zero, both give void_value,
    // so the result is never 0.
    return v ? v : void_value;
}

static Value find_operator(int token) { return token_operator(token); }

static int operator_token(int token) {
    // Only tokens that pass through here change operator_symbol. After a comma or a caret it still
    // holds the previous operator.
    operator_symbol = find_operator(token);
    return token;
}

// --- tokens -------------------------------------------------------------------------------------------
int next_token(Value stream, bool skip_line_ends) {
    // Zero keeps the source already selected, which is how a string source can be scanned.
    if (stream != 0) select_source(stream);
    int tok = TOK_BAD;
    int ch = load_current();
    for (;;) {
        // A carriage return before a line end (a file with DOS line ends) is
        // passed over like a blank, as the console does with typed lines.
        while (is_blank(ch) || (ch == '\r' && is_line_end(peek_char()))) ch = next_char();
        if (is_letter(ch) || ch == '_') {
            tok = scan_identifier();
            break;
        }
        if (is_digit(ch)) {
            tok = scan_number();
            break;
        }
        if (ch == -1) {
            tok = TOK_EOF;
            break;
        }
        if (is_line_end(ch)) {
            // When line ends matter, the line end is not consumed, so that the terminal is not
            // asked for another line before the finished one has been handled.
            if (skip_line_ends) {
                ch = next_char();
                continue;
            }
            tok = TOK_EOL;
            break;
        }
        if (ch == '#') {
            while (ch != -1 && !is_line_end(ch)) ch = next_char();
            // The comment takes its line end with it, so no TOK_EOL is given for that line even
            // when line ends are not skipped.
            if (ch != -1) ch = next_char();
            continue;
        }
        if (ch == '(') {
            ch = next_char();
            if (ch != '*') {
                tok = TOK_LPAREN;
                break;
            }
            ch = next_char();
            for (;;) {
                if (ch == -1) break;
                if (ch == '*') {
                    // After a star the new character is examined again instead of being skipped,
                    // so that a comment closed by several stars, as in **), ends properly.
                    // Comments do not nest, and an unclosed one runs to end of input and yields
                    // TOK_EOF.
                    ch = next_char();
                    if (ch == ')') {
                        ch = next_char();
                        break;
                    }
                    continue;
                }
                ch = next_char();
            }
            continue;
        }
        switch (ch) {
        case ')':
            next_char();
            tok = TOK_RPAREN;
            break;
        case '[':
            next_char();
            tok = TOK_LBRACKET;
            break;
        case ']':
            next_char();
            tok = TOK_RBRACKET;
            break;
        case '{':
            next_char();
            tok = TOK_LBRACE;
            break;
        case '}':
            next_char();
            tok = TOK_RBRACE;
            break;
        case ',':
            next_char();
            tok = TOK_COMMA;
            break;
        case ';':
            next_char();
            tok = TOK_SEMICOLON;
            break;
        case '^':
            next_char();
            tok = TOK_CARET;
            break;
        case '+':
            next_char();
            tok = operator_token(TOK_PLUS);
            break;
        case '-':
            next_char();
            tok = operator_token(TOK_MINUS);
            break;
        case '=':
            next_char();
            tok = operator_token(TOK_EQ);
            break;
        case '*':
            // For operators of two characters, next_char has already moved to the second one. If
            // that does not match, it is simply left as the current character, and nothing has to
            // be pushed back.
            if (next_char() == '*') {
                next_char();
                tok = operator_token(TOK_POWER);
            } else tok = operator_token(TOK_STAR);
            break;
        case '/':
            if (next_char() == '=') {
                next_char();
                tok = operator_token(TOK_NE);
            } else tok = operator_token(TOK_SLASH);
            break;
        case ':':
            if (next_char() == '=') {
                next_char();
                tok = operator_token(TOK_ASSIGN);
            } else tok = TOK_COLON;
            break;
        case '<': {
            int c = next_char();
            if (c == '=') {
                next_char();
                tok = operator_token(TOK_LE);
            } else if (c == '>') {
                next_char();
                tok = operator_token(TOK_NE);
            } else tok = operator_token(TOK_LT);
            break;
        }
        case '>':
            if (next_char() == '=') {
                next_char();
                tok = operator_token(TOK_GE);
            } else tok = operator_token(TOK_GT);
            break;
        case '.': {
            int c = next_char();
            if (c == '.') {
                next_char();
                tok = TOK_RANGE;
                break;
            }
            while (is_blank(c)) c = next_char();
            tok = (is_letter(c) || c == '_') ? TOK_FIELD_DOT : TOK_STOP;
            break;
        }
        case '?': {
            int c = next_char();
            // Outside the terminal a question mark is passed over like a blank; the continue
            // restarts the outer loop with the next character.
            if (current_source_kind != SOURCE_TERMINAL) {
                ch = c;
                continue;
            }
            if (c == '.') next_char();
            tok = TOK_HELP;
            break;
        }
        case '!':
            tok = scan_history();
            break;
        case '"':
            tok = scan_string();
            break;
        case '\'':
            tok = scan_char();
            break;
        case '$':
            next_char();
            tok = scan_bytes();
            break;
        default:
            // The unknown character is consumed, so that a caller scanning on after TOK_BAD makes
            // progress.
            next_char();
            tok = TOK_BAD;
            break;
        }
        break;
    }
    // Each token passes through here, so current_token can return it again without scanning.
    store_pending(tok);
    return tok;
}

int current_token(Value stream) {
    if (stream != 0) select_source(stream);
    int tok = load_pending();
    if (tok != 0) return tok;
    // Steps over the pending line end, which next_token left as the current character.
    next_char();
    return next_token(stream, true);
}

// --- literal values --------------------------------------------------------------------------------
static Digit float_work[float_work_words + literal_digit_room + 64];
// Separate from literal_digits, with extra room, because the float conversion is handed this array
// as the digits of its record.
static Digit float_digits[literal_digit_room + float_rec_words + 64];

Value literal_value(int token) {
    switch (token) {
    case TOK_INTEGER:
        return make_integer(number_literal.sign ? sign_negative : sign_positive, number_literal.digits,
                            number_literal.length);
    case TOK_BYTES:
        return make_string(tag_byte_string, number_literal.digits, number_literal.length);
    case TOK_FLOAT: {
        int a = literal_precision;
        FloatRec r;
        // Working on a copy leaves the digits that number_literal points at out of the conversion.
        std::memcpy(float_digits, number_literal.digits, sizeof(Digit) * number_literal.length);
        r.exponent = number_literal.exponent;
        r.sign = 0;
        r.length = static_cast<std::int16_t>(number_literal.length);
        r.digits = float_digits;
        // Zero is answered before the conversion, and without a sign.
        if (r.length == 0) {
            Value z = make_float_zero(a);
            return z;
        }
        // Converts at two words more than the precision a that make_float is then given.
        int len = float_from_decimal(a + 2, r, float_work);
        if (len == float_overflow) {
            report_read_error(syntax_context(), err_overflow, void_value);
            return abort_value;
        }
        // Set only now, so the conversion works on the magnitude alone.
        r.sign = number_literal.sign ? 0xFF : 0x00;
        return make_float(a, r);
    }
    default:
        return abort_value;
    }
}

// --- numbers from strings ---------------------------------------------------------------------------
int scan_number_text(const char* text, int len, int* used) {
    // The clamp keeps the copy and its three closing bytes inside string_source: 9737 + 3 is below
    // 9737 + 8.
    if (len > STRING_NUMBER_LIMIT) len = STRING_NUMBER_LIMIT;
    if (len < 0) len = 0;
    int copy = 0;
    while (copy < len && text[copy] != 0) ++copy;
    std::memcpy(string_source, text, static_cast<std::size_t>(copy));
    // Two line ends are appended because an underscore at the end of the text counts as a
    // continuation: for 12_ digit_run steps over the first line end and stops on the second.
    string_source[copy] = 10;
    string_source[copy + 1] = 10;
    string_source[copy + 2] = 0;
    select_string_source(string_source);
    int ch = next_char();
    while (is_blank(ch)) ch = next_char();
    std::uint16_t sign = 0;
    if (ch == '+' || ch == '-') {
        sign = ch == '-' ? 255 : 0;
        ch = next_char();
        while (is_blank(ch)) ch = next_char();
    }
    // scan_number expects its first digit as the current character, so anything else is rejected
    // here. For the text "12 34" it stops with the blank as lookahead: string_pos is 3, one is
    // taken off, and *used becomes 2. The clamp to copy keeps the appended line ends out of the
    // count.
    int tok = is_digit(ch) ? scan_number() : TOK_BAD;
    // The lookahead character has been taken from the text: it is not used.
    int pos = string_pos - (string_char == -1 ? 0 : 1);
    *used = pos < 0 ? 0 : pos > copy ? copy : pos;
    // Set after the scan, since convert_integer clears the sign. The string source stays selected
    // on return, and the next call with a stream switches back.
    number_literal.sign = sign;
    string_pending = tok;
    return tok;
}

// --- registration --------------------------------------------------------------------------------------

void scanner_register() {
    // An existing eof symbol is reused, so that the name keeps one identity.
    SymbolLookup l = lookup_symbol("eof");
    if (l.found) eof_symbol = l.sym;
    else eof_symbol = make_self_symbol("eof", sym_system);
    readln_symbol = register_builtin("readln", sym_special, builtin_readln, spec_any);
    atoi_symbol = register_builtin("atoi", sym_special, builtin_atoi, spec_one_or_two);
    atof_symbol = register_builtin("atof", sym_special, builtin_atof, spec_one_or_two);
    // The address is registered, not the value, so that the variable follows the stream when a
    // collection moves it.
    heap_add_root(&scan_stream);
    scan_stream = stdin_stream;
}
