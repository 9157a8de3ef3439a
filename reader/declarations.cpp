// Name groups, type specifications and the var, const and type sections.
#include "reader/statements.h"

#include <cstring>

#include "arith/float.h"
#include "core/errors.h"
#include "core/names.h"
#include "data/arrays.h"
#include "data/records.h"
#include "reader/parse_internal.h"
#include "reader/parser.h"

// --- name groups ------------------------------------------------------------------------------------------

int parse_group(GroupMode mode, Value* ending, bool* had_default) {
    // The mark puts both stacks back on every return that doesn't reach keep(), so callers find
    // names and prototypes only after a positive result. A result of 0 means a reserved word came
    // first and is in *ending, -1 is a syntax failure still to be reported by the caller, and -2
    // is an end of input already reported here.
    StackMark mark;
    *ending = 0;
    *had_default = false;
    int k = 0;
    int t;
    for (;;) {
        t = cur();
        if (t == TOK_EOF) {
            report_read_error(syntax_error_symbol, err_unexpected_eof, void_value);
            return -2;
        }
        if (t != TOK_IDENT) return -1;
        std::uint8_t kind = 0;
        Value sym = intern_symbol(ident_buffer, &kind);
        // Kinds above 15 are reserved words. One ends the list of groups only where a group could
        // start; after a comma, as in "a, end", it is a failure. The word stays the current token.
        if (kind > 15) {
            if (k == 0) {
                *ending = sym;
                return 0;
            }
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
    // A group with neither a type nor an initial value gets zero_value as its prototype.
    Value proto = zero_value;
    if (t == TOK_COLON) {
        step(true);
        proto = parse_type();
        if (failed(proto)) return -1;
    } else if (t == TOK_ASSIGN) {
        // An initial value belongs to a single name, so "a, b := 1" fails here.
        if (k != 1) return -1;
        step(true);
        Value e = parse_expression(reader_stream, 0);
        if (failed(e)) return -1;
        // A parameter default is evaluated once, while the definition is read. In the other modes
        // the unevaluated expression itself becomes the prototype.
        if (mode == group_param) {
            arg_push(e);
            e = parse_eval(arg_top);
            arg_drop(1);
            if (e == abort_value) return -1;
        }
        proto = e;
        *had_default = true;
    }
    // One prototype per name keeps the two stacks parallel: "a, b: real" pushes a and b on
    // arg_stack and the same prototype twice on work_stack.
    for (int i = 0; i < k; ++i) work_push(proto);
    t = cur();
    // A semicolon is consumed below, but a reserved word or the closing parenthesis stays current,
    // because the caller decides on it.
    bool complete = t == TOK_SEMICOLON || (t == TOK_IDENT && is_word_kind(current_ident_symbol())) ||
        (mode == group_param && t == TOK_RPAREN);
    if (complete) {
        if (t == TOK_SEMICOLON) step(true);
        mark.keep();
        return k;
    }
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
    // The 65 passes let a chain of up to 64 type names reach its constructor call; a longer or
    // circular chain sets too_deep.
    Value v = target;
    for (int steps = 0; steps <= 64; ++steps) {
        if (tag_of(v) == tag_symbol) {
            if (symbol_kind_of(v) != sym_user_type) return 0;
            v = symbol_value(v);
            continue;
        }
        // A record type is stored as the call node parse_type builds: cell 0 is the constructor
        // symbol and cell 1 the descriptor.
        if ((tag_of(v) == tag_builtin_call1 || tag_of(v) == tag_special_call1) &&
            value_address(v)[0] == record_ctor_symbol)
            return value_address(v)[1];
        return 0;
    }
    *too_deep = true;
    return 0;
}

// An optional "[n]" size after string, byte_string or array: the size
// expression pushed on arg_stack; 0 when absent, 1 when pushed, -1 failure.
static int parse_size() {
    // The size is pushed only after the closing bracket is seen, so a failure leaves nothing extra
    // on arg_stack.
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
    StackMark mark;
    int names = 0;
    Value ending = 0;
    for (;;) {
        bool dflt;
        int k = parse_group(group_field, &ending, &dflt);
        // The end of input was already reported by parse_group; only -1 still needs a report.
        if (k == -2) return fail_marker();
        if (k < 0) {
            Value word = current_ident_symbol();
            return parse_error(record_type_symbol, expected_text(syntax_end), word ? word : void_value);
        }
        if (k == 0) break;
        names += k;
    }
    if (ending != syntax_end) { return parse_error(record_type_symbol, expected_text(syntax_end), ending); }
    step(false);
    // names are on arg_stack, prototypes on work_stack, both in order.
    Value* src = work_top - names + 1;
    // Copying the prototypes above the names gives the descriptor layout. "record a, b: real; c:
    // string end" has names = 3 and yields six cells: a, b, c, then their three prototypes.
    for (int i = 0; i < names; ++i) arg_push(src[i]);
    // The work_stack entries are removed by hand, since keep() below stops the mark from doing it.
    work_top -= names;
    Value t = tuple_from_args(2 * names);
    mark.keep();
    return t;
}

// Consumes the caller's top arg_stack entry, a descriptor or a target name still to be resolved,
// together with the two nils pushed here. Callers must not drop it again.
static Value make_pointer_prototype() {
    // descriptor on top of arg_stack
    arg_push(nil_value);
    arg_push(nil_value);
    Value p = make_object_plus1(tag_pointer, 2, arg_top - 2);
    arg_drop(3);
    return p;
}

// Returns a prototype value or a call node that creates one, and a failure marker on bad input.
// The mark clears sizes, element types and descriptors left on arg_stack, so the branches need not
// drop them.
Value parse_type() {
    ArgMark mark;
    if (cur() != TOK_IDENT) return fail_marker();
    std::uint8_t kind = 0;
    Value sym = intern_symbol(ident_buffer, &kind);
    if (sym == keyword_function || sym == keyword_procedure) {
        step(true);
        return sym;
    }
    // Accepted only among the external names of a definition; elsewhere the word is no type.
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
        if (s < 0) return fail_marker();
        // Without a size the prototype is an empty string. With one it is an allocation call
        // holding the size expression, which is not evaluated here.
        if (s == 0) return make_string(bytes ? tag_byte_string : tag_string, "", 0);
        Value node = make_call_node(bytes ? byte_alloc_symbol : string_alloc_symbol, 1);
        return node;
    }
    if (sym == array_type_symbol) {
        step(true);
        int s = parse_size();
        if (s < 0) return fail_marker();
        // The size argument must be present even when none was written, because the element type
        // is the second argument. "array[10] of real" builds a call with n = 2, plain "array" one
        // with n = 1.
        if (s == 0) arg_push(zero_value);
        int n = 1;
        Value of_word = lookup_name("of");
        if (at_word(of_word)) {
            step(true);
            Value element = parse_type();
            if (failed(element)) return element;
            arg_push(element);
            n = 2;
        }
        Value create = lookup_name("create_array");
        Value node = create ? build_call(create, n) : fail_marker();
        return node;
    }
    if (sym == record_type_symbol) {
        step(true);
        Value d = parse_record_fields();
        if (failed(d)) return d;
        // The one argument is the descriptor that parse_record_fields left on top of arg_stack.
        Value node = make_call_node(record_ctor_symbol, 1);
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
        // Inside a type section the target may be defined later, so its name is stored and
        // parse_type_section replaces it at the end. Elsewhere the target must already lead to a
        // record type.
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
    // A section may end at the start of the next one without `end`. Callers consume only `end` and
    // leave the other words current.
    return w == syntax_end || w == keyword_var || w == keyword_const || w == keyword_type || w == keyword_procedure ||
        w == keyword_function;
}

// Builds a call node and defines nothing itself. Inside a definition, parse_local_vars reads the
// variables instead, so `var` is refused here.
Value parse_var_section() {
    StackMark mark;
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
        if (k == -2) return fail_marker();
        if (k < 0) { return parse_error(keyword_var, err_bad_variable_list, void_value); }
        if (k == 0) break;
        total += k;
    }
    if (!is_section_end(ending)) { return parse_error(keyword_var, expected_text(syntax_end), ending); }
    if (ending == syntax_end) step(false);
    // Names and prototypes gathered over all groups become the two arguments, matched by position:
    // "var a, b: real; c := 1 end" gives total = 3 and two tuples of three cells.
    tuple_from_args(total);
    tuple_from_work(total);
    Value node = make_call_node(var_symbol, 2);
    return node;
}

// Makes the names defined so far (work_stack entries above w0) unbound again.
static void undefine_names(Value* w0) {
    for (Value* p = w0 + 1; p <= work_top; ++p) {
        set_symbol_kind(*p, sym_unbound);
        set_symbol_value(*p, zero_value);
    }
}

// Unlike the var section, this one takes effect while it is read: each value is evaluated and
// bound before the next name. The names go on work_stack so that a later error can undo the whole
// section.
Value parse_const_section() {
    StackMark mark;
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
            undefine_names(mark.work());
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
            undefine_names(mark.work());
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
            undefine_names(mark.work());
            return fail_marker();
        }
        set_symbol_kind(sym, sym_constant);
        set_symbol_value(sym, e);
        work_push(sym);
        ++defined;
        if (cur() == TOK_SEMICOLON) step(true);
    }
    // An empty section is an error, as is a reserved word that cannot follow a section; in the
    // second case the constants already bound are undone.
    if (defined == 0 || !is_section_end(ending)) {
        undefine_names(mark.work());
        if (defined == 0) return parse_error(keyword_const, err_symbol_expected, ending);
        return parse_error(keyword_const, expected_text(syntax_end), ending);
    }
    if (ending == syntax_end) step(false);
    return keyword_const;
}

