// The compiler and executor of function bodies.  See compile.h.
//
// An operation is a run function chosen once plus its decoded operands.  Its
// stack discipline is the walker's: a code node in a non-tail position has
// its Value pushed on eval_stack, builtin operands on arg_stack, loops their
// statements on work_stack, calls their frames.  While compiling, the
// compiler counts how many cells each region holds at every point of a block
// (a function body, a loop body, the arguments of a call) beyond what it held
// when the block began; the largest counts (need_b for eval_stack and
// work_stack, need_a for arg_stack and save_stack) are tested once when the
// block starts.  Inside, pushes are plain stores, and the pure leaves
// (integer sums and comparisons of locals, globals and numbers) leave their
// pushes out altogether.  Anything that checks its own room (builtins, the
// walker, nested calls) runs with the stack tops exactly where the walker
// would have them.
#include "interp/compile.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "arith/integer.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "interp/control.h"
#include "interp/eval.h"

struct CompiledOp;
using RunFn = Value (*)(const CompiledOp*);

struct CompiledBlock {
    const CompiledOp* const* stmts = nullptr;  // in execution order
    int count = 0;
    int need_b = 0, need_a = 0;
};

// A leaf operand, decoded: a frame slot, an immediate, or a global's record.
struct Operand {
    int slot = 0;
    Value k = 0;
    Cell* rec = nullptr;
};

struct CompiledOp {
    RunFn run = nullptr;
    int a = 0;  // frame slot, symbol index, operator, count
    int b = 0;  // operator code, and/or, inc/dec
    int count = 0;  // handler's argument count, list length
    Value k = 0;  // immediate Value or static symbol
    Value* ref = nullptr;  // the original node (or heap datum) in the root range
    std::uint32_t root = 0xFFFFFFFFu;
    Cell* rec = nullptr;  // a symbol's record (static: it never moves)
    Builtin handler = nullptr;
    const CompiledOp* kid[2] = {nullptr, nullptr};
    const CompiledOp* const* list = nullptr;
    const CompiledBlock* block = nullptr;
    int need_b = 0, need_a = 0;  // a call's arguments
    Operand operand[2];  // a leaf's operands
    std::int32_t imm = 0;  // an immediate operand's value
    bool copy = false;  // an argument that is no code node: aggregates are copied
    // A call's last callee (by serial number, never by pointer alone) and
    // the room its activations need.
    mutable std::uint64_t callee = 0;
    mutable int call_b = 0, call_a = 0;
};

struct CompiledCode {
    Value fsym = 0;  // 0 for the statements of a loop
    std::uint8_t kind = 0;
    std::vector<Value> roots;  // roots[0]: the function object, roots[1] its body
    std::deque<CompiledOp> ops;
    std::deque<CompiledBlock> blocks;
    std::vector<std::unique_ptr<const CompiledOp*[]>> lists;
    CompiledBlock body;
    int p = 0, q = 0;
    bool locals_code = false;  // a local's initial value must be evaluated
    bool ok = false;
    bool cached = false;
    int running = 0;  // activations in progress
    std::uint64_t serial = 0;  // unique among all codes ever made
    CompiledCode* prev = nullptr;
    CompiledCode* next = nullptr;
};

