// Function and procedure definitions.
#include "reader/statements.h"

#include <cstring>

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
