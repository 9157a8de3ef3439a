// Statements, declarations, type specifications and definitions.
#include "reader/statements.h"

#include <cstring>

#include "arith/float.h"
#include "arith/integer.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "data/arrays.h"
#include "data/records.h"
#include "output/print.h"
#include "reader/parse_internal.h"
#include "reader/parser.h"

// --- small helpers --------------------------------------------------------------------------
static Value fail_marker() { return syntax_error_symbol; }

// "<word> expected" for the word's name.
static const char* expected_text(Value word) {
    static char buf[64];
    const char* name = word ? symbol_name(word) : "";
    std::size_t n = std::strlen(name);
    if (n > 40) n = 40;
    std::memcpy(buf, name, n);
    std::strcpy(buf + n, " expected");
    return buf;
}

bool expect_word(Value context, Value word) {
    if (at_word(word)) {
        step(false);
        return true;
    }
    if (cur() == TOK_EOF) report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
    else report_read_error(context, expected_text(word), void_value);
    step(false);
    return false;
}

static bool is_word_kind(Value sym) { return sym && symbol_kind_of(sym) == sym_syntax_word; }

// Copies the top n work_stack entries to arg_stack (same order) and makes a
// tuple of them; pops the work entries, leaves the tuple pushed on
// arg_stack.  May collect.
static Value tuple_from_work(int n) {
    Value* src = work_top - n + 1;
    for (int i = 0; i < n; ++i) arg_push(src[i]);
    reverse_top(n);
    Value t = make_object_from_stack(tag_tuple, n);
    arg_drop(n);
    work_top -= n;
    arg_push(t);
    return t;
}

// A tuple of the top n arg_stack entries in stack order (deepest first);
// pops them and pushes the tuple.  May collect.
static Value tuple_from_args(int n) {
    reverse_top(n);
    Value t = make_object_from_stack(tag_tuple, n);
    arg_drop(n);
    arg_push(t);
    return t;
}

// --- names marked while a definition is read --------------------------------------------------
constexpr int max_marked_names = 4096;
static Value marked_names[max_marked_names];
static int marked_count = 0;

static void mark_name(Value sym, unsigned mark) {
    if (marked_count >= max_marked_names) raise_reset(err_parse_stack_overflow);
    marked_names[marked_count++] = sym;
    set_slot_mark(sym, mark);
}

void statements_reset() { marked_count = 0; }

static void clear_marks() {
    for (int i = 0; i < marked_count; ++i) set_slot_mark(marked_names[i], 0);
    marked_count = 0;
}

// --- statement lists -------------------------------------------------------------------------------
int parse_statements(Value* word) {
    Value* a0 = arg_top;
    int n = 0;
    *word = 0;
    for (;;) {
        int t = cur();
        if (t == TOK_SEMICOLON) {
            step(true);
            continue;
        }
        if (t == TOK_IDENT) {
            Value sym = current_ident_symbol();
            if (is_word_kind(sym)) {
                step(false);
                *word = sym;
                return n;
            }
        }
        if (t == TOK_EOF) {
            report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
            arg_top = a0;
            return -1;
        }
        if (t == TOK_STOP) {
            // The full stop closes the whole input: the list can never end.
            report_read_error(syntax_error_symbol, "tok", make_fixnum(TOK_STOP));
            arg_top = a0;
            return -1;
        }
        Value st = parse_expression(reader_stream, 0);
        if (failed(st)) {
            arg_top = a0;
            return -1;
        }
        arg_push(st);
        ++n;
        if (t == TOK_HELP && cur() == TOK_HELP) step(false);
    }
}

// --- while, for, if -----------------------------------------------------------------------------------

// The statements of a loop up to its `end`, then the loop node over the
// head entries already pushed above a0 and the statements.
static Value finish_loop(Value keyword, Value* a0, int head, unsigned tag) {
    Value w;
    int n = parse_statements(&w);
    if (n < 0) { arg_top = a0; return fail_marker(); }
    if (w != syntax_end) {
        arg_top = a0;
        return parse_error(keyword, expected_text(syntax_end), void_value);
    }
    reverse_top(n + head);
    Value node = make_object_from_stack(tag, n + head);
    arg_top = a0;
    return node;
}

