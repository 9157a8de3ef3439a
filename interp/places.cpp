// Places and special-form arguments: the part of the builtin interface
// (core/calls.h) that finds variables and argument expressions.
#include "core/calls.h"

#include "core/names.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/records.h"

// --- targets ---------------------------------------------------------------------------------

namespace {
Place node_target(Value node, Value* place) {
    unsigned t = tag_of(node);
    if (t != tag_special_call1 && t != tag_special_call2 && t != tag_builtin_call2) return {place_none, nullptr, nullptr, nullptr};
    Value f = value_address(node)[0];
    if (f == index_symbol) return {place_element, place, nullptr, nullptr};
    if (f == subarray_symbol) return {place_subarray, place, nullptr, nullptr};
    if (f == field_symbol) return {place_field, place, nullptr, nullptr};
    if (f == deref_symbol) return {place_pointer, place, nullptr, nullptr};
    return {place_none, nullptr, nullptr, nullptr};
}

Place symbol_target(Value sym) {
    unsigned kind = symbol_kind_of(sym);
    if (kind == sym_unbound) {
        set_symbol_kind(sym, sym_variable);
        return {place_new_global, &symbol_value_cell(sym), nullptr, nullptr};
    }
    if (kind == sym_variable) return {place_cell, &symbol_value_cell(sym), nullptr, nullptr};
    return {place_none, nullptr, nullptr, nullptr};
}
}  // namespace

Place resolve_target(Value* t) {
    Value e = *t;
    switch (tag_of(e)) {
    case tag_local:
        return {place_cell, frame_base + payload_of(e), nullptr, nullptr};
    case tag_symbol:
        return symbol_target(e);
    case tag_var_param: {
        Value* slot = frame_base + payload_of(e);
        Value r = *slot;
        if (tag_of(r) == tag_symbol) return symbol_target(r);
        if (tag_of(r) == tag_arg_slot) return {place_cell, region_a + payload_of(r), nullptr, nullptr};
        return node_target(r, slot);
    }
    default:
        if (is_immediate(e)) return {place_none, nullptr, nullptr, nullptr};
        return node_target(e, t);
    }
}


// --- special-form arguments ------------------------------------------------------------------

namespace {
// The cell of argument expression i (1-based, within the count) in the node.
Value* special_cell(SpecialCall c, int i) {
    Value node = *c.slot;
    switch (tag_of(node)) {
    case tag_special_call1: case tag_builtin_call1:
    case tag_special_call2: case tag_builtin_call2:
        return value_address(node) + i;
    default:
        return value_address(node) + i + 1;
    }
}
}  // namespace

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
    if (i < 1 || i > special_count(c)) return void_value;
    return *special_cell(c, i);
}

Value special_eval(SpecialCall c, int i) {
    if (i < 1 || i > special_count(c)) return void_value;
    // eval reads the Value once, before anything allocates: the node cell
    // itself may be passed.
    return eval(special_cell(c, i));
}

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

bool special_place(SpecialCall c, int i, Place* p, Value** expr) {
    arg_push(special_arg(c, i));
    *expr = arg_top;
    return resolve_place(arg_top, p);
}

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
            if (t.kind == place_field) {
                arg_push(key);
            } else if (push_evaluated(key) == abort_value) {
                return false;
            }
            p->second = arg_top;
        }
        p->kind = t.kind == place_element ? place_element
                : t.kind == place_subarray ? place_subarray
                : t.kind == place_field ? place_field : place_pointer;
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

