// Stream objects, the table of open files behind them, and opening and
// closing text streams by name.
//
// A stream object (4 cells) keeps its file as an index into file_table, so
// that it fits a cell; index 0 means closed.  Mode flags (the header's flag
// byte): input 1, output 2, append 8, binary 16, console 32.
#pragma once
#include <cstdio>
#include "core/value.h"

enum : unsigned {
    mode_input = 1,
    mode_output = 2,
    mode_append = 8,
    mode_binary = 16,
    mode_console = 32,
    mode_stdin = 33,
    mode_stdout = 34,
};
constexpr int max_open_files = 256;

// Cell accessors of a stream object.
inline unsigned stream_mode(Value s) { return header_flag(value_address(s)[0]); }
inline void set_stream_mode(Value s, unsigned m) { set_header_flag(value_address(s), m); }
inline std::int32_t& stream_line_count(Value s) { return *reinterpret_cast<std::int32_t*>(value_address(s) + 1); }
inline std::uint16_t& stream_current_char(Value s) { return reinterpret_cast<std::uint16_t*>(value_address(s) + 2)[0]; }
inline std::uint16_t& stream_pending_token(Value s) {
    return reinterpret_cast<std::uint16_t*>(value_address(s) + 2)[1];
}
inline Cell& stream_handle(Value s) { return value_address(s)[3]; }

// The C file behind a stream, or nullptr when closed.
std::FILE* stream_file(Value s);
// Enters f in the table, with the name it was opened with (for messages);
// 0 when the table is full (f is then closed).
std::uint32_t file_handle_new(std::FILE* f, const char* name = nullptr);
void file_handle_release(std::uint32_t h);
std::FILE* file_handle_get(std::uint32_t h);
// Flushes and closes every file, then flushes standard output and error;
// failures are noted as below.
void close_all_files();
// Flushes and closes the file of handle h (4 and above) and releases the
// handle; a failure is noted.  0 on success, else EOF (-1: no such file).
int file_handle_close(std::uint32_t h);

// Write failures (a full disk, a closed descriptor): the first failure of
// each file is reported on standard error with the system's reason, and
// output_failed() turns the exit status into 1.  A broken pipe on standard
// output is not reported: it ends the run as SIGPIPE does (status 141).
// name: for a file outside the table (the protocol file).
void note_write_failure(std::FILE* f, int error, const char* name = nullptr);
bool output_failed();

// Opens name with mode flags (mode_input: "r", mode_output: "w",
// mode_output|mode_append: "a"; mode_binary adds "b") and returns a new
// stream, or abort_value when the file cannot be opened (no report).
// Reading takes a regular file, a FIFO or a character device (users pipe
// data through them); writing takes a regular file, a character device
// (/dev/null, a terminal) or a FIFO that a reader holds open.  A directory
// and everything else is refused.  Opening never blocks, and a FIFO or
// device that is read stays non-blocking: its reads wait in stream_getc.
// name may lie in the heap: it is used before anything allocates.  May
// collect.
Value open_stream(const char* name, unsigned flags);

// The file alone, admitted and opened as for open_stream (nullptr when
// refused or failed): for the builtins that keep a FILE of their own.
std::FILE* open_file_for(const char* name, unsigned flags);

// Closes the stream's file: -1 when it was already closed (flag byte 0),
// else the close result (0 on success).  The flag byte becomes 0.
int close_stream(Value stream);

// Reading a stream's file.  A FIFO or a character device is read without
// blocking (open_stream): when it has nothing yet, these wait in
// wait_readable, so that a signal ends the wait; the signal then acts from
// here (a reset, or the end of the run).  A FIFO whose writer has not come
// yet is waited for; it ends when every writer has closed it.
int stream_getc(std::FILE* f);  // a byte, or EOF at the end
std::size_t stream_read(void* p, std::size_t n, std::FILE* f);  // like fread
