// The builtins readln, atoi and atof: numbers and lines read from strings
// and text streams.
#include <cstdio>
#include <cstring>

#include "arith/float.h"
#include "console/console.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/records.h"
#include "files/files.h"
#include "output/text.h"
#include "reader/scanner.h"

// --- atoi / atof --------------------------------------------------------------------------
// Common part: evaluates the string, scans it; the result Value made by
// `make` is stored in the optional variable's count.  May collect.
static Value convert_string_argument(Value self, bool want_float) {
    int n = special_count(special_call());
    if (n < 1 || n > 2) return fail(self, err_arg_count, void_value);
    ArgMark mark;
    Value s = push_evaluated(special_arg(special_call(), 1));
    if (s == abort_value) { return abort_value; }
    if (tag_of(s) != tag_string) { return fail(self, err_string_expected, s); }
    int len = string_length(s);
    if (len >= STRING_NUMBER_LIMIT) { return fail(self, err_string_too_long, make_integer32(len)); }
    int used = 0;
    int tok = scan_number_text(string_bytes(s), len, &used);
    Value result;
    if (!want_float) {
        if (tok == TOK_INTEGER) {
            result = literal_value(TOK_INTEGER);
        } else {
            result = zero_value;
            used = 0;
        }
    } else if (tok == TOK_FLOAT || tok == TOK_INTEGER) {
        if (tok == TOK_INTEGER) {
            number_literal.exponent = 0;
            literal_precision = float_prec;
        }
        result = literal_value(TOK_FLOAT);
    } else {
        result = make_float_zero(float_prec);
        used = 0;
    }
    if (result == abort_value) { return abort_value; }
    *arg_top = result;
    if (n == 2) {
        arg_push(special_arg(special_call(), 2));
        Value r = assign(arg_top, make_integer32(used));
        if (r == abort_value) { return abort_value; }
        arg_drop(1);
    }
    return *arg_top;
}

Value builtin_atoi(int) { return convert_string_argument(atoi_symbol, false); }
Value builtin_atof(int) { return convert_string_argument(atof_symbol, true); }

// --- readln ----------------------------------------------------------------------------------
// The line read, without its line end: at most the length of a string.  A
// longer line is refused with "string too long" as soon as it passes the
// limit, so the memory used never depends on the input.
constexpr int readln_line_limit = 65535;
static char line_buffer[readln_line_limit + 1];
static int line_length = 0;

enum LineRead { line_none, line_read, line_too_long };

// The console reads the standard input in blocks of its own, so readln on
// the standard input takes its line from the console (console_raw_line),
// which passes over the rest of a line that is too long: the standard input
// goes on with the next line.
static LineRead read_console_line() {
    int n = 0;
    bool too_long = false;
    const char* p = console_raw_line(&n, readln_line_limit, &too_long);
    line_length = 0;
    line_buffer[0] = 0;
    if (!p) return line_none;
    if (too_long) return line_too_long;
    // A zero byte ends the line, as for files.
    int len = 0;
    while (len < n && p[len] != 0 && p[len] != 12) ++len;
    std::memcpy(line_buffer, p, static_cast<std::size_t>(len));
    line_length = len;
    line_buffer[len] = 0;
    return line_read;
}

// Reads one line of a file.  A line that is too long stops the reading at
// the limit: the rest of it stays in the file.
static LineRead read_line(std::FILE* f) {
    line_length = 0;
    bool any = false;
    int ch;
    while (f && (ch = stream_getc(f)) != EOF) {
        any = true;
        // A zero byte ends the line like a line end: stopping in front of it
        // would return the same empty line forever.
        if (ch == 10 || ch == 12 || ch == 0) break;
        if (line_length == readln_line_limit) {
            std::ungetc(ch, f);
            line_buffer[line_length] = 0;
            return line_too_long;
        }
        line_buffer[line_length++] = static_cast<char>(ch);
    }
    line_buffer[line_length] = 0;
    return any ? line_read : line_none;
}

// What a variable receives, decided by what it holds now.
enum ReadKind { read_stop, read_integer, read_float, read_string, read_char, read_new };

static ReadKind kind_of_content(Value v) {
    unsigned t = tag_of(v);
    if (t == tag_string) return read_string;
    if (t == tag_char) return read_char;
    if (is_integer_tag(t)) return read_integer;
    if (is_float_tag(t)) return read_float;
    return read_stop;
}

