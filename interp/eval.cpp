// The evaluator.  See eval.h.
//
// Rooting: the node being evaluated is the top of eval_stack and is re-read
// from there after every sub-evaluation (a collection may have moved it);
// frames, argument copies and loop statement lists live on arg_stack and
// work_stack.  No Value or Cell* into the heap is kept in a local across a
// call that may allocate.
#include "interp/eval.h"

#include "arith/integer.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/records.h"
#include "interp/compile.h"
#include "interp/control.h"

Value eval_symbol;

namespace {

// save_stack keeps positions; the position of arg_top + 1 is never negative,
// even for the empty stack.
inline void save_arg_top() { save_push(arg_position(arg_top + 1)); }
inline void restore_arg_top() { arg_top = arg_from_position(save_pop()) - 1; }

inline Value node_top() { return *eval_top; }
inline Cell* node_cells() { return value_address(*eval_top); }

inline Value abort_reason() { return symbol_extra(abort_value); }

Value internal_error(Value context, unsigned tag) {
    return fail(context, err_internal, make_fixnum(static_cast<std::uint16_t>(tag)));
}

Value call_handler(Value sym, int n) { return symbol_handler(sym)(n); }

// Arguments of a builtin node pushed in order from cell `first` on
// (tags 16 and 18, and a tag 22 node called like them).  The results are
// pushed even when they are abort_value: the handler decides.
Value call_evaluated(Value sym, int first, int n) {
    for (int i = 0; i < n; ++i) {
        Value r = eval(node_cells() + first + i);
        arg_push(r);
    }
    Value result = call_handler(sym, n);
    arg_drop(n);
    return result;
}

// The n-argument convention: the expressions of cells 2..n+1 copied onto
// arg_stack and evaluated in place; an abort stops and becomes an error.
Value call_n_arguments(Value sym, int n) {
    save_arg_top();
    Value* base = arg_push_n(n);
    const Cell* cells = node_cells();
    for (int i = 0; i < n; ++i) base[i] = cells[2 + i];
    Value result = void_value;
    bool failed = false;
    for (int i = 0; i < n; ++i) {
        Value r = eval(base + i);
        base[i] = r;
        if (r == abort_value) {
            failed = true;
            break;
        }
    }
    result = failed ? abort_with_error() : call_handler(sym, n);
    restore_arg_top();
    return result;
}

Value run_body(Value fsym);

// Evaluates the q local slots starting at first; false on an abort.
bool init_locals(Value* first, int q) {
    for (int j = 0; j < q; ++j) {
        Value r = eval(first + j);
        first[j] = r;
        if (r == abort_value) return false;
    }
    return true;
}

// One by-value argument slot: data kept, references fetched, aggregates
// copied, expressions evaluated.
Value evaluate_argument(Value* slot) {
    Value v = *slot;
    unsigned t = tag_of(v);
    if (t >= tag_boolean) return v;
    if (t < first_code_tag) {
        v = fetch_variable(slot);
        if (v == abort_value) return v;
        *slot = v;
        t = tag_of(v);
    }
    if (t == tag_record || t == tag_vector) return copy_deep(slot);
    if (t == tag_string || t == tag_byte_string) return copy_object(slot);
    if (is_code_tag(t)) return eval(slot);
    return v;
}

Value function_object(Value fn) {
    if (tag_of(fn) == tag_symbol) return symbol_value(fn);
    return fn;
}

// The call of a user function from a call node (tag 22) at the top of
// eval_stack; fsym is the function's symbol (static, so it stays valid).
Value call_from_node(Value fsym, int n) {
    Value fobj = symbol_value(fsym);
    Cell* f = value_address(fobj);
    int p = header_count(f[0]);
    int omissible = header_flag(f[0]);
    int q = payload_of(f[1]);
    if (n > p || p - n > omissible) return fail(node_cells()[0], err_arg_count, void_value);

    save_arg_top();
    if (arg_top + p + q >= save_top) raise_reset(parser_pushing ? err_parse_stack_overflow : err_arg_stack_overflow);
    Value* base = arg_top + 1;
    arg_top += p + q;
    // No allocation from here until the body is on eval_stack.
    const Cell* params = value_address(f[3]);
    const Cell* locals = value_address(f[4]);
    const Cell* node = node_cells();
    for (int i = 0; i < n; ++i) base[i] = node[2 + i];
    for (int i = n; i < p; ++i) base[i] = params[1 + i];
    for (int j = 0; j < q; ++j) base[p + j] = locals[1 + j];
    *eval_top = f[2];

    bool by_reference = symbol_kind_of(fsym) == sym_function_var;
    bool failed = false;
    for (int i = 0; i < p && !failed; ++i) {
        Value r;
        bool marker = false;
        if (by_reference && i < n) {
            const Cell* ps = value_address(value_address(symbol_value(fsym))[3]);
            marker = tag_of(ps[1 + i]) == tag_special_call1;
        }
        if (marker) {
            r = make_reference(base + i);
            if (r == abort_value) {
                report_error(keyword_function, err_var_argument_symbol, void_value);
                failed = true;
            }
        } else {
            r = evaluate_argument(base + i);
            if (r == abort_value) failed = true;
        }
        base[i] = r;
    }

    save_push(arg_position(frame_base));
    frame_base = base;
    Value result;
    if (failed || !init_locals(base + p, q)) result = abort_with_error();
    else result = run_body(fsym);
    frame_base = arg_from_position(save_pop());
    restore_arg_top();
    return result;
}

// The general call node (tag 22) at the top of eval_stack.
Value general_call() {
    Value f = fetch_variable(node_cells());
    int n = payload_of(node_cells()[1]);
    if (tag_of(f) == tag_symbol) {
        unsigned kind = symbol_kind_of(f);
        if (kind == sym_function || kind == sym_function_var) {
            if (tag_of(symbol_value(f)) != tag_function)
                return fail(eval_symbol, err_undefined_function, node_cells()[0]);
            return call_from_node(f, n);
        }
        if (kind == sym_builtin || kind == sym_special) {
            int r = check_arity(f, n);
            if (r == 0) return fail(f, err_arg_count, void_value);
            if (n == 0 && r == 1) return call_handler(f, 0);
            if (kind == sym_builtin) {
                if (r == 1 && (n == 1 || n == 2)) return call_evaluated(f, 2, n);
                return call_n_arguments(f, n);
            }
            if (r == 1 && (n == 1 || n == 2)) {
                const Cell* cells = node_cells();
                Value* args = arg_push_n(n);
                for (int i = 0; i < n; ++i) args[i] = cells[2 + i];
                Value special = make_call_node(f, n);
                arg_drop(n);
                *eval_top = special;
            }
            return call_handler(f, n);
        }
    }
    return fail(eval_symbol, err_undefined_function, node_cells()[0]);
}

Value eval_while() {
    Value compiled;
    if (run_compiled_while(&compiled)) return compiled;
    Value cond = eval(node_cells() + 1);
    if (truth_value(cond) != truth_true) return void_value;
    int n = header_count(node_cells()[0]);
    arg_push(node_cells()[1]);
    Value* cond_slot = arg_top;
    Value* stmts = work_top + 1;
    for (int i = 2; i <= n; ++i) work_push(node_cells()[i]);
    int count = n - 1;
    Value result = void_value;
    for (;;) {
        poll_user_interrupt();
        Value r = void_value;
        for (int i = 0; i < count; ++i) {
            r = eval(stmts + i);
            if (r == abort_value) break;
        }
        if (r == abort_value) {
            result = abort_reason() == keyword_break ? void_value : abort_value;
            break;
        }
        if (truth_value(eval(cond_slot)) != truth_true) break;
    }
    work_top = stmts - 1;
    arg_pop();
    return result;
}

// The evaluation loop of a code node: dispatch on the node at the top of
// eval_stack, continuing in place for the tail positions of sequences and ifs.
Value dispatch() {
    for (;;) {
        Value node = node_top();
        unsigned tag = tag_of(node);
        switch (tag) {
        case tag_call0:
            return call_handler(with_tag(node, tag_symbol), 0);
        case tag_special_call1:
            return call_handler(node_cells()[0], 1);
        case tag_special_call2:
            return call_handler(node_cells()[0], 2);
        case tag_special_calln:
            return call_handler(node_cells()[0], payload_of(node_cells()[1]));
        case tag_builtin_call1:
            if (node_cells()[0] == return_symbol) {
                // `return` inline: it ends nearly every function call.
                Value x = eval(node_cells() + 1);
                if (x == abort_value) {
                    set_symbol_value(abort_value, zero_value);
                    symbol_extra(abort_value) = error_reason;
                } else {
                    set_symbol_value(abort_value, x);
                    symbol_extra(abort_value) = keyword_return;
                }
                return abort_value;
            }
            return call_evaluated(node_cells()[0], 1, 1);
        case tag_builtin_call2:
            return call_evaluated(node_cells()[0], 1, 2);
        case tag_builtin_calln:
            return call_n_arguments(node_cells()[0], payload_of(node_cells()[1]));
        case tag_call:
            return general_call();
        case tag_seq: {
            int n = header_count(node_cells()[0]);
            if (n == 0) return void_value;
            for (int i = n; i >= 2; --i) {
                Value r = eval(node_cells() + i);
                if (r == abort_value) return r;
            }
            *eval_top = node_cells()[1];
            break;
        }
        case tag_if: {
            int n = header_count(node_cells()[0]);
            Value branch = void_value;
            int k = 1;
            for (; k < n; k += 2) {
                int t = truth_value(eval(node_cells() + k));
                if (t == truth_none) return abort_with_error();
                if (t == truth_true) break;
            }
            branch = k < n ? node_cells()[k + 1] : node_cells()[n];
            *eval_top = branch;
            break;
        }
        case tag_while:
            return eval_while();
        case tag_for:
            return eval_for();
        default:
            return internal_error(eval_symbol, tag);
        }
        // Tail position: the new top of eval_stack.
        Value next = node_top();
        unsigned t = tag_of(next);
        if (t >= first_data_tag) return next;
        if (t < first_code_tag) return fetch_variable(eval_top);
        check_depth();
        poll_user_interrupt();
    }
}

}  // namespace

