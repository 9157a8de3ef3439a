// File builtins.
//
// Every builtin that touches a file checks the stream's flag byte first and
// then asks the handle table for the file: a closed stream (flag byte 0,
// handle 0) fails every check, and nothing here keeps a FILE* beyond one
// call.
#include "files/files.h"

#include <cerrno>
#include <cstdio>

#include "arith/integer.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "data/handlers.h"
#include "data/places.h"
#include "files/paths.h"
#include "output/text.h"

// Gives programs their file operations: opening, closing, flushing, positioning, and moving single
// bytes or blocks. The special builtins fetch their operands from the call node and evaluate them
// themselves, while the ordinary ones find evaluated arguments on the argument stack. Streams are
// filtered by mode bits before their C file is used, and failed writes and flushes are passed to
// note_write_failure with errno. file_types_register has to run before `binary` can be recognised
// by the open builtins.
Value file_type_symbol, new_stream_symbol, binary_symbol;

namespace {

Value open_read_symbol, open_write_symbol, open_append_symbol, close_symbol, flush_symbol;
Value rewind_symbol, get_filepos_symbol, set_filepos_symbol, read_byte_symbol, write_byte_symbol;
Value read_block_symbol, write_block_symbol;

// Every bit of set must be present and no bit of clear. Callers always ask for at least one bit,
// which is why a closed stream with mode 0 cannot pass.
bool has_modes(Value s, unsigned set, unsigned clear) {
    if (tag_of(s) != tag_stream) return false;
    unsigned m = stream_mode(s);
    return (m & set) == set && (m & clear) == 0;
}

// The file of a stream that passed a mode check, or nullptr.
std::FILE* checked_file(Value s) { return stream_mode(s) ? stream_file(s) : nullptr; }

}  // namespace

// Console streams count as text too: standard input has mode 33 = 1 + 32, which contains input and
// lacks binary (16).
bool is_text_input(Value s) { return has_modes(s, mode_input, mode_binary); }
bool is_text_output(Value s) { return has_modes(s, mode_output, mode_binary); }
bool is_binary_input(Value s) { return has_modes(s, mode_input | mode_binary, 0); }
bool is_binary_output(Value s) { return has_modes(s, mode_output | mode_binary, 0); }

