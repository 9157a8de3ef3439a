// The table of open files behind stream objects.
#include "files/streams.h"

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
