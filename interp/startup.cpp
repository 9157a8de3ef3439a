// Start-up, the main loop, and the builtins halt and system.  See startup.h.
#include "interp/startup.h"

#include "interp/help.h"
#include "interp/usage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arith/bits.h"
#include "arith/elementary.h"
#include "arith/float.h"
#include "arith/integer.h"
#include "console/console.h"
#include "console/editor.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/process.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "data/arrays.h"
#include "files/files.h"
#include "files/paths.h"
#include "interp/control.h"
#include "interp/eval.h"
#include "interp/load.h"
#include "interp/system.h"
#include "numtheory/bpsw.h"
#include "numtheory/factorize.h"
#include "numtheory/modular.h"
#include "output/format.h"
#include "output/print.h"
#include "output/text.h"
#include "reader/parser.h"
#include "reader/scanner.h"

StartupSettings startup_settings;
char program_directory[4096];
char config_path[4096];
char help_path[4096];

Value last_result_1, last_result_2, last_result_3;
Value halt_symbol, system_symbol;

namespace {

constexpr int max_program_arguments = 64;
constexpr const char* version_text = "1.0, Sep. 1996";

// Option values from qaldor.cfg live here (the command line's stay in argv).
char config_help_dir[4096];
char config_path_option[4096];

Value halt_result = zero_value;
char system_command[max_packed_input + 1];

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool takes_value(int letter) { return letter == 'C' || letter == 'H' || letter == 'M' || letter == 'P'; }

// dir/name into out; an over-long path becomes "" (no such file is then found).
void join_path(char* out, std::size_t cap, const char* dir, const char* name) {
    int n = std::snprintf(out, cap, "%s/%s", dir, name);
    if (n < 0 || static_cast<std::size_t>(n) >= cap) out[0] = 0;
}

void find_program_directory(const char* argv0) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
    } else {
        std::snprintf(exe, sizeof exe, "%s", argv0 ? argv0 : "");
    }
    char* slash = std::strrchr(exe, '/');
    if (slash) {
        *slash = 0;
        std::snprintf(program_directory, sizeof program_directory, "%s", exe);
    } else {
        program_directory[0] = 0;
    }
}

// The first word after the option letter: blanks and tabs skipped, ended by
// any character below '!'.
void config_value(const char* p, char* out, std::size_t cap) {
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t n = 0;
    while (static_cast<unsigned char>(*p) >= '!' && n + 1 < cap) out[n++] = *p++;
    out[n] = 0;
}

// Reads the option part of qaldor.cfg; sets init_code when "-init" ends it.
void read_config(StartupSettings& s) {
    std::FILE* f = std::fopen("qaldor.cfg", "r");
    if (f) {
        std::snprintf(config_path, sizeof config_path, "qaldor.cfg");
    } else if (program_directory[0]) {
        join_path(config_path, sizeof config_path, program_directory, "qaldor.cfg");
        f = std::fopen(config_path, "r");
    }
    if (!f) {
        config_path[0] = 0;
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] != '-') continue;
        int letter = upper(static_cast<unsigned char>(line[1]));
        if (letter == 0) continue;
        char value[4096];
        config_value(line + 2, value, sizeof value);
        if (letter == 'I') {
            if (std::strcmp(value, "nit") == 0) {
                s.init_code = true;
                break;
            }
            continue;
        }
        if (letter == 'H') {
            std::snprintf(config_help_dir, sizeof config_help_dir, "%s", value);
            apply_option(s, letter, config_help_dir);
        } else if (letter == 'P') {
            std::snprintf(config_path_option, sizeof config_path_option, "%s", value);
            apply_option(s, letter, config_path_option);
        } else {
            apply_option(s, letter, value);
        }
    }
    std::fclose(f);
}

bool readable_file(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void locate_help_file(const StartupSettings& s) {
    char candidate[4096];
    help_path[0] = 0;
    if (readable_file("qaldor.hlp")) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) join_path(help_path, sizeof help_path, cwd, "qaldor.hlp");
        else std::snprintf(help_path, sizeof help_path, "qaldor.hlp");
        return;
    }
    if (s.help_dir && *s.help_dir) {
        join_path(candidate, sizeof candidate, s.help_dir, "qaldor.hlp");
        if (readable_file(candidate)) {
            std::snprintf(help_path, sizeof help_path, "%s", candidate);
            return;
        }
    }
    if (program_directory[0]) {
        join_path(candidate, sizeof candidate, program_directory, "qaldor.hlp");
        if (readable_file(candidate)) {
            std::snprintf(help_path, sizeof help_path, "%s", candidate);
            return;
        }
    }
