// help(symbol) and the introduction.
//
// The pauses wait for RETURN only when the standard input is a terminal: in
// filter mode a wait would swallow the first character of the next input.
#include "interp/help.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"
#include "interp/startup.h"
#include "output/text.h"

// Implements help by scanning a plain text file for a key line and printing the text that follows,
// or by paging through a built-in introduction when no symbol is given. In the help file a line
// starting with '?' names a symbol, consecutive '?' lines share one text, and a line starting with
// '#' ends it. The builtin handler takes its argument from the node at the top of eval_stack and
// picks one of the two paths. Both paths share the pause for RETURN and the console column state.
// Registration must come first, since it sets the symbol that error reports use as their context.
Value help_symbol;

namespace {

// The closing nullptr is what stops show_page, so it must stay last in each page. A string ending
// in \n gives an extra blank line, because show_page already starts a new line before every
// string.
const char* const page1[] = {
    "QALDOR kann man z.B. wie einen Taschenrechner benutzen",
    "\t+, -, *\t haben die uebliche Bedeutung",
    "\t**\t bezeichnet die Potenzierung",
    "\tdiv, mod berechnen Quotient und Rest einer ganzzahligen Division",
    "\t/\t bezeichnet die Gleitkomma-Division",
    "Geben Sie einfach den zu berechnenden Ausdruck am QALDOR-Prompt ==> ein",
    "und tippen Sie zum Abschluss einen Punkt, z.B.",
    "\t==> (23*57 - 13) div 7.",
    "Wenn Sie dann RETURN druecken, erscheint das Resultat (hier 185).",
    "Man kann das Ergebnis einer Rechnung einer Variablen zuordnen, z.B.",
    "\tp := 2**127 - 1.",
    "und diese Variable anschliessend benuetzen, z.B.",
    "\tx := 1234**(p-1) mod p.",
    "Die drei letzten Resultate sind in den Pseudo-Variablen",
    "_, __, und ___ gespeichert. Angenommen, Sie haben gerechnet",
    "\t==> sqrt(2).",
    "\t-: 1.41421356",
    "Dann koennen Sie das Ergebnis beim naechsten Prompt z.B. im Ausdruck",
    "arcsin(_/2) benutzen.",
    "WICHTIG: Eine Eingabe muss immer mit einem Punkt '.' abgeschlossen",
    "\t werden. Anschliessend die RETURN (ENTER) Taste druecken.\n",
    nullptr,
};

const char* const page2[] = {
    "Die for- und while-Schleife in QALDOR haben eine Syntax wie in",
    "MODULA-2. Z.B. wird durch die Befehlsfolge",
    "\tx := 1;",
    "\tfor i := 2 to 100 do",
    "\t    x := x*i;",
    "\tend;",
    "\tx.",
    "die Fakultaet von 100 berechnet.",
    "Man kann auch eigene Funktionen in QALDOR definieren. Z.B. kann eine",
    "rekursive Funktion fuer die Fakultaet wie folgt definiert werden:",
    "\tfunction fac(n: integer): integer;",
    "\tbegin",
    "\t    if n <= 1 then",
    "\t\treturn 1;",
    "\t    else",
    "\t\treturn n*fac(n-1);",
    "\t    end;",
    "\tend.",
    "Nach dieser Eingabe steht die Funktion fac zur Verfuegung und",
    "\t==> fac(100).",
    "berechnet 100 Fakultaet. ",
    nullptr,
};

const char* const page3[] = {
    "Eine Liste aller Schluesselwoerter und eingebauten Funktionen",
    "von QALDOR erhaelt man mit dem Befehl\n",
    "\t==> symbols(qaldor).\n",
    "Fuer die meisten Symbole aus dieser Liste gibt es eine kurze",
    "Online-Hilfe durch die help-Funktion. Z.B. erhaelt man durch\n",
    "\t==> help(factor16).\n",
    "eine Information ueber die Funktion factor16\n",
    "Fuer mehr Informationen lesen Sie bitte die Dokumentation.\n",
    "Um QALDOR zu verlassen, geben Sie  exit  ein",
    nullptr,
};

const char prompt_line[] = "Druecken Sie RETURN zur Fortsetzung der Einfuehrung. ";

// Waits for one character typed at the terminal (the user's RETURN).
void wait_for_return() {
    // Flushed before the terminal test, so pending output appears in filter mode too.
    flush_console();
    if (!isatty(0)) return;
    char c;
    for (;;) {
        // A negative result means the wait ended without input; signals are dealt with and the
        // wait starts again.
        if (wait_readable(0, -1) < 0) {
            act_on_signals_while_waiting(false);
            continue;
        }
        ssize_t n = read(0, &c, 1);
        // End of file (n == 0) ends the pause like a key does, and so does a real error; only an
        // interrupted or not yet ready read is retried.
        if (n >= 0 || (errno != EINTR && errno != EAGAIN)) return;
    }
}

void show_page(const char* const* lines) {
    for (int i = 0; lines[i]; ++i) {
        new_line(stdout_stream);
        put_text(stdout_stream, lines[i]);
    }
}

void show_prompt() {
    new_line(stdout_stream);
    put_text(stdout_stream, prompt_line);
    flush_console();
    wait_for_return();
    reset_column(stdout_stream);
}

// Reads one line of any length into buf (cap bytes, truncated beyond);
// false at the end of the file.
bool read_line(std::FILE* f, char* buf, int cap) {
    int n = 0;
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        // Beyond cap - 1 bytes the characters are read but dropped, so the next call still starts
        // at a new line; a truncated line has no '\n' in buf.
        if (n < cap - 1) buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = 0;
    return any;
}

// The name must be followed by a blank, a control character or the end of the string: for "div",
// "?div\n" matches but "?divide\n" does not, as 'i' is above 32. Bytes from 128 up are negative as
// signed char and also end the name.
bool key_matches(const char* line, const char* name, int len) {
    if (line[0] != '?') return false;
    if (std::strncmp(line + 1, name, static_cast<std::size_t>(len)) != 0) return false;
    return static_cast<signed char>(line[1 + len]) <= 32;
}

// The argument is inspected unevaluated, so help(x) describes the symbol x even when x holds a
// value. A call without arguments leaves arg at 0, and a non-symbol such as help(5) leads to the
// introduction as well.
Value builtin_help(int n) {
    Value node = *eval_top;
    Value arg = 0;
    unsigned t = tag_of(node);
    // The one-argument node holds its argument in cell 1; the n-argument node keeps the count
    // there, so its first argument is in cell 2.
    if (t == tag_special_call1) arg = value_address(node)[1];
    else if (t == tag_special_calln && payload_of(value_address(node)[1]) >= 1) arg = value_address(node)[2];
    if (arg && tag_of(arg) == tag_symbol) show_help_entry(help_path, symbol_name(arg));
    else show_introduction();
    return void_value;
}

}  // namespace