Value parse_while() {
    Value* a0 = arg_top;
    step(false);
    Value c = parse_expression(reader_stream, 0);
    if (failed(c)) return c;
    arg_push(c);
    if (!expect_word(keyword_while, syntax_do)) { arg_top = a0; return fail_marker(); }
    return finish_loop(keyword_while, a0, 1, tag_while);
}

Value parse_for() {
    Value* a0 = arg_top;
    int t = step(true);
    Value var = 0;
    if (t == TOK_IDENT) {
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        if (parser_test(IN_DEFINITION) && kind < 16) {
            Value ref = local_reference(sym);
            if (ref && (tag_of(ref) == tag_local || (tag_of(ref) == tag_symbol && (kind == sym_unbound || kind == sym_variable))))
                var = ref;
            else if (!ref) {
                step(true);
                return parse_error(keyword_function, err_undeclared_variable, sym);
            }
        } else if (kind == sym_unbound || kind == sym_variable) {
            var = sym;
        }
    }
    if (!var) {
        step(false);
        return parse_error(keyword_for, err_symbol_expected, void_value);
    }
    arg_push(var);
    if (step(true) != TOK_ASSIGN) {
        arg_top = a0;
        return parse_error(keyword_for, err_syntax, void_value);
    }
    step(true);
    Value start = parse_expression(reader_stream, 0);
    if (failed(start)) { arg_top = a0; return start; }
    arg_push(start);
    if (!expect_word(keyword_for, syntax_to)) { arg_top = a0; return fail_marker(); }
    Value limit = parse_expression(reader_stream, 0);
    if (failed(limit)) { arg_top = a0; return limit; }
    arg_push(limit);
    if (at_word(syntax_do)) {
        step(true);
        arg_push(make_fixnum(1));
    } else if (at_word(syntax_by)) {
        step(true);
        Value by = parse_expression(reader_stream, 0);
        if (failed(by)) { arg_top = a0; return by; }
        arg_push(by);
        if (!expect_word(keyword_for, syntax_do)) { arg_top = a0; return fail_marker(); }
    } else {
        arg_top = a0;
        return parse_error(keyword_for, expected_text(syntax_do), void_value);
    }
    return finish_loop(keyword_for, a0, 4, tag_for);
}

Value parse_if() {
    Value* a0 = arg_top;
    step(false);
    int k = 0;
    for (;;) {
        Value c = parse_expression(reader_stream, 0);
        if (failed(c)) { arg_top = a0; return c; }
        arg_push(c);
        if (!expect_word(keyword_if, syntax_then)) { arg_top = a0; return fail_marker(); }
        Value w;
        int n = parse_statements(&w);
        if (n < 0) {
            arg_top = a0;
            return parse_error(keyword_if, expected_text(syntax_end), void_value);
        }
        Value seq = make_object_from_stack(tag_seq, n);
        arg_drop(n);
        arg_push(seq);
        ++k;
        if (w == syntax_elsif) continue;
        if (w == syntax_else) {
            Value w2;
            int m = parse_statements(&w2);
            if (m < 0 || w2 != syntax_end) {
                arg_top = a0;
                return parse_error(keyword_if, expected_text(syntax_end), void_value);
            }
            Value e = make_object_from_stack(tag_seq, m);
            arg_drop(m);
            arg_push(e);
            break;
        }
        if (w == syntax_end) {
            arg_push(void_value);
            break;
        }
        arg_top = a0;
        return parse_error(keyword_if, err_syntax, w);
    }
    reverse_top(2 * k + 1);
    Value node = make_object_from_stack(tag_if, 2 * k + 1);
    arg_top = a0;
    return node;
}

// --- name groups ------------------------------------------------------------------------------------------
enum GroupMode { group_var, group_param, group_field, group_external };

