// The table of open files behind stream objects; opening and closing streams.
#include "core/streams.h"

#include "core/names.h"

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

Value open_stream(const char* name, unsigned flags) {
    char mode[4];
    int m = 0;
    if (flags & mode_input) mode[m++] = 'r';
    else if (flags & mode_append) mode[m++] = 'a';
    else mode[m++] = 'w';
    if (flags & mode_binary) mode[m++] = 'b';
    mode[m] = 0;
    std::FILE* f = std::fopen(name, mode);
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
