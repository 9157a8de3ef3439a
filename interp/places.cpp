// Places and special-form arguments: the part of the builtin interface
// (core/calls.h) that finds variables and argument expressions.
#include "core/calls.h"

#include "core/names.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/records.h"

// --- special-form arguments ------------------------------------------------------------------

Value special_eval(SpecialCall c, int i) {
    // Arguments count from 1; an index outside 1..special_count(c) yields void_value without
    // evaluating anything.
    if (i < 1 || i > special_count(c)) return void_value;
    // eval reads the Value once, before anything allocates: the node cell
    // itself may be passed.
    return eval(special_cell(c, i));
}

// eval takes the address of an expression, so the by-value expr gets a work-stack slot for the
// length of the call.
Value eval_copy(Value expr) {
    work_push(expr);
    Value r = eval(&work_at(0));
    work_pop();
    return r;
}

Value special_store(SpecialCall c, int i, Value v) {
    work_push(special_arg(c, i));
    Value r = assign(&work_at(0), v);
    work_pop();
    return r;
}

// Pops nothing: *expr and the pointers in p may refer to argument-stack slots pushed here and in
// resolve_place, so these must outlive the use of p.
bool special_place(SpecialCall c, int i, Place* p, Value** expr) {
    arg_push(special_arg(c, i));
    *expr = arg_top;
    return resolve_place(arg_top, p);
}

// The value replaces the expression in the same slot, which stays pushed even when the result is
// abort_value.
Value push_evaluated(Value expr) {
    arg_push(expr);
    Value* slot = arg_top;
    Value r = eval(slot);
    *slot = r;
    return r;
}

// --- places ------------------------------------------------------------------------------------

bool resolve_place(Value* expr, Place* p) {
    p->kind = place_none;
    p->cell = p->first = p->second = nullptr;
    Place t = resolve_target(expr);
    switch (t.kind) {
    // A new global is folded into place_cell, so place_value and place_store handle both through
    // p.cell.
    case place_new_global:
    case place_cell:
        p->kind = place_cell;
        p->cell = t.cell;
        return true;
    case place_element:
    case place_subarray:
    case place_field:
    case place_pointer: {
        // The node is re-read through t.cell after each evaluation: the
        // evaluation may move it.
        Value* where = t.cell;
        if (push_evaluated(value_address(*where)[1]) == abort_value) return false;
        p->first = arg_top;
        if (t.kind != place_pointer) {
            Value key = value_address(*where)[2];
            // A field key is pushed as it stands, while an element or subarray key is evaluated
            // first. For an element, first points to the value of node word 1 and second to the
            // value of word 2; a pointer place leaves second null.
            if (t.kind == place_field) {
                arg_push(key);
            } else if (push_evaluated(key) == abort_value) {
                return false;
            }
            p->second = arg_top;
        }
        p->kind = t.kind == place_element ? place_element
            : t.kind == place_subarray    ? place_subarray
            : t.kind == place_field       ? place_field
                                          : place_pointer;
        return true;
    }
    default:
        // The result is true although kind is still place_none: false means only that an
        // evaluation aborted, so kind must be checked too.
        return true;
    }
}

Value place_value(const Place& p) {
    switch (p.kind) {
    case place_cell:
        return *p.cell;
    case place_element:
        return element_fetch(*p.first, *p.second);
    case place_subarray:
        return *p.first;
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
    default:
        return abort_value;
    }
}

// Writes cell, element and field places; for the other kinds nothing is stored and abort_value
// comes back.
Value place_store(const Place& p, Value v) {
    switch (p.kind) {
    case place_cell:
        *p.cell = v;
        return v;
    case place_element:
        return element_store(*p.first, *p.second, v);
    case place_field:
        return field_store(*p.first, *p.second, v);
    default:
        return abort_value;
    }
}