// One group: names on arg_stack, one prototype per name on work_stack.
// Returns the name count; 0 when the section ended at a name of kind above
// 15 (*ending); -1 for a malformed group; -2 after an end-of-input report.
// Nothing stays pushed unless the result is positive.
static int parse_group(GroupMode mode, Value* ending, bool* had_default) {
    Value* a0 = arg_top;
    Value* w0 = work_top;
    *ending = 0;
    *had_default = false;
    int k = 0;
    int t;
    for (;;) {
        t = cur();
        if (t == TOK_EOF) {
            report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
            arg_top = a0;
            return -2;
        }
        if (t != TOK_IDENT) { arg_top = a0; return -1; }
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        if (kind > 15) {
            arg_top = a0;
            if (k == 0) { *ending = sym; return 0; }
            return -1;
        }
        arg_push(sym);
        ++k;
        t = step(true);
        if (t == TOK_COMMA) {
            step(true);
            continue;
        }
        break;
    }
    Value proto = zero_value;
    if (t == TOK_COLON) {
        step(true);
        proto = parse_type();
        if (failed(proto)) { arg_top = a0; work_top = w0; return -1; }
    } else if (t == TOK_ASSIGN) {
        if (k != 1) { arg_top = a0; return -1; }
        step(true);
        Value e = parse_expression(reader_stream, 0);
        if (failed(e)) { arg_top = a0; return -1; }
        if (mode == group_param) {
            arg_push(e);
            e = parse_eval(arg_top);
            arg_drop(1);
            if (e == abort_value) { arg_top = a0; return -1; }
        }
        proto = e;
        *had_default = true;
    }
    for (int i = 0; i < k; ++i) work_push(proto);
    t = cur();
    if (t == TOK_SEMICOLON) {
        step(true);
        return k;
    }
    if (t == TOK_IDENT && is_word_kind(current_ident_symbol())) return k;
    if (mode == group_param && t == TOK_RPAREN) return k;
    arg_top = a0;
    work_top = w0;
    return t == TOK_EOF ? (report_read_error(syntax_error_symbol, err_unexpected_eof, void_value), -2) : -1;
}

// --- type specifications ------------------------------------------------------------------------------------
static Value lookup_name(const char* name) {
    SymbolLookup l = lookup_symbol(name);
    return l.found ? l.sym : 0;
}

// Follows a type name to the descriptor of its record type (at most 64
// steps); 0 when it is no record type.
static Value record_descriptor_of(Value target, bool* too_deep) {
    *too_deep = false;
    Value v = target;
    for (int steps = 0; steps <= 64; ++steps) {
        if (tag_of(v) == tag_symbol) {
            if (symbol_kind_of(v) != sym_user_type) return 0;
            v = symbol_value(v);
            continue;
        }
        if ((tag_of(v) == tag_builtin_call1 || tag_of(v) == tag_special_call1) && value_address(v)[0] == record_ctor_symbol)
            return value_address(v)[1];
        return 0;
    }
    *too_deep = true;
    return 0;
}

// An optional "[n]" size after string, byte_string or array: the size
// expression pushed on arg_stack; 0 when absent, 1 when pushed, -1 failure.
static int parse_size() {
    if (cur() != TOK_LBRACKET) return 0;
    step(true);
    Value n = parse_expression(reader_stream, 0);
    if (failed(n)) return -1;
    if (cur() != TOK_RBRACKET) return -1;
    arg_push(n);
    step(true);
    return 1;
}

// Record groups up to `end`: the descriptor tuple (names then prototypes),
// pushed on arg_stack.  The current token follows `record`.
static Value parse_record_fields() {
    Value* a0 = arg_top;
    Value* w0 = work_top;
    int names = 0;
    Value ending = 0;
    for (;;) {
        bool dflt;
        int k = parse_group(group_field, &ending, &dflt);
        if (k == -2) { arg_top = a0; work_top = w0; return fail_marker(); }
        if (k < 0) {
            arg_top = a0;
            work_top = w0;
            Value word = current_ident_symbol();
            return parse_error(record_type_symbol, expected_text(syntax_end), word ? word : void_value);
        }
        if (k == 0) break;
        names += k;
    }
    if (ending != syntax_end) {
        arg_top = a0;
        work_top = w0;
        return parse_error(record_type_symbol, expected_text(syntax_end), ending);
    }
    step(false);
    // names are on arg_stack, prototypes on work_stack, both in order.
    Value* src = work_top - names + 1;
    for (int i = 0; i < names; ++i) arg_push(src[i]);
    work_top -= names;
    Value t = tuple_from_args(2 * names);
    (void)t;
    return *arg_top;
}

