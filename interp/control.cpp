// Control statements, assignment and the core symbols.  See control.h.
#include "interp/control.h"

#include <chrono>
#include <cstring>

#include "arith/integer.h"
#include "arith/nat.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/records.h"
#include "interp/compile.h"
#include "interp/eval.h"

namespace {

// Set once by core_register; handle_timer measures from it.
std::chrono::steady_clock::time_point program_start;

// The node under evaluation is on top of eval_stack. A collection may move it, so fetch the
// address again after every eval or allocation instead of keeping the pointer.
inline Cell* node_cells() { return value_address(*eval_top); }
// abort_value is one shared symbol used as a signal: its extra cell tells why evaluation is
// unwinding, and its value cell carries the operand of a return. Each new reason overwrites the
// last.
inline Value set_abort(Value reason) {
    symbol_extra(abort_value) = reason;
    return abort_value;
}

// --- builtins ------------------------------------------------------------------------------

Value handle_equal(int) {
    // The operands arrive already evaluated, so an aborted one must be passed on before
    // values_equal could treat it as ordinary data.
    Value a = arg_at(1), b = arg_at(0);
    if (a == abort_value || b == abort_value) return abort_value;
    return make_boolean(values_equal(a, b));
}

Value handle_not_equal(int) {
    Value a = arg_at(1), b = arg_at(0);
    if (a == abort_value || b == abort_value) return abort_value;
    return make_boolean(!values_equal(a, b));
}

Value handle_assign(int) {
    // The right side is evaluated before any part of the target: in a[i] := x the order is x, then
    // a, then i.
    Value v = eval(node_cells() + 2);
    if (v == abort_value) return v;
    unsigned t = tag_of(v);
    if (eval_fast_paths && (t == tag_fixnum || t == tag_bignum)) {
        // Integers are never copied; a variable that holds no record simply
        // takes the value (what assign does for such a target).  A full work
        // stack goes the general way, which reports it.
        Value e = node_cells()[1];
        Value* place = nullptr;
        if (work_top + 1 < eval_top) {
            if (tag_of(e) == tag_local) place = frame_base + payload_of(e);
            else if (tag_of(e) == tag_symbol && symbol_kind_of(e) == sym_variable) place = &symbol_value_cell(e);
        }
        if (place && tag_of(*place) != tag_record) {
            *place = v;
            return v;
        }
    } else if (t == tag_record || t == tag_vector || t == tag_string || t == tag_byte_string) {
        // Aggregates are copied before the store, so changing the variable later leaves the source
        // as it was. Pointers are not in this list and go on sharing what they point to. The push
        // gives the copy routine a slot to read v from, since allocating may move it.
        work_push(v);
        v = (t == tag_record || t == tag_vector) ? copy_deep(work_top) : copy_object(work_top);
        work_pop();
    }
    // A stable slot for the target expression: the node may move while the
    // container of an element is evaluated.
    work_push(node_cells()[1]);
    // Resetting work_top from target drops this slot together with whatever assign may have left
    // above it.
    Value* target = work_top;
    Value r = assign(target, v);
    work_top = target - 1;
    return r;
}

// Evaluates the initial values in order and binds each symbol at once. If the third one aborts,
// the first two variables stay bound and the result is abort_value; otherwise it is keyword_var.
Value handle_var(int) {
    work_push(node_cells()[1]);
    Value* symbols = work_top;
    arg_push(node_cells()[2]);
    Value* inits = arg_top;
    // The symbol list and the list of initial values run in parallel from cell 1. Both are reached
    // through stack slots, because each eval may move them.
    int count = header_count(value_address(*inits)[0]);
    Value result = keyword_var;
    for (int i = 1; i <= count; ++i) {
        Value r = eval(value_address(*inits) + i);
        if (r == abort_value) {
            result = abort_value;
            break;
        }
        Value sym = value_address(*symbols)[i];
        set_symbol_kind(sym, sym_variable);
        set_symbol_value(sym, r);
    }
    arg_top = inits - 1;
    work_top = symbols - 1;
    return result;
}

Value handle_var_marker(int) { return eval(node_cells() + 1); }

Value handle_not(int) {
    Value x = arg_at(0);
    if (x == abort_value) return x;
    int t = truth_value(x);
    if (t == truth_none) return fail(not_symbol, err_boolean_or_integer, x);
    return make_boolean(t == truth_false);
}

// and / or: the first operand decides unless it equals `decisive_if`.
Value logical(Value self, bool is_and) {
    // An operand may be a boolean or an integer, but the result is a boolean or an abort.
    Value a = eval(node_cells() + 1);
    if (a == abort_value) return a;
    int t = truth_value(a);
    if (t == truth_none) return fail(self, err_boolean_or_integer, a);
    // The second operand is neither evaluated nor type-checked once the first has decided: false
    // and x gives false even when x would have failed.
    if (is_and && t == truth_false) return false_value;
    if (!is_and && t == truth_true) return true_value;
    // node_cells is called again here because evaluating the first operand may have moved the
    // node.
    Value b = eval(node_cells() + 2);
    if (b == abort_value) return b;
    t = truth_value(b);
    if (t == truth_none) return fail(self, err_boolean_or_integer, b);
    return make_boolean(t == truth_true);
}
Value handle_and(int) { return logical(and_symbol, true); }
Value handle_or(int) { return logical(or_symbol, false); }

Value handle_return(int) {
    Value x = arg_at(0);
    // An aborted operand turns into an error abort whatever reason was pending, and the value cell
    // is cleared so that no earlier return value stays in it.
    if (x == abort_value) {
        set_symbol_value(abort_value, zero_value);
        return set_abort(error_reason);
    }
    // The value goes into the abort symbol's value cell and the reason into its extra cell, where
    // whoever ends the unwinding finds both.
    set_symbol_value(abort_value, x);
    return set_abort(keyword_return);
}

Value handle_break(int) { return set_abort(keyword_break); }
Value handle_exit(int) { return set_abort(keyword_exit); }

// The time moves in whole ticks: one second is 1000000 us, which gives 18 ticks and so 972 ms. The
// cast to 32 bits wraps, so a long enough run yields negative values.
Value handle_timer(int) {
    auto elapsed = std::chrono::steady_clock::now() - program_start;
    long long us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // Ticks of 1/18.2 s, reported as ticks * 54 ms in a 32-bit product.
    long long ticks = us * 182 / 10000000;
    std::int32_t ms = static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks * 54));
    return make_integer32(ms);
}