#if defined(QALDOR_SHARE_FROM_BIN)
    // Where `cmake --install` puts it relative to the binary, whatever the
    // prefix: an installed or unpacked qaldor needs no -H.
    if (program_directory[0]) {
        char share[4096];
        join_path(share, sizeof share, program_directory, QALDOR_SHARE_FROM_BIN);
        if (share[0]) {
            join_path(candidate, sizeof candidate, share, "qaldor.hlp");
            if (readable_file(candidate)) {
                std::snprintf(help_path, sizeof help_path, "%s", candidate);
                return;
            }
        }
    }
#endif
#if defined(QALDOR_SHARE_DIR)
    // The configured prefix's directory.
    join_path(candidate, sizeof candidate, QALDOR_SHARE_DIR, "qaldor.hlp");
    if (readable_file(candidate)) std::snprintf(help_path, sizeof help_path, "%s", candidate);
#endif
}

// --- builtins ---------------------------------------------------------------------------------

Value handle_halt(int n) {
    Value v = n >= 1 ? arg_at(n - 1) : zero_value;
    halt_result = tag_of(v) == tag_fixnum ? v : zero_value;
    throw ResetSignal{halt_code, nullptr};
}

Value handle_system(int) {
    Value s = arg_at(0);
    if (s == abort_value) return s;
    if (tag_of(s) != tag_string) {
        report_error(system_symbol, err_string_expected, s);
        return make_small_int(-1);
    }
    // Copied before the heap shrinks: the collection moves the string.
    int n = string_length(s);
    std::memcpy(system_command, string_bytes(s), n);
    system_command[n] = 0;
    flush_console();
    release_reserve();
    int status = run_shell_command(system_command);
    if (!reacquire_reserve()) fatal_error(error_messages[err_memory_exhausted]);
    // An interrupt that came while the command ran acts now.
    poll_interrupts();
    int code;
    if (status == -1) code = -1;
    else if (WIFEXITED(status)) code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) code = 128 + WTERMSIG(status);
    else code = -1;
    return make_small_int(static_cast<std::int16_t>(code));
}

// --- start-up and the loop ------------------------------------------------------------------

void print_banner() {
    Value out = stdout_stream;
    put_format(out, "~% QALDOR Interpreter for Arithmetic, V~A", reinterpret_cast<std::intptr_t>(version_text));
    new_line(out);
    new_line(out);
    new_line(out);
    put_text(out, " Eine kurze Einfuehrung in QALDOR erhalten Sie mit ?");
    new_line(out);
    put_text(out, " Beenden von QALDOR mit exit");
    new_line(out);
}

}  // namespace

void register_subsystems() {
    // The fixed order: symbols are created in it, and later registrations
    // look up or refer to earlier ones.
    core_register();
    system_register();
    text_symbol_register();
    arith_register();
    float_register();
    bits_register();
    numtheory_register();
    bpsw_register();
    factorize_register();
    elementary_register();
    eval_register();
    file_types_register();
    load_register();
    files_register();
    data_register();
    console_register();
    editor_register();
    scanner_register();
    parser_register();
    format_builtins_register();
    printer_register();
    help_register();
    main_register();
    heap_add_root(&symbol_value_cell(const_holder));
}

