#!/usr/bin/env python3
"""Signals at a real terminal (tmux, a private server): while the editor
waits for a key, inside a running input, and at the end of the run.

  test_terminal_signals.py /path/to/qaldor

1. Ctrl-\\ at the prompt resets nothing: the next input runs.
2. Ctrl-C at the prompt abandons the half-typed input only.
3. Ctrl-C in a long builtin, Ctrl-\\ in a readln waiting for its line, and
   both in get_key reset at once; the prompt comes back.
4. SIGTERM and SIGHUP while the editor waits end the run with 143 and 129,
   and the terminal is back in its own mode (canonical, echo).
Exit 77 (skipped) without tmux.
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402
import tmux_driver as T  # noqa: E402

CHECKS = L.Checks("terminal signals")
check = CHECKS.check


def keys_at_prompt(server, binary):
    s = T.Session(server, "prompt", f"{binary} -q; sleep 60")
    check(s.wait_for("==>") is not None, "no prompt")
    s.keys("C-\\")
    s.type("2 + 2.")
    s.keys("Enter")
    screen = s.wait_for("-: 4")
    check(screen is not None and "user interrupt" not in screen, "Ctrl-\\ at the prompt", s.screen())
    s.type("7 +")
    s.keys("C-c")
    check(s.wait_for("interrupted by CTRL-C") is not None, "Ctrl-C at the prompt: no reset", s.screen())
    s.type("3 + 4.")
    s.keys("Enter")
    check(s.wait_for("-: 7") is not None, "Ctrl-C at the prompt: the next input", s.screen())
    s.close()


def keys_in_running_input(server, binary):
    s = T.Session(server, "running", f"{binary} -q; sleep 60", height=60)
    check(s.wait_for("==>") is not None, "no prompt")
    s.type("mod_coshmult(3, 2 ** 79990, 2 ** 79999 - 1).")
    s.keys("Enter")
    time.sleep(0.5)
    started = time.time()
    s.keys("C-c", pause=0)
    check(s.wait_for("interrupted by CTRL-C", timeout=3) is not None, "Ctrl-C in a long builtin", s.screen())
    print(f"  Ctrl-C in mod_coshmult: reset seen after {time.time() - started:.2f} s (screen polled)")
    s.type("readln(x).")
    s.keys("Enter")
    time.sleep(0.3)
    s.keys("C-\\", pause=0)
    check(s.wait_for("user interrupt", timeout=3) is not None, "Ctrl-\\ in readln", s.screen())
    for key, message, count in (("C-\\", "user interrupt", 2), ("C-c", "interrupted by CTRL-C", 2)):
        s.type("get_key().")
        s.keys("Enter")
        time.sleep(0.3)
        s.keys(key, pause=0)
        check(s.wait_for(message, timeout=3, count=count) is not None, f"{key} in get_key", s.screen())
    s.type("6 * 7.")
    s.keys("Enter")
    check(s.wait_for("-: 42") is not None, "no answer after the resets", s.screen())
    s.close()


def end_signals(server, binary):
    for sig, status in ((signal.SIGTERM, 143), (signal.SIGHUP, 129)):
        name = f"end{status}"
        cmd = (f"sh -c 'echo $$ > {{dir}}/pid; exec {binary} -q'; echo EXIT=$?; "
               "stty -a | tr ' ;' '\\n\\n' | grep -x -e '-*icanon' -e '-*echo' | tr '\\n' ' '; echo; sleep 60")
        s = T.Session(server, name, cmd)
        check(s.wait_for("==>") is not None, "no prompt")
        s.type("2 + 3")   # half an input in the editor
        with open(os.path.join(s.dir, "pid")) as f:
            pid = int(f.read())
        os.kill(pid, sig)
        screen = s.wait_for(f"EXIT={status}")
        check(screen is not None, f"{sig.name} at the editor: exit status", s.screen())
        time.sleep(0.3)
        modes = s.screen()
        check("icanon echo" in modes and "-icanon" not in modes and "-echo" not in modes,
              f"{sig.name} at the editor: the terminal mode is not restored", modes)
        s.close()


def main():
    if not T.TMUX:
        print("tmux not installed")
        return 77
    binary = os.path.abspath(sys.argv[1])
    server = T.Server("qaldor-sig", slow=L.slow_factor(binary))
    try:
        keys_at_prompt(server, binary)
        keys_in_running_input(server, binary)
        end_signals(server, binary)
    finally:
        server.close()
    return CHECKS.finish()


if __name__ == "__main__":
    sys.exit(main())