Value handle_make_unbound(int) {
    Value e = node_cells()[1];
    if (tag_of(e) == tag_symbol) {
        // Only kinds ordered below sym_builtin can be unbound, so this test depends on the order
        // of the kind constants.
        if (symbol_kind_of(e) < sym_builtin) {
            // Clearing the value matters as well as the kind: assign looks at the old content of a
            // new global's cell, and a record left there would send the next assignment into
            // record_assign.
            set_symbol_value(e, zero_value);
            set_symbol_kind(e, sym_unbound);
            return true_value;
        }
        report_error(make_unbound_symbol, err_builtin_unbind, e);
        return false_value;
    }
    report_error(make_unbound_symbol, err_global_symbol, tag_of(e) == tag_local ? void_value : e);
    return false_value;
}

int compare_symbol_names(Value t, Value y) { return compare_texts(symbol_name(y), symbol_name(t)); }

// Gathers the matching symbols on work_stack, sorts them there and copies them into a new vector.
// An argument that is neither package symbol gives an empty vector.
Value handle_symbols(int) {
    Value p = arg_at(0);
    if (p == abort_value) return p;
    Value* first = work_top + 1;
    int n = 0;
    if (p == package_qaldor || p == package_user) {
        bool want_qaldor = p == package_qaldor;
        for (Cell* rec = next_symbol(true); rec; rec = next_symbol(false)) {
            unsigned kind = header_kind(*rec);
            if (kind < sym_variable || kind > sym_system) continue;
            Value sym = symbol_of_record(rec);
            // Package membership is read from the symbol's payload: those below package_mark
            // belong to package_qaldor, the rest to package_user.
            bool in_qaldor = static_cast<int>(payload_of(sym)) < package_mark;
            if (in_qaldor != want_qaldor) continue;
            work_push(sym);
            ++n;
        }
    }
    shell_sort(first, n, compare_symbol_names);
    Value v = make_vector(n);
    // The address is taken after make_vector, the last allocation here, so it stays valid while
    // the sorted symbols are copied from their stack slots.
    Cell* cells = value_address(v);
    for (int i = 0; i < n; ++i) cells[1 + i] = first[i];
    work_top = first - 1;
    return v;
}

