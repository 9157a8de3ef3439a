// The expression parser and the unit reader.
#include "reader/parser.h"

#include "arith/bits.h"
#include "arith/integer.h"
#include "console/console.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/records.h"
#include "output/text.h"
#include "reader/parse_internal.h"
#include "reader/scanner.h"
#include "reader/statements.h"

// Builds code nodes from the tokens of one stream and runs every statement of a unit but the last.
// read_unit calls parse_expression once per statement; that gets an operand from parse_primary,
// keeps it in one arg_stack slot and wraps it in postfix and infix nodes until a token does not
// fit. The routines share the scanner's current token as their only lookahead, so each must step
// past what it has used. They also share reader_stream and the parser_state flags, which change
// how identifiers are resolved. A failure is reported where it is found and travels up as a marker
// value until read_unit skips the line.
unsigned parser_state = 0;
int slot_counter = 0;
Value syntax_error_symbol = 0;
Value history_marker = 0;
Value reader_stream = 0;

// --- shared helpers -----------------------------------------------------------------------
Value parse_error(Value context, const char* message, Value value) {
    report_read_error(context, message, value);
    return syntax_error_symbol;
}

Value parse_error(Value context, int code, Value value) { return parse_error(context, error_messages[code], value); }

// The flag is cleared only around eval and put back even when eval aborts, since the caller is
// still in the middle of parsing and will push more partial results.
Value parse_eval(Value* place) {
    bool pushing = parser_pushing;
    parser_pushing = false;
    Value v = eval(place);
    parser_pushing = pushing;
    if (tag_of(reader_stream) == tag_stream) select_source(reader_stream);
    return v;
}

// Swaps inwards from both ends. With n of 0 or 1, lo is not below hi at the start, so nothing
// moves.
void reverse_top(int n) {
    Value* lo = arg_top - n + 1;
    Value* hi = arg_top;
    while (lo < hi) {
        Value t = *lo;
        *lo++ = *hi;
        *hi-- = t;
    }
}

Value make_n_node(unsigned tag, Value fn, int n) {
    Cell* cells;
    // Two cells come before the arguments: the function and the count.
    Value node = heap_alloc(tag, n + 2, &cells);
    cells[0] = fn;
    cells[1] = make_fixnum(static_cast<std::uint16_t>(n));
    // arg_at(0) is the top entry, so the index runs backwards to keep source order. With n = 3,
    // cells[2] gets arg_at(2), the first argument, and cells[4] gets arg_at(0), the last.
    for (int i = 0; i < n; ++i) cells[2 + i] = arg_at(n - 1 - i);
    return node;
}

// A callee that is not a symbol has no arity to check, so its node simply records the count. For a
// symbol, check_arity decides: 0 refuses the count, 255 asks for a node that stores the count, and
// other results go to make_call_node.
Value build_call(Value fn, int n) {
    if (tag_of(fn) != tag_symbol) return make_n_node(tag_call, fn, n);
    int arity = check_arity(fn, n);
    if (arity == 0) return parse_error(fn, err_arg_count, void_value);
    unsigned kind = symbol_kind_of(fn);
    if (arity == 255) return make_n_node(kind == sym_special ? tag_special_calln : tag_builtin_calln, fn, n);
    return make_call_node(fn, n);
}

// Only looks the name up and never creates a symbol, so testing for a word leaves the symbol table
// unchanged.
Value current_ident_symbol() {
    if (cur() != TOK_IDENT) return 0;
    SymbolLookup l = lookup_symbol(ident_buffer);
    return l.found ? l.sym : 0;
}

bool at_word(Value word) { return word != 0 && current_ident_symbol() == word; }

// The mark is one number split into bands, tested from low to high: below mark_local_const a local
// (mark 1 is slot 0), then constants up to mark_var_param, that value itself for an external name,
// and above it by-reference parameters (mark_var_param + 1 is index 0). The order of the tests
// matters, because each relies on the earlier ones having removed the lower bands.
Value local_reference(Value sym) {
    unsigned mark = slot_mark(sym);
    if (mark == 0) return 0;
    if (mark < mark_local_const) return make_word(tag_local, 0, mark - 1);
    if (mark < mark_var_param) {
        unsigned i = mark - mark_local_const;
        // While the local constants themselves are being read, a constant stays a reference by
        // index; its value is inlined only outside that phase.
        if (parser_test(IN_LOCAL_CONST)) return make_word(tag_const_ref, 0, i);
        Value table = symbol_value(const_holder);
        // The tuple's header word is at address 0, so element i is at 1 + i. An index the table
        // does not cover falls back to the reference below.
        if (tag_of(table) == tag_tuple && i < header_count(*value_address(table))) return value_address(table)[1 + i];
        return make_word(tag_const_ref, 0, i);
    }
    if (mark == mark_var_param) {
        if (symbol_kind_of(sym) == sym_constant) return symbol_value(sym);
        return sym;
    }
    return make_word(tag_var_param, 0, mark - mark_var_param - 1);
}

