#!/usr/bin/env python3
"""Differential test of the integer arithmetic against python's integers.

Random programs of integer expressions over operands of 0 to 80000 bits with
adversarial bit patterns (all ones, lone high bits, 2^k +- 1, alternating
and run-structured Digits, values next to the 16-bit and limb boundaries)
are run through qaldor; every result is compared with python's exact value.

  python3 differential_int.py /path/to/qaldor
Environment: QALDOR_DIFF_SEED (default 1), QALDOR_DIFF_CASES (default 600,
scaled down for the sanitizer build and QALDOR_GC_STRESS).  A mismatch prints
the seed, the case and the whole failing program.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402

MAX_BITS = 79700          # 5000 Digits of 16 bits, less what bit_shift can place
MAX_DIGITS = 5000
CASES_PER_PROGRAM = 60


def digits(v):
    return (abs(v).bit_length() + 15) // 16


def pick_bits(rng, limit=MAX_BITS):
    r = rng.random()
    if r < 0.25:
        b = rng.choice([0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257])
    elif r < 0.55:
        b = rng.randrange(1, 2000)
    elif r < 0.8:
        b = 16 * rng.randrange(1, limit // 16) + rng.choice([-1, 0, 0, 1])
    else:
        b = rng.randrange(1, limit)
    return max(0, min(b, limit))


def pattern(rng, bits):
    """A non-negative number of exactly `bits` bits (0 for 0); the decimal
    kind (powers of ten and their neighbours) may have fewer."""
    if bits == 0:
        return 0
    kind = rng.randrange(10)
    top = 1 << (bits - 1)
    if kind == 9 and bits >= 4:                       # 10^k - 1, 10^k, 10^k + 1 (decimal carries)
        return 10 ** int(bits * 0.30102999566398) + rng.choice([-1, 0, 1])
    if kind == 0:
        return (1 << bits) - 1                         # all ones
    if kind == 1:
        return top                                    # lone high bit
    if kind == 2:
        return top | 1
    if kind == 3:                                     # alternating bits
        v = int("10" * (bits // 2 + 1), 2)
        return (v >> (v.bit_length() - bits)) | top
    if kind == 4:                                     # runs of 0xFFFF and 0x0000 Digits
        v = 0
        for i in range((bits + 15) // 16):
            v |= (0xFFFF if rng.random() < 0.5 else 0) << (16 * i)
        return (v & ((1 << bits) - 1)) | top
    if kind == 5:                                     # 2^k - small
        return max(top, (1 << bits) - rng.randrange(1, 70000))
    if kind == 6:                                     # sparse bits
        v = top
        for _ in range(rng.randrange(1, 8)):
            v |= 1 << rng.randrange(bits)
        return v
    return rng.getrandbits(bits) | top                # random


def operand(rng, limit=MAX_BITS, signed=True):
    v = pattern(rng, pick_bits(rng, limit))
    if signed and rng.random() < 0.4:
        v = -v
    return v


def floor_div(a, b):
    return a // b


def gcdx_plain(x, y):
    """gcdx's g, u, v: u from the step-by-step remainder loop on |x|, |y|."""
    X, Y = abs(x), abs(y)
    if X == 0 or Y == 0:
        return X + Y, (0 if X == 0 else (1 if x > 0 else -1)), (0 if Y == 0 or X else (1 if y > 0 else -1))
    a, b, up, uc = Y, X % Y, 0, 1
    while b:
        q, r = divmod(a, b)
        a, b, up, uc = b, r, uc, up - q * uc
    u = up % Y or 1
    v = (u * X - a) // Y
    return a, (u if x > 0 else -u), (-v if y > 0 else v)