void show_help_entry(const char* path, const char* name) {
    std::FILE* f = path && *path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        report_error(help_symbol, err_cant_open, text_symbol(path && *path ? path : "qaldor.hlp"));
        return;
    }
    // Static, so the 4096 bytes stay off the C stack; key search and text output share it.
    static char line[4096];
    int len = static_cast<int>(std::strlen(name));
    bool found = false;
    while (read_line(f, line, sizeof line)) {
        if (key_matches(line, name, len)) {
            found = true;
            break;
        }
    }
    if (!found) {
        fresh_line(stdout_stream);
        put_format(stdout_stream, "no help available for ~A", reinterpret_cast<std::intptr_t>(name));
        new_line(stdout_stream);
        std::fclose(f);
        return;
    }
    bool more;
    // Skips the remaining keys of a shared entry. The loop leaves the first text line in the
    // buffer, or more false at the end of the file.
    while ((more = read_line(f, line, sizeof line)) && line[0] == '?') {}
    if (more && line[0] != '#') {
        fresh_line(stdout_stream);
        put_text(stdout_stream, line);
        for (int count = 1; read_line(f, line, sizeof line) && line[0] != '#'; ++count) {
            if (count % 22 != 0) {
                put_text(stdout_stream, line);
                continue;
            }
            int l = static_cast<int>(std::strlen(line));
            // The newline is removed because the user's RETURN moves the cursor on; without a
            // terminal nobody types it, hence the new_line after the wait.
            if (l > 0 && line[l - 1] == '\n') line[l - 1] = 0;
            put_text(stdout_stream, line);
            flush_console();
            reset_column(stdout_stream);
            wait_for_return();
            if (!isatty(0)) new_line(stdout_stream);
        }
    }
    fresh_line(stdout_stream);
    std::fclose(f);
}

void show_introduction() {
    show_page(page1);
    show_prompt();
    show_page(page2);
    flush_console();
    // Together with the new_line inside show_prompt this leaves a blank line above the second
    // prompt.
    new_line(stdout_stream);
    show_prompt();
    show_page(page3);
    new_line(stdout_stream);
}

void help_register() { help_symbol = register_builtin("help", sym_special, builtin_help, spec_zero_or_one); }
