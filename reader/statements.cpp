// Statement lists, loops, if, the keyword dispatch and write; the helpers
// that declarations.cpp and definitions.cpp share.
#include "reader/statements.h"

#include <cstring>

#include "core/errors.h"
#include "core/names.h"
#include "output/print.h"
#include "reader/parse_internal.h"
#include "reader/parser.h"

// --- small helpers --------------------------------------------------------------------------
Value fail_marker() { return syntax_error_symbol; }

// The text lives in one static buffer, so it holds only until the next call; pass it to a report
// at once and never keep two results. A zero word gives just " expected".
const char* expected_text(Value word) {
    static char buf[64];
    const char* name = word ? symbol_name(word) : "";
    std::size_t n = std::strlen(name);
    // Clipping bounds the copy: 40 characters, the 9 of " expected" and the closing 0 make 50
    // bytes, which fit in the 64 of buf.
    if (n > 40) n = 40;
    std::memcpy(buf, name, n);
    std::strcpy(buf + n, " expected");
    return buf;
}

// At the end of input the report is the general end-of-file error instead of the missing word, so
// context is not used there.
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

// Zero counts as no word, and the test comes first so that symbol_kind_of is never asked about it.
bool is_word_kind(Value sym) { return sym && symbol_kind_of(sym) == sym_syntax_word; }

// Turns the top n entries of work_stack into one tuple. They are copied to arg_stack and reversed
// there, so a, b, c lies as c, b, a when the object is built. The work entries are given up only
// after that, and the tuple ends up both returned and pushed.
Value tuple_from_work(int n) {
    Value* src = work_top - n + 1;
    for (int i = 0; i < n; ++i) arg_push(src[i]);
    reverse_top(n);
    Value t = make_object_from_stack(tag_tuple, n);
    arg_drop(n);
    work_top -= n;
    arg_push(t);
    return t;
}

// Like tuple_from_work, but the n entries are already on arg_stack and are replaced by the tuple,
// so the stack changes by 1 - n entries.
Value tuple_from_args(int n) {
    reverse_top(n);
    Value t = make_object_from_stack(tag_tuple, n);
    arg_drop(n);
    arg_push(t);
    return t;
}

// --- statement lists -------------------------------------------------------------------------------
int parse_statements(Value* word) {
    ArgMark mark;  // the statements stay pushed only when the list is complete
    int n = 0;
    *word = 0;
    for (;;) {
        int t = cur();
        if (t == TOK_SEMICOLON) {
            // Semicolons are skipped wherever a statement could start, so empty statements add
            // nothing to n.
            step(true);
            continue;
        }
        if (t == TOK_IDENT) {
            Value sym = current_ident_symbol();
            if (is_word_kind(sym)) {
                step(false);
                *word = sym;
                // Without keep() the mark would pop the n statements on return, and the caller
                // would build its node from whatever lies below them.
                mark.keep();
                return n;
            }
        }
        if (t == TOK_EOF) {
            report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return -1;
        }
        if (t == TOK_STOP) {
            // The full stop closes the whole input: the list can never end.
            report_read_error(syntax_error_symbol, "tok", make_fixnum(TOK_STOP));
            return -1;
        }
        Value st = parse_expression(reader_stream, 0);
        if (failed(st)) { return -1; }
        arg_push(st);
        ++n;
        // t is still the token the statement began with. When a help statement leaves TOK_HELP as
        // the current token, it is stepped over here, or the next round would start another
        // statement on it.
        if (t == TOK_HELP && cur() == TOK_HELP) step(false);
    }
}

// --- while, for, if -----------------------------------------------------------------------------------

// The statements of a loop up to its `end`, then the loop node over the
// head entries already pushed and the statements.  The caller's mark pops
// them.
static Value finish_loop(Value keyword, int head, unsigned tag) {
    // The statements must lie directly above the head entries, as one run of n + head. For a while
    // loop with two statements the stack holds c, s1, s2; reversed it is s2, s1, c, and the node
    // takes all 3.
    Value w;
    int n = parse_statements(&w);
    if (n < 0) return fail_marker();
    if (w != syntax_end) return parse_error(keyword, expected_text(syntax_end), void_value);
    reverse_top(n + head);
    return make_object_from_stack(tag, n + head);
}

Value parse_while() {
    ArgMark mark;
    step(false);
    Value c = parse_expression(reader_stream, 0);
    if (failed(c)) return c;
    // Pushed before the body is read: parsing may collect, and finish_loop counts this condition
    // as its single head entry.
    arg_push(c);
    if (!expect_word(keyword_while, syntax_do)) return fail_marker();
    return finish_loop(keyword_while, 1, tag_while);
}

