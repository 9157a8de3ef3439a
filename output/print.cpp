// Printing values, write/writeln with format fields, and the protocol file.
#include "output/print.h"

#include <cstdio>

#include "arith/float.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "files/paths.h"
#include "output/format.h"
#include "output/text.h"

// Turns tagged values into their printed form and carries out write, writeln and protocol on top
// of that. An argument written with fields first passes through format_value, which evaluates the
// field expressions and packs value and results into a tuple; write_values then hands the
// arguments to print_value, which unpacks the tuple and branches on the tag. readable_output and
// max_column are shared state that steers the layout, and the functions here that change them for
// a while put them back on thrown exits too. printer_register has to run first, because
// format_value and the error reports use the symbols it makes.
bool readable_output = true;

Value format_symbol;
Value write_symbol, writeln_symbol, write_keyword, writeln_keyword;
Value protocol_symbol;
Value base_symbol, group_symbol, columns_symbol, digits_symbol;

namespace {

// The reference number of "<PTR^~X>" and "<~A:~X>": tag, aux, payload from
// the most significant end.
std::uint32_t reference_number(Value v) {
    // Tag 3, aux 1 and payload 0x20 combine to 0x03010020, which ~X shows as 3010020 because it
    // writes no leading zeros.
    return (static_cast<std::uint32_t>(tag_of(v)) << 24) | (static_cast<std::uint32_t>(aux_of(v)) << 16) |
        payload_of(v);
}

// format_text takes its arguments as integers, so the kind pointer travels as one and is turned
// back by ~A. The kind must be short enough for the 64 bytes here.
void print_object(Value stream, const char* kind, std::uint32_t number) {
    char text[64];
    int len = format_text(text, "<~A:~X>", reinterpret_cast<std::intptr_t>(kind), number);
    put_token(stream, text, len);
}

// A field Value as a signed number (fields are fixnums); 0 otherwise.
int field_number(Value f) {
    if (tag_of(f) != tag_fixnum) return 0;
    // A fixnum holds sign and magnitude apart: a nonzero aux means negative, so aux 1 with payload
    // 5 gives -5.
    return aux_of(f) ? -static_cast<int>(payload_of(f)) : payload_of(f);
}

// Width from field 1: its magnitude limited to max_column - 1, sign kept.
int field_width(Value f) {
    int w = field_number(f);
    // With max_column 79 a field of 200 becomes 78 and -200 becomes -78. The fixed line buffers of
    // the callers, such as the one in print_character, rely on this limit.
    int limit = max_column - 1;
    if (w > limit) w = limit;
    if (w < -limit) w = -limit;
    return w;
}

// A name longer than the limit is cut, not wrapped: put_token can then always place it whole on
// one line. The second limit keeps room for the terminating zero in text.
void print_symbol(Value stream, Value v) {
    char text[300];
    int limit = max_column - 1;
    if (limit > 299) limit = 299;
    int len = copy_text_n(text, symbol_name(v), limit);
    put_token(stream, text, len);
}

// Strings: plain form padded to the width, readable form quoted with a
// backslash before each forced line end.
void print_string(Value stream, Value v, int w) {
    int n = string_length(v);
    bool readable = readable_output;
    // The readable form must scan back to the same string, so it takes no padding.
    if (readable) w = 0;
    int pad = 0;
    bool pad_after = false;
    // The sign of w picks the side of the blanks. For three bytes, width 10 puts 7 blanks in front
    // and width -10 puts 7 behind; a width not above the length changes nothing and never shortens
    // the string.
    if (w > n) pad = w - n;
    else if (w < 0 && -w > n) {
        pad = -w - n;
        pad_after = true;
    }
    if (pad >= max_column) pad = 0;
    // The columns the whole string will take, quotes included: 10 for three bytes at width 10, 5
    // for three bytes in the readable form. If they do not fit before max_column, the string
    // starts on a new line.
    int printed = (pad ? (w < 0 ? -w : w) : n) + (readable ? 2 : 0);
    if (stream_column(stream) >= max_column - printed) new_line(stream);

    char chunk[1025];
    // The readable form wraps one column earlier, which leaves that column free for the backslash
    // put_wrapped writes before the line end.
    int width = readable ? max_column - 1 : max_column;
    int mark = readable ? '\\' : 0;
    if (readable) put_wrapped(stream, "\"", width, mark);
    if (pad && !pad_after) {
        fill_blanks(chunk, pad);
        put_text(stream, chunk);
    }
    // The bytes are read in place: nothing here allocates, so they stay put.
    for (int done = 0; done < n;) {
        // Long strings go out in pieces of 1024 bytes, one less than chunk holds, because
        // copy_bytes_visible adds a zero. It also turns zero bytes into blanks; put_wrapped would
        // otherwise stop at the first of them.
        int k = n - done < 1024 ? n - done : 1024;
        copy_bytes_visible(chunk, string_bytes(v) + done, k);
        put_wrapped(stream, chunk, width, mark);
        done += k;
    }
    if (pad && pad_after) {
        fill_blanks(chunk, pad);
        put_text(stream, chunk);
    }
    if (readable) {
        // The closing quote belongs to the text's last line: the wrapping
        // above leaves at least the column before max_column free for it,
        // so it never forces a line end (and an empty line) of its own.
        emit_char(stream, '"');
        set_stream_column(stream, stream_column(stream) + 1);
    }
}

void print_character(Value stream, Value v, int w) {
    char text[300];
    int c = payload_of(v) & 0xFF;
    int len;
    if (readable_output) {
        // Control characters have no visible form between quotes, so they are written as a call,
        // for example chr(10).
        if (c < 32 || c == 127) len = format_text(text, "chr(~D)", c);
        else len = format_text(text, "'~C'", c);
    } else {
        int aw = w < 0 ? -w : w;
        // Width 0 still prints the one character. Width 5 gives four blanks and then the
        // character, width -5 the character and then four blanks.
        len = aw == 0 ? 1 : aw;
        fill_blanks(text, len);
        // A zero character becomes a blank, since put_token writes text only up to the first zero.
        text[w < 0 ? 0 : len - 1] = c == 0 ? ' ' : static_cast<char>(c);
        text[len] = 0;
    }
    put_token(stream, text, len);
}

// Writes the bytes as hex digits, g digits to a group, with one put_token call for each group so
// that lines break only between groups. With g = 4 the bytes 12 34 56 come out as 1234_ and 56,
// with "$" in front in the readable form.
void print_byte_string(Value stream, Value v, int g) {
    static const char hex[] = "0123456789ABCDEF";
    int n = string_length(v);
    if (g == 1) g = 2;
    if (g > max_column - 1) g = max_column - 1;
    // A group holds whole bytes, so an odd g is rounded down: 5 gives two bytes. For g = 0 the
    // pieces are two bytes long as well, but no "_" is put between them.
    int per_chunk = g == 0 ? 2 : g / 2;
    if (per_chunk < 1) per_chunk = 1;
    bool readable = readable_output;
    if (n == 0) {
        // An empty byte string is still marked by "$" in the readable form; otherwise it prints
        // nothing.
        if (readable) put_token(stream, "$", 1);
        return;
    }
    char text[600];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(string_bytes(v));
    for (int i = 0; i < n;) {
        int len = 0;
        if (i == 0 && readable) text[len++] = '$';
        for (int j = 0; j < per_chunk && i < n; ++j, ++i) {
            text[len++] = hex[bytes[i] >> 4];
            text[len++] = hex[bytes[i] & 15];
        }
        // The separator is written only when more bytes follow, and it stays at the end of its
        // group, so a wrapped line ends with "_" and the next starts with a digit.
        if (i < n && g != 0) text[len++] = '_';
        text[len] = 0;
        put_token(stream, text, len);
    }
}

// Vectors and records: elements always readable; the object stays on the
// work stack while they are printed.
void print_elements(Value stream, Value v, int first, int count, const char* open, const char* close) {
    // Elements may be vectors or records themselves, and print_value then comes back here, so the
    // nesting depth is checked before anything is changed.
    check_depth();
    bool saved = readable_output;
    readable_output = true;
    work_push(v);
    try {
        // The length 5 is more than the opening text has. put_token uses it only to decide on a
        // new line, so the bracket does not end up alone at the end of a line. The 2 for the
        // closing text works the same way.
        put_token(stream, open, 5);
        for (int i = 0; i < count; ++i) {
            // Nested calls pop what they push, so work_at(0) is this object again on each round.
            // first skips the cells before the elements: 1 for vectors, 2 for records.
            print_value(stream, value_address(work_at(0))[first + i]);
            if (i + 1 < count) {
                put_char(stream, ',');
                int col = stream_column(stream);
                // The blank is left out when the comma has filled the line, so that it does not
                // open the next line.
                if (col > 0 && col <= max_column - 1) put_char(stream, ' ');
            }
        }
        put_token(stream, close, 2);
    } catch (...) {
        // The flag is global, so it has to be restored before the exception goes on; otherwise
        // later plain output would appear in quotes.
        readable_output = saved;
        throw;
    }
    work_pop();
    readable_output = saved;
}

// The number of fields chooses the form: none gives G, a width alone gives E, a width and a digit
// count give F.
void print_float(Value stream, Value v, Value* fields, int k) {
    NumberFormat f{};
    int p = prec_of(tag_of(v));
    f.digits = static_cast<std::uint16_t>(float_digits_for(p));
    if (k == 0) {
        f.style = style_general;
    } else {
        f.width = static_cast<std::int16_t>(field_width(fields[0]));
        if (k == 1) {
            f.style = style_exponential;
        } else {
            int d = field_number(fields[1]);
            f.style = style_fixed;
            // The digits after the point are held between 1 and 60, so a field of 0 gives 1 and 99
            // gives 60. This replaces the significant digit count set above, which only G and E
            // use.
            f.digits = static_cast<std::uint16_t>(d < 1 ? 1 : d > 60 ? 60 : d);
            f.precision_digits = static_cast<std::uint16_t>(5 * p);
        }
    }
    char text[320];
    int len = float_text(v, text, f);
    put_token(stream, text, len);
}

// The fields come in the order width, base, group, leading zeros. They are laid over the default
// format, so a missing one leaves its default in force.
void print_integer_fields(Value stream, Value v, Value* fields, int k) {
    NumberFormat f = integer_format(v);
    if (k >= 1) f.width = static_cast<std::int16_t>(field_width(fields[0]));
    if (k >= 2) {
        int b = field_number(fields[1]);
        // Another base is ignored and print_base stays. format_value relies on this: it puts zero
        // in the base cell when only a later property was given.
        if (b == 2 || b == 8 || b == 10 || b == 16) {
            f.base = static_cast<std::uint16_t>(b);
            bool is_long = tag_of(v) == tag_bignum && bignum_length(v) > 2;
            // The default group depends on the base, so the one integer_format chose for
            // print_base has to be replaced.
            f.group = static_cast<std::uint16_t>(default_group(b, is_long));
        }
    }
    // none_value means that no group was given, which differs from 0, the request for no grouping.
    if (k >= 3 && fields[2] != none_value) {
        int g = field_number(fields[2]);
        f.group = static_cast<std::uint16_t>(g < 0 ? -g : g);
    }
    if (k >= 4) f.min_digits = static_cast<std::uint16_t>(field_number(fields[3]) & 0x7FFF);
    print_integer(stream, v, f);
}

}  // namespace

