// The table of open files behind stream objects; opening and closing
// streams; write failures.
#include "core/streams.h"

#include "core/names.h"
#include "core/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
std::FILE* file_table[max_open_files];
char* file_names[max_open_files];  // the name each file was opened with
bool failure_reported[max_open_files];
bool stdout_failure_reported;
bool other_failure_reported;
bool any_failure;

void forget(std::uint32_t h) {
    file_table[h] = nullptr;
    std::free(file_names[h]);
    file_names[h] = nullptr;
    failure_reported[h] = false;
}
}  // namespace

std::FILE* file_handle_get(std::uint32_t h) {
    if (h == 0 || h >= static_cast<std::uint32_t>(max_open_files)) return nullptr;
    if (h <= 3 && !file_table[h]) file_table[h] = h == 1 ? stdin : h == 2 ? stdout : stderr;
    return file_table[h];
}

std::FILE* stream_file(Value s) {
    if (tag_of(s) != tag_stream) return nullptr;
    return file_handle_get(stream_handle(s));
}

std::uint32_t file_handle_new(std::FILE* f, const char* name) {
    for (int i = 4; i < max_open_files; ++i) {
        if (!file_table[i]) {
            file_table[i] = f;
            file_names[i] = name ? strdup(name) : nullptr;
            return static_cast<std::uint32_t>(i);
        }
    }
    std::fclose(f);
    return 0;
}

void file_handle_release(std::uint32_t h) {
    if (h >= 4 && h < static_cast<std::uint32_t>(max_open_files)) forget(h);
}

namespace {
// The first failure behind each flag is reported, straight to the
// descriptor: the message must not wait in a buffer behind the output that
// failed, but it follows the standard output written before it.
void report_failure(bool& reported, const char* name, std::FILE* f, int error) {
    any_failure = true;
    if (reported) return;
    reported = true;
    if (f != stdout) std::fflush(stdout);
    std::fflush(stderr);
    char text[4200];
    int n = std::snprintf(text, sizeof text, "write error on %s: %s\n", name, std::strerror(error));
    if (n > static_cast<int>(sizeof text) - 1) n = static_cast<int>(sizeof text) - 1;
    if (n > 0 && ::write(2, text, static_cast<std::size_t>(n)) < 0) {
        // Nothing more can be done; the exit status still tells.
    }
}

const char* handle_name(std::uint32_t h) { return file_names[h] ? file_names[h] : "a file"; }
}  // namespace

int file_handle_close(std::uint32_t h) {
    std::FILE* f = file_handle_get(h);
    if (!f || h < 4) return -1;
    int r = std::fflush(f);
    if (r != 0) report_failure(failure_reported[h], handle_name(h), f, errno);
    if (std::fclose(f) != 0 && r == 0) {
        report_failure(failure_reported[h], handle_name(h), nullptr, errno);
        r = EOF;
    }
    forget(h);
    return r;
}

void close_all_files() {
    for (int i = 4; i < max_open_files; ++i)
        if (file_table[i]) file_handle_close(static_cast<std::uint32_t>(i));
    if (std::fflush(stdout) != 0) note_write_failure(stdout, errno);
    std::fflush(stderr);
}

void note_write_failure(std::FILE* f, int error, const char* name) {
    if (f == stdout && error == EPIPE) {
        // The reader went away: no message.  The run ends quietly at the next
        // poll, as for SIGPIPE itself (files flushed and closed, terminal
        // restored, status 141).
        if (!end_signal) end_signal = SIGPIPE;
        return;
    }
    if (f == stderr) {
        // Standard error itself has nowhere to report to.
        any_failure = true;
        return;
    }
    if (f == stdout) {
        report_failure(stdout_failure_reported, "standard output", f, error);
        return;
    }
    std::uint32_t h = 4;
    while (h < static_cast<std::uint32_t>(max_open_files) && file_table[h] != f) ++h;
    // A file outside the table (the protocol file) is reported once.
    if (h == static_cast<std::uint32_t>(max_open_files))
        report_failure(other_failure_reported, name ? name : "a file", f, error);
    else report_failure(failure_reported[h], handle_name(h), f, error);
}

bool output_failed() { return any_failure; }

std::FILE* open_file_for(const char* name, unsigned flags) {
    bool reading = flags & mode_input;
    int oflags = O_CLOEXEC | O_NONBLOCK;
    if (reading) oflags |= O_RDONLY;
    else oflags |= O_WRONLY | O_CREAT | ((flags & mode_append) ? O_APPEND : O_TRUNC);
    int fd = open(name, oflags, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    bool admitted = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
    if (!admitted) {
        close(fd);
        return nullptr;
    }
    if (!reading || S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const char* mode = reading  ? ((flags & mode_binary) ? "rb" : "r")
        : (flags & mode_append) ? ((flags & mode_binary) ? "ab" : "a")
                                : ((flags & mode_binary) ? "wb" : "w");
    std::FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

Value open_stream(const char* name, unsigned flags) {
    std::FILE* f = open_file_for(name, flags);
    if (!f) return abort_value;
    std::uint32_t h = file_handle_new(f, name);
    if (h == 0) return abort_value;
    return make_stream(h, flags, false);
}

int close_stream(Value stream) {
    if (stream_mode(stream) == 0) return -1;
    set_stream_mode(stream, 0);
    std::uint32_t h = stream_handle(stream);
    stream_handle(stream) = 0;
    return file_handle_close(h);
}

namespace {

// After a read of f gave nothing: true when more may come (f is cleared and
// the data has arrived), false at the end of the file or on an error.
bool wait_for_more(std::FILE* f) {
    int saved = errno;
    bool error = std::ferror(f);
    if (error && saved != EAGAIN && saved != EWOULDBLOCK && saved != EINTR) return false;
    int fd = fileno(f);
    if (!error) {
        // An end on a FIFO is real only once a writer has come and gone
        // (poll() then reports a hang-up at once); before that it waits.
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
    }
    while (wait_readable(fd, -1) < 0) {
        // Nothing was read: the stream is as it was when the reset comes.
        std::clearerr(f);
        act_on_signals_while_waiting(false);
    }
    if (!error) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;  // every writer has gone
    }
    std::clearerr(f);
    return true;
}

}  // namespace

int stream_getc(std::FILE* f) {
    for (;;) {
        int c = std::getc(f);
        if (c != EOF || !wait_for_more(f)) return c;
    }
}

std::size_t stream_read(void* p, std::size_t n, std::FILE* f) {
    std::size_t done = 0;
    while (done < n) {
        done += std::fread(static_cast<char*>(p) + done, 1, n - done, f);
        if (done < n && !wait_for_more(f)) break;
    }
    return done;
}
