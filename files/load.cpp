// Opening text streams, default extensions and loading source files.
#include "files/load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/symbols.h"
#include "files/files.h"
#include "files/streams.h"
#include "interp/control.h"
#include "interp/eval.h"
#include "output/print.h"
#include "output/text.h"
#include "reader/parser.h"
#include "reader/scanner.h"

namespace {

// Opens the file for a stream.  Reading takes a regular file, a FIFO or a
// character device (users pipe data through them); writing takes a regular
// file, a character device (/dev/null, a terminal) or a FIFO that a reader
// holds open.  A directory and everything else is refused.  Nothing here
// blocks: a FIFO is opened without waiting for its other end, and one that
// is read stays non-blocking, so that its reads wait in wait_readable, where
// a signal ends the wait (stream_getc).
std::FILE* open_file_for(const char* name, unsigned flags) {
    bool reading = flags & mode_input;
    int oflags = O_CLOEXEC | O_NONBLOCK;
    if (reading) oflags |= O_RDONLY;
    else oflags |= O_WRONLY | O_CREAT | ((flags & mode_append) ? O_APPEND : O_TRUNC);
    int fd = open(name, oflags, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    bool admitted = fstat(fd, &st) == 0 &&
                    (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
    if (!admitted) {
        close(fd);
        return nullptr;
    }
    if (!reading || S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const char* mode = reading ? ((flags & mode_binary) ? "rb" : "r")
                               : (flags & mode_append) ? ((flags & mode_binary) ? "ab" : "a")
                                                       : ((flags & mode_binary) ? "wb" : "w");
    std::FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

}  // namespace

Value open_stream(const char* name, unsigned flags) {
    std::FILE* f = open_file_for(name, flags);
    if (!f) return abort_value;
    std::uint32_t h = file_handle_new(f);
    if (h == 0) return abort_value;
    return make_stream(h, flags, false);
}

int close_stream(Value stream) {
    if (stream_mode(stream) == 0) return -1;
    set_stream_mode(stream, 0);
    std::uint32_t h = stream_handle(stream);
    stream_handle(stream) = 0;
    std::FILE* f = file_handle_get(h);
    file_handle_release(h);
    return f ? std::fclose(f) : -1;
}

bool add_default_extension(char* out, const char* name, const char* extension, Value context) {
    int len = static_cast<int>(std::strlen(name));
    int ext = static_cast<int>(std::strlen(extension));
    // The point rule looks at the last path component only: a directory
    // such as "./" or "../lib/" must not count as an extension.
    const char* slash = std::strrchr(name, '/');
    int base = slash ? static_cast<int>(slash - name) + 1 : 0;
    bool drop_point = len > base && name[len - 1] == '.';
    bool has_point = false;
    for (int i = base; i < len - 1; ++i)
        if (name[i] == '.') has_point = true;
    int total = drop_point ? len - 1 : has_point ? len : len + ext;
    if (total >= file_name_capacity) {
        if (context != void_value) report_error(context, err_string_too_long, text_symbol(name));
        return false;
    }
    if (drop_point) {
        std::memcpy(out, name, len - 1);
        out[len - 1] = 0;
    } else {
        std::memcpy(out, name, len);
        out[len] = 0;
        if (!has_point) std::memcpy(out + len, extension, ext + 1);
    }
    return true;
}

namespace {

// The "-init" line: after leading blanks and tabs, '-', the letter i in
// either case, optional blanks or tabs, "nit".  The same lines that end the
// option part of qaldor.cfg (which also accepts "-I nit").
bool is_init_line(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p++ != '-') return false;
    if (*p != 'i' && *p != 'I') return false;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    return std::strncmp(p, "nit", 3) == 0;
}

// Skips the lines up to and including the "-init" line; the lines before it
// (each piece of at most 255 characters counts) go to the line counter.
void skip_to_init_line(Value stream) {
    std::FILE* f = stream_file(stream);
    if (!f) return;
    char line[256];
    int passed = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (is_init_line(line)) {
            // The rest of an over-long "-init" line is not code.
            while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, f)) {}
            break;
        }
        ++passed;
    }
    stream_line_count(stream) += passed;
}

}  // namespace

int load_file(const char* name, bool print_results, bool skip_to_init) {
    Value s = open_stream(name, mode_input);
    if (s == abort_value) {
        report_error(load_symbol, err_cant_open, text_symbol(name));
        return load_failed;
    }
    std::uint32_t handle = stream_handle(s);
    work_push(s);
    Value* slot = work_top;
    int result = load_ok;
    try {
        if (skip_to_init) skip_to_init_line(*slot);
        for (;;) {
            Value unit = read_unit(*slot, READ_FILE);
            if (unit == eof_symbol) break;
            if (unit == abort_value) {
                result = load_failed;
                break;
            }
            work_push(unit);
            Value v = eval(work_top);
            work_pop();
            if (v == abort_value) {
                result = symbol_extra(abort_value) == keyword_exit ? load_exit : load_failed;
                break;
            }
            if (print_results) {
                print_value(stdout_stream, v);
                new_line(stdout_stream);
            }
        }
    } catch (...) {
        // A reset has emptied the stacks: close by the handle.
        if (std::FILE* f = file_handle_get(handle)) {
            file_handle_release(handle);
            std::fclose(f);
        }
        throw;
    }
    close_stream(*slot);
    work_top = slot - 1;
    return result;
}
