// The scanner: characters of one source (terminal, text file or a string in
// memory) into tokens for the parser.
//
// The reading state of a stream lives in its stream object (cells 1 and 2:
// line_count, current_char, pending_token), so that a file being loaded and
// the terminal each resume where they stopped.  A scan always starts at
// current_char and leaves current_char on the first character after the
// token; tokens never push characters back.
//
// Token text and literal values go to fixed process-wide buffers that the
// next scan overwrites; the parser takes what it needs before it scans again.
// Scanning itself never allocates heap objects; only the terminal source may
// collect (the console stores finished inputs in the history).
#pragma once
#include <cstdint>
#include "core/names.h"
#include "core/value.h"

// --- sources ------------------------------------------------------------------------
enum : int { SOURCE_TERMINAL = 1, SOURCE_FILE = 2, SOURCE_STRING = 3 };
extern int current_source_kind;  // decides whether '?' is a token, and the position line

// The stream being scanned (a registered root: a loaded file's stream is a
// heap object that moves).  void_value while none was selected.
extern Value scan_stream;

using CharRoutine = int (*)();
// Makes stream the current stream and chooses the terminal or the file
// routine by the stream (the standard input stream is the terminal).
CharRoutine select_source(Value stream);
// A zero-terminated text becomes the source; scan_stream stays as it was.
// The text must stay in place while it is scanned (no heap object).
void select_string_source(const char* text);
// The selected routine: the next character (0..255, -1 at end of input),
// also stored as the stream's current_char.  The terminal routine may
// collect (it asks the console for a line).
int next_char();
// The character after current_char without consuming it.
int peek_char();

// Forgets the rest of the terminal line and makes the standard input stream
// ask for a new line at the next read (error recovery, resets).
void scanner_discard_terminal_line();

// Scans one token from current_char; stores it as pending_token and returns
// it.  With skip_line_ends, 10 and 12 are passed over like blanks; without,
// a line end gives TOK_EOL and stays the current character.
int next_token(Value stream, bool skip_line_ends);
// pending_token, or when a line end is pending (pending_token 0): consume the
// line end and scan the next token with line ends skipped.
int current_token(Value stream);

// The position line ("error in line <= ~D of ~A" / "error while reading from
// string"), then report_error(symbol, message, argument).  void_value for an
// absent symbol or argument.  Returns TOK_BAD.
int report_read_error(Value symbol, const char* message, Value argument);
int report_read_error(Value symbol, int code, Value argument);  // code: ErrorCode

// --- token buffers ------------------------------------------------------------------------
constexpr int TEXT_BUFFER_LENGTH = 9740;  // digits, string and char bytes
constexpr int IDENT_BUFFER_LENGTH = 260;  // identifier text, zero-terminated
constexpr int HEX_BUFFER_LENGTH = 2 * TEXT_BUFFER_LENGTH;
constexpr int STRING_NUMBER_LIMIT = 9737;  // longest text atoi/atof/readln convert

extern char text_buffer[];  // TEXT_BUFFER_LENGTH + 4 bytes
extern int text_length;  // bytes of the last string/char literal
extern char ident_buffer[];  // IDENT_BUFFER_LENGTH bytes

// Value of the last integer, float or byte-string literal.  digits point into
// a scanner buffer (never into the heap): valid until the next scan.
struct NumberLiteral {
    std::int32_t exponent;  // decimal exponent of a float; 0 for integers
    std::uint16_t sign;  // 0 or 255 (only atoi/atof/readln set 255)
    std::uint16_t length;  // 16-bit digits (byte string: bytes)
    Digit* digits;  // least significant first (byte string: bytes)
};
extern NumberLiteral number_literal;
extern int literal_precision;  // words of the last float literal (1, 2, 4, 8, 12)
extern Value operator_symbol;  // builtin of the last operator token

// A number at the start of text[0:len) (blanks, optional sign, literal):
// returns TOK_INTEGER, TOK_FLOAT or TOK_BAD and stores in *used the
// characters consumed.  number_literal.sign is set from the sign.  The text
// is copied first, so it may lie in a heap object.  Never allocates.
int scan_number_text(const char* text, int len, int* used);
// The Value of the literal last scanned: make_integer of number_literal
// (TOK_INTEGER), the float at literal_precision (TOK_FLOAT), the byte string
// (TOK_BYTES).  abort_value after a report (a float literal while no decimal
// conversion is built in).  May collect.
Value literal_value(int token);

// --- symbols --------------------------------------------------------------------------------
extern Value eof_symbol;  // `eof` (kind 224, its own value): end of input
extern Value readln_symbol, atoi_symbol, atof_symbol;

// The handlers of readln, atoi and atof (readln.cpp).
Value builtin_readln(int n);
Value builtin_atoi(int n);
Value builtin_atof(int n);

// Registers readln, atoi, atof; finds or makes `eof`; resolves the operator
// symbols of the operator tokens.
void scanner_register();
