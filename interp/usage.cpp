// --help, --version and unknown long words.  See usage.h.
#include "interp/usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef QALDOR_VERSION
// Used only when the build does not define the macro. A replacement must expand to a string
// literal, quotes included, because it initialises a character pointer below.
#define QALDOR_VERSION "1.0"
#endif

// A const object at namespace scope is local to its file by default; the extern declaration in
// usage.h, included above, is what lets other files link to this one.
const char* const qaldor_version = QALDOR_VERSION;

namespace {

// Kept in step with the man page qaldor.1 and the README.
const char usage_text[] =
    "Usage: qaldor [option...] [program[.qld] [argument...]]\n"
    "       qaldor --help | --version\n"
    "\n"
    "An interpreter for exact arithmetic with very large integers, binary\n"
    "floats of five precisions and number theory, with a small Modula-2-like\n"
    "language.  Every input ends with a full stop: 2**127 - 1.\n"
    "At a terminal qaldor edits input after the prompt \"==> \"; otherwise it\n"
    "is a filter that reads standard input, with no banner, prompt or echo.\n"
    "\n"
    "Options (one letter, either case; a value may also be the next word):\n"
    "  -C columns     output width, 40 to 160 (default 80)\n"
    "  -M kilobytes   heap size, 64 to 65280 (default 300); above 1024 in blocks\n"
    "                 of 256 KB that take objects of any length, with deeper stacks\n"
    "  -H directory   where to look for the help file qaldor.hlp\n"
    "  -P path        accepted, no effect\n"
    "  -Q             quiet: no banner, no loading messages, no echo of results\n"
    "                 of a loaded program\n"
    "  -V             verbose: banner and echo (the default at a terminal; in\n"
    "                 filter mode the banner needs -V)\n"
    "  --help         show this summary and exit\n"
    "  --version      show the version and exit\n"
    "  --             end of the options\n"
    "\n"
    "program is a source file, loaded before the first input (\".qld\" is added\n"
    "when the name has none); it and the words after it form the vector ARGV.\n"
    "\n"
    "Files:\n"
    "  qaldor.cfg     option lines and, after a line -init, code run at start-up;\n"
    "                 read from the current directory, else beside the binary\n"
    "  qaldor.hlp     the help file for help(name): current directory, the -H\n"
    "                 directory, beside the binary, <bindir>/../share/qaldor\n"
    "  ~/.qaldor_history  the inputs typed at the terminal, kept across sessions\n"
    "                 ($QALDOR_HISTORY, else $XDG_STATE_HOME/qaldor/history)\n"
    "\n"
    "Environment:\n"
    "  QALDOR_HISTORY    the history file; empty: no history is kept\n"
    "  XDG_STATE_HOME    the history file is $XDG_STATE_HOME/qaldor/history\n"
    "  QALDOR_GC_STRESS  when set and not 0, collect before every allocation\n"
    "                    (testing)\n"
    "  QALDOR_THREADS    threads of factorize (1: none; default: the cores)\n"
    "\n"
    "Exit status: 0 normally; 254 when an error resets before the first input;\n"
    "in filter mode 1 when an error was reported, 2 when the program file\n"
    "cannot be opened; 1 when output could not be written; 2 for an unknown\n"
    "--word; 129, 141, 143 after SIGHUP, SIGPIPE, SIGTERM.\n"
    "\n"
    "Type ? for an introduction (in German) and help(name) for a builtin.\n"
    "Leave with exit. or Ctrl-D.  See also: man qaldor\n";

// The summary and the version go to standard output; when that write fails
// (a full disk, a closed descriptor) the status says so.
int write_stdout(const char* text) {
    // The result can be ignored because a failed write sets the stream's error flag, which is
    // tested next. fputs adds no newline, so the text must bring its own.
    std::fputs(text, stdout);
    // Short text may still sit in the buffer after fputs, so the flush brings a full disk to light
    // while the status can still change. ferror covers the other case: an earlier write failed and
    // the flush itself succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "write error on standard output: %s\n", std::strerror(errno));
        return exit_errors;
    }
    return 0;
}

}  // namespace

// Words are matched whole and case-sensitively, so "--Help" or "--version=1" ends in the
// unknown-option branch. The function only returns a status and never exits; word must not be
// null.
int run_long_option(const char* word) {
    if (std::strcmp(word, "--help") == 0) return write_stdout(usage_text);
    if (std::strcmp(word, "--version") == 0) {
        // The fixed text takes 8 characters and the terminator one, leaving 55 for the version;
        // snprintf cuts a longer one, and the newline with it.
        char line[64];
        std::snprintf(line, sizeof line, "qaldor %s\n", qaldor_version);
        return write_stdout(line);
    }
    // The message goes to standard error, so a script capturing standard output gets nothing from
    // a mistyped word.
    std::fprintf(stderr, "qaldor: unknown option %s (try qaldor --help)\n", word);
    return exit_usage;
}