// --- binding powers ----------------------------------------------------------------------------
static int binding_power(int code) {
    // A higher power binds tighter. With the codes TOK_OR (200) and TOK_AND (300), `a or b and c`
    // groups as `a or (b and c)`. The ranges cover 300 to 540 without a gap and are tested before
    // TOK_NEGATE and TOK_POWER, so those two codes must lie outside them to get their own powers.
    // A result of -1 means the code is no infix operator.
    if (code == TOK_ASSIGN) return 10;
    if (code == TOK_OR) return 200;
    if (code == TOK_AND) return 300;
    if (code >= 300 && code <= 399) return 500;
    if (code >= 400 && code <= 410) return 1000;
    if (code >= 411 && code <= 540) return 2000;
    if (code == TOK_NEGATE) return 2500;
    if (code == TOK_POWER) return 3000;
    return -1;
}

static bool is_infix_token(int t) {
    switch (t) {
    case TOK_ASSIGN:
    case TOK_EQ:
    case TOK_NE:
    case TOK_LT:
    case TOK_LE:
    case TOK_GT:
    case TOK_GE:
    case TOK_PLUS:
    case TOK_MINUS:
    case TOK_STAR:
    case TOK_SLASH:
    case TOK_POWER:
        return true;
    default:
        return false;
    }
}

// --- combine -------------------------------------------------------------------------------------
Value combine(Value op) {
    Value left = arg_at(1);
    // `x ** y mod n` becomes one three-argument call instead of a power node inside a mod node.
    // Parentheses leave no trace in the nodes, so `(x ** y) mod n` is rewritten as well.
    if (op == mod_symbol && mod_power_symbol && tag_of(left) == tag_builtin_call2 &&
        value_address(left)[0] == power_symbol) {
        Cell* c = value_address(left);
        Value x = c[1], y = c[2];
        Value n = arg_at(0);
        // The three operands go on top of the original pair, which stays in place because the
        // caller removes it.
        arg_push(x);
        arg_push(y);
        arg_push(n);
        Value node = make_call_node(mod_power_symbol, 3);
        arg_drop(3);
        return node;
    }
    // Two operands with tags from tag_string upwards are evaluated at once. A power is left
    // unfolded even then, because the rewrite above must still find its node when a mod follows.
    if (op != power_symbol && tag_of(arg_at(1)) >= tag_string && tag_of(arg_at(0)) >= tag_string) {
        Value node = make_call_node(op, 2);
        // parse_eval needs a stack slot, not a C++ local. Its result may be abort_value, which
        // parse_expression checks for.
        arg_push(node);
        Value v = parse_eval(arg_top);
        arg_drop(1);
        return v;
    }
    return make_call_node(op, 2);
}

// --- argument lists ----------------------------------------------------------------------------------
int parse_arguments(int closing) {
    ArgMark mark;
    // Line ends are skipped after the opening bracket and after a comma, so a list can be broken
    // there. After the closing bracket they count again, because one may end the statement.
    step(true);
    int n = 0;
    if (cur() == closing) {
        step(false);
        return 0;
    }
    for (;;) {
        Value e = parse_expression(reader_stream, 0);
        if (failed(e)) { return -1; }
        arg_push(e);
        ++n;
        int t = cur();
        if (t == TOK_COMMA) {
            step(true);
            // A comma must be followed by another expression: in `f(a,)` the closing bracket
            // reaches parse_primary and is reported there.
            continue;
        }
        if (t == closing) break;
        if (t == TOK_EOF) parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
        else parse_error(syntax_error_symbol, err_rparen_expected, void_value);
        return -1;
    }
    step(false);
    // Without this call the mark would drop the arguments on return; the failure paths depend on
    // exactly that.
    mark.keep();
    return n;
}

// --- postfix forms --------------------------------------------------------------------------------------
static Value help_builtin() {
    SymbolLookup l = lookup_symbol("help");
    return l.found ? l.sym : void_value;
}