// --- the for loop -----------------------------------------------------------------------------

// counter += step on sign-magnitude digit arrays (counter room >= max + 1).
void add_signed(Digit* c, int* lc, bool* cneg, const Digit* s, int ls, bool sneg) {
    // With equal signs the magnitudes add; otherwise the smaller is taken from the larger, whose
    // sign wins. Counter 5 and step -8: 5 is less than 8, so the reversed subtraction leaves 3 and
    // the sign becomes negative, giving -3.
    if (*cneg == sneg) {
        *lc = nat_add(c, *lc, s, ls);
    } else if (nat_cmp(c, *lc, s, ls) >= 0) {
        *lc = nat_sub(c, *lc, s, ls);
    } else {
        *lc = nat_rsub(c, *lc, s, ls);
        *cneg = sneg;
    }
    // Zero is kept non-negative, so 2 plus -2 does not leave a negative zero behind.
    if (*lc == 0) *cneg = false;
}

Value report_for(ErrorCode code, Value v) { return fail(keyword_for, code, v); }

// The step and the running counter of a loop whose counter does not fit a
// machine word, in digits below save_top.
struct ForCounter {
    // Both pointers lead into the area carved by for_counter_setup and are dead once eval_for puts
    // save_top back. They stay null when the loop has no iterations.
    Digit* step = nullptr;
    Digit* counter = nullptr;
    int ls = 0, lc = 0;
    bool step_negative = false, counter_negative = false;
};

// The number of iterations from the evaluated integer bounds; a count beyond
// 32 bits sets *truncated and runs 0xFFFFFFFF times.  void_value, or the
// result after a report (a zero step).  Never allocates.
Value for_iteration_count(Value step, Value end, Value start, std::uint64_t* iterations, bool* truncated) {
    IntView s, e, st;
    int_view(step, &s);
    int_view(end, &e);
    int_view(start, &st);
    const bool s_negative = s.sign == sign_negative, e_negative = e.sign == sign_negative,
               st_negative = st.sign == sign_negative;
    // d = end - start in scratch_a.
    Digit* d = scratch_a;
    int ld;
    bool d_negative;
    nat_copy(e.digits, e.length, d);
    // Opposite signs make the distance a sum with the sign of end: end 5 and start -3 give 8. With
    // equal signs it is a difference, and the sign flips when start has the larger magnitude: end
    // 3 and start 10 give 7, negative.
    if (e_negative != st_negative) {
        ld = nat_add(d, e.length, st.digits, st.length);
        d_negative = e_negative;
    } else if (nat_cmp(e.digits, e.length, st.digits, st.length) >= 0) {
        ld = nat_sub(d, e.length, st.digits, st.length);
        d_negative = e_negative;
    } else {
        ld = nat_rsub(d, e.length, st.digits, st.length);
        d_negative = !e_negative;
    }
    Value result = void_value;
    *iterations = 0;
    *truncated = false;
    // This comes before the test for a zero step, so a loop from 4 to 4 by 0 runs once and reports
    // nothing.
    if (ld == 0) {
        *iterations = 1;
    } else if (s.length == 0) {
        // No count follows from a zero step; running forever is no answer.
        result = report_for(err_division_by_zero, step);
    } else if (d_negative != s_negative) {
        *iterations = 0;
    } else if (ld < s.length) {
        *iterations = 1;
    } else if (ld - s.length >= 3) {
        *truncated = true;
    } else {
        // The distance has at most two digits more than the step here, so the quotient has at most
        // three 16-bit digits and fits. Three or more extra digits mean a quotient of at least
        // 2^32, which the branch above has already marked as truncated.
        Digit q[4] = {0, 0, 0, 0};
        int r;
        int lq = nat_divmod(d, ld, s.digits, s.length, q, r, nullptr);
        std::uint64_t qv = 0;
        for (int i = lq - 1; i >= 0; --i) qv = (qv << 16) | q[i];
        // The start value itself counts, hence the one added: from 1 to 9 by 2 the distance is 8,
        // the quotient 4 and the count 5. The largest exact count is 0xFFFFFFFF; one more is
        // truncated.
        if (qv + 1 < (1ull << 32)) *iterations = qv + 1;
        else *truncated = true;
    }
    if (*truncated) *iterations = 0xFFFFFFFFull;
    return result;
}