namespace {

// --- opening and closing ----------------------------------------------------------------------
Value open_file(Value self, unsigned flags) {
    SpecialCall call = special_call();
    int nargs = special_count(call);
    ArgMark mark;
    arg_push(special_arg(call, 1));
    Value* var = arg_top;
    // The target is resolved before the name is evaluated, and only a plain variable or a new
    // global is accepted, not an element or a field.
    Place t = resolve_target(var);
    if (t.kind != place_cell && t.kind != place_new_global) {
        report_error(self, err_symbol_expected, *var);
        return false_value;
    }
    Value name = push_evaluated(special_arg(call, 2));
    // Only an aborted evaluation aborts the call. Wrong operands are reported and give false.
    if (name == abort_value) { return abort_with_error(); }
    if (tag_of(name) != tag_string) {
        report_error(self, err_string_expected, name);
        return false_value;
    }
    if (nargs >= 3) {
        Value mode = special_arg(call, 3);
        // The mode operand is compared unevaluated, so it has to be the symbol `binary` itself; a
        // variable holding the same value is refused.
        if (mode != binary_symbol) {
            report_error(self, err_bad_parameters, mode);
            return false_value;
        }
        flags |= mode_binary;
    }
    Value stream = open_stream(string_bytes(name), flags);
    // A file that cannot be opened gives false here and leaves the variable unchanged, so a
    // program can test the result.
    if (stream == abort_value) { return false_value; }
    // The variable's cell is found again: opening allocated.
    t = resolve_target(var);
    if (t.kind == place_cell || t.kind == place_new_global) *t.cell = stream;
    return true_value;
}

Value builtin_open_read(int) { return open_file(open_read_symbol, mode_input); }
Value builtin_open_write(int) { return open_file(open_write_symbol, mode_output); }
Value builtin_open_append(int) { return open_file(open_append_symbol, mode_output | mode_append); }

Value builtin_close(int) {
    SpecialCall call = special_call();
    ArgMark mark;
    Value* expr;
    Place place;
    if (!special_place(call, 1, &place, &expr)) { return abort_with_error(); }
    // Other kinds, such as a global that does not exist yet, have no value to read; void_value
    // then leads to the file variable error below.
    bool variable = place.kind == place_cell || place.kind == place_element || place.kind == place_field;
    Value s = variable ? place_value(place) : void_value;
    if (s == abort_value) { return abort_with_error(); }
    if (tag_of(s) != tag_stream) {
        report_error(close_symbol, err_file_variable, *expr);
        return false_value;
    }
    // The standard streams stay open for the whole run, also when a
    // variable holds one.
    if (stream_mode(s) & mode_console) return false_value;
    return make_boolean(close_stream(s) == 0);
}

Value builtin_flush(int n) {
    if (n == 0) {
        flush_console();
        return void_value;
    }
    Value s = arg_at(0);
    // Anything that is not an open output stream is ignored without a report, and the result is
    // void in every case.
    if (has_modes(s, mode_output, 0)) {
        if (std::FILE* f = checked_file(s); f && std::fflush(f) != 0) note_write_failure(f, errno);
    }
    return void_value;
}

Value builtin_rewind(int) {
    Value s = arg_at(0);
    // Text and binary input both qualify, but console streams are excluded, so standard input
    // gives false.
    if (!has_modes(s, mode_input, mode_console)) return false_value;
    std::FILE* f = checked_file(s);
    if (!f) return false_value;
    std::rewind(f);
    return true_value;
}

// --- positions ----------------------------------------------------------------------------------
Value builtin_get_filepos(int) {
    Value s = arg_at(0);
    // Works for binary streams in either direction. A failure aborts without a report from here,
    // as does a file for which ftell has no position, such as a pipe.
    if (!has_modes(s, mode_binary, 0)) return abort_with_error();
    std::FILE* f = checked_file(s);
    if (!f) return abort_with_error();
    long pos = std::ftell(f);
    if (pos < 0) return abort_with_error();
    return make_integer_int64(pos);
}

Value builtin_set_filepos(int) {
    Value s = arg_at(1), p = arg_at(0);
    // An exact comparison, unlike the other checks: the mode must be 1 + 16 = 17, so output,
    // append and console streams are all refused.
    if (tag_of(s) != tag_stream || stream_mode(s) != (mode_input | mode_binary))
        return fail(set_filepos_symbol, err_binary_input_file, void_value);
    long long pos;
    if (tag_of(p) == tag_fixnum) {
        pos = fixnum_value(p);
    } else if (tag_of(p) == tag_bignum) {
        int len = bignum_length(p);
        const Digit* d = bignum_digits(p);
        // The two 16-bit digits are joined with the low one first: 100000 has d[1] = 1 and d[0] =
        // 34464, giving 65536 + 34464. Longer numbers are not read digit by digit.
        pos = len >= 3 ? 0x7F000000LL : (static_cast<long long>(d[1]) << 16 | d[0]);
    } else {
        return fail(set_filepos_symbol, err_integer_expected, p);
    }
    // The digits carry no sign, so every negative position becomes -1 and is caught by the range
    // test below.
    if (value_is_negative(p)) pos = -1;
    std::FILE* f = checked_file(s);
    if (!f) return fail(set_filepos_symbol, err_binary_input_file, void_value);
    long current = std::ftell(f);
    // Checked before anything moves, because the current position is the fallback for every later
    // failure.
    if (current < 0) return abort_with_error();
    long size = -1;
    // Measuring the size leaves the file at its end, so the seek below is needed even when the
    // position is to stay unchanged.
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The end itself is a valid position. With size 100 and current position 40, a request for 100
    // gives 100, while 101 or -5 gives 40.
    if (pos < 0 || size < 0 || pos > size) pos = current;
    if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0) {
        std::fseek(f, current, SEEK_SET);
        pos = current;
    }
    // Returns the position chosen, so a caller notices a refused request by comparing it with the
    // one asked for.
    return make_integer_int64(pos);
}

// --- bytes ----------------------------------------------------------------------------------------
Value builtin_read_byte(int) {
    Value s = arg_at(0);
    std::FILE* f = is_binary_input(s) ? checked_file(s) : nullptr;
    if (!f) return fail(read_byte_symbol, err_binary_input_file, void_value);
    int c = stream_getc(f);
    // Bytes give 0 to 255, so -1 can only mean that nothing more was read.
    return c == EOF ? make_small_int(-1) : make_fixnum(static_cast<std::uint16_t>(c));
}

Value builtin_write_byte(int) {
    Value s = arg_at(1), b = arg_at(0);
    std::FILE* f = is_binary_output(s) ? checked_file(s) : nullptr;
    if (!f) return fail(write_byte_symbol, err_binary_output_file, void_value);
    int byte;
    // Only the low eight bits are written: 300 becomes 44 and -1 becomes 255. A character is cut
    // the same way, and any other type gives -1 without a report.
    if (tag_of(b) == tag_fixnum) byte = fixnum_value(b) & 0xFF;
    else if (tag_of(b) == tag_char) byte = payload_of(b) & 0xFF;
    else return make_small_int(-1);
    if (std::fputc(byte, f) == EOF) {
        note_write_failure(f, errno);
        return make_small_int(-1);
    }
    // The result is the byte as written, so writing 300 returns 44.
    return make_fixnum(static_cast<std::uint16_t>(byte));
}