// The call with the function at *slot; the current token is '('.
static Value parse_call(Value* slot) {
    Value fn = *slot;
    // A type name in call position stands for its conversion function. Only the three types below
    // have one; another type is refused as a function name.
    if (tag_of(fn) == tag_symbol && symbol_kind_of(fn) == sym_type) {
        Value conv = 0;
        if (fn == integer_type) conv = integer_conv_symbol;
        else if (fn == string_type_symbol) conv = string_conv_symbol;
        else if (fn == byte_string_type_symbol) conv = byte_string_conv_symbol;
        if (!conv) {
            step(false);
            return parse_error(void_value, err_bad_function_name, fn);
        }
        fn = conv;
        *slot = fn;
    }
    // help_builtin gives void_value when the name is not found, so the second test keeps a void
    // callee from passing as help.
    bool help = fn == help_builtin() && fn != void_value;
    // Under this flag parse_identifier returns bare symbols, so help can receive a keyword or an
    // undeclared name. It is cleared before n is checked, so a failed list does not leave it set.
    if (help) parser_set(IN_HELP_ARGS);
    int n = parse_arguments(TOK_RPAREN);
    if (help) parser_clear(IN_HELP_ARGS);
    if (n < 0) return syntax_error_symbol;
    // The function is read again from its slot, because parsing the arguments may have collected.
    Value node = build_call(*slot, n);
    arg_drop(n);
    return node;
}

// Indexing of the value at *slot; the current token is '['.
static Value parse_index(Value* slot) {
    (void)slot;
    ArgMark mark;
    step(true);
    Value i = parse_expression(reader_stream, 0);
    if (failed(i)) return i;
    arg_push(i);
    bool range = false;
    if (cur() == TOK_RANGE) {
        range = true;
        step(true);
        Value j;
        if (cur() == TOK_RBRACKET) {
            // An open range such as `a[i..]` gets syntax_end as its upper bound.
            j = syntax_end;
        } else {
            j = parse_expression(reader_stream, 0);
            if (failed(j)) { return j; }
        }
        arg_push(j);
        // The two bounds are replaced by a single pair, so that plain and range indexing both
        // leave exactly one entry above the indexed value, as the two-operand node below requires.
        Value p = make_call_node(pair_symbol, 2);
        arg_drop(2);
        arg_push(p);
    }
    if (cur() != TOK_RBRACKET) {
        if (cur() == TOK_EOF) return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
        return parse_error(syntax_error_symbol, err_rbracket_expected, void_value);
    }
    step(false);
    // The indexed value lies directly below the index on the stack.
    Value node = make_call_node(range ? subarray_symbol : index_symbol, 2);
    return node;
}

static Value parse_field() {
    int t = step(false);
    Value field = 0;
    if (t == TOK_IDENT) {
        // The name is looked up, not created: a field name that no symbol has yet is an error.
        SymbolLookup l = lookup_symbol(ident_buffer);
        if (l.found) field = l.sym;
    }
    if (!field) return parse_error(record_type_symbol ? record_type_symbol : void_value, err_bad_field, void_value);
    arg_push(field);
    Value node = make_call_node(field_symbol, 2);
    arg_drop(1);
    step(false);
    return node;
}

