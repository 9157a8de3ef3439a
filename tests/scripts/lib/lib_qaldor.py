"""Shared pieces of the scripted reliability tests: running qaldor on a
program, the case budget for slow builds, the seed, and result parsing."""
import os
import random
import subprocess
import sys

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def slow_factor(binary):
    """How much slower this run is than a plain optimised build: collect on
    every allocation and the sanitizer build are 5-20 times slower."""
    f = 1
    if os.environ.get("QALDOR_GC_STRESS", "0") not in ("", "0"):
        f *= 10
    if "build-asan" in binary or os.environ.get("QALDOR_ASAN_BUILD"):
        f *= 5
    return f


def case_count(binary, default, env_name):
    """Cases for this run: env_name overrides, else default scaled down."""
    text = os.environ.get(env_name)
    if text:
        return int(text)
    return max(1, default // slow_factor(binary))


def seeded_rng(env_name, default_seed):
    seed = int(os.environ.get(env_name, str(default_seed)))
    return seed, random.Random(seed)


def run_program(binary, text, args=(), timeout=120):
    """Runs qaldor -q on text piped to stdin; returns (stdout, stderr, code)."""
    proc = subprocess.run([binary, "-q", *args], input=text.encode("latin-1"), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1"), proc.returncode


def tagged_results(out):
    """Results written as "<n>text|" (wrapped lines joined): {n: text}."""
    flat = out.replace("\n", "")
    results = {}
    for piece in flat.split("<")[1:]:
        head, _, rest = piece.partition(">")
        if head.isdigit() and "|" in rest:
            results[int(head)] = rest[:rest.index("|")]
    return results


def hex_literal(v):
    """A qaldor expression for the integer v; long ones are built from
    literal pieces of at most 2048 hex digits (the scanner's literal limit
    lies far above), so every piece also tests the reader."""
    sign = "-" if v < 0 else ""
    h = format(abs(v), "X")
    if len(h) <= 2048:
        return f"(-0x{h})" if sign else f"0x{h}"
    # Pieces ORed in at their places: a shift of a short piece stays within
    # bit_shift's limit even for the top piece of a 79000-bit number.
    pieces = []
    for end in range(len(h), 0, -2048):
        p = h[max(0, end - 2048):end].lstrip("0")
        if p:
            pos = 4 * (len(h) - end)
            pieces.append(f"bit_shift(0x{p}, {pos})" if pos else f"0x{p}")
    expr = pieces[0]
    for p in pieces[1:]:
        expr = f"bit_or({p}, {expr})"
    return f"{sign}({expr})" if sign else expr


class Session:
    """One qaldor -q process driven through a pipe, its standard error merged
    into its standard output (qaldor keeps the two in order).  The input
    stays open until close(), as for a program that drives qaldor."""

    def __init__(self, binary, args=(), cwd=None, stdout=None):
        self.proc = subprocess.Popen([binary, "-q", *args], stdin=subprocess.PIPE,
                                     stdout=stdout or subprocess.PIPE, stderr=subprocess.STDOUT,
                                     bufsize=0, cwd=cwd)
        self.buffer = b""

    def send(self, text):
        self.proc.stdin.write(text.encode("latin-1") if isinstance(text, str) else text)
        self.proc.stdin.flush()

    def signal(self, sig):
        self.proc.send_signal(sig)

    def read_until(self, marker, timeout):
        """Output up to and including marker (consumed), or None when it does
        not come within timeout seconds or the output ends."""
        import select
        import time
        marker = marker.encode("latin-1")
        end = time.time() + timeout
        while marker not in self.buffer:
            left = end - time.time()
            if left <= 0:
                return None
            r, _, _ = select.select([self.proc.stdout], [], [], left)
            if r:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    return None
                self.buffer += chunk
        head, _, rest = self.buffer.partition(marker)
        self.buffer = rest
        return (head + marker).decode("latin-1")

    def close(self, timeout=20):
        """Ends the input and waits: (rest of the output, exit status); the
        status is None when the process had to be killed."""
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.proc.stdin = None   # communicate() must not flush it again
        try:
            rest, _ = self.proc.communicate(timeout=timeout)
            return (self.buffer + (rest or b"")).decode("latin-1"), self.proc.returncode
        except subprocess.TimeoutExpired:
            self.proc.kill()
            rest, _ = self.proc.communicate()
            return (self.buffer + (rest or b"")).decode("latin-1"), None


class Checks:
    """Collects failed checks of a scripted test: check() prints each one at
    once, finish() gives the exit status."""

    def __init__(self, name):
        self.name = name
        self.failed = []

    def check(self, cond, what, detail=""):
        if not cond:
            self.failed.append(what)
            print("FAILED:", what)
            if detail:
                print("   ", detail[-1500:])
        return cond

    def finish(self):
        if self.failed:
            print(f"{self.name}: {len(self.failed)} failure(s)")
            return 1
        print(f"{self.name}: all cases passed")
        return 0