int truth_value(Value v) {
    switch (tag_of(v)) {
    case tag_boolean:
    case tag_char:
    case tag_fixnum:
        return payload_of(v) != 0 ? truth_true : truth_false;
    case tag_bignum:
        return truth_true;
    default:
        return truth_none;
    }
}

namespace {

Value eval_pushed(Value v) {
    eval_push(v);
    Value result = dispatch();
    eval_pop();
    return result;
}

// Evaluates the statements of the body of fsym at the top of eval_stack,
// cells m down to 1, consuming a return: as compiled code when the body has
// a compiled form and the room for it.
Value run_body(Value fsym) {
    Value compiled;
    if (run_compiled_body(fsym, &compiled)) return compiled;
    int m = header_count(node_cells()[0]);
    Value result = void_value;
    for (int i = m; i >= 1; --i) {
        result = eval(node_cells() + i);
        if (result == abort_value) {
            if (abort_reason() == keyword_return) {
                result = symbol_value(abort_value);
                set_symbol_value(abort_value, zero_value);
            }
            break;
        }
    }
    return result;
}

}  // namespace

Value eval_node(Value* place) {
    Value v = *place;
    check_depth();
    poll_user_interrupt();
    return eval_pushed(v);
}

Value eval_dispatch_top() { return dispatch(); }

