// Records and pointers to records.
#include "data/records.h"

#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/handlers.h"
#include "data/places.h"

// Builds records, reads and writes their fields, and manages the pointers that refer to them. A
// record holds its descriptor in word 1 and its fields from word 2 on; a pointer holds its type in
// word 1 and its target, or nil, in word 2. The descriptor is a tuple of all field names followed
// by as many prototypes. field_cell does the name lookup for reading and storing, and
// construct_record makes the objects for both the record constructor and new.
Value record_ctor_symbol, record_type_symbol, pointer_type_symbol;
Value nil_context_symbol;
Value new_symbol;

// Returns the word index of the field inside *rec. 0 can signal failure because fields start at
// word 2; the error has been reported by then, unless r was already abort_value.
int field_cell(Value r, Value field, Value* rec) {
    Value v = r;
    // A pointer is followed one step, so its fields can be named without a dereference. A nil
    // pointer is left as it is and reported as no record.
    if (tag_of(v) == tag_pointer && value_address(v)[2] != nil_value) v = value_address(v)[2];
    if (tag_of(v) != tag_record) {
        if (v != abort_value) report_error(record_type_symbol, "record variable expexted", v);
        return 0;
    }
    int k = header_count(*value_address(v));
    Value descriptor = value_address(v)[1];
    int names = 0;
    if (tag_of(descriptor) == tag_tuple) {
        names = header_count(*value_address(descriptor));
        // The tuple is twice as long as the record, so the cap keeps the search among the names.
        // With two fields its count 4 becomes 2, and a match on the second name returns 3.
        if (names > k) names = k;
    }
    for (int i = 0; i < names; ++i) {
        if (value_address(descriptor)[1 + i] == field) {
            *rec = v;
            return 2 + i;
        }
    }
    report_error(record_type_symbol, err_bad_field, field);
    return 0;
}

Value field_store(Value record, Value field, Value value) {
    if (value == abort_value) return abort_value;
    Value rec;
    int i = field_cell(record, field, &rec);
    if (!i) return abort_with_error();
    value_address(rec)[i] = value;
    return value;
}

Value record_assign(Value* place, Value value, Value context) {
    Value q = *place;
    // Records are compatible when their field counts agree; names and field types are not
    // compared.
    if (tag_of(value) != tag_record || tag_of(q) != tag_record ||
        header_count(*value_address(value)) != header_count(*value_address(q)))
        return fail(context, err_type_mismatch, void_value);
    // The value takes on the target's descriptor, so its fields answer to the target's names. The
    // object is then stored without a copy being made here.
    value_address(value)[1] = value_address(q)[1];
    *place = value;
    return value;
}

Value construct_record(Value descriptor) {
    if (tag_of(descriptor) != tag_tuple) return fail(record_ctor_symbol, err_internal, make_fixnum(tag_of(descriptor)));
    // Names and prototypes share the tuple, so half its length is the number of fields.
    int k = header_count(*value_address(descriptor)) / 2;
    ArgMark mark;
    arg_push(descriptor);
    Value* base = arg_top;
    // All field slots are reserved before the first eval, so whatever eval pushes lands above
    // them. The descriptor is reread through *base each time because eval may collect.
    arg_push_n(k);
    for (int i = 0; i < k; ++i) {
        // The prototype is copied into its slot and evaluated there, so a
        // constructor node yields a fresh object and plain data is shared.
        base[1 + i] = value_address(*base)[1 + k + i];
        Value r = eval(&base[1 + i]);
        if (r == abort_value) { return abort_value; }
        base[1 + i] = r;
    }
    // The object is filled from base: the descriptor first, then the k evaluated fields.
    Value rec = make_object_plus1(tag_record, k, base);
    return rec;
}

Value builtin_record(int) {
    Value d = arg_at(0);
    if (d == abort_value) return abort_value;
    return construct_record(d);
}

Value builtin_field(int) {
    SpecialCall call = special_call();
    ArgMark mark;
    Value v = push_evaluated(special_arg(call, 1));
    if (v == abort_value) { return abort_value; }
    Value rec;
    // The field name is taken from the call as it stands. Nothing is evaluated between the lookup
    // and the read, so rec is still current.
    int i = field_cell(v, special_arg(call, 2), &rec);
    if (!i) return abort_with_error();
    return value_address(rec)[i];
}

