#!/usr/bin/env python3
"""Bounded input: over-long lines are refused at once with their message,
with memory bounded by the limit, and reading goes on after them.

  test_input_limits.py /path/to/qaldor

1. readln of a line that never ends (a FIFO fed without line ends, far past
   any limit): "string too long" comes while the writer is still writing,
   and the process stays small.  The same from a regular file and from the
   standard input, where the next input still runs.
2. An input line of more than 262140 bytes: "input buffer overflow", and the
   next input runs while the input stays open (a program driving qaldor
   waits for that answer).
3. A long unfinished input is read in linear time: 300000 lines, which took
   minutes when every line rescanned the ones before it.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402

CHECKS = L.Checks("input limits")
check = CHECKS.check


def peak_rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def endless_line(binary, work):
    fifo = os.path.join(work, "line.fifo")
    os.mkfifo(fifo)
    written = [0]
    stop = threading.Event()

    def feed():
        chunk = b"a" * (1 << 20)
        try:
            with open(fifo, "wb") as w:
                while not stop.is_set() and written[0] < (3 << 30):
                    w.write(chunk)
                    written[0] += len(chunk)
        except (BrokenPipeError, OSError):
            pass

    t = threading.Thread(target=feed, daemon=True)
    t.start()
    s = L.Session(binary, cwd=work)
    s.send(f'open_read(f, "{fifo}"); readln(f, x).\n')
    out = s.read_until("string too long", 20)
    rss = peak_rss_kb(s.proc.pid)
    check(out is not None, "readln of an endless FIFO line: no \"string too long\"", s.buffer.decode("latin-1"))
    check(written[0] < (3 << 30), "readln of an endless FIFO line: the whole input was read first")
    check(rss is None or rss < 64 * 1024, f"readln of an endless FIFO line: {rss} KB used")
    s.send("close(f); 6 * 7.\n")
    check(s.read_until("-: 42\n", 10) is not None, "readln of an endless FIFO line: no answer afterwards")
    stop.set()
    s.close()
    t.join(timeout=10)

    # A regular file: a long line within the limit, and one past it.
    path = os.path.join(work, "long.txt")
    with open(path, "w") as f:
        f.write("b" * 20000 + "\n" + "c" * 70000 + "\n")
    out, err, code = L.run_program(binary, f'open_read(f, "{path}"); readln(f, x); length(x).\n'
                                           f'readln(f, y).\n', timeout=60)
    check("-: 20000" in out, "readln of a line of 20000 bytes", out + err)
    check("string too long" in err, "readln of a line of 70000 bytes from a file", out + err)

    # The standard input: the rest of the long line is passed over.
    text = "readln(x).\n" + "d" * 200000 + "\n" + "5.\n"
    out, err, code = L.run_program(binary, text, timeout=60)
    check("string too long" in err and "-: 5" in out and "-: d" not in out,
          "readln of a 200000-byte line from the standard input", out + err)


def overflowing_input(binary):
    s = L.Session(binary)
    s.send("(" * 150000 + "1" + ")" * 150000 + ".\n")
    s.send("5.\n")
    out = s.read_until("-: 5\n", 20)
    check(out is not None and "input buffer overflow" in out,
          "an input line of 300001 bytes: no recovery", s.buffer.decode("latin-1")[-500:])
    s.send("x := 6; x * 7.\n")
    check(s.read_until("-: 42\n", 10) is not None, "an input line of 300001 bytes: the session does not go on")
    s.close()


def linear_unfinished_input(binary):
    lines = 300000
    text = "(\n" * lines + "1" + ")" * lines + ".\n5.\n"
    started = time.time()
    try:
        out, err, code = L.run_program(binary, text, timeout=60 * L.slow_factor(binary))
    except subprocess.TimeoutExpired:
        out = err = ""
    took = time.time() - started
    print(f"  {lines} lines of an unfinished input: {took:.2f} s")
    check("input buffer overflow" in err and "-: 5" in out, "a long unfinished input", out + err)
    check(took < 30 * L.slow_factor(binary), f"a long unfinished input took {took:.1f} s")


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        endless_line(binary, work)
    overflowing_input(binary)
    linear_unfinished_input(binary)
    return CHECKS.finish()


if __name__ == "__main__":
    sys.exit(main())
