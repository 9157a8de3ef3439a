// Stream objects and the table of open files behind them.
//
// A stream object (4 cells) keeps its file as an index into file_table, so
// that it fits a cell; index 0 means closed.  Mode flags (the header's flag
// byte): input 1, output 2, append 8, binary 16, console 32.
#pragma once
#include <cstdio>
#include "core/value.h"

enum : unsigned {
    mode_input = 1, mode_output = 2, mode_append = 8, mode_binary = 16, mode_console = 32,
    mode_stdin = 33, mode_stdout = 34,
};
constexpr int max_open_files = 256;

// Cell accessors of a stream object.
inline unsigned stream_mode(Value s) { return header_flag(value_address(s)[0]); }
inline void set_stream_mode(Value s, unsigned m) { set_header_flag(value_address(s), m); }
inline std::int32_t& stream_line_count(Value s) { return *reinterpret_cast<std::int32_t*>(value_address(s) + 1); }
inline std::uint16_t& stream_current_char(Value s) { return reinterpret_cast<std::uint16_t*>(value_address(s) + 2)[0]; }
inline std::uint16_t& stream_pending_token(Value s) { return reinterpret_cast<std::uint16_t*>(value_address(s) + 2)[1]; }
inline Cell& stream_handle(Value s) { return value_address(s)[3]; }

// The C file behind a stream, or nullptr when closed.
std::FILE* stream_file(Value s);
// Enters f in the table; 0 when the table is full (f is then closed).
std::uint32_t file_handle_new(std::FILE* f);
void file_handle_release(std::uint32_t h);
std::FILE* file_handle_get(std::uint32_t h);
void close_all_files();

// Reading a stream's file.  A FIFO or a character device is read without
// blocking (open_stream): when it has nothing yet, these wait in
// wait_readable, so that a signal ends the wait; the signal then acts from
// here (a reset, or the end of the run).  A FIFO whose writer has not come
// yet is waited for; it ends when every writer has closed it.
int stream_getc(std::FILE* f);                             // a byte, or EOF at the end
std::size_t stream_read(void* p, std::size_t n, std::FILE* f);   // like fread