// Carves the counter area below save_top: the step and the counter, which
// starts at start.  void_value, or the result after "save stack overflow".
Value for_counter_setup(Value step, Value start, ForCounter* fc) {
    IntView s, st;
    int_view(step, &s);
    int_view(start, &st);
    fc->ls = s.length;
    // The counter moves by less than 2^32 steps in all, which is at most two digits beyond the
    // step plus a carry. Three digits above the longer of start and step therefore hold every
    // value it reaches.
    int room = (st.length > fc->ls ? st.length : fc->ls) + 3;
    // Two digits go into one cell, rounded up, plus a spare cell. A one-digit step and a two-digit
    // start give room 5 and (1 + 5 + 1) / 2 + 1 = 4 cells.
    int cells = (fc->ls + room + 1) / 2 + 1;
    // save_top grows down towards arg_top, so the gap is tested before anything is written. On
    // failure save_top has not moved.
    if (save_top - cells <= arg_top + 1) return report_for(err_save_stack_overflow, void_value);
    save_top -= cells;
    fc->step = reinterpret_cast<Digit*>(save_top);
    fc->counter = fc->step + fc->ls;
    // The digits are copied out of the integer objects, so later collections cannot disturb the
    // running counter.
    nat_copy(s.digits, fc->ls, fc->step);
    fc->step_negative = s.sign == sign_negative;
    nat_fill(fc->counter, room, 0);
    nat_copy(st.digits, st.length, fc->counter);
    fc->lc = st.length;
    fc->counter_negative = st.sign == sign_negative;
    return void_value;
}

// The iterations: the counter into *cell, then the count statements at
// stmts (or their compiled form).  void_value at the end or after a break, abort_value otherwise.
Value run_for(Value* cell, const Value* bounds, Value* stmts, int count, std::uint64_t iterations, bool truncated,
              ForCounter* fc, const CompiledBlock* compiled) {
    const Value* step_slot = bounds;
    const Value* end_slot = bounds + 1;
    const Value* start_slot = bounds + 2;
    Value result = void_value;
    // Counters and bounds of 32 bits (nearly every loop) count in a
    // machine integer; the digit counter serves the rest.
    std::int32_t first32 = 0, step32 = 0, end32 = 0;
    // A truncated loop always uses the digit counter, as does one with any bound that int_to_long
    // rejects.
    bool machine = eval_fast_paths && iterations > 0 && !truncated && int_to_long(*start_slot, &first32) &&
        int_to_long(*step_slot, &step32) && int_to_long(*end_slot, &end32);
    // 64 bits leave room for the step added after the last pass: with end 2147483647 and step 1, c
    // reaches 2147483648, which is never stored.
    std::int64_t c = first32;
    std::uint64_t done = 0;
    LoopStatements body(stmts, count, iterations, compiled);
    for (; done < iterations; ++done) {
        poll_user_interrupt();
        // The value is built from the private counter on each pass, so a body that assigns to the
        // control variable changes neither the next value nor the number of passes.
        Value v = machine ? make_integer_int64(c)
                          : make_integer(fc->counter_negative ? sign_negative : sign_positive, fc->counter, fc->lc);
        // The cell is a symbol's value cell or a frame slot: neither moves.
        *cell = v;
        Value r = body.run();
        if (r == abort_value) {
            // A break ends here and the loop finishes normally. Any other reason, such as return,
            // exit or an error, goes on to the caller as abort_value.
            result = symbol_extra(abort_value) == keyword_break ? void_value : abort_value;
            break;
        }
        // The counter advances but the cell does not: after a loop from 1 to 3 the variable holds
        // 3, unless the body changed it.
        if (machine) c += step32;
        else add_signed(fc->counter, &fc->lc, &fc->counter_negative, fc->step, fc->ls, fc->step_negative);
    }
    // A break leaves done below iterations, so the message appears only when the shortened count
    // was really used up.
    if (truncated && done == iterations) report_error(keyword_for, "for-loop truncated", void_value);
    return result;
}

}  // namespace