namespace {

CompiledCode* live_codes = nullptr;
Cell* abort_record;  // abort_value's record: payload (1) and reason (4)
// The compiled body per function symbol, by the symbol's record index.
CompiledCode* code_cache[static_space_cells];

std::uint64_t code_serial = 0;

void link(CompiledCode* c) {
    c->serial = ++code_serial;
    c->next = live_codes;
    if (live_codes) live_codes->prev = c;
    live_codes = c;
}

void destroy(CompiledCode* c) {
    if (c->prev) c->prev->next = c->next;
    else live_codes = c->next;
    if (c->next) c->next->prev = c->prev;
    delete c;
}

// A cached body leaves the cache when its function changes; it lives on
// while activations still run it (a function may redefine itself).
void drop(CompiledCode* c) {
    c->cached = false;
    if (c->running == 0) destroy(c);
}

struct Running {
    CompiledCode* c;
    explicit Running(CompiledCode* code) : c(code) { ++c->running; }
    ~Running() {
        if (--c->running == 0 && !c->cached && c->fsym) destroy(c);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

bool stale(const CompiledCode* c) {
    const Cell* rec = symbol_record_of(c->fsym);
    return rec[1] != c->roots[0] || header_kind(rec[0]) != c->kind;
}

void forward_code_roots(void (*forward)(Value*)) {
    for (CompiledCode* c = live_codes; c;) {
        CompiledCode* next = c->next;
        if (c->cached && c->running == 0 && stale(c)) {
            code_cache[payload_of(c->fsym)] = nullptr;
            drop(c);
        } else {
            for (Value& v : c->roots) forward(&v);
        }
        c = next;
    }
}

// --- the executor ------------------------------------------------------------------------

[[gnu::always_inline]] inline Value run(const CompiledOp* o) { return o->run(o); }

// Pushes whose room the block's entry test has made sure of.
[[gnu::always_inline]] inline void push_eval(Value v) { *--eval_top = v; }
[[gnu::always_inline]] inline void push_arg(Value v) { *++arg_top = v; }
[[gnu::always_inline]] inline void push_work(Value v) { *++work_top = v; }

// More cells than need_b free between work_stack and eval_stack, more than
// need_a between arg_stack and save_stack: every push of the block succeeds.
[[gnu::always_inline]] inline bool room(int need_b, int need_a) {
    return eval_top - work_top > need_b && save_top - arg_top > need_a;
}

[[gnu::always_inline]] inline int truth(Value v) {
    if (v == true_value) return truth_true;
    if (v == false_value) return truth_false;
    return truth_value(v);
}

inline Value abort_reason() { return symbol_extra(abort_value); }

enum BinaryOp : int { bin_none, bin_add, bin_sub, bin_mul, bin_lt, bin_gt, bin_le, bin_ge, bin_eq, bin_ne };

int binary_op_of(Value sym) {
    if (sym == plus_symbol) return bin_add;
    if (sym == minus_symbol) return bin_sub;
    if (sym == times_symbol) return bin_mul;
    if (sym == less_symbol) return bin_lt;
    if (sym == greater_symbol) return bin_gt;
    if (sym == less_equal_symbol) return bin_le;
    if (sym == greater_equal_symbol) return bin_ge;
    if (sym == equal_symbol) return bin_eq;
    if (sym == not_equal_symbol) return bin_ne;
    return bin_none;
}

[[gnu::always_inline]] inline std::int32_t fixnum_of(Value v) {
    std::int32_t m = payload_of(v);
    std::int32_t s = static_cast<std::int8_t>(aux_of(v));  // 0 or -1
    return (m ^ s) - s;
}

// The handler's result for two fixnums (a known operator).
[[gnu::always_inline]] inline Value fixnum_binary(int op, Value x, Value y) {
    std::int32_t a = fixnum_of(x), b = fixnum_of(y);
    switch (op) {
    case bin_add:
        return make_integer32(a + b);
    case bin_sub:
        return make_integer32(a - b);
    case bin_mul:
        return make_integer_int64(static_cast<std::int64_t>(a) * b);
    case bin_lt:
        return make_boolean(a < b);
    case bin_gt:
        return make_boolean(a > b);
    case bin_le:
        return make_boolean(a <= b);
    case bin_ge:
        return make_boolean(a >= b);
    case bin_eq:
        return make_boolean(a == b);
    default:
        return make_boolean(a != b);
    }
}

// The handler's result for two integers, one of them a bignum: sums of
// machine-sized integers and comparisons here, 0 for the rest (products).
inline Value integer_binary(int op, Value x, Value y) {
    switch (op) {
    case bin_add:
    case bin_sub: {
        std::int64_t u, w;
        if (integer_as_int64(x, &u) && integer_as_int64(y, &w))
            return make_integer_int64(op == bin_add ? u + w : u - w);
        return integer_add(op == bin_add ? plus_symbol : minus_symbol, x, y, op == bin_sub);
    }
    case bin_mul:
        return 0;
    default: {
        int c = compare_numbers(x, y);
        switch (op) {
        case bin_lt:
            return make_boolean(c < 0);
        case bin_gt:
            return make_boolean(c > 0);
        case bin_le:
            return make_boolean(c <= 0);
        case bin_ge:
            return make_boolean(c >= 0);
        case bin_eq:
            return make_boolean(c == 0);
        default:
            return make_boolean(c != 0);
        }
    }
    }
}

Value op_const(const CompiledOp* o) { return o->k; }
Value op_datum(const CompiledOp* o) { return *o->ref; }
Value op_local(const CompiledOp* o) { return frame_base[o->a]; }
Value op_global(const CompiledOp* o) {
    if (header_kind(o->rec[0]) == sym_variable) return o->rec[1];
    return fetch_variable(const_cast<Value*>(&o->k));
}
Value op_fetch(const CompiledOp* o) { return fetch_variable(const_cast<Value*>(&o->k)); }

// A node the compiler leaves to the walker.  In a tail position it takes
// the place of its parent on eval_stack, as in the walker.
template <bool tail>
Value op_walk(const CompiledOp* o) {
    if constexpr (tail) {
        *eval_top = *o->ref;
        return eval_dispatch_top();
    } else {
        return eval_node(o->ref);
    }
}

// Builtins of kind 32 read their node from the top of eval_stack.
template <bool tail>
Value op_special(const CompiledOp* o) {
    if constexpr (tail) *eval_top = *o->ref;
    else push_eval(*o->ref);
    Value r = o->handler(o->count);
    if constexpr (!tail) ++eval_top;
    return r;
}

template <bool tail>
Value op_call0(const CompiledOp* o) {
    if constexpr (tail) *eval_top = o->k;
    else push_eval(o->k);
    Value r = o->handler(0);
    if constexpr (!tail) ++eval_top;
    return r;
}

template <bool tail>
Value op_return(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value x = run(o->kid[0]);
    Cell* rec = abort_record;
    if (x == abort_value) {
        rec[1] = zero_value;
        rec[4] = error_reason;
    } else {
        rec[1] = x;
        rec[4] = keyword_return;
    }
    if constexpr (!tail) ++eval_top;
    return abort_value;
}

// return v of a frame slot.
template <bool tail>
Value op_return_local(const CompiledOp* o) {
    Cell* rec = abort_record;
    rec[1] = frame_base[o->a];
    rec[4] = keyword_return;
    return abort_value;
}

template <bool tail>
Value op_builtin1(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value x = run(o->kid[0]);
    push_arg(x);
    Value r = o->handler(1);
    --arg_top;
    if constexpr (!tail) ++eval_top;
    return r;
}

template <bool tail>
Value op_builtin2(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value x = run(o->kid[0]);
    push_arg(x);
    Value y = run(o->kid[1]);
    push_arg(y);
    x = arg_top[-1];
    Value r = 0;
    if (o->b != bin_none && is_integer_tag(tag_of(x)) && is_integer_tag(tag_of(y))) {
        if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) r = fixnum_binary(o->b, x, y);
        else r = integer_binary(o->b, x, y);
    }
    if (!r) r = o->handler(2);
    arg_top -= 2;
    if constexpr (!tail) ++eval_top;
    return r;
}

// The sum of two operands that are not leaves (typically two calls).
template <bool tail>
Value op_add(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value x = run(o->kid[0]);
    push_arg(x);
    Value y = run(o->kid[1]);
    push_arg(y);
    x = arg_top[-1];
    Value r;
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) r = make_integer32(fixnum_of(x) + fixnum_of(y));
    else if (is_integer_tag(tag_of(x)) && is_integer_tag(tag_of(y))) r = integer_binary(bin_add, x, y);
    else r = o->handler(2);
    arg_top -= 2;
    if constexpr (!tail) ++eval_top;
    return r;
}

// The operands of a leaf, read without side effects: 0 when the read is not
// that simple (the walker's order of reports then applies).
enum OperandKind : int { operand_local, operand_const, operand_global };
template <int kind>
[[gnu::always_inline]] inline Value pure_operand(const Operand& d) {
    if constexpr (kind == operand_local) return frame_base[d.slot];
    else if constexpr (kind == operand_const) return d.k;
    else return header_kind(d.rec[0]) == sym_variable ? d.rec[1] : 0;
}

// A known operator over two pure operands: two fixnums are answered here
// with no push at all (the entry test covered the walker's three); anything
// else goes as op_builtin2 goes.
template <bool tail, int ka, int kb>
Value op_leaf(const CompiledOp* o) {
    Value x = pure_operand<ka>(o->operand[0]);
    Value y = pure_operand<kb>(o->operand[1]);
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) return fixnum_binary(o->b, x, y);
    if (is_integer_tag(tag_of(x)) && is_integer_tag(tag_of(y)))
        if (Value r = integer_binary(o->b, x, y)) return r;
    return op_builtin2<tail>(o);
}