// --- expressions --------------------------------------------------------------------------------------------
Value parse_expression(Value, int min_power) {
    check_depth();
    ArgMark mark;
    bool complete = false;
    Value left = parse_primary(reader_stream, &complete);
    // A complete statement takes no operators, so the loop below is skipped and the following
    // token is left for the caller.
    if (complete || failed(left)) return left;
    arg_push(left);
    // This slot holds the left operand for the whole loop. Each round replaces its content with
    // the larger node, and it must be the top entry whenever a postfix form is read.
    Value* slot = arg_top;
    for (;;) {
        int t = cur();
        int code;
        Value op;
        if (t == TOK_IDENT) {
            SymbolLookup l = lookup_symbol(ident_buffer);
            if (!l.found || l.kind != sym_infix_word) break;
            op = symbol_value(l.sym);
            // The upper 16 bits hold the operator code that binding_power takes.
            code = static_cast<int>(symbol_extra(l.sym) >> 16);
            // The word's own extra cell, else the one of its builtin.
            if (code == 0 && tag_of(op) == tag_symbol) code = static_cast<int>(symbol_extra(op) >> 16);
        } else if (is_infix_token(t)) {
            code = t;
            op = token_operator(t);
        } else if (t == TOK_LPAREN) {
            // The postfix forms are not compared with min_power, so they bind tighter than any
            // infix operator: in `a ** b[1]` the index belongs to b.
            Value node = parse_call(slot);
            if (failed(node)) return node;
            *slot = node;
            continue;
        } else if (t == TOK_LBRACKET) {
            Value node = parse_index(slot);
            if (failed(node)) return node;
            *slot = node;
            continue;
        } else if (t == TOK_FIELD_DOT) {
            Value node = parse_field();
            if (failed(node)) return node;
            *slot = node;
            continue;
        } else if (t == TOK_CARET) {
            Value node = make_call_node(deref_symbol, 1);
            *slot = node;
            step(true);
            continue;
        } else {
            break;
        }
        int p = binding_power(code);
        // An operator weaker than min_power is left as the current token for an outer call, which
        // combines its own operands first.
        if (p < 0 || p < min_power) break;
        if (p == min_power) {
            // Operators of power 500 do not chain. In `a < b < c` the right side of the first is
            // parsed with min_power 500, meets the second at the same power and reports an error.
            if (p == 500) {
                step(false);
                return parse_error(syntax_error_symbol, "", op);
            }
            // At equal power the lowest bit of the code picks the grouping. For `a op b op c`, an
            // even code stops here, so the outer call builds `(a op b) op c`; an odd code goes on
            // and builds `a op (b op c)`.
            if ((code & 1) == 0) break;
        }
        step(false);
        Value right = parse_expression(reader_stream, p);
        if (failed(right)) return right;
        // parse_primary returns eof_symbol at the end of input without a report, so an operator
        // with no right operand has to be reported here.
        if (right == eof_symbol && cur() == TOK_EOF) {
            return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
        }
        arg_push(right);
        Value r = combine(op);
        // combine pops nothing; this drops the right operand and makes the left slot the top
        // again.
        arg_top = slot;
        if (r == abort_value) return r;
        *slot = r;
    }
    Value r = *slot;
    return r;
}

// --- primaries ------------------------------------------------------------------------------------------------
// Pushes v, scans the next token (line ends significant), pops it again: the
// terminal routine may collect while it fetches a line.
static Value scanned(Value v) {
    arg_push(v);
    step(false);
    return arg_pop();
}

static Value parse_identifier(bool* complete) {
    std::uint8_t kind = 0;
    Value sym = intern_symbol(ident_buffer, &kind);
    *complete = false;
    // This test comes before the others, so within help arguments neither slot marks nor keywords
    // have an effect.
    if (parser_test(IN_HELP_ARGS)) return scanned(sym);
    // Inside a definition a name of kind below 16 must have a slot mark, be a function or be
    // followed by `(`. The last case allows a call of a function that is not defined yet.
    if (parser_test(IN_DEFINITION) && kind < 16) {
        Value ref = local_reference(sym);
        if (ref) return scanned(ref);
        if (kind == sym_function) return scanned(sym);
        // The symbol stays on the stack while the next token is scanned, since fetching a line may
        // collect.
        arg_push(sym);
        step(true);
        sym = arg_pop();
        if (cur() == TOK_LPAREN) return sym;
        return parse_error(keyword_function, err_undeclared_variable, sym);
    }
    if (kind == sym_keyword) return parse_keyword(sym, complete);
    return scanned(sym);
}