Value builtin_deref(int) {
    SpecialCall call = special_call();
    ArgMark mark;
    Value v = push_evaluated(special_arg(call, 1));
    if (v == abort_value) return abort_value;
    if (tag_of(v) != tag_pointer) return fail(deref_symbol, err_pointer_variable, void_value);
    Value target = value_address(v)[2];
    if (target == nil_value) return fail(deref_symbol, err_nil_pointer, void_value);
    return target;
}

namespace {

// The record type a pointer names.  A pointer field inside its own record
// type (a list node) still names the type by its symbol: follow type names
// and record constructor nodes to the field tuple, at most 64 steps.
Value pointer_descriptor(Value d) {
    // The limit ends a chain of type names that leads back to itself; the caller then gets
    // void_value and reports an error.
    for (int step = 0; step < 64; ++step) {
        if (tag_of(d) == tag_tuple) return d;
        if (tag_of(d) == tag_symbol && symbol_kind_of(d) == sym_user_type) {
            d = symbol_value(d);
        } else if (tag_of(d) == tag_builtin_call1 && value_address(d)[0] == record_ctor_symbol) {
            d = value_address(d)[1];
        } else {
            break;
        }
    }
    return void_value;
}

// Other kinds of place, such as slices, cannot hold a pointer and end in the caller's error.
bool pointer_place(Place* p) { return p->kind == place_cell || p->kind == place_element || p->kind == place_field; }

}  // namespace

Value builtin_new(int) {
    SpecialCall call = special_call();
    ArgMark mark;
    Value* expr;
    Place place;
    if (!special_place(call, 1, &place, &expr)) { return abort_with_error(); }
    Value ptr = pointer_place(&place) ? place_value(place) : void_value;
    if (tag_of(ptr) != tag_pointer) {
        if (ptr == abort_value) return abort_with_error();
        return fail(new_symbol, err_pointer_variable, void_value);
    }
    // Kept in a stack slot because building the record allocates and may collect.
    arg_push(ptr);
    Value* pslot = arg_top;
    Value descriptor = pointer_descriptor(value_address(ptr)[1]);
    if (descriptor == void_value) { return fail(new_symbol, err_pointer_variable, void_value); }
    Value rec = construct_record(descriptor);
    if (rec == abort_value) { return abort_with_error(); }
    arg_push(rec);
    Value* rslot = arg_top;
    // new works on a copy, so other variables that share the old pointer object keep their target.
    Value copy = copy_object(pslot);
    // Takes the resolved tuple from the record, so a type that was given by name need not be
    // followed again.
    value_address(copy)[1] = value_address(*rslot)[1];
    value_address(copy)[2] = *rslot;
    // A cell place may have been a new global; re-resolve it after the
    // allocations rather than trusting a cell address across them.
    if (place.kind == place_cell) {
        Place t = resolve_target(expr);
        if (t.kind != place_cell && t.kind != place_new_global) { return abort_with_error(); }
        *t.cell = copy;
    } else if (place_store(place, copy) == abort_value) {
        return abort_with_error();
    }
    // Read again from its slot, since storing the pointer may have moved the record.
    rec = *rslot;
    return rec;
}

Value nil_assign(const Value* target) {
    ArgMark mark;
    // resolve_place wants the address of an expression, so the target gets a stack slot.
    arg_push(*target);
    Value* expr = arg_top;
    Place place;
    if (!resolve_place(expr, &place)) { return abort_with_error(); }
    Value ptr = pointer_place(&place) ? place_value(place) : void_value;
    if (tag_of(ptr) != tag_pointer) {
        if (ptr == abort_value) return abort_with_error();
        return fail(nil_context_symbol, err_pointer_variable, void_value);
    }
    // Unlike new, this changes the pointer object itself, so every place holding the same object
    // sees nil.
    value_address(ptr)[2] = nil_value;
    return nil_value;
}
