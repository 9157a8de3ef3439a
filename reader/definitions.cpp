// Function and procedure definitions.
#include "reader/statements.h"

#include <cstring>
#include <exception>

#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/streams.h"
#include "reader/parse_internal.h"
#include "reader/parser.h"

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

// --- definitions ---------------------------------------------------------------------------------------------------
namespace {

// One definition being read.  Its end undoes, on every way out, what reading
// it set up: the slot marks, the local constant table, the slot counter, the
// stack tops and the parser flags.  A reset that unwinds through it leaves
// all of that to the recovery point (reset_parser) as it finds it.
struct Definition {
    StackMark mark;
    int exceptions = std::uncaught_exceptions();
    bool constants = false;  // a local constant table is installed
    Value name = 0;  // the function symbol
    int params = 0, omissible = 0, locals = 0;
    bool has_var = false;  // a by-reference parameter
    ~Definition() {
        if (std::uncaught_exceptions() > exceptions) {
            mark.keep();
            return;
        }
        clear_marks();
        if (constants) evaluate_constants(void_value);
        slot_counter = 0;
        parser_clear(IN_DEFINITION | IN_LOCAL_CONST | IN_EXTERNAL);
    }
};

// Each step returns go_on, or what parse_definition returns (a failure
// marker after the report).
constexpr Value go_on = 0;

// Marks the top k arg_stack names with consecutive slots (or `mark` when
// fixed is set); false after the duplicate report.
bool mark_group(int k, unsigned add, bool fixed, unsigned mark) {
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

Value parse_function_name(Definition& d) {
    if (step(true) != TOK_IDENT) {
        step(false);
        return parse_error(keyword_function, err_symbol_expected, void_value);
    }
    std::uint8_t kind = 0;
    d.name = intern_symbol(ident_buffer, &kind);
    if (kind >= 16) {
        step(false);
        return parse_error(keyword_function, err_bad_function_name, d.name);
    }
    return go_on;
}

// The parameter groups: prototypes on work_stack, then arg: [params].
Value parse_parameters(Definition& d) {
    if (step(true) != TOK_LPAREN) return parse_error(keyword_function, err_lparen_expected, void_value);
    step(true);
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
        if (k == -2) return fail_marker();
        if (k <= 0 || (is_var && dflt) || (!dflt && d.omissible > 0)) {
            bad = true;
            break;
        }
        if (!mark_group(k, is_var ? mark_var_param : 0, false, 0)) return fail_marker();
        arg_drop(k);
        if (dflt) ++d.omissible;
        if (is_var) {
            d.has_var = true;
            for (int i = 0; i < k; ++i) {
                arg_push(work_at(i));
                Value m = make_call_node(var_marker_symbol, 1);
                arg_drop(1);
                work_at(i) = m;
            }
        }
        d.params += k;
        if (cur() == TOK_RPAREN) break;
        if (cur() == TOK_EOF) {
            report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return fail_marker();
        }
    }
    if (bad) return parse_error(keyword_function, err_bad_parameter_list, void_value);
    tuple_from_work(d.params);
    return go_on;
}

// The result type and an optional ';'; a section word or `begin` must follow.
Value parse_result_type() {
    if (step(true) == TOK_COLON) {
        step(true);
        Value rt = parse_type();
        if (failed(rt)) return parse_error(keyword_function, err_syntax, void_value);
    }
    if (cur() == TOK_SEMICOLON) step(true);
    if (cur() != TOK_IDENT || !current_ident_symbol()) {
        if (cur() == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
        return parse_error(keyword_function, err_syntax, void_value);
    }
    return go_on;
}

// `external` names: globals the body may use, marked but given no slot.
Value parse_external() {
    if (!at_word(syntax_external)) return go_on;
    parser_set(IN_EXTERNAL);
    step(true);
    for (;;) {
        Value ending;
        bool dflt;
        Value* wg = work_top;
        int k = parse_group(group_external, &ending, &dflt);
        if (k == -2) return fail_marker();
        if (k < 0) return parse_error(keyword_function, err_syntax, void_value);
        if (k == 0) break;
        if (!mark_group(k, 0, true, mark_var_param)) return fail_marker();
        arg_drop(k);
        work_top = wg;
    }
    parser_clear(IN_EXTERNAL);
    return go_on;
}

// `const` names = expressions: evaluated now into the local constant table.
Value parse_local_consts(Definition& d) {
    if (!at_word(keyword_const)) return go_on;
    parser_set(IN_LOCAL_CONST);
    step(true);
    int i = 0;
    for (;;) {
        int t = cur();
        if (t != TOK_IDENT) {
            if (t == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return parse_error(keyword_const, err_symbol_expected, void_value);
        }
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        if (kind > 15) break;
        if (slot_mark(sym) != 0) return parse_error(keyword_const, err_bad_identifier, sym);
        if (step(true) != TOK_EQ) return parse_error(keyword_const, expected_text(equal_symbol), void_value);
        step(true);
        Value e = parse_expression(reader_stream, 0);
        if (failed(e)) return e;
        work_push(e);
        mark_name(sym, mark_local_const + static_cast<unsigned>(i));
        ++i;
        if (cur() == TOK_SEMICOLON) step(true);
    }
    parser_clear(IN_LOCAL_CONST);
    // [void, values]: the table is cell 2 of the object handed over.
    tuple_from_work(i);
    arg_push(void_value);  // cell 1 (the topmost entry); cell 2 = the values
    Value holder = make_object_from_stack(tag_tuple, 2);
    arg_drop(2);
    arg_push(holder);
    d.constants = true;
    bool pushing = parser_pushing;
    parser_pushing = false;
    int r = evaluate_constants(holder);
    parser_pushing = pushing;
    if (tag_of(reader_stream) == tag_stream) select_source(reader_stream);
    arg_drop(1);
    if (r < 0) return abort_value;
    return go_on;
}

// `var` groups: the local slots, then arg: [params, locals].
Value parse_local_vars(Definition& d) {
    if (at_word(keyword_var)) {
        step(true);
        for (;;) {
            Value ending;
            bool dflt;
            int k = parse_group(group_var, &ending, &dflt);
            if (k == -2) return fail_marker();
            if (k < 0) return parse_error(keyword_var, err_bad_variable_list, void_value);
            if (k == 0) break;
            if (!mark_group(k, 0, false, 0)) return fail_marker();
            arg_drop(k);
            d.locals += k;
        }
    }
    tuple_from_work(d.locals);
    return go_on;
}

// `begin` statements `end` [name], then the function object in the symbol.
Value parse_body(Definition& d) {
    if (!at_word(syntax_begin)) {
        Value word = current_ident_symbol();
        if (cur() == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
        return parse_error(keyword_function, expected_text(syntax_begin), word ? word : void_value);
    }
    step(true);
    Value w;
    int n = parse_statements(&w);
    if (n < 0) return fail_marker();
    if (w != syntax_end) {
        arg_drop(n);
        return parse_error(keyword_function, err_syntax, void_value);
    }
    if (static_cast<std::int16_t>(stream_pending_token(reader_stream)) == TOK_IDENT) {
        if (std::strcmp(ident_buffer, symbol_name(d.name)) != 0) {
            arg_drop(n);
            step(false);
            return parse_error(keyword_function, err_syntax, void_value);
        }
        step(false);
    }
    Value body = make_object_from_stack(tag_seq, n);
    arg_drop(n);
    arg_push(body);  // arg: [params, locals, body]
    Value fn = make_function(d.params, d.omissible, d.locals);
    set_symbol_kind(d.name, d.has_var ? sym_function_var : sym_function);
    set_symbol_value(d.name, fn);
    return d.name;
}

}  // namespace

Value parse_definition() {
    if (parser_test(IN_DEFINITION)) {
        step(false);
        return parse_error(syntax_error_symbol, err_nested_definition, void_value);
    }
    Definition d;
    parser_set(IN_DEFINITION);
    slot_counter = 0;
    marked_count = 0;
    if (Value r = parse_function_name(d)) return r;
    if (Value r = parse_parameters(d)) return r;
    if (Value r = parse_result_type()) return r;
    if (Value r = parse_external()) return r;
    if (Value r = parse_local_consts(d)) return r;
    if (Value r = parse_local_vars(d)) return r;
    return parse_body(d);
}