Value parse_type_section() {
    StackMark mark;
    if (parser_test(IN_DEFINITION)) {
        step(false);
        return parse_error(keyword_type, err_syntax, void_value);
    }
    // From here on, errors set result and break instead of returning, so that the flag is cleared
    // at the single exit below.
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
        // Binding the name at once lets later types in the section use it directly; only pointer
        // targets may refer forward.
        set_symbol_kind(sym, sym_user_type);
        set_symbol_value(sym, proto);
        work_push(sym);
        if (cur() == TOK_SEMICOLON) step(true);
    }
    // The first error is kept: this check runs only while result is still keyword_type.
    if (result == keyword_type && (work_top == mark.work() || !is_section_end(ending)))
        result = parse_error(keyword_type, expected_text(syntax_end), ending ? ending : void_value);
    // Pointer prototypes that still name their target type get its descriptor.
    for (Value* p = mark.work() + 1; result == keyword_type && p <= work_top; ++p) {
        Value proto = symbol_value(*p);
        if (tag_of(proto) != tag_pointer) continue;
        Value target = value_address(proto)[1];
        // A pointer to an inline record already holds its descriptor and needs no change.
        if (tag_of(target) != tag_symbol) continue;
        bool too_deep;
        Value d = record_descriptor_of(target, &too_deep);
        if (too_deep) {
            report_error(keyword_type, err_recursion, make_fixnum(64));
            result = fail_marker();
        } else if (!d) {
            result = parse_error(keyword_type, err_bad_type_spec, target);
        } else {
            // For "type p = pointer to node; node = record x: real end", p first holds the symbol
            // node in this cell; now that node is defined, the cell gets its descriptor.
            value_address(symbol_value(*p))[1] = d;
        }
    }
    parser_clear(IN_TYPE_DECL);
    // A failure in reading or in resolving a pointer undoes every name the section defined, so it
    // takes effect as a whole or not at all.
    if (result != keyword_type) {
        undefine_names(mark.work());
    } else if (ending == syntax_end) {
        step(false);
    }
    return result;
}
