// Special-form arguments and places.
#include "data/places.h"

#include "core/errors.h"
#include "core/names.h"
#include "data/arrays.h"
#include "data/records.h"
#include "interp/control.h"
#include "interp/eval.h"

SpecialCall special_call() { return SpecialCall{eval_top}; }

int special_count(SpecialCall c) {
    Value node = *c.slot;
    switch (tag_of(node)) {
    case tag_special_call1: case tag_builtin_call1: return 1;
    case tag_special_call2: case tag_builtin_call2: return 2;
    case tag_special_calln: case tag_builtin_calln: case tag_call:
        return payload_of(value_address(node)[1]);
    default: return 0;
    }
}

Value special_arg(SpecialCall c, int i) {
    Value node = *c.slot;
    if (i < 1 || i > special_count(c)) return void_value;
    switch (tag_of(node)) {
    case tag_special_call1: case tag_builtin_call1:
    case tag_special_call2: case tag_builtin_call2:
        return value_address(node)[i];
    default:
        return value_address(node)[i + 1];
    }
}

Value push_evaluated(Value expr) {
    arg_push(expr);
    Value* slot = arg_top;
    Value r = eval(slot);
    *slot = r;
    return r;
}

bool resolve_place(Value* expr, Place* p) {
    p->kind = place_none;
    p->cell = p->first = p->second = nullptr;
    Target t = resolve_target(expr);
    switch (t.kind) {
    case target_new_global:
    case target_cell:
        p->kind = place_cell;
        p->cell = t.place;
        return true;
    case target_element:
    case target_subarray:
    case target_field:
    case target_pointer: {
        // The node is re-read through t.place after each evaluation: the
        // evaluation may move it.
        Value* where = t.place;
        if (push_evaluated(value_address(*where)[1]) == abort_value) return false;
        p->first = arg_top;
        if (t.kind != target_pointer) {
            Value key = value_address(*where)[2];
            if (t.kind == target_field) {
                arg_push(key);
            } else if (push_evaluated(key) == abort_value) {
                return false;
            }
            p->second = arg_top;
        }
        p->kind = t.kind == target_element ? place_element
                : t.kind == target_subarray ? place_subarray
                : t.kind == target_field ? place_field : place_pointer;
        return true;
    }
    default:
        return true;
    }
}

Value place_value(const Place& p) {
    switch (p.kind) {
    case place_cell: return *p.cell;
    case place_element: return element_fetch(*p.first, *p.second);
    case place_subarray: return *p.first;
    case place_field: {
        Value rec;
        int i = field_cell(*p.first, *p.second, &rec);
        return i ? value_address(rec)[i] : abort_value;
    }
    case place_pointer: {
        Value ptr = *p.first;
        if (tag_of(ptr) != tag_pointer) return abort_value;
        return value_address(ptr)[2];
    }
    default: return abort_value;
    }
}

Value place_store(const Place& p, Value v) {
    switch (p.kind) {
    case place_cell: *p.cell = v; return v;
    case place_element: return element_store(*p.first, *p.second, v);
    case place_field: return field_store(*p.first, *p.second, v);
    default: return abort_value;
    }
}

bool byte_place(Value self, SpecialCall call, int i, bool allow_string, ByteRange* out) {
    auto admissible = [allow_string](Value v) {
        return tag_of(v) == tag_byte_string || (allow_string && tag_of(v) == tag_string);
    };
    arg_push(special_arg(call, i));
    Value* expr = arg_top;
    Place place;
    if (!resolve_place(expr, &place)) return false;
    Value v = void_value;
    switch (place.kind) {
    case place_cell:
        v = *place.cell;
        break;
    case place_element:
        if (tag_of(*place.first) == tag_vector) {
            v = element_fetch(*place.first, *place.second);
            if (v == abort_value) return false;
        }
        break;
    case place_subarray:
        if (admissible(*place.first)) {
            v = *place.first;
            int start, count;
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