Value fetch_variable(Value* place) {
    Value v = *place;
    switch (tag_of(v)) {
    case tag_symbol:
        switch (symbol_kind_of(v)) {
        case sym_unbound:
            return fail(eval_symbol, err_unbound, v);
        case sym_variable:
        case sym_constant:
        case sym_pseudo_var:
        case sym_named_constant:
        case sym_system:
            return symbol_value(v);
        default:
            return v;
        }
    case tag_local:
        return frame_base[payload_of(v)];
    case tag_var_param: {
        Value* slot = frame_base + payload_of(v);
        Value r = *slot;
        unsigned t = tag_of(r);
        if (t == tag_symbol || t == tag_special_call1 || t == tag_special_call2 || t == tag_builtin_call2)
            return eval(slot);
        if (t == tag_arg_slot) return region_a[payload_of(r)];
        return internal_error(eval_symbol, t);
    }
    case tag_arg_slot:
        return region_a[payload_of(v)];
    case tag_const_ref: {
        Value table = symbol_value(const_holder);
        int i = payload_of(v);
        if (tag_of(table) == tag_tuple && header_count(value_address(table)[0]) > i) return value_address(table)[1 + i];
        report_error(keyword_const, err_internal, make_fixnum(static_cast<std::uint16_t>(i)));
        return zero_value;
    }
    default:
        return internal_error(eval_symbol, tag_of(v));
    }
}

Value make_reference(Value* place) {
    Value e = *place;
    switch (tag_of(e)) {
    case tag_symbol:
        return e;
    case tag_local:
        return make_word(tag_arg_slot, 0, arg_position(frame_base) + payload_of(e));
    case tag_var_param:
        return frame_base[payload_of(e)];
    case tag_special_call2:
    case tag_builtin_call2: {
        Value fsym = value_address(e)[0];
        if (fsym != index_symbol && fsym != subarray_symbol && fsym != field_symbol) return abort_value;
        work_push(e);
        Value* node_slot = work_top;
        // The container's reference, then the second argument.
        Value inner = value_address(*node_slot)[1];
        work_push(inner);
        Value ref = make_reference(work_top);
        if (ref == abort_value) {
            work_top = node_slot - 1;
            return abort_value;
        }
        arg_push(ref);
        if (fsym == field_symbol) {
            arg_push(value_address(*node_slot)[2]);
        } else {
            work_at(0) = value_address(*node_slot)[2];
            Value index = eval(work_top);
            if (index == abort_value) {
                arg_drop(1);
                work_top = node_slot - 1;
                return abort_value;
            }
            arg_push(index);
        }
        Value node = make_call_node(fsym, 2);
        arg_drop(2);
        work_top = node_slot - 1;
        return node;
    }
    default:
        return abort_value;
    }
}

Value call_user_function(Value fn, Value* args, int n) {
    Value fobj = function_object(fn);
    save_arg_top();
    save_push(arg_position(frame_base));
    Value* base = arg_top + 1;
    Cell* f = value_address(fobj);
    int q = payload_of(f[1]);
    // args may lie on arg_stack below the new frame: copy before pushing more.
    Value* slots = arg_push_n(n + q);
    for (int i = 0; i < n; ++i) slots[i] = args[i];
    f = value_address(fobj);
    const Cell* locals = value_address(f[4]);
    for (int j = 0; j < q; ++j) slots[n + j] = locals[1 + j];
    eval_push(f[2]);
    frame_base = base;
    Value result = init_locals(base + n, q) ? run_body(fn) : abort_with_error();
    eval_pop();
    frame_base = arg_from_position(save_pop());
    restore_arg_top();
    return result;
}

void eval_register() {
    eval_symbol = make_self_symbol("eval", sym_system);
    compile_register();
}