// read_block(f, buf, n) and write_block(f, buf, n): exactly n bytes between
// the file and the start of the buffer (a byte string or string place, or a
// slice of one), never more than the buffer holds.
Value block_transfer(Value self, bool reading) {
    SpecialCall call = special_call();
    ArgMark mark;
    Value s = push_evaluated(special_arg(call, 1));
    if (s == abort_value) { return abort_with_error(); }
    // Keeps the stack slot rather than the value, because evaluating the other operands may move
    // the stream object.
    Value* sslot = arg_top;
    if (!(reading ? is_binary_input(s) : is_binary_output(s))) {
        return fail(self, reading ? err_binary_input_file : err_binary_output_file, void_value);
    }
    // The count is evaluated before the buffer, although it comes later in the call. The buffer
    // range is thus resolved last, with no further operand evaluated after it.
    Value n = push_evaluated(special_arg(call, 3));
    if (n == abort_value) { return abort_with_error(); }
    if (tag_of(n) != tag_fixnum) { return fail(self, err_int16_expected, n); }
    int count = payload_of(n);
    ByteRange r;
    if (!byte_place(self, call, 2, true, &r)) { return abort_with_error(); }
    // Refused before any byte moves, so a short buffer leaves both the file and the buffer
    // unchanged.
    if (r.count < count) { return fail(self, err_buffer_short, void_value); }
    // The stream is checked again: evaluating the buffer expression may have
    // run code that closed it.
    s = *sslot;
    std::FILE* f = (reading ? is_binary_input(s) : is_binary_output(s)) ? checked_file(s) : nullptr;
    if (!f) { return fail(self, reading ? err_binary_input_file : err_binary_output_file, void_value); }
    // The raw address is taken only now, since an evaluation could have moved the buffer.
    unsigned char* p = range_bytes(r);
    // A count of 0 touches neither file nor buffer. stream_read keeps reading until it has count
    // bytes or the input ends or fails.
    std::size_t done = count == 0 ? 0 : reading ? stream_read(p, count, f) : std::fwrite(p, 1, count, f);
    // A short read is an ordinary result, seen in the returned number; only a short write is noted
    // as a failure.
    if (!reading && done < static_cast<std::size_t>(count)) note_write_failure(f, errno);
    return make_fixnum(static_cast<std::uint16_t>(done));
}

Value builtin_read_block(int) { return block_transfer(read_block_symbol, true); }
Value builtin_write_block(int) { return block_transfer(write_block_symbol, false); }

Value builtin_new_stream(int) { return make_stream(0, 0, false); }

}  // namespace

void file_types_register() {
    new_stream_symbol = make_internal_builtin("", sym_special, builtin_new_stream, none_value);
    // The type's value is a call node without operands, so evaluating it runs builtin_new_stream
    // and yields a new closed stream each time. The symbol above must therefore exist first.
    file_type_symbol = define_symbol("file", sym_type, with_tag(new_stream_symbol, tag_call0));
    binary_symbol = define_symbol("binary", sym_small_constant, make_fixnum(1));
    define_symbol("stdin", sym_named_constant, stdin_stream);
    define_symbol("stdout", sym_named_constant, stdout_stream);
    define_symbol("stderr", sym_named_constant, stderr_stream);
}

void files_register() {
    // The kind given here must match the handler: those using special_call are sym_special, those
    // reading arg_at are sym_builtin. The last argument names the operand pattern, for instance
    // two or three for the open builtins with their optional mode.
    open_read_symbol = register_builtin("open_read", sym_special, builtin_open_read, spec_two_or_three);
    open_write_symbol = register_builtin("open_write", sym_special, builtin_open_write, spec_two_or_three);
    open_append_symbol = register_builtin("open_append", sym_special, builtin_open_append, spec_two_or_three);
    close_symbol = register_builtin("close", sym_special, builtin_close, spec_one_variable);
    flush_symbol = register_builtin("flush", sym_builtin, builtin_flush, spec_zero_or_one);
    rewind_symbol = register_builtin("rewind", sym_builtin, builtin_rewind, spec_one_variable);
    get_filepos_symbol = register_builtin("get_filepos", sym_builtin, builtin_get_filepos, spec_one);
    set_filepos_symbol = register_builtin("set_filepos", sym_builtin, builtin_set_filepos, spec_two_operands);
    read_byte_symbol = register_builtin("read_byte", sym_builtin, builtin_read_byte, spec_one);
    write_byte_symbol = register_builtin("write_byte", sym_builtin, builtin_write_byte, spec_two_operands);
    read_block_symbol = register_builtin("read_block", sym_special, builtin_read_block, spec_three);
    write_block_symbol = register_builtin("write_block", sym_special, builtin_write_block, spec_three);
}