// The node holds the control variable in cell 1, start, end and step in cells 2 to 4, and the
// statements from cell 5 on. The bounds are evaluated and checked, the passes counted, the counter
// area carved, and then run_for does the work; each stage runs only while result is still
// void_value.
Value eval_for(const CompiledBlock* compiled) {
    StackMark mark;
    Value* saved_save = save_top;

    // The control variable's cell.
    Value cv = node_cells()[1];
    Value* cell = nullptr;
    if (tag_of(cv) == tag_symbol) {
        unsigned kind = symbol_kind_of(cv);
        if (kind != sym_unbound && kind != sym_variable) return fail(keyword_for, err_variable_symbol, cv);
        // The symbol becomes a variable before the bounds are evaluated and remains one even if a
        // bound fails or no pass is made.
        set_symbol_kind(cv, sym_variable);
        cell = &symbol_value_cell(cv);
    } else if (tag_of(cv) == tag_local) {
        cell = frame_base + payload_of(cv);
    } else {
        return fail(keyword_for, err_internal, make_fixnum(tag_of(cv)));
    }

    // The bounds on arg_stack (step, end, start from the bottom), the
    // statements on work_stack.
    int n = header_count(node_cells()[0]);
    arg_push(node_cells()[4]);
    arg_push(node_cells()[3]);
    arg_push(node_cells()[2]);
    Value* step_slot = arg_top - 2;
    Value* end_slot = arg_top - 1;
    Value* start_slot = arg_top;
    Value* stmts = work_top + 1;
    // The statements are copied to stack slots because run_for needs an address for them that
    // holds while the heap moves. With n = 6, cells 5 and 6 are copied and count is 2.
    for (int i = 5; i <= n; ++i) work_push(node_cells()[i]);
    int count = n > 4 ? n - 4 : 0;

    Value result = void_value;
    // The bounds are evaluated step first, then end, then start, which shows when they have side
    // effects. Each value replaces its expression in the slot.
    for (Value* slot : {step_slot, end_slot, start_slot}) {
        Value r = eval(slot);
        *slot = r;
        if (r == abort_value) {
            result = abort_value;
            break;
        }
    }
    if (result == void_value) {
        // Types are checked only after all three evaluations, so a bad step is reported after the
        // side effects of end and start.
        for (Value* slot : {step_slot, end_slot, start_slot}) {
            if (!is_integer_tag(tag_of(*slot))) {
                result = report_for(err_integer_expected, *slot);
                break;
            }
        }
    }

    std::uint64_t iterations = 0;
    bool truncated = false;
    ForCounter fc;
    if (result == void_value) result = for_iteration_count(*step_slot, *end_slot, *start_slot, &iterations, &truncated);
    if (result == void_value && iterations > 0) result = for_counter_setup(*step_slot, *start_slot, &fc);
    if (result == void_value) result = run_for(cell, step_slot, stmts, count, iterations, truncated, &fc, compiled);
    // Releases the counter area on every path that could have carved it; the early returns above
    // come before that.
    save_top = saved_save;
    return result;
}

// --- assignment -----------------------------------------------------------------------------------

// Targets: resolve_target lives beside assign, its main caller, so that the
// two compile together.
namespace {
// Recognises the node forms that can be assigned to. The cell in the result is the slot holding
// the node, not the storage to be written; assign evaluates the operands and finds that later.
Place node_target(Value node, Value* place) {
    unsigned t = tag_of(node);
    if (t != tag_special_call1 && t != tag_special_call2 && t != tag_builtin_call2)
        return {place_none, nullptr, nullptr, nullptr};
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
        // Resolving an unbound symbol already makes it a variable, so resolve_target is not a mere
        // query: a caller should go on to fill the cell.
        set_symbol_kind(sym, sym_variable);
        return {place_new_global, &symbol_value_cell(sym), nullptr, nullptr};
    }
    if (kind == sym_variable) return {place_cell, &symbol_value_cell(sym), nullptr, nullptr};
    return {place_none, nullptr, nullptr, nullptr};
}
}  // namespace