namespace {

// Writes text whose line ends are already in place. It neither wraps nor moves the stream's
// column, so the caller must set the column afterwards.
void emit_raw(Value stream, const char* text, long n) {
    for (long i = 0; i < n; ++i) emit_char(stream, static_cast<unsigned char>(text[i]));
}

// Leaves out the same four characters as capture_char. The two must agree, because the count of
// omitted characters is the captured total minus what this function finds in head and tail.
long letters_in(const char* text, long n) {
    long count = 0;
    for (long i = 0; i < n; ++i)
        if (text[i] != '\n' && text[i] != ' ' && text[i] != '_' && text[i] != '\\') ++count;
    return count;
}

}  // namespace

void print_message_value(Value stream, Value v) {
    // Printed once into the capture, with the stream's own wrapping, so that
    // what is shown keeps its line breaks; then written for real.
    int column = stream_column(stream);
    OutputCapture cap;
    // While the capture is set emit_char stores characters instead of writing them, yet the put
    // functions still advance the stream's column, so wrapping falls where it would in real
    // output.
    set_output_capture(&cap);
    print_value(stream, v);
    set_output_capture(nullptr);
    int end_column = stream_column(stream);
    // The capture pass has moved the column although nothing was written, so it goes back to where
    // the value really starts.
    set_stream_column(stream, column);
    constexpr long head_max = OutputCapture::head_capacity, tail_max = OutputCapture::tail_capacity;
    // The second condition guarantees that what does not fit in the head is still whole in the
    // ring, which holds only the last tail_max characters.
    if (cap.total <= message_value_limit && cap.total <= head_max + tail_max) {
        long from_head = cap.total < head_max ? cap.total : head_max;
        emit_raw(stream, cap.head, from_head);
        for (long i = from_head; i < cap.total; ++i)
            emit_char(stream, static_cast<unsigned char>(cap.tail[i % tail_max]));
        set_stream_column(stream, end_column);
        return;
    }
    // The head up to its last line end; the tail from its first.
    long head_len = head_max;
    while (head_len > 0 && cap.head[head_len - 1] != '\n') --head_len;
    // A head without a line end is kept in full, and the marker then gets a line end of its own in
    // front.
    if (head_len == 0) head_len = head_max;
    char tail[tail_max];
    long first = cap.total - tail_max;
    // The ring is put back in order: first is the position of the oldest character kept. With a
    // ring of 200 and 1050 characters in all, first is 850, found in slot 50.
    for (long i = 0; i < tail_max; ++i) tail[i] = cap.tail[(first + i) % tail_max];
    long skip = 0;
    while (skip < tail_max && tail[skip] != '\n') ++skip;
    // The tail starts after its first line end, so a partly kept line is not shown. Without a line
    // end the whole tail is used.
    skip = skip < tail_max ? skip + 1 : 0;
    long tail_len = tail_max - skip;
    emit_raw(stream, cap.head, head_len);
    if (cap.head[head_len - 1] != '\n') emit_char(stream, '\n');
    unsigned tag = tag_of(v);
    // For a formatted value the wrapped value decides the wording, not the tuple around it.
    if (tag == tag_tuple && header_count(*value_address(v)) > 0) tag = tag_of(value_address(v)[1]);
    long left_out = cap.letters - letters_in(cap.head, head_len) - letters_in(tail + skip, tail_len);
    char marker[96];
    int n = std::snprintf(marker, sizeof marker, "\xE2\x80\xA6 %ld %s left out \xE2\x80\xA6\n", left_out,
                          is_integer_tag(tag) ? "digits" : "characters");
    emit_raw(stream, marker, n);
    emit_raw(stream, tail + skip, tail_len);
    // Without a line end in the tail its column is its length.
    set_stream_column(stream, skip ? end_column : static_cast<int>(tail_len));
}