Value parse_primary(Value, bool* complete) {
    *complete = false;
    int t = cur();
    switch (t) {
    case TOK_LPAREN:
    case TOK_LBRACE: {
        int n = parse_arguments(t == TOK_LPAREN ? TOK_RPAREN : TOK_RBRACE);
        if (n < 0) return syntax_error_symbol;
        // One expression in parentheses is plain grouping. `()`, `(a, b)` and a braced list of any
        // length, even `{a}`, become vector calls.
        if (n == 1 && t == TOK_LPAREN) return arg_pop();
        Value node = make_n_node(tag_builtin_calln, vector_symbol, n);
        arg_drop(n);
        return node;
    }
    case TOK_RPAREN:
    case TOK_RBRACE:
        step(false);
        return parse_error(syntax_error_symbol, err_unexpected_rparen, void_value);
    case TOK_SEMICOLON:
        *complete = true;
        step(false);
        return void_value;
    case TOK_STOP:
        *complete = true;
        // The token is not stepped over here; read_unit needs to see it to end the unit.
        return void_value;
    case TOK_HISTORY: {
        // Taken before the next step, which scans into the shared token buffers. A zero second
        // byte gives 1, one further `!` gives 2 and two give 3; any other byte is itself the
        // count.
        int n = ident_buffer[1] == 0
            ? 1
            : (ident_buffer[1] == '!' ? (ident_buffer[2] == '!' ? 3 : 2) : static_cast<unsigned char>(ident_buffer[1]));
        int next = step(false);
        if (next != TOK_EOL && next != TOK_EOF) {
            // "a != b" scans as a history reference followed by "=".
            if (n == 1 && next == TOK_EQ)
                return parse_error(syntax_error_symbol, "not-equal is written /=, as in a /= b", void_value);
            return parse_error(syntax_error_symbol, "a history reference must end its line", void_value);
        }
        set_symbol_value(history_marker, make_fixnum(static_cast<std::uint16_t>(n)));
        *complete = true;
        return history_marker;
    }
    case TOK_HELP:
        // Inside a definition the help token is passed over and the operand after it is parsed in
        // its place.
        if (parser_test(IN_DEFINITION)) {
            step(false);
            return parse_primary(reader_stream, complete);
        }
        *complete = true;
        if (!is_builtin_kind(symbol_kind_of(help_builtin()))) return void_value;
        return make_n_node(tag_special_calln, help_builtin(), 0);
    case TOK_PLUS:
        step(false);
        return parse_primary(reader_stream, complete);
    case TOK_MINUS: {
        step(false);
        // Power 2500 lies below TOK_POWER's 3000, so `-a ** b` means `-(a ** b)`.
        Value operand = parse_expression(reader_stream, binding_power(TOK_NEGATE));
        if (failed(operand)) return operand;
        if (operand == eof_symbol && cur() == TOK_EOF)
            return parse_error(syntax_error_symbol, err_unexpected_eof, void_value);
        // Negation is built as zero minus the operand, so combine can fold a constant operand
        // straight away.
        arg_push(zero_value);
        arg_push(operand);
        Value r = combine(minus_symbol);
        arg_drop(2);
        return r;
    }
    case TOK_CHAR:
        return scanned(make_char(static_cast<unsigned char>(text_buffer[0])));
    case TOK_INTEGER:
    case TOK_FLOAT:
    case TOK_BYTES: {
        Value v = literal_value(t);
        if (v == abort_value) {
            // Moves past the literal that failed, so that recovery starts at the token after it.
            step(false);
            return v;
        }
        return scanned(v);
    }
    case TOK_STRING:
        return scanned(make_string(tag_string, text_buffer, text_length));
    case TOK_IDENT:
        return parse_identifier(complete);
    case TOK_EOF:
        return eof_symbol;
    default:
        step(false);
        return parse_error(syntax_error_symbol, "tok", make_fixnum(static_cast<std::uint16_t>(t)));
    }
}

// --- error recovery --------------------------------------------------------------------------------------------
void skip_to_line_end(Value) {
    // The pending token may already be the line end (pending 0): then the
    // line is over and nothing more is read.
    if (tag_of(reader_stream) == tag_stream) select_source(reader_stream);
    // The token comes from the stream's own record. When reader_stream is no stream, TOK_EOF
    // stands in and nothing is read.
    int pending = tag_of(reader_stream) == tag_stream ? static_cast<std::int16_t>(stream_pending_token(reader_stream))
                                                      : static_cast<int>(TOK_EOF);
    if (pending != TOK_EOL && pending != TOK_EOF) {
        for (;;) {
            int t = step(false);
            if (t == TOK_EOL || t == TOK_EOF) break;
        }
    }
    if (reader_stream == stdin_stream) console_force_input();
}

// --- units -----------------------------------------------------------------------------------------------------
static bool is_exit_node(Value v) { return exit_symbol && v == with_tag(exit_symbol, tag_call0); }

// Leaves read_unit: stacks back to their entry level, the previous reader
// stream selected again.
static Value unit_return(Value* a0, Value* w0, bool pushing, Value result) {
    // read_unit's first push put the previous stream at w0[1], so it is fetched before the stacks
    // are cut back. This lets a unit read during another one, as when a statement loads a file,
    // hand the outer stream back.
    reader_stream = w0[1];
    work_top = w0;
    arg_top = a0;
    parser_pushing = pushing;
    if (tag_of(reader_stream) == tag_stream) select_source(reader_stream);
    return result;
}

