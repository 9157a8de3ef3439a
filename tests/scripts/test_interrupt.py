#!/usr/bin/env python3
"""Ctrl-C (SIGINT) handling of a running qaldor.

Usage: test_interrupt.py <path to qaldor>

1. A long while loop is interrupted: "interrupted by CTRL-C" and "** RESET **"
   appear on stderr and the next input is evaluated.
2. An empty-bodied for loop over 2**200 values (which no evaluation of a body
   would poll) is interrupted the same way.
3. SIGINT while qaldor waits for input resets too, and input still works.
4. Compiled code: loops in a function body and at the top level, and a
   recursion that never overflows, are interrupted the same way.
Exit status 0 on success.
"""
import os
import signal
import subprocess
import sys
import time


def wait_for(stream_buf, text, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if text in stream_buf():
            return True
        time.sleep(0.05)
    return False


def run_case(binary, first, then, expect_out):
    proc = subprocess.Popen([binary, "-q"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    out_chunks, err_chunks = [], []
    import threading

    def pump(src, dst):
        for chunk in iter(lambda: os.read(src.fileno(), 4096), b""):
            dst.append(chunk)

    threads = [threading.Thread(target=pump, args=(proc.stdout, out_chunks), daemon=True),
               threading.Thread(target=pump, args=(proc.stderr, err_chunks), daemon=True)]
    for t in threads:
        t.start()
    proc.stdin.write(first.encode())
    proc.stdin.flush()
    time.sleep(0.7)   # let the loop (or the wait for input) run
    proc.send_signal(signal.SIGINT)
    err = lambda: b"".join(err_chunks).decode("latin-1")
    out = lambda: b"".join(out_chunks).decode("latin-1")
    ok = wait_for(err, "** RESET **", 10)
    proc.stdin.write(then.encode())
    proc.stdin.close()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        print("qaldor did not end after the interrupt")
        return False
    for t in threads:
        t.join(timeout=2)
    problems = []
    if not ok:
        problems.append("no reset after SIGINT")
    if "interrupted by CTRL-C" not in err():
        problems.append("message missing")
    if expect_out not in out():
        problems.append(f"expected {expect_out!r} on stdout")
    # The interrupt was reported, so the filter run ends with status 1.
    if proc.returncode != 1:
        problems.append(f"exit code {proc.returncode}")
    if problems:
        print("FAILED:", first.strip(), "|", "; ".join(problems))
        print("stdout:", out())
        print("stderr:", err())
        return False
    return True


def main():
    binary = sys.argv[1]
    cases = [
        ("i := 0.\nwhile true do i := i + 1 end.\n", "i > 0.\n7 * 6.\n", "-: 42\n"),
        ("for k := 1 to 2**200 do end.\n", "k > 0.\n", "-: true\n"),
        ("", "5 + 5.\n", "-: 10\n"),
        # Compiled code: a loop in a function body, a top-level loop body,
        # a recursion that never runs out of stack.
        ("function w(); var i; begin i := 0; while true do i := i + 1 end; return i end.\nw().\n",
         "7 * 6.\n", "-: 42\n"),
        ("s := 0; for k := 1 to 2**40 do s := s + k end.\n", "s > 0.\n", "-: true\n"),
        ("function e(n); begin if n = 0 then return 0 end; return e(n - 1) + e(n - 1) end.\ne(60).\n",
         "7 * 6.\n", "-: 42\n"),
    ]
    ok = all([run_case(binary, *c) for c in cases])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