// Unpacks a formatted value, if v is one, and prints by tag. fields points straight into the
// tuple, which holds only because nothing on the printing path allocates.
void print_value(Value stream, Value v) {
    Value* fields = nullptr;
    int k = 0;
    if (tag_of(v) == tag_tuple) {
        Cell* t = value_address(v);
        int count = header_count(*t);
        if (count == 0) {
            print_object(stream, "OBJECT", reference_number(v));
            return;
        }
        v = t[1];
        fields = t + 2;
        // The count includes the value itself, so a tuple of count 3 carries two fields.
        k = count - 1;
    }
    unsigned tag = tag_of(v);
    if (is_float_tag(tag)) {
        print_float(stream, v, fields, k);
        return;
    }
    int width = k >= 1 ? field_width(fields[0]) : 0;
    switch (tag) {
    case tag_symbol:
        print_symbol(stream, v);
        return;
    case tag_fixnum:
    case tag_bignum:
        print_integer_fields(stream, v, fields, k);
        return;
    case tag_string:
        print_string(stream, v, width);
        return;
    case tag_char:
        print_character(stream, v, width);
        return;
    case tag_boolean:
        if (v == true_value) put_token(stream, "true", 4);
        else put_token(stream, "false", 5);
        return;
    case tag_byte_string:
        // A byte string shares the cell order of integers, so its group is the third field;
        // without one it prints four digits to a group.
        print_byte_string(stream, v, k >= 3 && fields[2] != none_value ? field_number(fields[2]) : 4);
        return;
    case tag_vector: {
        int n = header_count(*value_address(v));
        // A single element gets braces, so it cannot be mistaken for an expression in parentheses.
        // An empty vector prints as ().
        if (n == 1) print_elements(stream, v, 1, 1, "{", "}");
        else print_elements(stream, v, 1, n, "(", ")");
        return;
    }
    case tag_record:
        print_elements(stream, v, 2, header_count(*value_address(v)), "&(", ")");
        return;
    case tag_pointer: {
        // The pointer's own cell is not shown: the number printed is that of its target, so two
        // pointers to the same object print alike.
        Value target = value_address(v)[2];
        if (target == nil_value) {
            put_token(stream, "nil", 3);
        } else {
            char text[32];
            int len = format_text(text, "<PTR^~X>", reference_number(target));
            put_token(stream, text, len);
        }
        return;
    }
    case tag_function:
        print_object(stream, "FUNCTION", reference_number(v));
        return;
    case tag_stack:
        print_object(stream, "STACK", reference_number(v));
        return;
    case tag_stream:
        print_object(stream, "STREAM", stream_handle(v));
        return;
    default:
        if (tag >= tag_special_call1 && tag <= tag_builtin_calln) print_object(stream, "PROC", reference_number(v));
        else print_object(stream, "OBJECT", reference_number(v));
        return;
    }
}