// v + k, v - k for an immediate k (imm: k or -k): the most common leaf.
template <bool tail, int ka>
Value op_add_imm(const CompiledOp* o) {
    Value x = pure_operand<ka>(o->operand[0]);
    if (tag_of(x) == tag_fixnum) return make_integer32(fixnum_of(x) + o->imm);
    return op_leaf<tail, ka, operand_const>(o);
}

// if v < k (any comparison) with v a frame slot and k an immediate.
template <bool tail, int cmp>
Value op_if_local_imm(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value x = frame_base[o->operand[0].slot];
    int t;
    if (tag_of(x) == tag_fixnum) {
        std::int32_t u = fixnum_of(x), w = o->imm;
        if constexpr (cmp == bin_lt) t = u < w;
        else if constexpr (cmp == bin_gt) t = u > w;
        else if constexpr (cmp == bin_le) t = u <= w;
        else if constexpr (cmp == bin_ge) t = u >= w;
        else if constexpr (cmp == bin_eq) t = u == w;
        else t = u != w;
    } else {
        t = truth(run(o->list[0]));
    }
    Value r;
    if (t == truth_none) r = abort_with_error();
    else r = run(o->list[t == truth_true ? 1 : 2]);
    if constexpr (!tail) ++eval_top;
    return r;
}

// inc(v) and dec(v) (b = 1) of a frame slot (a = 0) or a global (a = 1)
// holding an integer: the handler's steps (the variable read, the sum, the
// store) without its pushes; any other case goes to the handler.
template <bool tail>
Value op_step(const CompiledOp* o) {
    Value* place;
    if (o->a == 0) place = frame_base + o->operand[0].slot;
    else place = header_kind(o->operand[0].rec[0]) == sym_variable ? &o->operand[0].rec[1] : nullptr;
    if (place) {
        Value x = *place;
        if (tag_of(x) == tag_fixnum) {
            std::int32_t m = fixnum_of(x);
            Value r = make_integer32(o->b ? m - 1 : m + 1);
            *place = r;
            return r;
        }
        if (tag_of(x) == tag_bignum) {
            std::int64_t u;
            Value r = integer_as_int64(x, &u) ? make_integer_int64(o->b ? u - 1 : u + 1)
                                              : integer_add(o->b ? dec_symbol : inc_symbol, x, make_fixnum(1), o->b);
            if (r == abort_value) return r;
            *place = r;  // a frame slot or a symbol's value cell: neither moves
            return r;
        }
    }
    return op_special<tail>(o);
}

// if c then x else y, c a comparison leaf: compare and branch.  list: the
// condition (a leaf operation), the branch, the else branch.
template <bool tail, int ka, int kb>
Value op_if_leaf(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    const CompiledOp* c = o->list[0];
    Value x = pure_operand<ka>(c->operand[0]);
    Value y = pure_operand<kb>(c->operand[1]);
    int t;
    if (tag_of(x) == tag_fixnum && tag_of(y) == tag_fixnum) {
        std::int32_t u = fixnum_of(x), w = fixnum_of(y);
        switch (c->b) {
        case bin_lt:
            t = u < w;
            break;
        case bin_gt:
            t = u > w;
            break;
        case bin_le:
            t = u <= w;
            break;
        case bin_ge:
            t = u >= w;
            break;
        case bin_eq:
            t = u == w;
            break;
        default:
            t = u != w;
            break;
        }
    } else {
        t = truth(run(c));
    }
    Value r;
    if (t == truth_none) r = abort_with_error();
    else r = run(o->list[t == truth_true ? 1 : 2]);
    if constexpr (!tail) ++eval_top;
    return r;
}

template <bool tail>
Value op_builtinn(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    int n = o->count;
    *--save_top = arg_position(arg_top + 1);
    Value* base = arg_top + 1;
    for (int i = 0; i < n; ++i) base[i] = zero_value;
    arg_top += n;
    bool failed = false;
    for (int i = 0; i < n; ++i) {
        Value r = run(o->list[i]);
        base[i] = r;
        if (r == abort_value) {
            failed = true;
            break;
        }
    }
    Value r = failed ? abort_with_error() : o->handler(n);
    arg_top = arg_from_position(*save_top++) - 1;
    if constexpr (!tail) ++eval_top;
    return r;
}

template <bool tail>
Value op_seq(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    int last = o->count - 1;
    Value r = void_value;
    int i = 0;
    for (; i < last; ++i) {
        r = run(o->list[i]);
        if (r == abort_value) break;
    }
    if (i == last) r = run(o->list[last]);
    if constexpr (!tail) ++eval_top;
    return r;
}

// list: condition, branch, condition, branch, ..., else branch.
template <bool tail>
Value op_if(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    const CompiledOp* const* l = o->list;
    int pairs = o->count / 2;
    Value r;
    int i = 0;
    for (; i < pairs; ++i) {
        int t = truth(run(l[2 * i]));
        if (t == truth_true) break;
        if (t == truth_none) {
            r = abort_with_error();
            goto done;
        }
    }
    r = run(l[i < pairs ? 2 * i + 1 : o->count - 1]);
done:
    if constexpr (!tail) ++eval_top;
    return r;
}