Value parse_for() {
    ArgMark mark;
    int t = step(true);
    Value var = 0;
    if (t == TOK_IDENT) {
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        // Inside a definition the name is resolved through local_reference. A local, or a symbol
        // that is unbound or a variable, can be the loop variable; no reference at all is reported
        // as undeclared. Whatever else is found leaves var at 0 and ends in the "symbol expected"
        // report below.
        if (parser_test(IN_DEFINITION) && kind < 16) {
            Value ref = local_reference(sym);
            if (ref &&
                (tag_of(ref) == tag_local ||
                 (tag_of(ref) == tag_symbol && (kind == sym_unbound || kind == sym_variable))))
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
    // First of the four head entries, pushed in the order variable, start, limit, step.
    // finish_loop is told 4, so every path to it must push exactly these.
    arg_push(var);
    if (step(true) != TOK_ASSIGN) { return parse_error(keyword_for, err_syntax, void_value); }
    step(true);
    Value start = parse_expression(reader_stream, 0);
    if (failed(start)) return start;
    arg_push(start);
    if (!expect_word(keyword_for, syntax_to)) return fail_marker();
    Value limit = parse_expression(reader_stream, 0);
    if (failed(limit)) return limit;
    arg_push(limit);
    if (at_word(syntax_do)) {
        step(true);
        // A loop without `by` gets an explicit step of 1, which keeps the head at four entries.
        arg_push(make_fixnum(1));
    } else if (at_word(syntax_by)) {
        step(true);
        Value by = parse_expression(reader_stream, 0);
        if (failed(by)) return by;
        arg_push(by);
        if (!expect_word(keyword_for, syntax_do)) return fail_marker();
    } else {
        return parse_error(keyword_for, expected_text(syntax_do), void_value);
    }
    return finish_loop(keyword_for, 4, tag_for);
}

// Each branch leaves two entries, its condition and its statement sequence, and one last entry
// stands for the else part. With one `elsif` and no `else` the stack is c1, s1, c2, s2,
// void_value: k = 2 and the node takes 2 * 2 + 1 = 5.
Value parse_if() {
    ArgMark mark;
    step(false);
    int k = 0;
    for (;;) {
        Value c = parse_expression(reader_stream, 0);
        if (failed(c)) return c;
        arg_push(c);
        if (!expect_word(keyword_if, syntax_then)) return fail_marker();
        Value w;
        int n = parse_statements(&w);
        if (n < 0) { return parse_error(keyword_if, expected_text(syntax_end), void_value); }
        // The sequence is built while its statements are still pushed, and only then takes their
        // place, so a branch of any length ends as one entry. Unlike in finish_loop, the entries
        // are not reversed first.
        Value seq = make_object_from_stack(tag_seq, n);
        arg_drop(n);
        arg_push(seq);
        ++k;
        // parse_statements has already stepped over `elsif`, so the next condition is the current
        // token.
        if (w == syntax_elsif) continue;
        if (w == syntax_else) {
            Value w2;
            int m = parse_statements(&w2);
            if (m < 0 || w2 != syntax_end) { return parse_error(keyword_if, expected_text(syntax_end), void_value); }
            Value e = make_object_from_stack(tag_seq, m);
            arg_drop(m);
            arg_push(e);
            break;
        }
        if (w == syntax_end) {
            // Fills the else place, so the node has an odd number of entries with or without an
            // `else`.
            arg_push(void_value);
            break;
        }
        // The branch ended at some other syntax word, such as `do`, which is passed on as the
        // detail of the report.
        return parse_error(keyword_if, err_syntax, w);
    }
    reverse_top(2 * k + 1);
    Value node = make_object_from_stack(tag_if, 2 * k + 1);
    return node;
}

// --- keyword dispatch ------------------------------------------------------------------------------------------------
static Value builtin_of_keyword(Value keyword, Value fallback) {
    Value v = symbol_value(keyword);
    if (tag_of(v) == tag_symbol && is_builtin_kind(symbol_kind_of(v))) return v;
    return fallback;
}

static Value parse_write(Value keyword) {
    ArgMark mark;
    Value fn = builtin_of_keyword(keyword, keyword == writeln_keyword ? writeln_symbol : write_symbol);
    step(false);
    // The parentheses are required, even for an empty argument list.
    if (cur() != TOK_LPAREN) return parse_error(keyword, err_lparen_expected, void_value);
    step(true);
    int n = 0;
    if (cur() != TOK_RPAREN) {
        for (;;) {
            Value e = parse_expression(reader_stream, 0);
            if (failed(e)) return e;
            arg_push(e);
            int fields = 0;
            // Each `:` adds a field to the item before it. For x:8:2 the stack goes from x, 8, 2
            // to x, (8, 2) and then to one format call over both, so the item still counts once in
            // n.
            while (cur() == TOK_COLON) {
                step(true);
                Value f = parse_expression(reader_stream, 0);
                if (failed(f)) return f;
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
            if (t == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return parse_error(syntax_error_symbol, err_rparen_expected, void_value);
        }
    }
    step(false);
    // n counts written items, not their fields. The closing parenthesis is already behind us when
    // the arity is checked.
    if (check_arity(fn, n) == 0) { return parse_error(fn, err_arg_count, void_value); }
    Value node = make_n_node(symbol_kind_of(fn) == sym_special ? tag_special_calln : tag_builtin_calln, fn, n);
    return node;
}

Value parse_keyword(Value sym, bool* complete) {
    *complete = true;
    // Pops the operand that `not` and `return` push for their call node. The returned node is then
    // on no stack, so a caller must push it before anything can collect, as parse_statements does.
    ArgMark mark;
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
        return node;
    }
    if (sym == keyword_return) {
        step(false);
        Value e;
        Value next = current_ident_symbol();
        // `return` directly before a syntax word or the closing full stop
        // returns nothing; it must not swallow the `end` of its list.
        if (cur() == TOK_STOP || is_word_kind(next)) {
            // A bare `return` still becomes a call with one argument, void_value.
            e = void_value;
        } else {
            e = parse_expression(reader_stream, 0);
            if (failed(e)) return e;
        }
        arg_push(e);
        Value node = make_call_node(builtin_of_keyword(keyword_return, return_symbol), 1);
        return node;
    }
    if (sym == keyword_exit) {
        step(false);
        // No argument and no pushed entry: the result is the symbol itself, retagged as a call
        // without arguments. `break` works the same way.
        return with_tag(exit_symbol, tag_call0);
    }
    if (sym == keyword_break) {
        step(false);
        return with_tag(break_symbol, tag_call0);
    }
    if (sym == write_keyword || sym == writeln_keyword) return parse_write(sym);
    // A keyword with no rule above is stepped over before the report, so reading does not resume
    // on the same token.
    step(false);
    return parse_error(syntax_error_symbol, "", sym);
}