// --- the format builtin -------------------------------------------------------------

namespace {

// The field expression i (1-based) of the tuple in the top arg_stack slot.
Value field_expr(int i) { return value_address(arg_at(0))[i]; }
// Like field_expr, this reads the tuple through its arg_stack slot each time. Evaluating a field
// may collect, so an address kept from before could be stale.
int field_count() { return header_count(*value_address(arg_at(0))); }

// Field i is a call node (tag 22) of sym; returns its argument count (-1 if not).
int call_of(Value expr, Value sym) {
    // A call node holds the symbol in cell 0, the argument count in the payload of cell 1 and the
    // arguments from cell 2 on.
    if (tag_of(expr) != tag_call) return -1;
    Cell* c = value_address(expr);
    if (c[0] != sym) return -1;
    return payload_of(c[1]);
}

// Builds the tuple [value, cells...]: value from arg slot 1 (the format
// builtin's first argument), then the given immediates.
Value make_formatted(const Value* cells, int n) {
    // The cells are pushed last to first and the value on top of them, so the value becomes
    // element 1 of the tuple and cells[0] element 2.
    for (int i = n - 1; i >= 0; --i) arg_push(cells[i]);
    // The fields tuple and n cells now lie above the value. With one cell that is slot 2.
    arg_push(arg_at(1 + n));  // the value, below the fields tuple and the pushed cells
    Value t = make_object_from_stack(tag_tuple, n + 1);
    arg_drop(n + 1);
    return t;
}

}  // namespace

