#!/usr/bin/env python3
"""At the terminal nothing typed or pasted is lost: long lines, resizes,
type-ahead, pastes with and without bracketed paste, the input limit, the
history list and its file, get_key's function keys, and messages for a
misplaced history reference.  Drives qaldor in tmux; skips (exit 77) without
tmux."""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from lib_qaldor import slow_factor  # noqa: E402
import tmux_driver  # noqa: E402
from tmux_driver import Session  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
QALDOR = f"{BINARY} -q; echo '[exit '$?']'; sleep 60"
failures = []
server = None


def check(name, ok, screen=""):
    if ok:
        print(f"ok   {name}")
    else:
        failures.append(name)
        print(f"FAIL {name}\n--- screen ---\n{screen}--------------")


def start(name, width=80, height=24, cmd=QALDOR, env=None, directory=None):
    s = Session(server, "".join(c if c.isalnum() else "_" for c in name)[:30] + str(len(failures)),
                cmd, width, height, env=env, directory=directory)
    if not s.wait_for("==>"):
        raise RuntimeError("no prompt")
    return s


def run(name, body, **kw):
    """Runs body(session) -> (ok, screen) in a fresh session."""
    s = None
    try:
        s = start(name, **kw)
        ok, screen = body(s)
    except Exception as e:  # a scenario that breaks is a failure, not the end of the run
        ok, screen = False, f"{type(e).__name__}: {e}\n" + (s.screen() if s else "")
    finally:
        if s:
            s.close()
    check(name, ok, screen)


def enter_and_wait(s, expect, count=1, joined=False):
    s.keys("Enter")
    got = s.wait_for(expect, count=count, joined=joined)
    return got is not None, got or s.joined()


# --- long lines ------------------------------------------------------------------------------

DIGITS_300 = 3 ** 628   # 300 digits


def long_literal_pasted(s):
    assert len(str(DIGITS_300)) == 300
    s.paste(f"z := {DIGITS_300}.")
    s.keys("Enter")
    s.type("z = 3**628.")
    ok, screen = enter_and_wait(s, "-: true")
    # The dialogue keeps the whole literal on the screen (wrapped).
    return ok and str(DIGITS_300) in s.joined().replace("\n", ""), screen


def long_literal_typed(s):
    s.type(f"w := {DIGITS_300}")
    s.keys("Enter")
    s.type(".")
    s.keys("Enter")
    s.type("w = 3**628.")
    return enter_and_wait(s, "-: true")


def long_line_edited(s):
    # 500 characters: "t := 1+1+...+1" (248 ones); then 100+ goes in the middle.
    line = "t := " + "+".join(["1"] * 248)
    assert len(line) == 500
    s.type(line)
    s.keys("Home")
    s.keys("Right", repeat=251)
    s.type("100+")
    s.keys("End")
    s.type(".")
    return enter_and_wait(s, "-: 348")


def resize_keeps_text(s):
    line = "r := " + "+".join(["2"] * 70)   # 144 characters
    s.type(line)
    s.resize(60)
    s.resize(110)
    s.resize(60)
    s.keys("Home")
    s.keys("End")
    s.type(".")
    s.resize(110)
    return enter_and_wait(s, "-: 140")


# --- type-ahead and paste ------------------------------------------------------------------------

LOOP = "t := timer(); while timer() - t < 1000 do end; 7."


def typeahead_with_enter(s):
    s.type(LOOP)
    s.keys("Enter")
    time.sleep(0.3)
    s.type("2+2.")
    s.keys("Enter")
    got = s.wait_for("-: 4", timeout=8)
    return got is not None and "-: 7" in got, got or s.screen()


def typeahead_then_enter(s):
    s.type(LOOP)
    s.keys("Enter")
    time.sleep(0.3)
    s.type("3+3.")
    if not s.wait_for("==> 3+3.", timeout=8):
        return False, s.screen()
    return enter_and_wait(s, "-: 6")


def typeahead_for_readln(s):
    # An input and the line its readln reads, both typed during a loop.
    s.type(LOOP)
    s.keys("Enter")
    time.sleep(0.3)
    s.type("readln(y); y * 2.")
    s.keys("Enter")
    s.type("21")
    s.keys("Enter")
    got = s.wait_for("-: 42", timeout=8)
    return got is not None, got or s.screen()


THREE = "function sq(x); begin return x*x end.\nsq(12).\nsq(13) + 1.\n"