def gen_case(rng, pool):
    """(qaldor expression, expected text) for one random case."""
    op = rng.choice(["add", "sub", "mul", "div", "mod", "pow", "powmod", "gcd", "isqrt", "cmp",
                     "and", "or", "xor", "not", "shift", "test", "set", "clear", "length",
                     "print", "itoa", "atoi", "mixed", "divlong", "modinv", "gcdx", "powmodlong"])

    def var(limit=MAX_BITS, signed=True, nonzero=False):
        cands = [n for n, v in pool.items() if abs(v).bit_length() <= limit and (signed or v >= 0)
                 and (not nonzero or v != 0)]
        if cands and rng.random() < 0.8:
            n = rng.choice(cands)
            return n, pool[n]
        while True:
            v = operand(rng, limit, signed)
            if v or not nonzero:
                return L.hex_literal(v) if abs(v) < (1 << 256) else None, v

    def two(limit=MAX_BITS):
        (x, a), (y, b) = var(limit), var(limit)
        return x, a, y, b

    def lit(v):
        return f"({v})" if v < 0 else str(v)

    for _ in range(50):
        if op in ("add", "sub"):
            x, a, y, b = two(MAX_BITS - 16)
            if None in (x, y):
                continue
            return (f"{x} + {y}", a + b) if op == "add" else (f"{x} - {y}", a - b)
        if op == "mul":
            x, a, y, b = two()
            if None in (x, y) or digits(a) + digits(b) >= MAX_DIGITS:
                continue
            return f"{x} * {y}", a * b
        if op in ("div", "mod"):
            x, a = var()
            y, b = var(nonzero=True)
            if None in (x, y):
                continue
            return (f"{x} div {y}", a // b) if op == "div" else (f"{x} mod {y}", a % b)
        if op == "pow":
            x, a = var(4000)
            if x is None:
                continue
            B = max(1, abs(a).bit_length())
            e = rng.randrange(0, max(1, min(300, (MAX_BITS - 100) // B)))
            return f"{x} ** {e}", a ** e
        if op == "powmod":
            x, a = var(6000)
            m, c = var(rng.choice([64, 600, 3000]), nonzero=True)
            ebits = rng.choice([0, 1, 8, 64, 300, 1000])
            e = pattern(rng, ebits)
            if None in (x, m) or abs(c).bit_length() * max(1, ebits) > 3_000_000:
                continue
            # x ** 0 mod m is 1 for every modulus, 1 included (documented).
            return f"{x} ** {e} mod {m}", 1 if e == 0 else pow(a, e, abs(c))
        if op == "gcd":
            x, a, y, b = two()
            if None in (x, y):
                continue
            if rng.random() < 0.3:   # a common factor makes the gcd interesting
                g = pattern(rng, rng.randrange(1, 3000))
                if digits(a) + digits(g) < MAX_DIGITS - 2 and digits(b) + digits(g) < MAX_DIGITS - 2:
                    return f"gcd({x} * {L.hex_literal(g)}, {y} * {L.hex_literal(g)})", math.gcd(a * g, b * g)
            return f"gcd({x}, {y})", math.gcd(a, b)
        if op == "isqrt":
            x, a = var(signed=False)
            if x is None:
                continue
            return f"isqrt({x})", math.isqrt(a)
        if op == "cmp":
            x, a, y, b = two()
            if rng.random() < 0.3:
                y, b = x, a
            if None in (x, y):
                continue
            rel = rng.choice(["<", ">", "<=", ">=", "=", "/="])
            want = {"<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b, "=": a == b, "/=": a != b}[rel]
            return f"{x} {rel} {y}", "true" if want else "false"
        if op in ("and", "or", "xor"):
            x, a, y, b = two()
            if None in (x, y):
                continue
            want = {"and": a & b, "or": a | b, "xor": a ^ b}[op]
            return f"bit_{op}({x}, {y})", want
        if op == "not":
            x, a = var()
            if x is None:
                continue
            return f"bit_not({x})", ~a
        if op == "shift":
            x, a = var()
            if x is None:
                continue
            room = 79744 - 16 * digits(a)
            if rng.random() < 0.5 and room > 1:
                k = rng.randrange(0, room)
                if digits(a) + k // 16 + 2 > MAX_DIGITS:
                    continue
                return f"bit_shift({x}, {k})", a << k
            k = rng.randrange(0, abs(a).bit_length() + 40)
            return f"bit_shift({x}, -{k})", a >> k
        if op == "test":
            x, a = var()
            if x is None:
                continue
            k = rng.randrange(0, abs(a).bit_length() + 100)
            return f"bit_test({x}, {k})", (a >> k) & 1
        if op in ("set", "clear"):
            x, a = var(MAX_BITS - 64)
            if x is None:
                continue
            k = rng.randrange(0, abs(a).bit_length() + 40)
            return (f"bit_set({x}, {k})", a | (1 << k)) if op == "set" else (f"bit_clear({x}, {k})", a & ~(1 << k))
        if op == "length":
            x, a = var()
            if x is None:
                continue
            if rng.random() < 0.5:
                return f"bit_length({x})", abs(a).bit_length()
            return f"byte_length({x})", (abs(a).bit_length() + 7) // 8
        if op == "print":
            x, a = var()
            if x is None:
                continue
            base = rng.choice([2, 8, 10, 16])
            fmt = {2: "b", 8: "o", 10: "d", 16: "X"}[base]
            text = ("-" if a < 0 else "") + format(abs(a), fmt)
            return f"{x}: base({base}): group(0)", ("text", text)
        if op == "itoa":
            # A string must fit one heap block (16000 cells at -M 1024).
            base = rng.choice([2, 8, 10, 16])
            x, a = var(60000 if base == 2 else 64000)
            if x is None:
                continue
            fmt = {2: "b", 8: "o", 10: "d", 16: "X"}[base]
            return f"itoa({x}, {base})", ("text", ("-" if a < 0 else "") + format(abs(a), fmt))
        if op == "atoi":
            base = rng.choice([2, 8, 10, 16])
            a = operand(rng, {2: 9000, 8: 27000, 10: 32000, 16: 36000}[base])
            prefix = {2: "0y", 8: "0o", 10: "", 16: "0x"}[base]
            fmt = {2: "b", 8: "o", 10: "d", 16: "X"}[base]
            text = ("-" if a < 0 else "") + prefix + format(abs(a), fmt)
            if len(text) >= 9737:
                continue
            if base == 16 and rng.random() < 0.5:
                text = text.lower()
            return f'atoi("{text}")', a
        if op == "divlong":
            # A long dividend whose quotient is all ones and whose remainder
            # is the largest possible: the divide-and-conquer division's
            # add-back steps and its blockwise path for long quotients.
            y, b = var(48000, signed=False, nonzero=True)
            if y is None or b < 2:
                continue
            k = rng.randrange(1, max(2, MAX_BITS - b.bit_length() - 40))
            expr = f"({y} * (bit_shift(1, {k}) - 1) + {y} - 1)"
            if rng.random() < 0.5:
                return f"{expr} div {y}", (1 << k) - 1
            return f"{expr} mod {y}", b - 1
        if op == "powmodlong":
            # Moduli of 3000 to 79000 bits next to a power of two (2^k - 1 is
            # all ones, the wrap-around modulus itself at k = 64 n), odd and
            # even: the power's REDC on the kernel's products and the kernel
            # path; short exponents keep each case under a second.
            x, a = var(79000, signed=False)
            k = rng.choice([64 * rng.randrange(47, 1235), rng.randrange(3000, 79000)])
            c = rng.choice([-1, 1, -3, 3, 2, rng.getrandbits(60) | 1, -(rng.getrandbits(60) | 1)])
            e = pattern(rng, rng.choice([1, 17, 64, 200]))
            if x is None:
                continue
            return f"{x} ** {e} mod (bit_shift(1, {k}) + ({c}))", pow(a, e, (1 << k) + c)
        if op == "modinv":
            # Long operands through the Lehmer extended gcd (below the
            # builtin's 2498-Digit limit).
            x, a = var(39000)
            m, c = var(39000, nonzero=True)
            if None in (x, m):
                continue
            if a == 0:
                want = 0
            elif abs(c) == 1:
                want = 1 if a > 0 else 0          # 1, or abs(m) - 1 for x < 0
            elif math.gcd(a, c) != 1:
                want = 0
            else:
                want = pow(a, -1, abs(c))
            return f"mod_inverse({x}, {m})", want
        if op == "gcdx":
            # Operands of any length up to the limit (one short and one long
            # included): g and exactly the cofactors of the plain loop.
            x, a, y, b = two()
            if None in (x, y):
                continue
            g, u, v = gcdx_plain(a, b)
            hexes = ",".join(("-" if t < 0 else "") + format(abs(t), "X") for t in (g, u, v))
            return (f'gcdx({x}, {y}, gu, gv): base(16): group(0), ",", gu: base(16): group(0), ",", '
                    f'gv: base(16): group(0)', ("text", hexes))
        if op == "mixed":
            x, a = var(20000)
            y, b = var(20000, nonzero=True)
            z, c = var(20000)
            if None in (x, y, z):
                continue
            return f"({x} * {z} + {y}) div {y} - {z} mod {y}", (a * c + b) // b - c % b
    return "0", 0


def expected_text(want):
    if isinstance(want, tuple):
        return want[1]
    if isinstance(want, str):
        return want
    return ("-" if want < 0 else "") + format(abs(want), "X")


def build_program(rng, n_cases, first_id):
    pool = {}
    lines = []
    for i in range(8):
        v = operand(rng)
        if rng.random() < 0.15:
            v = rng.choice([0, 65535, 65536, -65535, -65536, (1 << 32) - 1, 1 << 32, -(1 << 64)])
        pool[f"a{i}"] = v
        lines.append(f"a{i} := {L.hex_literal(v)}; 0.")
    cases = []
    for i, (name, v) in enumerate(pool.items()):
        # The operands come back unchanged (this checks the reader and the
        # construction before anything else uses them).
        cases.append((f"{name}: base(16): group(0)", expected_text(v)))
    for _ in range(n_cases):
        expr, want = gen_case(rng, pool)
        if isinstance(want, tuple) or isinstance(want, str):
            cases.append((expr, expected_text(want)))
        else:
            cases.append((f"{expr}: base(16): group(0)", expected_text(want)))
    for k, (expr, _) in enumerate(cases):
        lines.append(f'writeln("<{first_id + k}>", {expr}, "|").')
    return "\n".join(lines) + "\n", {first_id + k: (expr, want) for k, (expr, want) in enumerate(cases)}


def main():
    binary = sys.argv[1]
    seed, rng = L.seeded_rng("QALDOR_DIFF_SEED", 1)
    total = L.case_count(binary, 600, "QALDOR_DIFF_CASES")
    done = 0
    next_id = 1
    while done < total:
        n = min(CASES_PER_PROGRAM, total - done)
        program, cases = build_program(rng, n, next_id)
        next_id += len(cases)
        out, err, code = L.run_program(binary, program, args=["-M", "1024"], timeout=300)
        got = L.tagged_results(out)
        bad = [(i, e, w, got.get(i)) for i, (e, w) in cases.items() if got.get(i) != w]
        if bad or err or code != 0:
            print(f"differential_int: seed {seed}: {len(bad)} mismatch(es), exit {code}")
            for i, e, w, g in bad[:5]:
                print(f"case {i}: {e}\n  expected {w[:300]}\n  got      {None if g is None else g[:300]}")
            if err:
                print("stderr:\n" + err[:3000])
            print("--- program ---")
            print(program)
            return 1
        done += n
    print(f"differential_int: seed {seed}: {done} cases, no mismatch")
    return 0


if __name__ == "__main__":
    sys.exit(main())