// Evaluates the fields according to the type of the value. An aborted evaluation is passed on at
// once, and a value whose type takes no fields comes back unchanged.
Value format_value(int) {
    Value v = arg_at(1);
    if (v == abort_value) return v;
    if (tag_of(arg_at(0)) != tag_tuple) return v;
    unsigned tag = tag_of(v);
    int nf = field_count();

    if (is_integer_tag(tag) || tag == tag_byte_string) {
        // Defaults for width, base, group and leading zeros. print_integer_fields treats base 0
        // and group none_value as not given, so a later property can be set without the earlier
        // ones.
        Value cells[4] = {zero_value, zero_value, none_value, zero_value};
        int used = 1;
        Value props[3] = {base_symbol, group_symbol, digits_symbol};
        for (int i = 1; i <= nf; ++i) {
            Value expr = field_expr(i);
            int which = -1, argc = -1;
            for (int p = 0; p < 3 && which < 0; ++p) {
                argc = call_of(expr, props[p]);
                if (argc >= 0) which = p;
            }
            if (which >= 0) {
                if (argc != 1) continue;
                Value r = eval_copy(value_address(field_expr(i))[2]);
                if (r == abort_value) return r;
                // The tuple must reach as far as the cell just named. For digits(8), which is 2,
                // so used becomes 4 and the cells are 0, 0, none, 8.
                if (used < which + 2) used = which + 2;
                if (tag_of(r) == tag_fixnum) cells[which + 1] = r;
                continue;
            }
            Value r = eval_copy(expr);
            if (r == abort_value) return r;
            // A plain expression is the width, and a later one replaces an earlier one. A result
            // that is not a fixnum is ignored.
            if (tag_of(r) == tag_fixnum) cells[0] = r;
        }
        return make_formatted(cells, used);
    }
    if (tag == tag_string || tag == tag_char) {
        if (nf < 1) return v;
        Value r = eval_copy(field_expr(1));
        if (r == abort_value) return r;
        // The value is read again from its slot instead of using v, because the evaluation may
        // have collected and v may be out of date.
        if (tag_of(r) != tag_fixnum) return arg_at(1);
        return make_formatted(&r, 1);
    }
    if (is_float_tag(tag)) {
        if (nf < 1) return v;
        Value cells[2];
        // Further fields are not evaluated. One cell makes print_float use the E form, two the F
        // form.
        int n = nf >= 2 ? 2 : 1;
        for (int i = 0; i < n; ++i) {
            Value r = eval_copy(field_expr(i + 1));
            if (r == abort_value) return r;
            if (tag_of(r) != tag_fixnum) return arg_at(1);
            cells[i] = r;
        }
        return make_formatted(cells, n);
    }
    if (tag == tag_stream) {
        if (nf < 1 || call_of(field_expr(1), columns_symbol) != 1) return v;
        Value r = eval_copy(value_address(field_expr(1))[2]);
        if (r == abort_value) return r;
        if (tag_of(r) != tag_fixnum) return arg_at(1);
        // The stream is wrapped with its column count; write_values unpacks this pair when it
        // stands as the first argument.
        return make_formatted(&r, 1);
    }
    return v;
}