// The kind for the target expression at *slot (an arg_stack slot).  May
// collect (an element target evaluates its container and index).
static ReadKind target_read_kind(Value* slot) {
    Place t = resolve_target(slot);
    switch (t.kind) {
    case place_new_global:
        return read_new;
    case place_cell:
        return kind_of_content(*t.cell);
    case place_element: {
        Value node = *slot;
        Value* base = arg_top;
        arg_push(value_address(node)[1]);
        Value c = eval(arg_top);
        *arg_top = c;
        if (c == abort_value) {
            arg_top = base;
            return read_stop;
        }
        node = *slot;
        arg_push(value_address(node)[2]);
        Value i = eval(arg_top);
        *arg_top = i;
        if (i == abort_value) {
            arg_top = base;
            return read_stop;
        }
        ReadKind k;
        if (tag_of(arg_at(1)) == tag_string) {
            k = read_char;
        } else {
            Value e = element_fetch(arg_at(1), arg_at(0));
            k = e == abort_value ? read_stop : kind_of_content(e);
        }
        arg_top = base;
        return k;
    }
    case place_field:
        report_error(field_symbol ? field_symbol : void_value, err_not_implemented, void_value);
        return read_stop;
    default:
        return read_stop;
    }
}

// Whether the readln argument expression names a stream (without reporting
// an unbound symbol).
static bool names_stream(Value* place) {
    Value e = *place;
    unsigned t = tag_of(e);
    Value v;
    if (t == tag_symbol) {
        unsigned k = symbol_kind_of(e);
        if (k != sym_variable && k != sym_constant && k != sym_named_constant && k != sym_pseudo_var) return false;
        v = symbol_value(e);
    } else if (t == tag_local || t == tag_var_param || t == tag_arg_slot) {
        v = fetch_variable(place);
    } else {
        return false;
    }
    return tag_of(v) == tag_stream;
}

static Value stream_of(Value* place) {
    Value e = *place;
    if (tag_of(e) == tag_symbol) return symbol_value(e);
    return fetch_variable(place);
}

Value builtin_readln(int) {
    Value self = readln_symbol;
    int n = special_count(special_call());
    ArgMark mark;  // each target is popped again after its assignment
    Value* base = mark.arg();
    int first = 0;
    Value stream = stdin_stream;
    if (n > 0) {
        arg_push(special_arg(special_call(), 1));
        if (names_stream(arg_top)) {
            stream = stream_of(arg_top);
            first = 1;
        }
        arg_top = base;
    }
    if (!is_text_input(stream)) return fail(self, err_text_input_file, void_value);
    LineRead got = (stream == stdin_stream) ? read_console_line() : read_line(stream_file(stream));
    if (got == line_too_long) return fail(self, err_string_too_long, void_value);
    if (stream == stdin_stream && protocol_active) {
        protocol_put_text(line_buffer);
        protocol_put_char('\n');
    }
    if (got == line_none) return make_small_int(-1);

    int pos = 0;
    int assigned = 0;
    for (int i = first; i < n && pos <= line_length; ++i) {
        arg_push(special_arg(special_call(), i + 1));
        Value* slot = arg_top;
        ReadKind k = target_read_kind(slot);
        if (k == read_new) {
            k = (pos < line_length && line_buffer[pos] >= '0' && line_buffer[pos] <= '9') ? read_integer : read_string;
        }
        Value v = 0;
        int used = 0;
        switch (k) {
        case read_string: {
            int len = line_length - pos;
            v = make_string(tag_string, line_buffer + pos, len);
            used = len;
            break;
        }
        case read_char:
            v = make_char(pos < line_length ? static_cast<unsigned char>(line_buffer[pos]) : 10);
            used = 1;
            break;
        case read_integer:
        case read_float: {
            int tok = scan_number_text(line_buffer + pos, line_length - pos, &used);
            if (tok == TOK_INTEGER && k == read_float) {
                number_literal.exponent = 0;
                literal_precision = float_prec;
                v = literal_value(TOK_FLOAT);
            } else if (tok == TOK_INTEGER) {
                v = literal_value(TOK_INTEGER);
            } else if (tok == TOK_FLOAT && k == read_float) {
                v = literal_value(TOK_FLOAT);
            } else {
                v = 0;
            }
            if (v == abort_value) v = 0;
            break;
        }
        default:
            v = 0;
            break;
        }
        if (v == 0) break;
        Value r = assign(slot, v);
        arg_top = base;
        if (r == abort_value) return abort_value;
        ++assigned;
        pos += used;
    }
    return make_small_int(assigned);
}