// kid[0]: condition; list: the statements; count: their number.
template <bool tail>
Value op_while(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value result = void_value;
    if (truth(run(o->kid[0])) == truth_true) {
        const Cell* cells = value_address(*o->ref);
        int count = o->count;
        push_arg(cells[1]);
        Value* stmts = work_top + 1;
        for (int i = 0; i < count; ++i) push_work(cells[2 + i]);
        for (;;) {
            poll_user_interrupt();
            Value r = void_value;
            for (int i = 0; i < count; ++i) {
                r = run(o->list[i]);
                if (r == abort_value) break;
            }
            if (r == abort_value) {
                result = abort_reason() == keyword_break ? void_value : abort_value;
                break;
            }
            if (truth(run(o->kid[0])) != truth_true) break;
        }
        work_top = stmts - 1;
        --arg_top;
    }
    if constexpr (!tail) ++eval_top;
    return result;
}

template <bool tail>
Value op_for(const CompiledOp* o) {
    if constexpr (tail) *eval_top = *o->ref;
    else push_eval(*o->ref);
    Value r = eval_for(o->block);
    if constexpr (!tail) ++eval_top;
    return r;
}

// and (b = 1) / or (b = 0), as the builtins do it.
template <bool tail>
Value op_logic(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value self = o->b ? and_symbol : or_symbol;
    Value r = run(o->kid[0]);
    int t;
    if (r == abort_value) goto done;
    t = truth(r);
    if (t == truth_none) {
        r = fail(self, err_boolean_or_integer, r);
        goto done;
    }
    if (o->b && t == truth_false) {
        r = false_value;
        goto done;
    }
    if (!o->b && t == truth_true) {
        r = true_value;
        goto done;
    }
    r = run(o->kid[1]);
    if (r == abort_value) goto done;
    t = truth(r);
    if (t == truth_none) r = fail(self, err_boolean_or_integer, r);
    else r = make_boolean(t == truth_true);
done:
    if constexpr (!tail) ++eval_top;
    return r;
}

// Assignment.  target: 0 a frame slot (a), 1 a global symbol (rec), 2 any
// other target expression, left to assign().
template <bool tail, int target>
Value op_assign(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value v = run(o->kid[0]);
    if (v != abort_value) {
        unsigned t = tag_of(v);
        bool aggregate = t >= tag_record && t <= tag_byte_string;
        Value* place = nullptr;
        if constexpr (target == 0) place = frame_base + o->a;
        else if constexpr (target == 1) place = header_kind(o->rec[0]) == sym_variable ? &o->rec[1] : nullptr;
        if (place && !aggregate && v != nil_value && tag_of(*place) != tag_record) {
            *place = v;
        } else {
            if (aggregate) {
                push_work(v);
                v = t == tag_record || t == tag_vector ? copy_deep(work_top) : copy_object(work_top);
                --work_top;
            }
            push_work(value_address(*o->ref)[1]);
            Value* slot = work_top;
            v = assign(slot, v);
            work_top = slot - 1;
        }
    }
    if constexpr (!tail) ++eval_top;
    return v;
}

// a[i] := v (the target an index node, kid[1] its container, and a
// separate operation for its index in list[0]): assign()'s steps for an
// element, with the pushes it makes; nil goes to assign() itself.
template <bool tail>
Value op_assign_element(const CompiledOp* o) {
    if constexpr (!tail) push_eval(*o->ref);
    Value v = run(o->kid[0]);
    if (v != abort_value) {
        unsigned t = tag_of(v);
        if (t >= tag_record && t <= tag_byte_string) {
            push_work(v);
            v = t == tag_record || t == tag_vector ? copy_deep(work_top) : copy_object(work_top);
            --work_top;
        }
        push_work(value_address(*o->ref)[1]);
        Value* target = work_top;
        if (v == nil_value) {
            v = assign(target, v);
        } else {
            push_work(v);
            Value* value_slot = work_top;
            Value* first = arg_top + 1;
            push_arg(zero_value);
            push_arg(zero_value);
            Value r = run(o->kid[1]);
            first[0] = r;
            if (r != abort_value) {
                r = run(o->list[0]);
                first[1] = r;
            }
            v = r == abort_value ? r : element_store(first[0], first[1], *value_slot);
            arg_top = first - 1;
        }
        work_top = target - 1;
    }
    if constexpr (!tail) ++eval_top;
    return v;
}

// x mod k, x div k (b = 1 for mod) for an immediate k /= 0: floor division
// in machine words when x is small enough, the handler otherwise.
template <bool tail, int ka, bool want_mod>
Value op_divide_imm(const CompiledOp* o) {
    Value x = pure_operand<ka>(o->operand[0]);
    std::int64_t u;
    if (is_integer_tag(tag_of(x)) && integer_as_int64(x, &u)) {
        std::int64_t w = o->imm, q = u / w, r = u % w;
        if (r != 0 && ((r < 0) != (w < 0))) {
            q -= 1;
            r += w;
        }
        return make_integer_int64(want_mod ? r : q);
    }
    return op_builtin2<tail>(o);
}

// a[i] of pure operands: the element without the pushes; errors reported
// as the builtin reports them.
template <bool tail, int ka, int kb>
Value op_index_leaf(const CompiledOp* o) {
    Value x = pure_operand<ka>(o->operand[0]);
    Value y = pure_operand<kb>(o->operand[1]);
    if (x && y) return element_fetch(x, y);
    return op_builtin2<tail>(o);
}

// A by-value argument that is not a code node: aggregates are copied.
inline Value copy_argument(Value* slot, Value r) {
    unsigned t = tag_of(r);
    if (t == tag_record || t == tag_vector) {
        *slot = r;
        return copy_deep(slot);
    }
    if (t == tag_string || t == tag_byte_string) {
        *slot = r;
        return copy_object(slot);
    }
    return r;
}

CompiledCode* code_for(Value fsym);

[[gnu::always_inline]] inline Value run_function_body(const CompiledBlock& b) {
    Value result = void_value;
    for (int i = 0; i < b.count; ++i) {
        result = run(b.stmts[i]);
        if (result == abort_value) {
            Cell* rec = abort_record;
            if (rec[4] == keyword_return) {
                result = rec[1];
                rec[1] = zero_value;
            }
            break;
        }
    }
    return result;
}

bool init_locals(Value* first, int q) {
    for (int j = 0; j < q; ++j) {
        Value r = eval(first + j);
        first[j] = r;
        if (r == abort_value) return false;
    }
    return true;
}