// --- write / writeln ------------------------------------------------------------------

Value write_values(int n, bool with_line_end) {
    bool saved = readable_output;
    readable_output = false;
    Value target = stdout_stream;
    int first = 1;
    if (n > 0) {
        // Argument 1 lies deepest, n - 1 places below the top. Only this one is examined as a
        // possible output stream.
        Value a = arg_at(n - 1);
        Value s = a;
        int columns = -1;
        if (tag_of(a) == tag_tuple && header_count(*value_address(a)) >= 1) {
            s = value_address(a)[1];
            if (tag_of(s) == tag_stream && header_count(*value_address(a)) >= 2)
                columns = field_number(value_address(a)[2]);
        }
        if (tag_of(s) == tag_stream) {
            unsigned mode = stream_mode(s);
            if (!(mode & mode_output) || (mode & mode_binary)) {
                // This return lies outside the try block, so the flag is restored by hand.
                readable_output = saved;
                report_error(write_symbol, err_text_output_file, void_value);
                return abort_with_error();
            }
            target = s;
            first = 2;
            if (columns >= 0) {
                // Columns are held between 20 and 256, and on standard output below line_width:
                // with an 80 column line, columns(300) gives 79.
                int c = columns < 20 ? 20 : columns > 256 ? 256 : columns;
                if (s == stdout_stream && c >= line_width) c = line_width - 1;
                max_column = c;
            }
        }
    }
    try {
        for (int i = first; i <= n; ++i) print_value(target, arg_at(n - i));
        if (with_line_end) new_line(target);
    } catch (...) {
        // Both globals go back before the exception leaves, or the next output would keep this
        // call's width and plain form.
        max_column = line_width - 1;
        readable_output = saved;
        throw;
    }
    max_column = line_width - 1;
    readable_output = saved;
    // A leading stream is not counted: a stream and two values give 2.
    return make_fixnum(static_cast<std::uint16_t>(n - (first - 1)));
}

