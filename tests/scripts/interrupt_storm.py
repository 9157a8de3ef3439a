#!/usr/bin/env python3
"""Interrupt storm: one qaldor process, fed through a pipe, is interrupted
again and again at random moments of long computations (interpreted loops
that allocate, bignum arithmetic, cf_factorize, long builtins such as
modular powers and primality tests, and blocking reads of a FIFO and of the
standard input) with SIGINT (Ctrl-C) and
SIGQUIT (the user interrupt).  After each one the same process must come
back to reading input, collect (gc(), memavail()) and report an unchanged
checksum over the global variables.

  python3 interrupt_storm.py /path/to/qaldor
Environment: QALDOR_STORM_SEED (default 1), QALDOR_STORM_COUNT (default 40,
scaled down for slow builds); the whole run stops after 50 s of storm.
"""
import atexit
import os
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402

SETUP = """g1 := 3 ** 1000 + 17; g2 := "storm"; g3 := -65536; 0.
g4 := create_array(50); for i := 0 to 49 do g4[i] := i * i end; 0.
function check(d); external g1, g2, g3, g4; var s, i; begin s := g1 mod 1000003 + length(g2) + g3; for i := 0 to 49 do s := s + g4[i] end; return s end.
"""
WORKLOADS = [
    "for i := 1 to 100000000 do t := concat(\"abc\", \"def\") end.",
    "for i := 1 to 100000000 do t := 3 ** 4000 * 7 ** 3000 end.",
    "for i := 1 to 100000000 do t := create_array(100) end.",
    "cf_factorize(2 ** 147).",
    "function spin(n); begin return spin(n) end. spin(0).",
    # Long builtins: each runs for minutes between two evaluator steps.
    "rab_primetest(2 ** 79999 - 1).",
    "t := 3 ** (2 ** 79990) mod (2 ** 79999 - 1).",
    "t := mod_coshmult(3, 2 ** 79990, 2 ** 79999 - 1).",
    "t := mod_pemult(3, 2 ** 11990, 5, 2 ** 11999 - 1).",
    "is_prime(2 ** 79999 - 1).",
    "t := create_array(10000); for i := 0 to 9999 do t[i] := random(2 ** 64) end; "
    "for i := 1 to 100000000 do sort(t) end.",
    # Blocking reads: a FIFO that no one writes, the standard input.
    "open_read(ff, \"{fifo}\"); readln(ff, t).",
    "readln(t).",
]
STORM_SECONDS = 50


def main():
    binary = sys.argv[1]
    seed, rng = L.seeded_rng("QALDOR_STORM_SEED", 1)
    count = L.case_count(binary, 40, "QALDOR_STORM_COUNT")
    work = tempfile.mkdtemp(prefix="qaldor-storm-")
    atexit.register(shutil.rmtree, work, True)
    fifo = os.path.join(work, "silent.fifo")
    os.mkfifo(fifo)
    # stderr merged into stdout: qaldor flushes the two in order.
    proc = subprocess.Popen([binary, "-q"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, bufsize=0)
    buffer = b""

    def send(text):
        proc.stdin.write(text.encode("latin-1"))
        proc.stdin.flush()

    def read_until(marker, timeout):
        nonlocal buffer
        end = time.time() + timeout
        while marker not in buffer:
            left = end - time.time()
            if left <= 0 or proc.poll() is not None:
                return None
            r, _, _ = select.select([proc.stdout], [], [], left)
            if r:
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    return None
                buffer += chunk
        head, _, rest = buffer.partition(marker)
        buffer = rest
        return head.decode("latin-1")

    def checksum(tag):
        # A reset drops the input typed ahead of it, so the request is sent
        # again when no answer comes.
        text = None
        for wait in (4, 8, 60):
            send(f'gc(); memavail(); writeln("<<{tag}>", check(0), "|").\n')
            text = read_until(f"<<{tag}>".encode(), wait)
            if text is not None:
                break
        if text is None:
            return None, ""
        value = read_until(b"|", 10)
        return value, text

    send(SETUP)
    base, _ = checksum(0)
    if base is None:
        print("interrupt_storm: no answer after the set-up")
        return 1
    resets = {"interrupted by CTRL-C": 0, "user interrupt": 0}
    started = time.time()
    done = 0
    for k in range(1, count + 1):
        if time.time() - started > STORM_SECONDS:
            break
        send(rng.choice(WORKLOADS).replace("{fifo}", fifo) + "\n")
        time.sleep(rng.uniform(0.02, 0.3))
        sig = rng.choice([signal.SIGINT, signal.SIGQUIT])
        proc.send_signal(sig)
        value, text = checksum(k)
        if value is None:
            print(f"interrupt_storm: seed {seed}: no prompt after interrupt {k} ({sig.name})")
            print(buffer.decode("latin-1")[-2000:])
            proc.kill()
            return 1
        for message in resets:
            resets[message] += text.count(message + "\n** RESET **")
        if "total number of garbage collections" not in text:
            print(f"interrupt_storm: seed {seed}: gc()/memavail() gave no report after interrupt {k}")
            print(text[-2000:])
            proc.kill()
            return 1
        if value != base:
            print(f"interrupt_storm: seed {seed}: checksum {value!r} after interrupt {k} ({sig.name}), was {base!r}")
            print(text[-2000:])
            proc.kill()
            return 1
        done += 1
    send("exit.\n")
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        print("interrupt_storm: no exit")
        return 1
    print(f"interrupt_storm: seed {seed}: {done} interrupts survived "
          f"({resets['interrupted by CTRL-C']} Ctrl-C resets, {resets['user interrupt']} user-interrupt resets), "
          f"checksum {base} kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