// The call of a user function by name (a tag 22 node): k the symbol, rec its
// record, a its index, count the number of arguments, list their
// operations, need_b/need_a their block's room.  A function without
// by-reference parameters called with all its arguments runs here; every
// other case, and every call without the room for this activation, goes to
// the walker.
template <bool tail>
Value op_call(const CompiledOp* o) {
    Cell* rec = o->rec;
    CompiledCode* c = code_cache[o->a];
    if (!(c && c->serial == o->callee && rec[1] == c->roots[0] && header_kind(rec[0]) == sym_function)) {
        c = header_kind(rec[0]) == sym_function ? code_for(o->k) : nullptr;
        if (!c || c->p != o->count) return op_walk<tail>(o);
        o->callee = c->serial;
        o->call_b = (tail ? 0 : 1) + std::max(o->need_b, c->body.need_b);
        o->call_a = 1 + c->p + c->q + std::max(o->need_a, 1 + c->body.need_a);
    }
    if (!room(o->call_b, o->call_a)) return op_walk<tail>(o);
    int p = c->p, q = c->q;
    check_depth();
    poll_user_interrupt();
    Running running(c);
    if constexpr (tail) *eval_top = c->roots[1];
    else push_eval(c->roots[1]);
    *--save_top = arg_position(arg_top + 1);
    Value* base = arg_top + 1;
    arg_top += p + q;
    if (p == 1) base[0] = zero_value;
    else
        for (int i = 0; i < p; ++i) base[i] = zero_value;
    if (q > 0) {
        const Cell* locals = value_address(value_address(c->roots[0])[4]);
        for (int j = 0; j < q; ++j) base[p + j] = locals[1 + j];
    }
    bool failed = false;
    for (int i = 0; i < p; ++i) {
        const CompiledOp* e = o->list[i];
        Value r;
        if (e->run == op_add_imm<false, 0>) {
            // n - 1 and the like, the usual argument of a recursion.
            Value x = frame_base[e->operand[0].slot];
            r = tag_of(x) == tag_fixnum ? make_integer32(fixnum_of(x) + e->imm) : run(e);
        } else {
            r = run(e);
        }
        if (e->copy && r != abort_value) r = copy_argument(base + i, r);
        base[i] = r;
        if (r == abort_value) {
            failed = true;
            break;
        }
    }
    Value* caller_base = frame_base;
    *--save_top = arg_position(caller_base);
    frame_base = base;
    Value result;
    if (failed || (c->locals_code && !init_locals(base + p, q))) result = abort_with_error();
    else result = run_function_body(c->body);
    // The two saved positions are this activation's own: restored from
    // here, popped without reading.
    frame_base = caller_base;
    arg_top = base - 1;
    save_top += 2;
    if constexpr (!tail) ++eval_top;
    return result;
}

// --- the compiler --------------------------------------------------------------------------

#define QALDOR_TAIL_PAIR(name) \
    RunFn name##_fn(bool tail) { return tail ? name<true> : name<false>; }
QALDOR_TAIL_PAIR(op_walk)
QALDOR_TAIL_PAIR(op_special)
QALDOR_TAIL_PAIR(op_call0)
QALDOR_TAIL_PAIR(op_return)
QALDOR_TAIL_PAIR(op_builtin1)
QALDOR_TAIL_PAIR(op_builtin2)
QALDOR_TAIL_PAIR(op_add)
QALDOR_TAIL_PAIR(op_builtinn)
QALDOR_TAIL_PAIR(op_seq)
QALDOR_TAIL_PAIR(op_if)
QALDOR_TAIL_PAIR(op_while)
QALDOR_TAIL_PAIR(op_for)
QALDOR_TAIL_PAIR(op_logic)
QALDOR_TAIL_PAIR(op_call)
#undef QALDOR_TAIL_PAIR

template <bool tail>
RunFn leaf_fn(int ka, int kb) {
    static const RunFn table[3][3] = {
        {op_leaf<tail, 0, 0>, op_leaf<tail, 0, 1>, op_leaf<tail, 0, 2>},
        {op_leaf<tail, 1, 0>, op_leaf<tail, 1, 1>, op_leaf<tail, 1, 2>},
        {op_leaf<tail, 2, 0>, op_leaf<tail, 2, 1>, op_leaf<tail, 2, 2>},
    };
    return table[ka][kb];
}

template <bool tail>
RunFn if_leaf_fn(int ka, int kb) {
    static const RunFn table[3][3] = {
        {op_if_leaf<tail, 0, 0>, op_if_leaf<tail, 0, 1>, op_if_leaf<tail, 0, 2>},
        {op_if_leaf<tail, 1, 0>, op_if_leaf<tail, 1, 1>, op_if_leaf<tail, 1, 2>},
        {op_if_leaf<tail, 2, 0>, op_if_leaf<tail, 2, 1>, op_if_leaf<tail, 2, 2>},
    };
    return table[ka][kb];
}

template <bool tail>
RunFn index_leaf_fn(int ka, int kb) {
    static const RunFn table[3][3] = {
        {op_index_leaf<tail, 0, 0>, op_index_leaf<tail, 0, 1>, op_index_leaf<tail, 0, 2>},
        {op_index_leaf<tail, 1, 0>, op_index_leaf<tail, 1, 1>, op_index_leaf<tail, 1, 2>},
        {op_index_leaf<tail, 2, 0>, op_index_leaf<tail, 2, 1>, op_index_leaf<tail, 2, 2>},
    };
    return table[ka][kb];
}

template <bool tail>
RunFn if_imm_fn(int cmp) {
    switch (cmp) {
    case bin_lt:
        return op_if_local_imm<tail, bin_lt>;
    case bin_gt:
        return op_if_local_imm<tail, bin_gt>;
    case bin_le:
        return op_if_local_imm<tail, bin_le>;
    case bin_ge:
        return op_if_local_imm<tail, bin_ge>;
    case bin_eq:
        return op_if_local_imm<tail, bin_eq>;
    default:
        return op_if_local_imm<tail, bin_ne>;
    }
}

Operand decode_operand(Value e) {
    Operand d;
    if (tag_of(e) == tag_local) d.slot = payload_of(e);
    else if (tag_of(e) == tag_symbol) d.rec = symbol_record_of(e);
    d.k = e;
    return d;
}

