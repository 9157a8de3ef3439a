// Byte-string places.
#include "data/places.h"

#include "core/errors.h"
#include "core/names.h"
#include "data/arrays.h"
#include "data/records.h"

// Resolves an argument expression with special_place and reduces it to a holder slot, a start and
// a count. A variable or vector element gives its whole string, a slice the part index_range
// allows. On success the string is pushed and *out refers to that slot, so the slot must stay in
// place while the range is used.
bool byte_place(Value self, SpecialCall call, int i, bool allow_string, ByteRange* out) {
    auto admissible = [allow_string](Value v) {
        return tag_of(v) == tag_byte_string || (allow_string && tag_of(v) == tag_string);
    };
    Value* expr;
    Place place;
    if (!special_place(call, i, &place, &expr)) return false;
    Value v = void_value;
    switch (place.kind) {
    case place_cell:
        v = *place.cell;
        break;
    case place_element:
        // Other containers have no strings as elements; v then stays void and is rejected below.
        if (tag_of(*place.first) == tag_vector) {
            v = element_fetch(*place.first, *place.second);
            if (v == abort_value) return false;
        }
        break;
    case place_subarray:
        if (admissible(*place.first)) {
            v = *place.first;
            int start, count;
            // A malformed pair is reported under the subarray symbol, not under self.
            if (!index_range(*place.second, string_length(v), &start, &count)) {
                report_error(subarray_symbol, err_bad_subarray, void_value);
                return false;
            }
            arg_push(v);
            *out = ByteRange{arg_top, start, count};
            return true;
        }
        break;
    default:
        break;
    }
    if (!admissible(v)) {
        report_error(self, err_byte_string_expected, *expr);
        return false;
    }
    arg_push(v);
    *out = ByteRange{arg_top, 0, string_length(v)};
    return true;
}
