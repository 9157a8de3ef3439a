#!/usr/bin/env python3
"""Signals reach qaldor wherever it waits, act at once, and hit nothing that
comes after them; the end signals end the run cleanly.

  test_signals.py /path/to/qaldor

1. SIGINT at the idle prompt followed at once by an input: the input runs.
2. SIGQUIT at the idle prompt: nothing is reset, the next input runs.
3. Blocking waits inside a running input are interrupted by SIGINT and by
   SIGQUIT: readln on a FIFO without a writer, on a FIFO whose writer is
   silent, on the standard input, and `system` running a command (one that
   ends on SIGINT and one that ignores it).  Each reset must come within a
   second (the time measured is printed), and the session goes on.
4. A FIFO still carries data: lines written are read, the end of the writer
   is the end of the file.
5. Long builtins (modular powers, primality tests, Lucas sequences, curve
   multiplication) reset within a second on SIGINT and SIGQUIT, and a short
   call of the same builtin is right afterwards.
6. SIGTERM, SIGHUP (during a loop, at the prompt) and SIGPIPE (output into
   `head -c 100`) end the run with 143, 129, 141, and the file written
   before is complete on disk.
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402

SUM = "x := 0; for i := 1 to 10 do x := x + i end; x.\n"
KEPT = 'open_write(f, "kept.txt").\nfor i := 1 to 500 do writeln(f, i) end.\n'
KEPT_BYTES = sum(len(str(i)) + 1 for i in range(1, 501))   # 1892

SLOW = 1   # the slow-down of sanitizer and collect-on-every-allocation builds
CHECKS = L.Checks("signals")
check = CHECKS.check


def ready(s, tag):
    """Waits until the session has answered everything sent so far."""
    s.send(f'writeln("<{tag}>").\n')
    return s.read_until(f"<{tag}>\n", 10) is not None


def idle_prompt(binary):
    for sig, name in ((signal.SIGINT, "SIGINT"), (signal.SIGQUIT, "SIGQUIT")):
        for k in range(3):
            s = L.Session(binary)
            check(ready(s, "up"), f"{name} at the prompt: no answer before the signal")
            s.signal(sig)
            s.send(SUM)
            out = s.read_until("-: 55\n", 5)
            check(out is not None, f"{name} at the prompt then an input at once: the input was lost (run {k})",
                  s.buffer.decode("latin-1"))
            if sig == signal.SIGQUIT:
                check(out is None or "user interrupt" not in out, "SIGQUIT at the prompt reset something", out or "")
            s.send("2 + 2.\n")
            check(s.read_until("-: 4\n", 5) is not None, f"{name} at the prompt: the next input failed")
            s.close()


def timed_reset(s, sig, message, what):
    """Sends sig and waits for the reset; returns the delay or None."""
    time.sleep(0.3)   # let the wait begin
    started = time.time()
    s.signal(sig)
    out = s.read_until("** RESET **\n", 5)
    delay = time.time() - started
    s.last = out or ""
    check(out is not None and message in out, f"{what}: no reset after {signal.Signals(sig).name}",
          (out or "") + s.buffer.decode("latin-1"))
    if out is None:
        return None
    check(delay < 1.0 * SLOW, f"{what}: the reset came after {delay:.3f} s")
    return delay


def blocking_waits(binary, work):
    fifo = os.path.join(work, "wait.fifo")
    os.mkfifo(fifo)
    messages = {signal.SIGINT: "interrupted by CTRL-C", signal.SIGQUIT: "user interrupt"}
    delays = {}
    writer = [None]

    def hold_writer():
        writer[0] = os.open(fifo, os.O_WRONLY)   # blocks until qaldor opens it

    cases = [
        ("readln on a FIFO without a writer", f'open_read(f, "{fifo}"); readln(f, x).\n', None),
        ("readln on a FIFO with a silent writer", f'open_read(f, "{fifo}"); readln(f, x).\n', hold_writer),
        ("readln on the standard input", "readln(x).\n", None),
        ("system(\"sleep 30\")", 'system("sleep 30").\n', None),
        ("system of a command that ignores SIGINT", "system(\"trap '' INT QUIT; sleep 30\").\n", None),
    ]
    for what, text, before in cases:
        for sig in (signal.SIGINT, signal.SIGQUIT):
            s = L.Session(binary, cwd=work)
            t = None
            if before:
                t = threading.Thread(target=before, daemon=True)
                t.start()
            s.send(text)
            d = timed_reset(s, sig, messages[sig], what)
            if d is not None:
                delays[f"{what}, {signal.Signals(sig).name}"] = d
            s.send("y := 6 * 7; y.\n")
            check(s.read_until("-: 42\n", 5) is not None, f"{what}: no answer after the reset",
                  s.buffer.decode("latin-1"))
            out, code = s.close()
            # A filter that was reset ends with 1.
            check(code == 1, f"{what}: exit status {code}", out)
            if t:
                t.join(timeout=5)
            if writer[0] is not None:
                os.close(writer[0])
                writer[0] = None
    for what, d in delays.items():
        print(f"  reset after {d * 1000:6.1f} ms: {what}")


def chebyshev(n, x, m):
    a, b = 1, x % m
    for _ in range(n - 1):
        a, b = b, (2 * x * b - a) % m
    return b


# A long builtin, and a short call of the same builtin with its known result:
# after a reset from inside the long one, the short one must still be right
# (the scratch room and the heap are sound).
LONG_BUILTINS = [
    ("rab_primetest(2 ** 79999 - 1).", "rab_primetest(1000003).", "true"),
    ("3 ** (2 ** 79990) mod (2 ** 79999 - 1).", "3 ** 1000 mod 1000003.", str(pow(3, 1000, 1000003))),
    ("mod_coshmult(3, 2 ** 79990, 2 ** 79999 - 1).", "mod_coshmult(3, 100, 1000003).",
     str(chebyshev(100, 3, 1000003))),
    # (the curve needs 15 residues of scratch room: a smaller modulus)
    ("mod_pemult(3, 2 ** 11990, 5, 2 ** 11999 - 1).", "mod_pemult(3, 100, 5, 1000003).", "(357261, 1)"),
    ("is_prime(2 ** 79999 - 1).", "is_prime(1000003).", "true"),
]


def long_builtins(binary):
    for long_call, short_call, result in LONG_BUILTINS:
        for sig, message in ((signal.SIGINT, "interrupted by CTRL-C"), (signal.SIGQUIT, "user interrupt")):
            s = L.Session(binary)
            s.send(long_call + "\n")
            d = timed_reset(s, sig, message, long_call)
            # Still running when the signal came: nothing was answered.
            check(d is None or "-: " not in s.last, f"{long_call} ended before the signal", s.last)
            if d is not None:
                print(f"  reset after {d * 1000:6.1f} ms: {long_call} {signal.Signals(sig).name}")
            s.send("gc(); memavail(); " + short_call + "\n")
            out = s.read_until(f"-: {result}\n", 20)
            check(out is not None, f"{short_call} after a reset inside {long_call}",
                  s.buffer.decode("latin-1"))
            s.close()


def fifo_data(binary, work):
    fifo = os.path.join(work, "data.fifo")
    os.mkfifo(fifo)

    def write_lines():
        with open(fifo, "w") as w:
            time.sleep(0.3)   # qaldor waits for the first line meanwhile
            w.write("42\nsecond line\n")

    t = threading.Thread(target=write_lines, daemon=True)
    t.start()
    s = L.Session(binary, cwd=work)
    s.send(f'open_read(f, "{fifo}"); readln(f, a); readln(f, b); c := readln(f, z); writeln(a + 1, "|", b, "|", c).\n')
    out = s.read_until("\n", 10)
    check(out is not None and "43|second line|-1" in out, "lines through a FIFO", str(out) + s.buffer.decode("latin-1"))
    s.close()
    t.join(timeout=5)


def end_signals(binary, work):
    kept = os.path.join(work, "kept.txt")
    for sig, status, at_prompt in ((signal.SIGTERM, 143, False), (signal.SIGHUP, 129, False),
                                   (signal.SIGTERM, 143, True), (signal.SIGHUP, 129, True)):
        if os.path.exists(kept):
            os.remove(kept)
        s = L.Session(binary, cwd=work)
        s.send(KEPT)
        check(ready(s, "written"), "end signals: no answer before the signal")
        if not at_prompt:
            s.send("while true do end.\n")
            time.sleep(0.3)
        s.signal(sig)
        try:
            code = s.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            code = None
        out, _ = s.close()
        where = "at the prompt" if at_prompt else "in a loop"
        check(code == status, f"{signal.Signals(sig).name} {where}: exit status {code}, expected {status}", out)
        size = os.path.getsize(kept) if os.path.exists(kept) else -1
        check(size == KEPT_BYTES, f"{signal.Signals(sig).name} {where}: kept.txt has {size} bytes, expected {KEPT_BYTES}")
    # SIGPIPE: the reader of the output goes away.
    os.remove(kept)
    prog = KEPT + "for i := 1 to 100000 do writeln(i) end.\n"
    pipeline = subprocess.run(["bash", "-c", f'"$0" -q | head -c 100 >/dev/null; echo "${{PIPESTATUS[0]}}"', binary],
                              input=prog.encode(), stdout=subprocess.PIPE, cwd=work, timeout=30)
    status = pipeline.stdout.decode().strip()
    check(status == "141", f"SIGPIPE: exit status {status}, expected 141")
    size = os.path.getsize(kept) if os.path.exists(kept) else -1
    check(size == KEPT_BYTES, f"SIGPIPE: kept.txt has {size} bytes, expected {KEPT_BYTES}")


def main():
    global SLOW
    binary = os.path.abspath(sys.argv[1])
    SLOW = L.slow_factor(binary)
    with tempfile.TemporaryDirectory() as work:
        idle_prompt(binary)
        blocking_waits(binary, work)
        long_builtins(binary)
        fifo_data(binary, work)
        end_signals(binary, work)
    return CHECKS.finish()


if __name__ == "__main__":
    sys.exit(main())