template <bool tail>
RunFn assign_fn(int target) {
    static const RunFn table[3] = {op_assign<tail, 0>, op_assign<tail, 1>, op_assign<tail, 2>};
    return table[target];
}

int operand_kind(Value e) {
    unsigned t = tag_of(e);
    if (t == tag_local) return operand_local;
    if (t == tag_symbol) return operand_global;
    if (t >= 32 && is_immediate(e)) return operand_const;
    return -1;
}

constexpr int max_compile_depth = 4000;

bool is_comparison_leaf(const CompiledOp* o) {
    if (o->b < bin_lt) return false;
    for (int ka = 0; ka < 3; ++ka)
        for (int kb = 0; kb < 3; ++kb)
            if (o->run == leaf_fn<false>(ka, kb)) return true;
    return false;
}

struct Compiler {
    CompiledCode* code;
    int max_b = 0, max_a = 0;  // of the block being compiled
    int depth = 0;
    bool failed = false;

    void note(int b, int a) {
        max_b = std::max(max_b, b);
        max_a = std::max(max_a, a);
    }

    CompiledOp* op(RunFn fn, Value node) {
        code->ops.emplace_back();
        CompiledOp* o = &code->ops.back();
        o->run = fn;
        if (!is_immediate(node)) {
            code->roots.push_back(node);
            o->root = static_cast<std::uint32_t>(code->roots.size() - 1);
        }
        o->k = node;
        return o;
    }

    const CompiledOp** list(int n) {
        code->lists.emplace_back(new const CompiledOp*[n > 0 ? n : 1]);
        return code->lists.back().get();
    }

    // A block of statements (given in execution order), each evaluated as
    // a statement is: not in a tail position, from the block's own start.
    CompiledBlock* block(const Value* stmts, int n, int step) {
        int saved_b = max_b, saved_a = max_a;
        max_b = max_a = 0;
        code->blocks.emplace_back();
        CompiledBlock* b = &code->blocks.back();
        const CompiledOp** l = list(n);
        for (int i = 0; i < n; ++i) l[i] = expr(stmts[i * step], 0, 0, false);
        b->stmts = l;
        b->count = n;
        b->need_b = max_b;
        b->need_a = max_a;
        max_b = saved_b;
        max_a = saved_a;
        return b;
    }

    // The Value v evaluated with b cells on region B and a on region A
    // beyond the block's start; tail: it takes its parent's place on
    // eval_stack instead of a push of its own.
    const CompiledOp* expr(Value v, int b, int a, bool tail) {
        unsigned t = tag_of(v);
        if (t >= 32) {
            if (is_immediate(v)) return op(op_const, v);
            return op(op_datum, v);
        }
        if (t == tag_local) {
            CompiledOp* o = op(op_local, v);
            o->a = payload_of(v);
            return o;
        }
        if (t == tag_symbol) {
            CompiledOp* o = op(op_global, v);
            o->rec = symbol_record_of(v);
            return o;
        }
        if (t < 10) return op(op_fetch, v);
        if (++depth > max_compile_depth) {
            failed = true;
            --depth;
            return op(op_const, void_value);
        }
        const CompiledOp* r = node(v, tail ? b : b + 1, a, tail);
        --depth;
        return r;
    }