Value builtin_write(int n) { return write_values(n, false); }
Value builtin_writeln(int n) { return write_values(n, true); }

// --- protocol ---------------------------------------------------------------------------

Value builtin_protocol(int n) {
    char name[file_name_capacity];
    if (n >= 1) {
        Value a = arg_at(0);
        // The number 0 closes the protocol; any other argument must be a non-empty string naming
        // the file.
        if (a == zero_value) {
            protocol_close();
            return zero_value;
        }
        if (tag_of(a) != tag_string || string_length(a) == 0) return fail(protocol_symbol, err_string_expected, a);
        if (!add_default_extension(name, string_bytes(a), ".log", protocol_symbol)) return abort_with_error();
    } else {
        add_default_extension(name, "qaldor", ".log", protocol_symbol);
    }
    // The new file is opened before the old one is given up, which is why a failure can leave the
    // old one in use.
    std::FILE* f = open_file_for(name, mode_output);
    if (!f) {
        // The previous protocol file, if any, stays open and active.
        report_error(protocol_symbol, err_cant_open, text_symbol(name));
        return false_value;
    }
    set_protocol_file(f);  // closes the previous one
    return true_value;
}

void protocol_close() {
    set_protocol_file(nullptr);  // flushes, noting a failure
}

// --- registration -------------------------------------------------------------------------

void printer_register() {
    format_symbol = make_internal_builtin("", sym_builtin, format_value, none_value);
    write_symbol = make_internal_builtin("write", sym_builtin, builtin_write, static_cast<Cell>(6) << 16);
    writeln_symbol = make_internal_builtin("writeln", sym_builtin, builtin_writeln, static_cast<Cell>(4) << 16);
    // The keywords are bound to the builtin symbols, so those have to be made first.
    write_keyword = define_symbol("write", sym_keyword, write_symbol);
    writeln_keyword = define_symbol("writeln", sym_keyword, writeln_symbol);
    protocol_symbol = register_builtin("protocol", sym_builtin, builtin_protocol, spec_zero_or_one);
    base_symbol = intern_symbol("base");
    group_symbol = intern_symbol("group");
    columns_symbol = intern_symbol("columns");
    digits_symbol = intern_symbol("digits");
    readable_output = true;
    max_column = line_width - 1;
}