def paste_three_plain(s):
    s.paste(THREE, bracketed=False)
    got = s.wait_for("-: 170")
    return got is not None and "-: 144" in got, got or s.screen()


def paste_three_bracketed(s):
    s.paste(THREE)
    return enter_and_wait(s, "-: 170")


def enter_after_paste(s):
    s.paste("function sq(x); begin return x*x end.\n")
    s.keys("Enter")
    s.paste("sq(13).\n")
    return enter_and_wait(s, "-: 169")


def paste_60_lines(s):
    # Sixty complete inputs (one line each; a comment on line 50 must not
    # swallow the lines after it): 50 go into the first input, the rest into
    # the next one, and every line runs.
    lines = [f"x{k} := {k}." for k in range(1, 50)] + ["(* fifty *) x50 := 50."] + \
        [f"x{k} := {k}." for k in range(51, 61)]
    s.paste("\n".join(lines) + "\n")
    if not s.wait_for("goes on in the next input"):
        return False, s.screen()
    s.keys("Enter")
    if not s.wait_for("==> x51 := 51.", timeout=10):
        return False, s.screen()
    s.keys("Enter")
    if not s.wait_for("-: 60", timeout=10):
        return False, s.screen()
    s.type("x1 + x50 + x51 + x60.")
    return enter_and_wait(s, "-: 162")


def paste_61_line_unit(s):
    # One input of 61 lines cannot be split: refused whole, the input intact.
    lines = ["y := 0;"] + ["y := y + 1;"] * 59 + ["y."]
    s.type("5")
    s.paste("\n".join(lines))
    got = s.wait_for("does not fit one input")
    if not got:
        return False, s.screen()
    s.type(".")
    return enter_and_wait(s, "-: 5")


# --- the input limit -------------------------------------------------------------------------------

def input_limit(s):
    if s.bell():
        return False, "bell before anything was refused"
    s.paste("1" * 70000)
    got = s.wait_for("the input is full")
    if not got or not s.bell():
        return False, s.screen()
    limit = int(re.search(r"at most (\d+) bytes", got).group(1))
    if "==> 1" in got:
        return False, got   # a refused paste must leave nothing behind
    s.paste("(* " + "x" * (limit - 12) + " *)")
    s.type("7" * 12)
    got = s.wait_for("the input is full")
    if not got:
        return False, s.screen()
    s.paste("abc")
    got = s.wait_for("the input is full")
    if not got:
        return False, s.screen()
    # Nothing was taken in part: the line is the pasted comment and the
    # twelve 7s that fitted, and the editor goes on working.
    rows = [line for line in s.joined().splitlines() if " *)7" in line]
    if not rows or not rows[-1].rstrip().endswith("7") or "abc" in rows[-1]:
        return False, s.screen()
    s.keys("C-u")
    s.type("7.")
    return enter_and_wait(s, "-: 7")


# --- history -----------------------------------------------------------------------------------------

def up_down_browse(s):
    for v in ("111.", "222.", "333."):
        s.type(v)
        s.keys("Enter")
        s.wait_for("-: " + v[:-1])
    s.type("9")
    s.keys("Up")
    s.keys("Up")
    if not s.wait_for("==> 222."):
        return False, s.screen()
    s.keys("Down")
    s.keys("Down")
    if not s.wait_for("==> 9"):
        return False, s.screen()
    s.keys("BSpace")
    s.keys("Up")
    s.keys("Up")
    return enter_and_wait(s, "-: 222", count=2)


def ctrl_r_search(s):
    for v in ("1234*2.", "5555.", "77+1."):
        s.type(v)
        s.keys("Enter")
    s.wait_for("-: 78")
    s.keys("C-r")
    s.type("34")
    if not s.wait_for("==> 1234*2."):
        return False, s.screen()
    return enter_and_wait(s, "-: 2468", count=2)


def history_across_restart(_):
    d = tempfile.mkdtemp(prefix="qaldor-hist-")
    try:
        a = start("restart_a", directory=d, cmd=f"{BINARY} -q")
        a.type("12345 + 1.")
        a.keys("Enter")
        a.wait_for("-: 12346")
        a.type("exit")
        a.keys("Enter")
        time.sleep(0.3)
        a.close()
        b = start("restart_b", directory=d)
        b.keys("Up Up")
        got = b.wait_for("==> 12345 + 1.")
        b.close()
        text = open(os.path.join(d, "history")).read()
        return got is not None and text.startswith("#qaldor history 1\n"), got or text
    finally:
        shutil.rmtree(d, ignore_errors=True)