    const CompiledOp* node(Value v, int b, int a, bool tail) {
        note(b, a);
        const Cell* cells = value_address(v);
        unsigned t = tag_of(v);
        switch (t) {
        case tag_call0: {
            Builtin h = symbol_handler(with_tag(v, tag_symbol));
            if (!h) break;
            CompiledOp* o = op(op_call0_fn(tail), v);
            o->handler = h;
            return o;
        }
        case tag_special_call1:
        case tag_special_call2:
        case tag_special_calln: {
            Value sym = cells[0];
            if (t == tag_special_call2 && sym == assign_symbol) return assignment(v, b, a, tail);
            if (t == tag_special_call2 && (sym == and_symbol || sym == or_symbol)) {
                CompiledOp* o = op(op_logic_fn(tail), v);
                o->b = sym == and_symbol;
                o->kid[0] = expr(cells[1], b, a, false);
                o->kid[1] = expr(value_address(v)[2], b, a, false);
                return o;
            }
            Builtin h = symbol_handler(sym);
            if (!h) break;
            CompiledOp* o = op(op_special_fn(tail), v);
            o->handler = h;
            o->count = t == tag_special_call1 ? 1 : t == tag_special_call2 ? 2 : payload_of(cells[1]);
            if ((sym == inc_symbol || sym == dec_symbol) && t == tag_special_calln && o->count == 1) {
                Value e = cells[2];
                if (tag_of(e) == tag_local || tag_of(e) == tag_symbol) {
                    o->run = tail ? op_step<true> : op_step<false>;
                    o->a = tag_of(e) == tag_symbol;
                    o->b = sym == dec_symbol;
                    o->operand[0] = decode_operand(e);
                    // The handler's three pushes.
                    note(b, a + 3);
                }
            }
            return o;
        }
        case tag_builtin_call1: {
            Value sym = cells[0];
            if (sym == return_symbol) {
                CompiledOp* o = op(op_return_fn(tail), v);
                o->kid[0] = expr(cells[1], b, a, false);
                if (tag_of(cells[1]) == tag_local) {
                    o->run = tail ? op_return_local<true> : op_return_local<false>;
                    o->a = payload_of(cells[1]);
                }
                return o;
            }
            Builtin h = symbol_handler(sym);
            if (!h) break;
            CompiledOp* o = op(op_builtin1_fn(tail), v);
            o->handler = h;
            o->kid[0] = expr(cells[1], b, a, false);
            note(b, a + 1);
            return o;
        }
        case tag_builtin_call2: {
            Value sym = cells[0];
            Builtin h = symbol_handler(sym);
            if (!h) break;
            int bop = binary_op_of(sym);
            int ka = operand_kind(cells[1]), kb = operand_kind(cells[2]);
            CompiledOp* o;
            if ((sym == mod_symbol || sym == div_symbol) && ka >= 0 && ka != operand_const &&
                tag_of(cells[2]) == tag_fixnum && cells[2] != zero_value) {
                bool m = sym == mod_symbol;
                o = op(ka == operand_local
                           ? (tail ? (m ? op_divide_imm<true, 0, true> : op_divide_imm<true, 0, false>)
                                   : (m ? op_divide_imm<false, 0, true> : op_divide_imm<false, 0, false>))
                           : (tail ? (m ? op_divide_imm<true, 2, true> : op_divide_imm<true, 2, false>)
                                   : (m ? op_divide_imm<false, 2, true> : op_divide_imm<false, 2, false>)),
                       v);
                o->operand[0] = decode_operand(cells[1]);
                o->imm = fixnum_of(cells[2]);
            } else if (sym == index_symbol && ka >= 0 && kb >= 0) {
                o = op(tail ? index_leaf_fn<true>(ka, kb) : index_leaf_fn<false>(ka, kb), v);
                o->operand[0] = decode_operand(cells[1]);
                o->operand[1] = decode_operand(cells[2]);
            } else if (bop != bin_none && ka >= 0 && kb >= 0) {
                o = op(tail ? leaf_fn<true>(ka, kb) : leaf_fn<false>(ka, kb), v);
                o->operand[0] = decode_operand(cells[1]);
                o->operand[1] = decode_operand(cells[2]);
                o->count = ka * 3 + kb;
                if (kb == operand_const && tag_of(cells[2]) == tag_fixnum) {
                    o->imm = fixnum_of(cells[2]);
                    if ((bop == bin_add || bop == bin_sub) && ka != operand_const) {
                        if (bop == bin_sub) o->imm = -o->imm;
                        if (ka == operand_local) o->run = tail ? op_add_imm<true, 0> : op_add_imm<false, 0>;
                        else o->run = tail ? op_add_imm<true, 2> : op_add_imm<false, 2>;
                    }
                }
            } else {
                o = op(bop == bin_add ? op_add_fn(tail) : op_builtin2_fn(tail), v);
            }
            o->handler = h;
            o->b = bop;
            o->kid[0] = expr(cells[1], b, a, false);
            o->kid[1] = expr(value_address(v)[2], b, a + 1, false);
            note(b, a + 2);
            return o;
        }
        case tag_builtin_calln: {
            Builtin h = symbol_handler(cells[0]);
            if (!h) break;
            int n = payload_of(cells[1]);
            CompiledOp* o = op(op_builtinn_fn(tail), v);
            o->handler = h;
            o->count = n;
            note(b, a + 1 + n);
            const CompiledOp** l = list(n);
            for (int i = 0; i < n; ++i) l[i] = expr(value_address(v)[2 + i], b, a + 1 + n, false);
            o->list = l;
            return o;
        }
        case tag_call: {
            Value f = cells[0];
            if (tag_of(f) != tag_symbol || payload_of(f) >= static_space_cells) break;
            int n = payload_of(cells[1]);
            CompiledOp* o = op(op_call_fn(tail), v);
            o->k = f;
            o->rec = symbol_record_of(f);
            o->a = payload_of(f);
            o->count = n;
            // The arguments run inside the new frame: a block of their own,
            // whose room the call tests together with the callee's.
            int saved_b = max_b, saved_a = max_a;
            max_b = max_a = 0;
            const CompiledOp** l = list(n);
            for (int i = 0; i < n; ++i) {
                Value e = value_address(v)[2 + i];
                const CompiledOp* x = expr(e, 0, 0, false);
                if (!is_code_tag(tag_of(e)) || tag_of(e) < 10) const_cast<CompiledOp*>(x)->copy = true;
                l[i] = x;
            }
            o->list = l;
            o->need_b = max_b;
            o->need_a = max_a;
            max_b = saved_b;
            max_a = saved_a;
            return o;
        }
        case tag_seq: {
            int n = header_count(cells[0]);
            if (n == 0) return op(op_const, void_value);
            // One statement, in the tail position of the sequence: the
            // same pushes as that statement alone in the sequence's place.
            if (n == 1) return tail ? expr(cells[1], b, a, true) : expr(cells[1], b - 1, a, false);
            CompiledOp* o = op(op_seq_fn(tail), v);
            const CompiledOp** l = list(n);
            for (int i = n; i >= 2; --i) l[n - i] = expr(value_address(v)[i], b, a, false);
            l[n - 1] = expr(value_address(v)[1], b, a, true);
            o->list = l;
            o->count = n;
            return o;
        }
        case tag_if: {
            int n = header_count(cells[0]);
            if (n == 0) break;
            int pairs = n / 2;  // conditions at 1, 3, ... below n
            CompiledOp* o = op(op_if_fn(tail), v);
            const CompiledOp** l = list(2 * pairs + 1);
            for (int i = 0; i < pairs; ++i) {
                l[2 * i] = expr(value_address(v)[1 + 2 * i], b, a, false);
                l[2 * i + 1] = expr(value_address(v)[2 + 2 * i], b, a, true);
            }
            l[2 * pairs] = expr(value_address(v)[n], b, a, true);
            o->list = l;
            o->count = 2 * pairs + 1;
            if (pairs == 1 && is_comparison_leaf(l[0])) {
                int kinds = l[0]->count;
                o->run = tail ? if_leaf_fn<true>(kinds / 3, kinds % 3) : if_leaf_fn<false>(kinds / 3, kinds % 3);
                Value c = value_address(v)[1];
                const Cell* cc = value_address(c);
                if (kinds == operand_local * 3 + operand_const && tag_of(cc[2]) == tag_fixnum) {
                    o->operand[0] = l[0]->operand[0];
                    o->imm = fixnum_of(cc[2]);
                    o->run = tail ? if_imm_fn<true>(l[0]->b) : if_imm_fn<false>(l[0]->b);
                }
            }
            return o;
        }
        case tag_while: {
            int n = header_count(cells[0]);
            if (n < 1) break;
            int count = n - 1;
            CompiledOp* o = op(op_while_fn(tail), v);
            // The condition is evaluated again with the loop's pushes made.
            o->kid[0] = expr(cells[1], b + count, a + 1, false);
            note(b + count, a + 1);
            const CompiledOp** l = list(count);
            for (int i = 0; i < count; ++i) l[i] = expr(value_address(v)[2 + i], b + count, a + 1, false);
            o->list = l;
            o->count = count;
            return o;
        }
        case tag_for: {
            int n = header_count(cells[0]);
            if (n < 4) break;
            CompiledOp* o = op(op_for_fn(tail), v);
            o->block = block(value_address(v) + 5, n > 4 ? n - 4 : 0, 1);
            return o;
        }
        default:
            break;
        }
        return op(op_walk_fn(tail), v);
    }

