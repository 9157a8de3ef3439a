#!/usr/bin/env python3
"""Compiled code against the general walker, on random programs.

Usage: differential_compiled.py <path to qaldor>

Runs the same random programs (functions with loops, ifs, recursion, integer
arithmetic across the fixnum and machine-word limits, inc/dec, vectors,
globals) through the general build (build-general/qaldor, the binary given)
and through the normal build of the same tree (build/qaldor).  Results,
messages and the depth at which a recursion overflows must be the same.
Exit 77 (skipped) for any other binary, or when build/qaldor is missing or
older than the sources (`make check` before `make general`, as CI does).
QALDOR_DIFF_SEED and QALDOR_DIFF_CASES set the seed and the number of programs.
"""
import os
import random
import subprocess
import sys


def other_binary(binary):
    """build/qaldor when this is the general build's binary and the normal
    build is at least as new as every source file; None otherwise."""
    d = os.path.dirname(os.path.abspath(binary))
    root, name = os.path.split(d)
    if name != "build-general":
        return None
    path = os.path.join(root, "build", os.path.basename(binary))
    if not os.access(path, os.X_OK):
        return None
    newest = 0
    for sub in ("core", "interp", "reader", "output", "arith", "numtheory", "data", "files", "console"):
        folder = os.path.join(root, sub)
        for f in os.listdir(folder) if os.path.isdir(folder) else []:
            newest = max(newest, os.path.getmtime(os.path.join(folder, f)))
    return path if os.path.getmtime(path) >= newest else None


class Gen:
    def __init__(self, rng):
        self.r = rng
        self.fn = 0   # the function being made: it calls only those before it

    def num(self):
        return self.r.choice(["0", "1", "2", "7", "-3", "65535", "65536", "-65536",
                              "2 ** 47", "2 ** 48", "-(2 ** 47)", "2 ** 70"])

    def atom(self, names):
        return self.r.choice(names + [self.num()])

    def expr(self, names, depth=0):
        if depth > 2 or self.r.random() < 0.3:
            return self.atom(names)
        k = self.r.randrange(7)
        a, b = self.expr(names, depth + 1), self.expr(names, depth + 1)
        if k == 0:
            return f"({a} {self.r.choice(['+', '-', '*'])} {b})"
        if k == 1:
            return f"({a} mod {self.r.choice(['7', '-5', '1000', '65536'])})"
        if k == 2:
            return f"({a} div {self.r.choice(['3', '-7', '65537'])})"
        if k == 3:
            return f"w[{self.r.choice(names)} mod 5]"
        if k == 4 and self.fn > 0:
            return f"f{self.r.randrange(self.fn)}({a} mod 4)"
        return f"({a} + {self.r.choice(['1', '-1', '2'])})"

    def cond(self, names):
        op = self.r.choice(["<", ">", "<=", ">=", "=", "/="])
        c = f"{self.expr(names, 1)} {op} {self.atom(names)}"
        if self.r.random() < 0.2:
            c = f"({c}) {self.r.choice(['and', 'or'])} ({self.atom(names)} < {self.num()})"
        return c

    def stmt(self, names, locals_, depth=0):
        k = self.r.randrange(8 if depth < 2 else 4)
        v = self.r.choice(locals_)
        if k == 0:
            return f"{v} := {self.expr(names)}"
        if k == 1:
            return f"{self.r.choice(['inc', 'dec'])}({v})"
        if k == 2:
            return f"w[{self.r.randrange(5)}] := {self.expr(names)}"
        if k == 3:
            return f"g := g + {self.expr(names, 2)}"
        if k == 4:
            return f"if {self.cond(names)} then {self.stmts(names, locals_, depth + 1)} else {self.stmts(names, locals_, depth + 1)} end"
        if k == 5:
            return f"for {v} := 1 to {self.r.randrange(1, 30)} do {self.stmts(names, locals_, depth + 1)} end"
        if k == 6:
            c = f"k{depth}"   # a counter of its own for each nesting depth
            return (f"{c} := 0; while {c} < {self.r.randrange(1, 20)} do {c} := {c} + 1; "
                    f"{self.stmts(names, locals_, depth + 1)}; if {self.cond(names)} then break end end")
        return f"if {self.cond(names)} then return {self.expr(names)} end"

    def stmts(self, names, locals_, depth):
        return "; ".join(self.stmt(names, locals_, depth) for _ in range(self.r.randrange(1, 3)))

    def program(self):
        lines = ["var g, w end.", "g := 0; w := create_array(5).", "d := 0."]
        for i in range(3):
            self.fn = i
            names = ["n", "a", "b"]
            body = self.stmts(names, ["a", "b"], 0)
            # Each function recurses a bounded number of times, through its
            # first argument, or without bound to reach an overflow.
            guard = "if n <= 0 then return a end" if self.r.random() < 0.8 else "d := d + 1"
            lines.append(f"function f{i}(n); external g, w, d; var a, b, k0, k1, k2; begin a := n; b := 1; {guard}; "
                         f"{body}; return f{i}(n - {self.r.choice(['1', '2'])}) + a end.")
        for _ in range(4):
            lines.append(f"f{self.r.randrange(3)}({self.r.randrange(0, 12)}).")
            lines.append("{g, w, d}.")
        lines.append(f"for i := 1 to 40 do g := g + f{self.r.randrange(3)}(i mod 6) end; g.")
        return "\n".join(lines) + "\n"


def run(binary, text):
    p = subprocess.run([binary, "-q"], input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=60)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def main():
    binary = sys.argv[1]
    other = other_binary(binary)
    if not other:
        print("skipped: needs build-general/qaldor as the binary and an up-to-date build/qaldor")
        return 77
    seed = int(os.environ.get("QALDOR_DIFF_SEED", "18"))
    cases = int(os.environ.get("QALDOR_DIFF_CASES", "60"))
    rng = random.Random(seed)
    gen = Gen(rng)
    failures = 0
    for i in range(cases):
        text = gen.program()
        a, b = run(binary, text), run(other, text)
        if a != b:
            failures += 1
            print(f"case {i} differs (seed {seed}):\n{text}")
            print("this build:", a)
            print("other build:", b)
            if failures >= 3:
                break
    print(f"{cases} programs, {failures} differing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