// The result may keep t itself, so t must be a slot that stays put while operands are evaluated;
// handle_assign pushes the target for this reason.
Place resolve_target(Value* t) {
    Value e = *t;
    switch (tag_of(e)) {
    case tag_local:
        return {place_cell, frame_base + payload_of(e), nullptr, nullptr};
    case tag_symbol:
        return symbol_target(e);
    case tag_var_param: {
        // The frame slot of a var parameter holds the caller's target, not a value: a symbol, an
        // argument slot, or an element-like node, which is then reached through this frame slot.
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

// Stores v and returns the stored value or abort_value. The value must already be a copy if it
// should not be shared, since a plain cell takes it as it is.
Value assign(Value* target, Value v) {
    if (v == nil_value) return nil_assign(target);
    Place tg = resolve_target(target);
    switch (tg.kind) {
    case place_new_global:
    case place_cell:
        // A cell that holds a record is not simply overwritten: record_assign decides how the new
        // value goes in.
        if (tag_of(*tg.cell) == tag_record) return record_assign(tg.cell, v, assign_symbol);
        *tg.cell = v;
        return v;
    case place_element:
    case place_subarray:
    case place_field:
    case place_pointer: {
        // v is kept in a slot and read back through value_slot below, since evaluating the
        // container or index may collect and move it.
        work_push(v);
        Value* value_slot = work_top;
        Value node = *tg.cell;
        Value* saved_arg = arg_top;
        arg_push(value_address(node)[1]);
        Value* first = arg_top;
        // A pointer target has one operand, so second then equals first. For a field the second
        // operand is pushed but not evaluated: field_store gets it as written.
        if (tg.kind != place_pointer) arg_push(value_address(node)[2]);
        Value* second = arg_top;
        Value result = eval(first);
        *first = result;
        if (result != abort_value && (tg.kind == place_element || tg.kind == place_subarray)) {
            result = eval(second);
            *second = result;
        }
        if (result != abort_value) {
            switch (tg.kind) {
            case place_element:
                result = element_store(*first, *second, *value_slot);
                break;
            case place_subarray:
                result = subarray_store(*first, *second, *value_slot);
                break;
            case place_field:
                result = field_store(*first, *second, *value_slot);
                break;
            default: {
                Value p = *first;
                if (tag_of(p) != tag_pointer) {
                    result = abort_with_error();
                } else if (value_address(p)[2] == nil_value) {
                    result = fail(assign_symbol, err_nil_pointer, void_value);
                } else {
                    // Cell 2 of the pointer object holds what it points to, so the assignment
                    // changes the target and every pointer to it sees the change.
                    result = record_assign(value_address(p) + 2, *value_slot, assign_symbol);
                }
            }
            }
        }
        arg_top = saved_arg;
        work_top = value_slot - 1;
        return result;
    }
    default:
        return fail(assign_symbol, err_variable_symbol, *target);
    }
}

bool values_equal(Value a, Value b) {
    if (a == b) return true;
    check_depth();  // nested aggregates recurse here
    unsigned ta = tag_of(a), tb = tag_of(b);
    // Numbers are compared by value before the tags are compared, so two numbers of different tags
    // can be equal.
    if (is_number_tag(ta) && is_number_tag(tb)) return compare_numbers(a, b) == 0;
    if (ta != tb) {
        // A pointer object whose target is nil equals the constant nil although their tags differ.
        // Any other pair of different non-number tags is unequal, even a tuple and a vector with
        // the same elements.
        if (a == nil_value && tb == tag_pointer) return value_address(b)[2] == nil_value;
        if (b == nil_value && ta == tag_pointer) return value_address(a)[2] == nil_value;
        return false;
    }
    switch (ta) {
    case tag_pointer:
        // Pointers are equal when they have the same target; the contents are not compared.
        return value_address(a)[2] == value_address(b)[2];
    case tag_tuple:
    case tag_record:
    case tag_vector: {
        const Cell* x = value_address(a);
        const Cell* y = value_address(b);
        int n = header_count(x[0]);
        if (n != header_count(y[0])) return false;
        // A record has one cell more than its header counts, and that cell must match too.
        if (ta == tag_record) ++n;
        for (int i = 1; i <= n; ++i)
            if (!values_equal(x[i], y[i])) return false;
        return true;
    }
    case tag_string:
    case tag_byte_string: {
        int n = string_length(a);
        return n == string_length(b) && std::memcmp(string_bytes(a), string_bytes(b), n) == 0;
    }
    default:
        return false;
    }
}

// Replaces each constant expression in the table by its value, in order. Returns the number of
// entries, 0 without a table, or -1 when one aborts; entries before that one are already replaced.
int evaluate_constants(Value tuple) {
    if (tuple == void_value) {
        set_symbol_value(const_holder, void_value);
        return 0;
    }
    Value table = value_address(tuple)[2];
    // Storing the table in const_holder keeps it reachable and lets the loop find it again after
    // each collection.
    set_symbol_value(const_holder, table);
    int n = header_count(value_address(table)[0]);
    for (int i = 1; i <= n; ++i) {
        // The table is the holder's value cell, a root: re-read it each time.
        Value r = eval(value_address(symbol_value(const_holder)) + i);
        if (r == abort_value) return -1;
        value_address(symbol_value(const_holder))[i] = r;
    }
    return n;
}

// --- registration -------------------------------------------------------------------------------

namespace {
Value keyword(const char* name, Value value) { return define_symbol(name, sym_keyword, value); }
Value syntax_word(const char* name) { return define_symbol(name, sym_syntax_word, none_value); }
Value self_valued(const char* name) {
    Value s = define_symbol(name, sym_system, zero_value);
    // The symbol has to exist before it can be its own value, so it starts with zero_value.
    // Evaluating such a name then yields the symbol itself, which is what handle_symbols compares
    // with.
    set_symbol_value(s, s);
    return s;
}
}  // namespace

// Creates the core symbols in dependency order: void_value and none_value come first because later
// definitions take them as arguments, and the built-in not, return, and, or symbols precede the
// words that refer to them.
void core_register() {
    program_start = std::chrono::steady_clock::now();

    void_value = make_self_symbol("", sym_system);
    none_value = make_self_symbol("", sym_system);
    error_reason = make_self_symbol("error", sym_system);
    abort_value = make_internal_symbol("break", sym_internal, zero_value, 0);
    // Until the first set_abort the reason is abort_value itself, which matches none of the real
    // reasons.
    symbol_extra(abort_value) = abort_value;

    boolean_type = define_symbol("boolean", sym_type, false_value);

    keyword_exit = keyword("exit", none_value);
    keyword_break = keyword("break", none_value);
    exit_symbol = make_internal_builtin("exit", sym_special, handle_exit, none_value);
    break_symbol = make_internal_builtin("break", sym_special, handle_break, none_value);

    equal_symbol = make_internal_builtin("=", sym_builtin, handle_equal, none_value);
    not_equal_symbol = make_internal_builtin("/=", sym_builtin, handle_not_equal, none_value);
    assign_symbol = make_internal_builtin(":= ", sym_special, handle_assign, none_value);

    keyword_function = keyword("function", none_value);
    keyword_procedure = keyword("procedure", none_value);
    syntax_external = syntax_word("external");
    keyword_var = keyword("var", none_value);
    keyword_const = keyword("const", none_value);
    keyword_type = keyword("type", none_value);
    keyword_while = keyword("while", none_value);
    keyword_for = keyword("for", none_value);
    keyword_if = keyword("if", none_value);
    var_marker_symbol = make_internal_builtin("_var", sym_special, handle_var_marker, none_value);
    var_symbol = make_internal_builtin("var", sym_special, handle_var, none_value);
    const_holder = make_internal_symbol("const", sym_internal, void_value, 0);

    syntax_to = syntax_word("to");
    syntax_by = syntax_word("by");
    syntax_do = syntax_word("do");
    syntax_then = syntax_word("then");
    syntax_elsif = syntax_word("elsif");
    syntax_else = syntax_word("else");
    syntax_begin = syntax_word("begin");
    syntax_end = syntax_word("end");

    not_symbol = make_internal_builtin("not", sym_builtin, handle_not, none_value);
    return_symbol = make_internal_builtin("return", sym_builtin, handle_return, none_value);
    keyword_not = keyword("not", not_symbol);
    keyword_return = keyword("return", return_symbol);

    and_symbol = make_internal_builtin("and", sym_special, handle_and, 211u << 16);
    or_symbol = make_internal_builtin("or", sym_special, handle_or, 201u << 16);
    word_and = define_symbol("and", sym_infix_word, and_symbol);
    word_or = define_symbol("or", sym_infix_word, or_symbol);

    true_symbol = define_symbol("true", sym_named_constant, true_value);
    false_symbol = define_symbol("false", sym_named_constant, false_value);
    nil_value = define_symbol("nil", sym_named_constant, zero_value);
    set_symbol_value(nil_value, nil_value);

    timer_symbol = register_builtin("timer", sym_special, handle_timer, spec_none);
    make_unbound_symbol = register_builtin("make_unbound", sym_special, handle_make_unbound, spec_one_variable);
    package_qaldor = self_valued("qaldor");
    package_user = self_valued("user");
    symbols_symbol = register_builtin("symbols", sym_builtin, handle_symbols, spec_one);
}
