// The table of open files behind stream objects.
#include "files/streams.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/process.h"

namespace {
std::FILE* file_table[max_open_files];
}

std::FILE* file_handle_get(std::uint32_t h) {
    if (h == 0 || h >= static_cast<std::uint32_t>(max_open_files)) return nullptr;
    if (h <= 3 && !file_table[h]) file_table[h] = h == 1 ? stdin : h == 2 ? stdout : stderr;
    return file_table[h];
}

std::FILE* stream_file(Value s) {
    if (tag_of(s) != tag_stream) return nullptr;
    return file_handle_get(stream_handle(s));
}

std::uint32_t file_handle_new(std::FILE* f) {
    for (int i = 4; i < max_open_files; ++i) {
        if (!file_table[i]) {
            file_table[i] = f;
            return static_cast<std::uint32_t>(i);
        }
    }
    std::fclose(f);
    return 0;
}

void file_handle_release(std::uint32_t h) {
    if (h >= 4 && h < static_cast<std::uint32_t>(max_open_files)) file_table[h] = nullptr;
}

void close_all_files() {
    for (int i = 4; i < max_open_files; ++i) {
        if (file_table[i]) {
            std::fclose(file_table[i]);
            file_table[i] = nullptr;
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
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
        struct pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;   // every writer has gone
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