static Value make_pointer_prototype() {
    // descriptor on top of arg_stack
    arg_push(nil_value);
    arg_push(nil_value);
    Value p = make_object_plus1(tag_pointer, 2, arg_top - 2);
    arg_drop(3);
    return p;
}

Value parse_type() {
    Value* a0 = arg_top;
    if (cur() != TOK_IDENT) return fail_marker();
    std::uint8_t kind = 0;
    Value sym = intern_symbol(ident_buffer, &kind);
    if (sym == keyword_function || sym == keyword_procedure) {
        step(true);
        return sym;
    }
    if (sym == keyword_const) {
        if (!parser_test(IN_EXTERNAL)) return fail_marker();
        step(true);
        return sym;
    }
    if (kind == sym_user_type) {
        step(true);
        return symbol_value(sym);
    }
    if (kind != sym_type) return fail_marker();
    if (sym == string_type_symbol || sym == byte_string_type_symbol) {
        bool bytes = sym == byte_string_type_symbol;
        step(true);
        int s = parse_size();
        if (s < 0) { arg_top = a0; return fail_marker(); }
        if (s == 0) return make_string(bytes ? tag_byte_string : tag_string, "", 0);
        Value node = make_call_node(bytes ? byte_alloc_symbol : string_alloc_symbol, 1);
        arg_top = a0;
        return node;
    }
    if (sym == array_type_symbol) {
        step(true);
        int s = parse_size();
        if (s < 0) { arg_top = a0; return fail_marker(); }
        if (s == 0) arg_push(zero_value);
        int n = 1;
        Value of_word = lookup_name("of");
        if (at_word(of_word)) {
            step(true);
            Value element = parse_type();
            if (failed(element)) { arg_top = a0; return element; }
            arg_push(element);
            n = 2;
        }
        Value create = lookup_name("create_array");
        Value node = create ? build_call(create, n) : fail_marker();
        arg_top = a0;
        return node;
    }
    if (sym == record_type_symbol) {
        step(true);
        Value d = parse_record_fields();
        if (failed(d)) return d;
        Value node = make_call_node(record_ctor_symbol, 1);
        arg_top = a0;
        return node;
    }
    if (sym == pointer_type_symbol) {
        step(true);
        if (!at_word(syntax_to)) return fail_marker();
        step(true);
        if (cur() != TOK_IDENT) return fail_marker();
        Value target = intern_symbol(ident_buffer);
        if (target == record_type_symbol) {
            step(true);
            Value d = parse_record_fields();
            if (failed(d)) return d;
            return make_pointer_prototype();
        }
        step(true);
        if (parser_test(IN_TYPE_DECL)) {
            arg_push(target);
            return make_pointer_prototype();
        }
        bool too_deep;
        Value d = record_descriptor_of(target, &too_deep);
        if (!d) return fail_marker();
        arg_push(d);
        return make_pointer_prototype();
    }
    step(true);
    if (sym == real_symbol) return make_float_zero(float_prec);
    if (std::strcmp(symbol_name(sym), "char") == 0) return make_char(' ');
    return symbol_value(sym);
}

// --- global declarations ----------------------------------------------------------------------------------------
static bool is_section_end(Value w) {
    return w == syntax_end || w == keyword_var || w == keyword_const || w == keyword_type ||
           w == keyword_procedure || w == keyword_function;
}

Value parse_var_section() {
    Value* a0 = arg_top;
    Value* w0 = work_top;
    if (parser_test(IN_DEFINITION)) {
        step(false);
        return parse_error(keyword_var, err_syntax, void_value);
    }
    step(true);
    int total = 0;
    Value ending = 0;
    for (;;) {
        bool dflt;
        int k = parse_group(group_var, &ending, &dflt);
        if (k == -2) { arg_top = a0; work_top = w0; return fail_marker(); }
        if (k < 0) {
            arg_top = a0;
            work_top = w0;
            return parse_error(keyword_var, err_bad_variable_list, void_value);
        }
        if (k == 0) break;
        total += k;
    }
    if (!is_section_end(ending)) {
        arg_top = a0;
        work_top = w0;
        return parse_error(keyword_var, expected_text(syntax_end), ending);
    }
    if (ending == syntax_end) step(false);
    tuple_from_args(total);
    tuple_from_work(total);
    Value node = make_call_node(var_symbol, 2);
    arg_top = a0;
    work_top = w0;
    return node;
}

