#!/usr/bin/env python3
"""factorize on random products, with several thread counts, and under Ctrl-C.

Usage: test_factorize.py <path to qaldor>   (QALDOR_TEST_SEED sets the seed)

1. Random products of 2 to 4 random primes of 2 to 40 digits (the primes are
   qaldor's own next_prime of random numbers; the products stay below 60
   digits so that the sieve finishes quickly on two cores): factorize gives
   exactly the sorted primes, their product is the number and each passes
   is_prime, computed by qaldor itself.  The seed is printed.
2. The same factorizations with QALDOR_THREADS=1 and QALDOR_THREADS=4 give
   the same output.
3. SIGINT stops a long factorization and a primality test of an 80000-bit
   number within a fraction of a second: the reset message appears, and a
   variable set before is still there.  The delays are printed.
"""
import os
import random
import signal
import subprocess
import sys
import threading
import time

binary = sys.argv[1]
seed = int(os.environ.get("QALDOR_TEST_SEED", "20261222"))
print("seed", seed)
rng = random.Random(seed)


def run(text, threads):
    env = dict(os.environ, QALDOR_THREADS=str(threads))
    out = subprocess.run([binary, "-q"], input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=env, timeout=300)
    return out.stdout.decode("latin-1"), out.stderr.decode("latin-1")


def results(stdout):
    # Results may wrap over several lines: join the continuation lines.
    items, cur = [], None
    for line in stdout.splitlines():
        if line.startswith("-: "):
            if cur is not None:
                items.append(cur)
            cur = line[3:]
        elif cur is not None:
            cur += line
    if cur is not None:
        items.append(cur)
    return [i.replace("_", "").replace(" ", "") for i in items]


failures = 0
cases = []
for _ in range(12):
    while True:
        sizes = [rng.randint(2, 40) for _ in range(rng.randint(2, 4))]
        if sum(sizes) <= 60:
            break
    cases.append([rng.randrange(10 ** (d - 1), 10 ** d) for d in sizes])

# The primes, by qaldor's next_prime.
text = "".join(f"next_prime({r}).\n" for case in cases for r in case)
out, err = run(text, 1)
primes = [int(x) for x in results(out)]
if err or len(primes) != sum(len(c) for c in cases):
    print("next_prime failed:", out, err)
    sys.exit(1)

prog, want, k = [], [], 0
for case in cases:
    ps = sorted(primes[k:k + len(case)])
    k += len(case)
    n = 1
    for p in ps:
        n *= p
    prog.append(f"f := factorize({n}).\n")
    prog.append(f"product(f) = {n} and length(f) = {len(ps)}.\n")
    want.append("(" + ",".join(str(p) for p in ps) + ")")
    want.append("true")
text = "".join(prog)
outputs = {}
for threads in (1, 4):
    out, err = run(text, threads)
    outputs[threads] = out
    got = [r for r in results(out)]
    if err.strip():
        failures += 1
        print(f"threads={threads}: messages:", err)
    # Each factorize result is followed by the product check.
    got_f = got[0::2]
    want_f = want[0::2]
    if got_f != want_f:
        failures += 1
        print(f"threads={threads}: factorizations differ:\n got  {got_f}\n want {want_f}")
if outputs[1] != outputs[4]:
    failures += 1
    print("1 and 4 threads disagree")

# Every factor passes is_prime, and the product check holds (by qaldor).
checks = "".join(f"f := factorize({eval(w.replace(',', '*')) if w != '()' else 1}).\n"
                 "r := true; for i := 0 to length(f) - 1 do r := r and is_prime(f[i]) end; r.\n"
                 for w in want[0::2])
out, err = run(checks, 2)
verdicts = [r for r in results(out) if r in ("true", "false")]
if err.strip() or verdicts != ["true"] * len(cases):
    failures += 1
    print("is_prime of the factors:", verdicts, err)

# Ctrl-C during a factorization of a 75-digit semiprime (the sieve, on two
# workers) and during a primality test of an 80000-bit number (a main-thread
# loop on long residues).


def pump(src, dst):
    for chunk in iter(lambda: os.read(src.fileno(), 4096), b""):
        dst.append(chunk)


def interrupt(expr, threads):
    """Sends SIGINT 1.5 s into expr; returns (delay to the reset, failures)."""
    proc = subprocess.Popen([binary, "-q"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=dict(os.environ, QALDOR_THREADS=str(threads)))
    out_chunks, err_chunks = [], []
    pumps = [threading.Thread(target=pump, args=(proc.stdout, out_chunks), daemon=True),
             threading.Thread(target=pump, args=(proc.stderr, err_chunks), daemon=True)]
    for t in pumps:
        t.start()
    proc.stdin.write(f"x := 12345.\n{expr}.\n".encode())
    proc.stdin.flush()
    time.sleep(1.5)
    sent = time.time()
    proc.send_signal(signal.SIGINT)
    err_text = lambda: b"".join(err_chunks).decode("latin-1")
    while time.time() - sent < 10 and "RESET" not in err_text():
        time.sleep(0.002)
    delay = time.time() - sent
    proc.stdin.write(b"x.\n")
    proc.stdin.close()
    proc.wait(timeout=20)
    for t in pumps:
        t.join(timeout=2)
    out_text = b"".join(out_chunks).decode("latin-1")
    bad = 0
    if "interrupted by CTRL-C" not in err_text() or "RESET" not in err_text():
        bad += 1
        print(f"{expr}: no reset after SIGINT:", err_text())
    elif delay > 0.5:   # under 0.02 s on an idle machine; a loaded CI runner gets slack
        bad += 1
        print(f"{expr}: the reset came {delay:.2f} s after SIGINT")
    if results(out_text)[-1:] != ["12345"]:
        bad += 1
        print(f"{expr}: session not intact after the interrupt:", out_text)
    return delay, bad


delays = []
for expr, threads in ((f"factorize(next_prime({10 ** 37 + 51}) * next_prime({10 ** 38 + 7}))", 2),
                      ("is_prime(2**79999 - 1)", 1)):
    delay, bad = interrupt(expr, threads)
    failures += bad
    delays.append(f"{delay:.3f}")
print("reset", " s, ".join(delays), "s after SIGINT; failures:", failures)
sys.exit(1 if failures else 0)