Value read_unit(Value stream, int mode) {
    Value* a0 = arg_top;
    Value* w0 = work_top;
    bool pushing = parser_pushing;
    // Kept on work_stack directly below the statements; unit_return expects it there.
    work_push(reader_stream);
    reader_stream = stream;
    select_source(stream);
    Value* first = work_top + 1;  // the statements collected
    int count = 0;
    bool go_on = false;  // file mode: the decision after the previous statement
    parser_pushing = true;
    for (;;) {
        Value st = parse_expression(reader_stream, 0);
        if (failed(st)) {
            skip_to_line_end(reader_stream);
            return unit_return(a0, w0, pushing, abort_value);
        }
        if (st == eof_symbol && cur() == TOK_EOF) {
            // Input that ends after some statements still yields those as a unit; the next call
            // then finds nothing and returns eof_symbol.
            if (count == 0) return unit_return(a0, w0, pushing, eof_symbol);
            break;
        }
        work_push(st);
        ++count;
        // An exit without arguments closes the unit at once, so nothing after it is parsed.
        if (is_exit_node(st)) break;
        if (count >= max_unit_statements) break;
        if (mode == READ_INTERACTIVE) {
            if (st == history_marker) {
                // A recall request counts only as the first statement of a unit; after another
                // statement it is an error and the whole unit is dropped.
                if (count == 1) break;
                report_read_error(syntax_error_symbol, "", history_marker);
                skip_to_line_end(reader_stream);
                return unit_return(a0, w0, pushing, abort_value);
            }
            int t = cur();
            if (t == TOK_SEMICOLON) {
                step(false);
                continue;
            }
            if (t == TOK_STOP || t == TOK_HELP) {
                step(false);
                break;
            }
            continue;
        }
        // File mode: a unit normally ends with its line.
        int pending = static_cast<std::int16_t>(stream_pending_token(reader_stream));
        // An identifier right after a statement continues the unit only if a separator was passed
        // earlier. `a b` stops after a, since count is 1; in `a; b c` the `;` has set go_on, so c
        // joins the unit.
        if (pending == TOK_IDENT) {
            if (count == 1) go_on = false;
            if (!go_on) break;
            continue;
        }
        // Only a separator or a line end is stepped over.  Any other token
        // (a number, string or bracket that starts the next line) begins
        // the next unit: stepping over it would lose it.
        if (pending != TOK_SEMICOLON && pending != TOK_STOP && pending != TOK_HELP && pending != TOK_EOL &&
            pending != TOK_EOF)
            break;
        int t = step(false);
        // For `a; b;` at the end of a line, the token after the first `;` is b, so reading goes
        // on; after the second it is the line end, so the unit closes with two statements.
        go_on = !(t == TOK_EOL || t == TOK_EOF);
        if (!go_on) break;
    }
    // Every statement but the last is evaluated here, in order.
    parser_pushing = false;
    // count is at least 1 here. The whole unit has been parsed by now, so in `a; b` the statement
    // b was read before a takes effect. An abort leaves the remaining statements unevaluated.
    for (int i = 0; i < count - 1; ++i) {
        Value v = eval(first + i);
        if (v == abort_value) return unit_return(a0, w0, pushing, abort_value);
    }
    if (tag_of(w0[1]) == tag_stream) select_source(reader_stream);
    Value last = first[count - 1];
    return unit_return(a0, w0, pushing, last);
}

// --- state and registration ---------------------------------------------------------------------------------------
void reset_parser() {
    // The flag is tested before parser_state is cleared below; in the other order the slot marks
    // would stay on the symbols and later names would resolve to slots of the abandoned
    // definition.
    if (parser_test(IN_DEFINITION)) {
        for (Cell* rec = next_symbol(true); rec; rec = next_symbol(false)) {
            // Only the lower 16 bits, the slot mark, are cleared; the upper half of the cell keeps
            // its content.
            if (header_kind(*rec) < 16) rec[4] &= 0xFFFF0000u;
        }
        statements_reset();
        evaluate_constants(void_value);
    }
    parser_state = 0;
    slot_counter = 0;
    parser_pushing = false;
    reader_stream = stdin_stream;
    scanner_discard_terminal_line();
}

void parser_register() {
    syntax_error_symbol = make_self_symbol("syntax error", sym_system);
    // An existing recall_selector is shared, so that read_unit's identity test and the recall code
    // meet the same symbol; otherwise one is made with the initial count 1.
    history_marker =
        recall_selector ? recall_selector : make_internal_symbol("!", sym_system, make_fixnum(1), none_value);
    // Registered as a root because the variable lies outside both stacks and the collector would
    // not otherwise see the stream it holds.
    heap_add_root(&reader_stream);
    reader_stream = stdin_stream;
    reset_parser_hook = reset_parser;
}