def garbage_history(_):
    d = tempfile.mkdtemp(prefix="qaldor-hist-")
    path = os.path.join(d, "history")
    junk = bytes(range(256)) * 40
    with open(path, "wb") as f:
        f.write(junk)
    try:
        s = start("garbage", directory=d)
        s.type("1+1.")
        ok, screen = enter_and_wait(s, "-: 2")
        warnings = screen.count("history file")
        s.close()
        same = open(path, "rb").read() == junk
        return ok and warnings == 1 and same, screen
    finally:
        shutil.rmtree(d, ignore_errors=True)


def unwritable_history(_):
    d = tempfile.mkdtemp(prefix="qaldor-hist-")
    try:
        s = start("unwritable", directory=d, env={"QALDOR_HISTORY": os.path.join(d, "missing", "history")})
        for v in ("1+1.", "2+2.", "3+3."):
            s.type(v)
            s.keys("Enter")
        got = s.wait_for("-: 6")
        # one warning; the history still works within the session
        s.keys("Up")
        got2 = s.wait_for("==> 3+3.")
        screen = s.screen()
        s.close()
        return got is not None and got2 is not None and screen.count("not written") == 1, screen
    finally:
        shutil.rmtree(d, ignore_errors=True)


def two_sessions(_):
    d = tempfile.mkdtemp(prefix="qaldor-hist-")
    try:
        a = start("two_a", directory=d)
        b = start("two_b", directory=d)
        for k in range(20):
            for who, s in (("1", a), ("2", b)):
                s.type(f"{who}000 + {k}.")
                s.keys("Enter", pause=0.02)
        a.wait_for(f"-: {1000 + 19}")
        b.wait_for(f"-: {2000 + 19}")
        a.close()
        b.close()
        text = open(os.path.join(d, "history")).read()
        lines = text.split("\n")
        want = {f"{w}000 + {k}." for w in "12" for k in range(20)}
        got = set(lines[1:])
        ok = lines[0] == "#qaldor history 1" and want <= got and text.endswith("\n")
        return ok, text
    finally:
        shutil.rmtree(d, ignore_errors=True)


def history_off(_):
    d = tempfile.mkdtemp(prefix="qaldor-hist-")
    try:
        s = start("off", directory=d, env={"QALDOR_HISTORY": ""})
        s.type("4+4.")
        ok, screen = enter_and_wait(s, "-: 8")
        s.close()
        return ok and os.listdir(d) == [], screen + str(os.listdir(d))
    finally:
        shutil.rmtree(d, ignore_errors=True)


# --- keys ----------------------------------------------------------------------------------------------

def get_key_table(s):
    cases = [("F1", 15104), ("F5", 63 * 256), ("F12", 134 * 256), ("IC", 82 * 256),
             ("S-F1", 84 * 256), ("C-F5", 98 * 256), ("M-F12", 140 * 256), ("C-Up", 141 * 256)]
    bad = []
    for n, (key, code) in enumerate(cases):
        s.type("get_key().")
        s.keys("Enter")
        time.sleep(0.2)
        s.keys(key)
        if not s.wait_for(f"-: {code}"):
            bad.append(key)
    return not bad, f"wrong: {bad}\n" + s.screen()


def unix_keys(s):
    # (text typed or keys pressed, in turn; the result of the input)
    cases = [
        (["99 + 1", "C-a", "2*", "C-e", " + 5000", "C-w", "BSpace BSpace BSpace", "."], "-: 199"),
        (["11 + 22", "Left Left Left Left Left", "C-k", "."], "-: 11"),
        (["9.", "C-Home", "1", "M-End"], "-: 19"),   # free modified cursor keys act as the key
        (["33 + 44.", "Left Left Left", "C-u", "C-l", "End"], "-: 44"),
    ]
    for steps, result in cases:
        for step in steps:
            if step[:2] in ("C-", "M-") or step.split()[0] in ("Left", "BSpace", "End"):
                s.keys(step)
            else:
                s.type(step)
        if not enter_and_wait(s, result)[0]:
            return False, s.screen()
    # Ctrl-L drew the last input on the top row.
    lines = s.screen().splitlines()
    return lines[0].startswith("==> 44."), s.screen()


def reference_messages(s):
    s.type("!2")
    s.keys("Enter")
    got = s.wait_for("a history reference must end its line")
    if not got:
        return False, s.screen()
    s.type("1 != 2.")
    s.keys("Enter")
    got = s.wait_for("not-equal is written /=")
    return got is not None, got or s.screen()


