// File names: the default extensions.  See paths.h.
#include "files/paths.h"

#include <cstring>

#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"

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