// Makes the names defined so far (work_stack entries above w0) unbound again.
static void undefine_names(Value* w0) {
    for (Value* p = w0 + 1; p <= work_top; ++p) {
        set_symbol_kind(*p, sym_unbound);
        set_symbol_value(*p, zero_value);
    }
}

Value parse_const_section() {
    Value* a0 = arg_top;
    Value* w0 = work_top;
    if (parser_test(IN_DEFINITION)) {
        step(false);
        return parse_error(keyword_const, err_syntax, void_value);
    }
    step(true);
    Value ending = 0;
    int defined = 0;
    for (;;) {
        int t = cur();
        if (t != TOK_IDENT) {
            undefine_names(w0);
            work_top = w0;
            arg_top = a0;
            if (t == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return parse_error(keyword_const, err_symbol_expected, void_value);
        }
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        if (kind > 15) {
            ending = sym;
            break;
        }
        if (step(true) != TOK_EQ) {
            undefine_names(w0);
            work_top = w0;
            arg_top = a0;
            return parse_error(keyword_const, expected_text(equal_symbol), void_value);
        }
        step(true);
        Value e = parse_expression(reader_stream, 0);
        if (!failed(e)) {
            arg_push(e);
            e = parse_eval(arg_top);
            arg_drop(1);
        }
        if (failed(e)) {
            undefine_names(w0);
            work_top = w0;
            arg_top = a0;
            return fail_marker();
        }
        set_symbol_kind(sym, sym_constant);
        set_symbol_value(sym, e);
        work_push(sym);
        ++defined;
        if (cur() == TOK_SEMICOLON) step(true);
    }
    if (defined == 0 || !is_section_end(ending)) {
        undefine_names(w0);
        work_top = w0;
        arg_top = a0;
        if (defined == 0) return parse_error(keyword_const, err_symbol_expected, ending);
        return parse_error(keyword_const, expected_text(syntax_end), ending);
    }
    if (ending == syntax_end) step(false);
    work_top = w0;
    arg_top = a0;
    return keyword_const;
}

Value parse_type_section() {
    Value* a0 = arg_top;
    Value* w0 = work_top;
    if (parser_test(IN_DEFINITION)) {
        step(false);
        return parse_error(keyword_type, err_syntax, void_value);
    }
    parser_set(IN_TYPE_DECL);
    step(true);
    Value ending = 0;
    Value result = keyword_type;
    for (;;) {
        int t = cur();
        if (t != TOK_IDENT) {
            result = t == TOK_EOF ? parse_error(syntax_error_symbol, err_unexpected_eof, void_value)
                                  : parse_error(keyword_type, err_bad_type_spec, void_value);
            break;
        }
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        if (kind > 15) {
            ending = sym;
            break;
        }
        if (step(true) != TOK_EQ) {
            result = parse_error(keyword_type, expected_text(equal_symbol), void_value);
            break;
        }
        step(true);
        Value proto = parse_type();
        if (failed(proto)) {
            result = parse_error(keyword_type, err_bad_type_spec, void_value);
            break;
        }
        set_symbol_kind(sym, sym_user_type);
        set_symbol_value(sym, proto);
        work_push(sym);
        if (cur() == TOK_SEMICOLON) step(true);
    }
    if (result == keyword_type && (work_top == w0 || !is_section_end(ending)))
        result = parse_error(keyword_type, expected_text(syntax_end), ending ? ending : void_value);
    // Pointer prototypes that still name their target type get its descriptor.
    for (Value* p = w0 + 1; result == keyword_type && p <= work_top; ++p) {
        Value proto = symbol_value(*p);
        if (tag_of(proto) != tag_pointer) continue;
        Value target = value_address(proto)[1];
        if (tag_of(target) != tag_symbol) continue;
        bool too_deep;
        Value d = record_descriptor_of(target, &too_deep);
        if (too_deep) {
            report_error(keyword_type, err_recursion, make_fixnum(64));
            result = fail_marker();
        } else if (!d) {
            result = parse_error(keyword_type, err_bad_type_spec, target);
        } else {
            value_address(symbol_value(*p))[1] = d;
        }
    }
    parser_clear(IN_TYPE_DECL);
    if (result != keyword_type) {
        undefine_names(w0);
    } else if (ending == syntax_end) {
        step(false);
    }
    work_top = w0;
    arg_top = a0;
    return result;
}

// --- definitions ---------------------------------------------------------------------------------------------------
static Value definition_exit(Value* a0, Value* w0, bool constants, Value result) {
    clear_marks();
    if (constants) evaluate_constants(void_value);
    slot_counter = 0;
    arg_top = a0;
    work_top = w0;
    parser_clear(IN_DEFINITION | IN_LOCAL_CONST | IN_EXTERNAL);
    return result;
}

// Marks the top k arg_stack names with consecutive slots (or `mark` when
// fixed is set); false after the duplicate report.
static bool mark_group(int k, unsigned add, bool fixed, unsigned mark) {
    for (int i = k - 1; i >= 0; --i) {
        Value name = arg_at(i);
        if (slot_mark(name) != 0) {
            report_read_error(keyword_function, err_bad_identifier, name);
            return false;
        }
        unsigned m = fixed ? mark : static_cast<unsigned>(++slot_counter) + add;
        mark_name(name, m);
    }
    return true;
}

Value parse_definition() {
    if (parser_test(IN_DEFINITION)) {
        step(false);
        return parse_error(syntax_error_symbol, err_nested_definition, void_value);
    }
    Value* a0 = arg_top;
    Value* w0 = work_top;
    parser_set(IN_DEFINITION);
    slot_counter = 0;
    marked_count = 0;
    bool constants = false;
    Value fsym;

    // 2. The name.
    if (step(true) != TOK_IDENT) {
        step(false);
        return definition_exit(a0, w0, constants, parse_error(keyword_function, err_symbol_expected, void_value));
    }
    {
        std::uint8_t kind = 0;
        fsym = intern_symbol(ident_buffer, &kind);
        if (kind >= 16) {
            step(false);
            return definition_exit(a0, w0, constants, parse_error(keyword_function, err_bad_function_name, fsym));
        }
    }
    // 3. Parameters: prototypes on work_stack.
    if (step(true) != TOK_LPAREN)
        return definition_exit(a0, w0, constants, parse_error(keyword_function, err_lparen_expected, void_value));
    step(true);
    int p = 0, omissible = 0;
    bool has_var = false;
    bool bad = false;
    while (cur() != TOK_RPAREN) {
        bool is_var = false;
        if (at_word(keyword_var)) {
            is_var = true;
            step(true);
        }
        Value ending;
        bool dflt;
        int k = parse_group(group_param, &ending, &dflt);
        if (k == -2) return definition_exit(a0, w0, constants, fail_marker());
        if (k <= 0 || (is_var && dflt) || (!dflt && omissible > 0)) { bad = true; break; }
        if (!mark_group(k, is_var ? mark_var_param : 0, false, 0)) return definition_exit(a0, w0, constants, fail_marker());
        arg_drop(k);
        if (dflt) ++omissible;
        if (is_var) {
            has_var = true;
            for (int i = 0; i < k; ++i) {
                arg_push(work_at(i));
                Value m = make_call_node(var_marker_symbol, 1);
                arg_drop(1);
                work_at(i) = m;
            }
        }
        p += k;
        if (cur() == TOK_RPAREN) break;
        if (cur() == TOK_EOF) {
            report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return definition_exit(a0, w0, constants, fail_marker());
        }
    }
    if (bad) return definition_exit(a0, w0, constants, parse_error(keyword_function, err_bad_parameter_list, void_value));
    tuple_from_work(p);               // arg: [params]
    // 5. Result type, optional ';'.
    if (step(true) == TOK_COLON) {
        step(true);
        Value rt = parse_type();
        if (failed(rt)) return definition_exit(a0, w0, constants, parse_error(keyword_function, err_syntax, void_value));
    }
    if (cur() == TOK_SEMICOLON) step(true);
    // 6. Sections.
    if (cur() != TOK_IDENT || !current_ident_symbol()) {
        if (cur() == TOK_EOF)
            return definition_exit(a0, w0, constants, parse_error(syntax_error_symbol, err_unexpected_eof, void_value));
        return definition_exit(a0, w0, constants, parse_error(keyword_function, err_syntax, void_value));
    }
    if (at_word(syntax_external)) {
        parser_set(IN_EXTERNAL);
        step(true);
        for (;;) {
            Value ending;
            bool dflt;
            Value* wg = work_top;
            int k = parse_group(group_external, &ending, &dflt);
            if (k == -2) return definition_exit(a0, w0, constants, fail_marker());
            if (k < 0) return definition_exit(a0, w0, constants, parse_error(keyword_function, err_syntax, void_value));
            if (k == 0) break;
            if (!mark_group(k, 0, true, mark_var_param)) return definition_exit(a0, w0, constants, fail_marker());
            arg_drop(k);
            work_top = wg;
        }
        parser_clear(IN_EXTERNAL);
    }
    if (at_word(keyword_const)) {
        parser_set(IN_LOCAL_CONST);
        step(true);
        int i = 0;
        for (;;) {
            int t = cur();
            if (t != TOK_IDENT) {
                if (t == TOK_EOF)
                    return definition_exit(a0, w0, constants, parse_error(syntax_error_symbol, err_unexpected_eof, void_value));
                return definition_exit(a0, w0, constants, parse_error(keyword_const, err_symbol_expected, void_value));
            }
            std::uint8_t kind = 0;
            Value sym = intern_symbol(ident_buffer, &kind);
            if (kind > 15) break;
            if (slot_mark(sym) != 0)
                return definition_exit(a0, w0, constants, parse_error(keyword_const, err_bad_identifier, sym));
            if (step(true) != TOK_EQ)
                return definition_exit(a0, w0, constants, parse_error(keyword_const, expected_text(equal_symbol), void_value));
            step(true);
            Value e = parse_expression(reader_stream, 0);
            if (failed(e)) return definition_exit(a0, w0, constants, e);
            work_push(e);
            mark_name(sym, mark_local_const + static_cast<unsigned>(i));
            ++i;
            if (cur() == TOK_SEMICOLON) step(true);
        }
        parser_clear(IN_LOCAL_CONST);
        // [void, values]: the table is cell 2 of the object handed over.
        tuple_from_work(i);
        arg_push(void_value);     // cell 1 (the topmost entry); cell 2 = the values
        Value holder = make_object_from_stack(tag_tuple, 2);
        arg_drop(2);
        arg_push(holder);
        constants = true;
        bool pushing = parser_pushing;
        parser_pushing = false;
        int r = evaluate_constants(holder);
        parser_pushing = pushing;
        if (tag_of(reader_stream) == tag_stream) select_source(reader_stream);
        arg_drop(1);
        if (r < 0) return definition_exit(a0, w0, constants, abort_value);
    }
    int q = 0;
    if (at_word(keyword_var)) {
        step(true);
        for (;;) {
            Value ending;
            bool dflt;
            int k = parse_group(group_var, &ending, &dflt);
            if (k == -2) return definition_exit(a0, w0, constants, fail_marker());
            if (k < 0) return definition_exit(a0, w0, constants, parse_error(keyword_var, err_bad_variable_list, void_value));
            if (k == 0) break;
            if (!mark_group(k, 0, false, 0)) return definition_exit(a0, w0, constants, fail_marker());
            arg_drop(k);
            q += k;
        }
    }
    tuple_from_work(q);               // arg: [params, locals]
    // 7. The body.
    if (!at_word(syntax_begin)) {
        Value word = current_ident_symbol();
        if (cur() == TOK_EOF)
            return definition_exit(a0, w0, constants, parse_error(syntax_error_symbol, err_unexpected_eof, void_value));
        return definition_exit(a0, w0, constants,
                               parse_error(keyword_function, expected_text(syntax_begin), word ? word : void_value));
    }
    step(true);
    Value w;
    int n = parse_statements(&w);
    if (n < 0) return definition_exit(a0, w0, constants, fail_marker());
    if (w != syntax_end) {
        arg_drop(n);
        return definition_exit(a0, w0, constants, parse_error(keyword_function, err_syntax, void_value));
    }
    if (static_cast<std::int16_t>(stream_pending_token(reader_stream)) == TOK_IDENT) {
        if (std::strcmp(ident_buffer, symbol_name(fsym)) != 0) {
            arg_drop(n);
            step(false);
            return definition_exit(a0, w0, constants, parse_error(keyword_function, err_syntax, void_value));
        }
        step(false);
    }
    // 8. The function object.
    Value body = make_object_from_stack(tag_seq, n);
    arg_drop(n);
    arg_push(body);                   // arg: [params, locals, body]
    Value fn = make_function(p, omissible, q);
    set_symbol_kind(fsym, has_var ? sym_function_var : sym_function);
    set_symbol_value(fsym, fn);
    return definition_exit(a0, w0, constants, fsym);
}

// --- keyword dispatch ------------------------------------------------------------------------------------------------
static Value builtin_of_keyword(Value keyword, Value fallback) {
    Value v = symbol_value(keyword);
    if (tag_of(v) == tag_symbol && is_builtin_kind(symbol_kind_of(v))) return v;
    return fallback;
}

static Value parse_write(Value keyword) {
    Value* a0 = arg_top;
    Value fn = builtin_of_keyword(keyword, keyword == writeln_keyword ? writeln_symbol : write_symbol);
    step(false);
    if (cur() != TOK_LPAREN) return parse_error(keyword, err_lparen_expected, void_value);
    step(true);
    int n = 0;
    if (cur() != TOK_RPAREN) {
        for (;;) {
            Value e = parse_expression(reader_stream, 0);
            if (failed(e)) { arg_top = a0; return e; }
            arg_push(e);
            int fields = 0;
            while (cur() == TOK_COLON) {
                step(true);
                Value f = parse_expression(reader_stream, 0);
                if (failed(f)) { arg_top = a0; return f; }
                arg_push(f);
                ++fields;
            }
            if (fields > 0) {
                tuple_from_args(fields);
                Value node = make_call_node(format_symbol, 2);
                arg_drop(2);
                arg_push(node);
            }
            ++n;
            int t = cur();
            if (t == TOK_COMMA) {
                step(true);
                continue;
            }
            if (t == TOK_RPAREN) break;
            arg_top = a0;
            if (t == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return parse_error(syntax_error_symbol, err_rparen_expected, void_value);
        }
    }
    step(false);
    if (check_arity(fn, n) == 0) {
        arg_top = a0;
        return parse_error(fn, err_arg_count, void_value);
    }
    Value node = make_n_node(symbol_kind_of(fn) == sym_special ? tag_special_calln : tag_builtin_calln, fn, n);
    arg_top = a0;
    return node;
}

Value parse_keyword(Value sym, bool* complete) {
    *complete = true;
    Value* a0 = arg_top;
    if (sym == keyword_while) return parse_while();
    if (sym == keyword_for) return parse_for();
    if (sym == keyword_if) return parse_if();
    if (sym == keyword_function || sym == keyword_procedure) return parse_definition();
    if (sym == keyword_var) return parse_var_section();
    if (sym == keyword_const) return parse_const_section();
    if (sym == keyword_type) return parse_type_section();
    if (sym == keyword_not) {
        *complete = false;
        step(false);
        Value e = parse_expression(reader_stream, 400);
        if (failed(e)) return e;
        arg_push(e);
        Value node = make_call_node(builtin_of_keyword(keyword_not, not_symbol), 1);
        arg_top = a0;
        return node;
    }
    if (sym == keyword_return) {
        step(false);
        Value e;
        Value next = current_ident_symbol();
        // `return` directly before a syntax word or the closing full stop
        // returns nothing; it must not swallow the `end` of its list.
        if (cur() == TOK_STOP || is_word_kind(next)) {
            e = void_value;
        } else {
            e = parse_expression(reader_stream, 0);
            if (failed(e)) return e;
        }
        arg_push(e);
        Value node = make_call_node(builtin_of_keyword(keyword_return, return_symbol), 1);
        arg_top = a0;
        return node;
    }
    if (sym == keyword_exit) {
        step(false);
        return with_tag(exit_symbol, tag_call0);
    }
    if (sym == keyword_break) {
        step(false);
        return with_tag(break_symbol, tag_call0);
    }
    if (sym == write_keyword || sym == writeln_keyword) return parse_write(sym);
    step(false);
    return parse_error(syntax_error_symbol, "", sym);
}