namespace {

// What start-up loading leaves for the loop to do.
enum class LoadOutcome { go_on, exited, not_found };

LoadOutcome load_program(int argc, char** argv, const StartupSettings& s) {
    if (s.init_code && config_path[0]) {
        if (s.verbose) {
            new_line(stdout_stream);
            put_text(stdout_stream, "(** loading init code **)");
            new_line(stdout_stream);
        }
        if (load_file(config_path, s.verbose, true) == load_exit) return LoadOutcome::exited;
    }
    int first = s.program_index;
    int count = first ? argc - first : 0;
    if (count > max_program_arguments) count = max_program_arguments;
    set_program_arguments(count, first ? argv + first : nullptr);
    if (!first) return LoadOutcome::go_on;
    static char name[file_name_capacity];
    // A name too long for a file name cannot be opened either.
    if (!add_default_extension(name, argv[first], ".qld", load_symbol)) return LoadOutcome::not_found;
    if (s.verbose) {
        new_line(stdout_stream);
        put_format(stdout_stream, "(** loading ~A **)", reinterpret_cast<std::intptr_t>(name));
        new_line(stdout_stream);
    }
    int r = load_file(name, s.verbose, false);
    if (r == load_exit) return LoadOutcome::exited;
    if (r != load_ok) {
        put_format(stderr_stream, "error while loading file ~A", reinterpret_cast<std::intptr_t>(name));
        new_line(stderr_stream);
    }
    return r == load_not_found ? LoadOutcome::not_found : LoadOutcome::go_on;
}

void shift_results(Value result) {
    set_symbol_value(last_result_3, symbol_value(last_result_2));
    set_symbol_value(last_result_2, symbol_value(last_result_1));
    set_symbol_value(last_result_1, result);
}

void main_loop() {
    in_loop = true;
    bool after_recovery = false;
    for (;;) {
        Value result;
        try {
            if (stream_pending_token(stdin_stream) == 0 || after_recovery) console_prepare_input();
            after_recovery = false;
            UnitOutcome outcome = run_unit(&stdin_stream, READ_INTERACTIVE, &result);
            if (outcome == unit_end) break;
            if (outcome == unit_recall) continue;
        } catch (const ResetSignal& signal) {
            if (signal.code == end_code) break;
            recover_from_reset(signal);
            after_recovery = true;
            if (signal.code != halt_code) continue;
            result = halt_result;
        }
        shift_results(result);
        Value shown = result;
        if (result == abort_value) {
            if (symbol_extra(abort_value) == keyword_exit) break;
            shown = error_reason;
        }
        if (stream_column(stdout_stream) != 0) new_line(stdout_stream);
        if (shown != void_value) {
            put_text(stdout_stream, "-: ");
            print_value(stdout_stream, shown);
            new_line(stdout_stream);
        }
    }
}

int run(int argc, char** argv) {
    StartupSettings& s = startup_settings;
    s = StartupSettings{};
    s.verbose = true;
    find_program_directory(argc > 0 ? argv[0] : nullptr);
    read_config(s);
    parse_command_line(s, argc, argv);
    if (s.long_option) return run_long_option(s.long_option);
    // With standard input not a terminal qaldor is a filter: the banner
    // only on request, and an exit status that tells whether all went well.
    filter_mode = !isatty(0);
    locate_help_file(s);
    install_signal_handlers();
    int status = 0;
    try {
        heap_init(s.memory_kb);
        output_init(s.columns);
        register_subsystems();
        package_mark = static_fill;
        if (s.verbose && (!filter_mode || s.verbose_asked)) print_banner();
        LoadOutcome loaded = load_program(argc, argv, s);
        // At a terminal the loop runs after a program file that cannot be opened.
        if (loaded == LoadOutcome::not_found && filter_mode) status = exit_usage;
        else if (loaded != LoadOutcome::exited) main_loop();
    } catch (const ResetSignal& signal) {
        // A reset or halt before the loop has started ends the program; one
        // that escapes the loop (printing a result) ends it too.  An end
        // signal ends the run as the end of the input does.
        if (signal.code != end_code) {
            recover_from_reset(signal);
            if (!in_loop) exit_before_loop();
        }
    }
    flush_console();
    protocol_close();
    close_all_files();
    heap_shutdown();
    if (status == 0 && ((filter_mode && error_reported) || output_failed())) status = exit_errors;
    return exit_status_after_signals(status);
}

}  // namespace

long option_number(const char* text) {
    unsigned v = 0;
    for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p)
        v = (v * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFu;
    return static_cast<long>(v);
}

// The memory setting is read in full (other option numbers are taken modulo
// 65536): a setting above the largest heap is cut to it by heap_init, with
// a message.
long memory_option(const char* text) {
    long v = 0;
    for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) v = v < 100000000 ? v * 10 + (*p - '0') : v;
    return v;
}

void apply_option(StartupSettings& s, int letter, const char* value) {
    switch (letter) {
    case 'C':
        s.columns = static_cast<int>(option_number(value));
        break;
    case 'H':
        s.help_dir = value;
        break;
    case 'M':
        s.memory_kb = memory_option(value);
        break;
    case 'P':
        s.path = value;
        break;
    case 'Q':
        s.verbose = false;
        break;
    case 'V':
        s.verbose = true;
        s.verbose_asked = true;
        break;
    default:
        break;
    }
}

void parse_command_line(StartupSettings& s, int argc, char** argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (argv[i][1] == '-') {
            // "--" ends the options, so a program file may begin with '-';
            // any longer word is a long option, handled before start-up.
            if (argv[i][2] == 0) {
                ++i;
                break;
            }
            s.long_option = argv[i];
            break;
        }
        int letter = upper(static_cast<unsigned char>(argv[i][1]));
        if (letter == 0) continue;
        const char* value = "";
        if (takes_value(letter)) {
            value = argv[i] + 2;
            if (*value == 0 && i + 1 < argc && argv[i + 1][0] != '-') value = argv[++i];
        }
        apply_option(s, letter, value);
    }
    s.program_index = i < argc && !s.long_option ? i : 0;
}

void main_register() {
    last_result_1 = define_symbol("_", sym_pseudo_var, zero_value);
    last_result_2 = define_symbol("__", sym_pseudo_var, zero_value);
    last_result_3 = define_symbol("___", sym_pseudo_var, zero_value);
    halt_symbol = register_builtin("halt", sym_builtin, handle_halt, spec_zero_or_one);
    system_symbol = register_builtin("system", sym_builtin, handle_system, spec_one_string);
}

int qaldor_main(int argc, char** argv) {
    open_missing_standard_descriptors();
    return run_on_large_stack(run, argc, argv);
}