def mode_restored(_):
    d = tempfile.mkdtemp(prefix="qaldor-stty-")
    try:
        cmd = f"cd {d}; stty -g > before; {BINARY} -q; stty -g > after; echo DONE; sleep 30"
        s = start("mode", cmd=cmd, directory=d)
        s.paste("2 + 3.\n")
        s.keys("Enter")
        s.resize(60)
        s.type("1" * 100)
        s.keys("C-r")
        s.type("2 +")
        s.keys("C-g")
        s.keys("C-u")
        s.type("get_key().")
        s.keys("Enter")
        s.keys("F5")
        s.type("exit")
        s.keys("Enter")
        got = s.wait_for("DONE")
        s.close()
        same = got is not None and open(os.path.join(d, "before")).read() == open(os.path.join(d, "after")).read()
        return same, got or ""
    finally:
        shutil.rmtree(d, ignore_errors=True)


def stop_and_continue(_):
    """Ctrl-Z in the editor, then fg from a job-control shell: the editor is
    in raw mode again (no echo, cursor keys work) and the input is intact."""
    s = Session(server, f"stop{len(failures)}", "PS1='$ ' exec bash --norc --noprofile -i")
    try:
        s.type(f"{BINARY} -q")
        s.keys("Enter")
        if not s.wait_for("==>"):
            return False, s.screen()
        s.type("y := 45")
        s.keys("C-z")
        if not s.wait_for("Stopped"):
            return False, s.screen()
        s.type("fg")
        s.keys("Enter")
        time.sleep(0.5 * server.slow)
        # Cursor keys and Backspace are the editor's, not the line discipline's.
        s.type("6")
        s.keys("Left BSpace End")
        s.type(".")
        s.keys("Enter")
        s.type("y + 1.")
        s.keys("Enter")
        got = s.wait_for("-: 47")
        screen = got or s.screen()
        return got is not None and "^[" not in screen, screen
    finally:
        s.close()


SCENARIOS = [
    ("300-digit literal pasted at 80 columns", long_literal_pasted, {}),
    ("144-digit literal typed at 110 columns", long_literal_typed, {"width": 110}),
    ("500-character line edited in its middle", long_line_edited, {}),
    ("resize 110 -> 60 -> 110 keeps the text", resize_keeps_text, {"width": 110}),
    ("type-ahead with Enter during a loop", typeahead_with_enter, {}),
    ("type-ahead starts the next input", typeahead_then_enter, {}),
    ("type-ahead read by readln in the next input", typeahead_for_readln, {}),
    ("three inputs pasted without bracketed paste", paste_three_plain, {}),
    ("three inputs pasted, then Enter", paste_three_bracketed, {}),
    ("Enter after a pasted input", enter_after_paste, {}),
    ("60-line paste runs every line", paste_60_lines, {"height": 30}),
    ("61-line input pasted: refused whole", paste_61_line_unit, {}),
    ("input limit refuses a key and a paste", input_limit, {"cmd": f"{BINARY} -q -M64; sleep 60"}),
    ("Up/Down browse the history", up_down_browse, {}),
    ("Ctrl-R searches the history", ctrl_r_search, {}),
    ("history file survives a restart", history_across_restart, None),
    ("garbage history file: one warning, kept", garbage_history, None),
    ("unwritable history file: one warning", unwritable_history, None),
    ("two sessions write one history file", two_sessions, None),
    ("QALDOR_HISTORY empty: no file", history_off, None),
    ("get_key: F1, F5, F12, Insert and modifiers", get_key_table, {}),
    ("Ctrl-A/E/K/U/W/L", unix_keys, {}),
    ("!2 and 1 != 2. explain themselves", reference_messages, {}),
    ("terminal mode restored", mode_restored, None),
    ("Ctrl-Z and fg: raw mode and input back", stop_and_continue, None),
]


def main():
    global server
    if not tmux_driver.TMUX:
        print("tmux not installed: skipped")
        return 77
    server = tmux_driver.Server("qaldor-term", slow=slow_factor(BINARY))
    only = os.environ.get("QALDOR_TERM_ONLY")
    try:
        for name, body, kw in SCENARIOS:
            if only and only not in name:
                continue
            if kw is None:
                try:
                    ok, screen = body(None)
                except Exception as e:
                    ok, screen = False, f"{type(e).__name__}: {e}"
                check(name, ok, screen)
            else:
                run(name, body, **kw)
    finally:
        server.close()
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
