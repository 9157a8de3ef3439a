#!/usr/bin/env python3
"""Drives qaldor's line editor in a real terminal (tmux): keys are typed with
send-keys and the screen is read with capture-pane.  Skips (exit 77) when
tmux is not installed."""
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

BINARY = os.path.abspath(sys.argv[1])
TMUX = shutil.which("tmux")
# A private tmux server per run: other test runs on this machine use tmux at
# the same time, and a shared server would mix their sessions.
SOCKET = f"qaldor-ed-{os.getpid()}-{secrets.token_hex(4)}"
failures = []


def tmux(*args, check=True):
    return subprocess.run([TMUX, "-L", SOCKET, *args], check=check,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


class Session:
    def __init__(self, name, width=80, height=24, shell_cmd=None):
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="qaldor-ed-")
        cmd = shell_cmd or f"cd {self.dir} && {BINARY} -q; echo '[exit '$?']'; sleep 30"
        for attempt in range(5):
            r = tmux("new-session", "-d", "-s", name, "-x", str(width), "-y", str(height),
                     "env", "TERM=xterm-256color", f"QALDOR_HISTORY={self.dir}/history", "bash", "--norc", "--noprofile", "-c", cmd, check=False)
            if r.returncode == 0:
                return
            time.sleep(0.2)
        raise RuntimeError(f"tmux new-session failed: {r.stderr}")

    def keys(self, *keys, literal=False):
        args = ["send-keys", "-t", self.name]
        if literal:
            args.append("-l")
        tmux(*args, *keys)
        time.sleep(0.15)

    def type(self, text):
        self.keys(text, literal=True)

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.name).stdout

    def wait_for(self, text, timeout=5.0, count=1):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if s.count(text) >= count:
                return s
            time.sleep(0.05)
        return None

    def close(self):
        tmux("kill-session", "-t", self.name, check=False)
        shutil.rmtree(self.dir, ignore_errors=True)


def session_name(name):
    return "".join(c if c.isalnum() else "_" for c in name)[:30]


def check(name, ok, screen=""):
    if not ok:
        failures.append(name)
        print(f"FAIL {name}\n--- screen ---\n{screen}--------------")
    else:
        print(f"ok   {name}")


def scenario(name, steps, expect, count=1, width=80, height=24, setup=None):
    s = Session(session_name(name), width, height)
    try:
        if setup:
            setup(s.dir)
        if not s.wait_for("==>"):
            check(name, False, s.screen())
            return
        for kind, value in steps:
            if kind == "type":
                s.type(value)
            elif kind == "wait":
                s.wait_for(value)
            else:
                s.keys(*value.split())
        got = s.wait_for(expect, count=count)
        check(name, got is not None, s.screen())
    finally:
        s.close()


def main():
    if not TMUX:
        print("tmux not installed: skipped")
        return 77
    # A session that lives for the whole run keeps the tmux server up, so
    # that one scenario's end cannot race the next one's start.
    tmux("new-session", "-d", "-s", "keeper", "sleep 600")
    try:
        scenario("finish a one-line input", [("type", "1+1."), ("keys", "Enter")], "-: 2")
        # Enter on an incomplete line opens a new line; the full stop there finishes.
        scenario("multi-line input", [("type", "2*"), ("keys", "Enter"), ("type", "21."), ("keys", "Enter")], "-: 42")
        # Enter in the middle of a complete line splits it instead of finishing.
        scenario("enter inside a line splits", [
            ("type", "12+3."), ("keys", "Left Left Left Enter"), ("keys", "End Enter")], "-: 15")
        scenario("esc esc appends the full stop", [("type", "6*7"), ("keys", "Escape Escape")], "-: 42")
        scenario("recall with !", [
            ("type", "7*6."), ("keys", "Enter"), ("wait", "-: 42"), ("type", "!"), ("keys", "Enter"),
            ("wait", "==> 7*6."), ("keys", "BSpace"), ("type", "+1."), ("keys", "Enter")], "-: 43")
        scenario("recall with !!", [
            ("type", "1."), ("keys", "Enter"), ("wait", "-: 1"), ("type", "2."), ("keys", "Enter"),
            ("wait", "-: 2"), ("type", "!!"), ("keys", "Enter"), ("wait", "==> 1."), ("keys", "Enter")],
            "-: 1", count=2)
        scenario("recall with ctrl+f1", [
            ("type", "5*5."), ("keys", "Enter"), ("wait", "-: 25"), ("keys", "C-F1"),
            ("wait", "==> 5*5."), ("keys", "Enter")], "-: 25", count=2)
        scenario("backspace joins lines", [
            ("type", "3+"), ("keys", "Enter"), ("type", "4."), ("keys", "Home BSpace End Enter")], "-: 7")
        scenario("ctrl+y deletes the line", [
            ("type", "99"), ("keys", "C-y"), ("type", "8."), ("keys", "Enter")], "-: 8")
        scenario("ctrl+t deletes a run", [
            ("type", "abc+5."), ("keys", "Home C-t Delete"), ("keys", "End Enter")], "-: 5")
        scenario("get_key codes", [("type", "get_key()."), ("keys", "Enter"), ("keys", "Up")], "-: 18432")
        scenario("get_key enter", [("type", "get_key()."), ("keys", "Enter"), ("keys", "Enter")], "-: 13")

        def saved(d):
            pass
        scenario("save_input and load_edit", [
            ("type", "11*11."), ("keys", "Enter"), ("wait", "-: 121"),
            ("type", 'save_input("keep")'), ("type", "."), ("keys", "Enter"), ("wait", '-: "keep"'),
            ("type", 'load_edit("keep").'), ("keys", "Enter"), ("wait", "==> 11*11."), ("keys", "Enter")],
            "-: 121", count=2, setup=saved)

        # Help: an entry, and the introduction with its RETURN prompts.
        scenario("help for a symbol", [("type", "help(factor16)."), ("keys", "Enter")], "smallest")
        scenario("introduction", [("type", "?"), ("keys", "Enter"), ("wait", "Druecken Sie RETURN"),
                                   ("keys", "Enter"), ("wait", "MODULA-2"), ("keys", "Enter")], "symbols(qaldor)")

        # The terminal mode is restored after exit and after Ctrl-C.
        for name, keys in (("mode restored after exit", ["exit", "Enter"]),
                           ("mode restored after ctrl-c", ["C-c", "exit", "Enter"])):
            d = tempfile.mkdtemp(prefix="qaldor-stty-")
            cmd = (f"cd {d}; stty -g > before; {BINARY} -q; stty -g > after; echo DONE; sleep 30")
            s = Session(session_name(name), shell_cmd=cmd)
            try:
                s.wait_for("==>")
                if keys[0] == "C-c":
                    s.type("while true do end.")
                    s.keys("Enter")
                    time.sleep(0.3)
                    s.keys("C-c")
                    s.wait_for("RESET")
                    s.wait_for("==>")
                    keys = keys[1:]
                s.type(keys[0])
                s.keys(keys[1])
                got = s.wait_for("DONE")
                same = got is not None and open(os.path.join(d, "before")).read() == open(os.path.join(d, "after")).read()
                check(name, same, s.screen())
            finally:
                s.close()
                shutil.rmtree(d, ignore_errors=True)
    finally:
        tmux("kill-server", check=False)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