    const CompiledOp* assignment(Value v, int b, int a, bool tail) {
        const Cell* cells = value_address(v);
        Value target = cells[1];
        unsigned tt = tag_of(target);
        if ((tt == tag_special_call2 || tt == tag_builtin_call2) && value_address(target)[0] == index_symbol) {
            CompiledOp* o = op(tail ? op_assign_element<true> : op_assign_element<false>, v);
            o->kid[0] = expr(value_address(v)[2], b, a, false);
            // The target expression and the value on work_stack, the
            // container and the index on arg_stack.
            note(b + 2, a + 2);
            const Cell* tc = value_address(value_address(v)[1]);
            o->kid[1] = expr(tc[1], b + 2, a + 2, false);
            const CompiledOp** l = list(1);
            l[0] = expr(value_address(value_address(v)[1])[2], b + 2, a + 2, false);
            o->list = l;
            return o;
        }
        int kind = tt == tag_local ? 0 : tt == tag_symbol ? 1 : 2;
        CompiledOp* o = op(tail ? assign_fn<true>(kind) : assign_fn<false>(kind), v);
        if (kind == 0) o->a = payload_of(target);
        if (kind == 1) o->rec = symbol_record_of(target);
        o->kid[0] = expr(value_address(v)[2], b, a, false);
        // The copy of an aggregate, then the target expression, on work_stack.
        note(b + 1, a);
        return o;
    }

    void finish() {
        for (CompiledOp& o : code->ops)
            if (o.root != 0xFFFFFFFFu) o.ref = &code->roots[o.root];
    }
};

CompiledCode* compile_function(Value fsym) {
    CompiledCode* c = new CompiledCode;
    link(c);
    Cell* rec = symbol_record_of(fsym);
    Value fobj = rec[1];
    c->fsym = fsym;
    c->kind = header_kind(rec[0]);
    c->roots.push_back(fobj);
    const Cell* f = value_address(fobj);
    c->roots.push_back(f[2]);  // the body
    c->p = header_count(f[0]);
    c->q = payload_of(f[1]);
    if (c->q > 0) {
        const Cell* locals = value_address(f[4]);
        for (int j = 0; j < c->q; ++j)
            if (tag_of(locals[1 + j]) < 32) c->locals_code = true;
    }
    // Nothing below allocates on the heap: the nodes stay where they are.
    Compiler k{c};
    const Cell* body = value_address(f[2]);
    int m = header_count(body[0]);
    c->body = *k.block(body + m, m, -1);
    k.finish();
    c->ok = !k.failed;
    return c;
}

// The compiled body of the user function fsym as it is now defined, compiled
// at the first call of each definition; nullptr when it has none.
CompiledCode* code_for(Value fsym) {
    unsigned idx = payload_of(fsym);
    if (idx >= static_space_cells) return nullptr;
    Cell* rec = symbol_record_of(fsym);
    CompiledCode* c = code_cache[idx];
    if (c && rec[1] == c->roots[0] && header_kind(rec[0]) == c->kind) return c->ok ? c : nullptr;
    unsigned kind = header_kind(rec[0]);
    if ((kind != sym_function && kind != sym_function_var) || tag_of(rec[1]) != tag_function) return nullptr;
    if (c) drop(c);
    c = compile_function(fsym);
    c->cached = true;
    code_cache[idx] = c;
    return c->ok ? c : nullptr;
}

// Loops that run at least this often get their statements compiled.
constexpr std::uint64_t compile_loop_iterations = 16;

}  // namespace

bool run_compiled_body(Value fsym, Value* result) {
    if constexpr (!eval_fast_paths) return false;
    if (tag_of(fsym) != tag_symbol) return false;
    CompiledCode* c = code_for(fsym);
    if (!c || !room(c->body.need_b, c->body.need_a)) return false;
    Running running(c);
    *result = run_function_body(c->body);
    return true;
}

bool run_compiled_while(Value* result) {
    if constexpr (!eval_fast_paths) return false;
    CompiledCode* c = new CompiledCode;
    link(c);
    struct Owner {
        CompiledCode* c;
        ~Owner() { destroy(c); }
    } owner{c};
    Compiler k{c};
    // In the walker's tail position: the node is on eval_stack already.
    const CompiledOp* o = k.node(*eval_top, 0, 0, true);
    k.finish();
    if (k.failed || !room(k.max_b, k.max_a)) return false;
    *result = run(o);
    return true;
}

LoopStatements::LoopStatements(Value* stmts, int count, std::uint64_t iterations, const CompiledBlock* compiled)
    : stmts_(stmts), count_(count), block_(compiled) {
    if constexpr (!eval_fast_paths) {
        block_ = nullptr;
        return;
    }
    if (!block_ && iterations >= compile_loop_iterations && count > 0) {
        owned_ = new CompiledCode;
        link(owned_);
        Compiler k{owned_};
        const CompiledBlock* b = k.block(stmts, count, 1);
        k.finish();
        if (k.failed) {
            destroy(owned_);
            owned_ = nullptr;
        } else {
            block_ = b;
        }
    }
    if (block_ && !room(block_->need_b, block_->need_a)) block_ = nullptr;
    if (block_ && block_->count == 1) {
        one_ = block_->stmts[0];
        one_run_ = one_->run;
    }
}

LoopStatements::~LoopStatements() {
    if (owned_) destroy(owned_);
}

Value LoopStatements::run_all() {
    Value r = void_value;
    if (block_) {
        for (int i = 0; i < block_->count; ++i) {
            r = ::run(block_->stmts[i]);
            if (r == abort_value) break;
        }
        return r;
    }
    for (int i = 0; i < count_; ++i) {
        r = eval(stmts_ + i);
        if (r == abort_value) break;
    }
    return r;
}

void compile_register() {
    collect_extra_roots = forward_code_roots;
    abort_record = symbol_record_of(abort_value);
}
