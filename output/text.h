// Character output with a column per stream, line wrapping, the protocol
// copy, and the "~" message formatter.
//
// Every character the interpreter writes goes through emit_char: with a
// protocol file open, console output (standard output and error) is copied
// there and error output goes to the standard output instead.  The column of
// a stream is the count field of its header; a line end sets it to 0.
// Nothing here allocates.
#pragma once
#include <cstdint>
#include <cstdio>
#include "core/value.h"

constexpr int format_buffer_size = 4100;  // bounds one formatted item
extern char format_buffer[format_buffer_size];
extern int line_width;  // 40..160, default 80
extern int max_column;  // normally line_width - 1

extern bool protocol_active;

// Standard streams (static objects, made by output_init).
extern Value stdin_stream, stdout_stream, stderr_stream;
void output_init(int columns);  // before any registration that prints

int stream_column(Value stream);
void set_stream_column(Value stream, int column);

void emit_char(Value stream, int ch);  // routes one character, no column

// While a capture is set, every character emit_char is given goes to it
// instead: the first head_capacity characters and a ring of the last
// tail_capacity, with the total count.  Message values are measured and cut
// so (print_message_value).
struct OutputCapture {
    static constexpr int head_capacity = 200, tail_capacity = 200;
    char head[head_capacity];
    char tail[tail_capacity];  // ring: character i is at i % tail_capacity
    long total;
    long letters;  // characters other than line ends, blanks, '_', '\\'
};
void set_output_capture(OutputCapture* capture);  // nullptr ends it
#if defined(QALDOR_FUZZ)
// The fuzz build drops output beyond this many characters per input.
extern long fuzz_output_budget;
#endif
int put_wrapped(Value stream, const char* text, int width, int mark);
int put_text(Value stream, const char* text);
int put_text_n(Value stream, const char* text, int len);  // may contain 0 bytes
int put_token(Value stream, const char* text, int len);
void put_line(Value stream, const char* text);
void new_line(Value stream);
void fresh_line(Value stream);
void reset_column(Value stream);
int put_char(Value stream, int ch);
void protocol_put_char(int ch);
void protocol_put_text(const char* text);
// The protocol file (opened by `protocol`); nullptr closes.
void set_protocol_file(std::FILE* f);
std::FILE* protocol_file();
void flush_console();

// Arguments are a number or a text address ("~A"), hence intptr_t.
int format_text(char* buffer, const char* format, std::intptr_t first = 0, std::intptr_t second = 0);
// format_text into format_buffer and put_text on the stream.
void put_format(Value stream, const char* format, std::intptr_t first = 0, std::intptr_t second = 0);

int copy_text(char* dst, const char* src);
int copy_text_n(char* dst, const char* src, int n);
int copy_bytes_visible(char* dst, const char* src, int n);
int fill_blanks(char* dst, int n);
int pad_left(char* buffer, int width, int fill);
