#!/usr/bin/env python3
"""Differential test of the float arithmetic against exact rationals and
mpmath.

Operands are made in qaldor at each of the five precisions and read back
exactly with decode_float (x = m * 2^e); results are read the same way and
compared with the exact value of the operation on those operands:
  - +, -, *, / (also with an integer operand), float(n): float arithmetic
    truncates, so |r| <= |exact| < |r| + 1 ulp (plus a hair for the internal
    guard Digit) and r has the sign of the exact result;
  - trunc, floor, frac: exact;
  - sqrt, exp, log, sin, cos, tan, arctan, arcsin, arccos: within a few ulps
    of mpmath's value at 500 bits.

  python3 differential_float.py /path/to/qaldor
Environment: QALDOR_DIFF_SEED (default 1), QALDOR_DIFF_FLOAT_CASES (default
500, scaled down for slow builds).  Needs python3-mpmath; re-runs itself with
/usr/bin/python3 when this interpreter lacks it, and skips (77) when none has it.
"""
import os
import sys
from fractions import Fraction

try:
    import mpmath
except ImportError:
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    print("differential_float: python3-mpmath is not installed; skipped")
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402

mpmath.mp.prec = 500
PRECISIONS = [("short_float", 17), ("single_float", 32), ("double_float", 64), ("long_float", 128),
              ("extended_float", 192)]
DIGITS = {17: 1, 32: 2, 64: 4, 128: 8, 192: 12}
CASES_PER_PROGRAM = 80
GUARD = Fraction(1, 1 << 12)                       # the guard Digit's own truncation
BASIC_SLACK = 1 + GUARD
FUNCTION_ULPS = 8


def parse_pair(text):
    t = text.replace("_", "").replace(" ", "")
    if not (t.startswith("(") and t.endswith(")")):
        return None
    m, e = t[1:-1].split(",")
    return int(m), int(e)


def value_of(pair):
    m, e = pair
    return Fraction(m) * (Fraction(2) ** e)


def operand_source(rng, bits):
    """A qaldor expression for a float near an interesting value."""
    kind = rng.randrange(7)
    k = rng.choice([0, 1, 5, 16, 17, 60, 200, 1000]) * rng.choice([1, -1])
    if kind == 0:
        m = (1 << (bits + rng.randrange(0, 20))) - 1            # all ones, longer than the mantissa
    elif kind == 1:
        m = 1 << rng.randrange(0, bits + 20)                     # a power of two
    elif kind == 2:
        m = (1 << bits) + rng.randrange(1, 5)                    # just above a power of two
    elif kind == 3:
        m = rng.randrange(1, 1000)
    else:
        m = rng.getrandbits(bits + rng.randrange(0, 40)) | 1
    sign = "-" if rng.random() < 0.35 else ""
    if k >= 0:
        return f"{sign}float({m} * 2 ** {k})"
    return f"{sign}({m} / 2 ** {-k})"


def check_basic(exact, got_pair, bits, op):
    """Truncation: same sign, |got| <= |exact| < |got| + ulp.  Sums and
    differences align their operands with only the bits of the exponent's
    remainder below the result's last place, so a dropped small operand can
    leave them up to one ulp above the exact value: for them only
    |got - exact| < ulp is required."""
    got = value_of(got_pair)
    if exact == 0:
        return got == 0
    if got == 0:
        return False  # an underflow to zero is not produced by these operands
    m, e = got_pair
    if abs(m).bit_length() != bits or (got < 0) != (exact < 0):
        return False
    ulp = Fraction(2) ** e
    if op in ("int*", "int/"):
        # A bignum operand is read with its excess low Digits skipped, which
        # adds up to one more ulp below.
        return abs(got) - abs(exact) <= ulp * GUARD and abs(exact) - abs(got) < 2 * ulp * BASIC_SLACK
    if op in ("+", "-", "int+"):
        return abs(got - exact) < ulp * BASIC_SLACK
    return abs(got) - abs(exact) <= ulp * GUARD and abs(exact) - abs(got) < ulp * BASIC_SLACK


def check_function(exact_mp, got_pair, bits):
    """The function cores compute in fixed point with the working precision's
    fraction Digits: the error is a few ulps of the result or a few units of
    2^(-16 p) (p = the precision's Digits), whichever is larger.  So tan or
    arctan of a tiny argument may give zero."""
    got = value_of(got_pair)
    m, e = got_pair
    floor = mpmath.mpf(2) ** (-16 * DIGITS[bits])
    if got == 0:
        return abs(exact_mp) <= FUNCTION_ULPS * floor
    if abs(m).bit_length() != bits:
        return False
    ulp = max(mpmath.mpf(2) ** e, floor)
    err = abs(mpmath.mpf(m) * mpmath.mpf(2) ** e - exact_mp)
    return err <= FUNCTION_ULPS * ulp


FUNCTIONS = {
    "sqrt": (mpmath.sqrt, lambda x: x >= 0),
    "exp": (mpmath.exp, lambda x: abs(x) < 2000),
    "log": (mpmath.log, lambda x: x > 0),
    "sin": (mpmath.sin, lambda x: abs(x) < 10000),
    "cos": (mpmath.cos, lambda x: abs(x) < 10000),
    "tan": (mpmath.tan, lambda x: abs(x) < 10000),
    "arctan": (mpmath.atan, lambda x: True),
    "arcsin": (mpmath.asin, lambda x: abs(x) <= 1),
    "arccos": (mpmath.acos, lambda x: abs(x) <= 1),
}


def build_program(rng):
    """Two stages per case: operands first (read back), then the operation.
    Returns (program text, list of case descriptions)."""
    lines = []
    cases = []
    for c in range(CASES_PER_PROGRAM):
        name, bits = rng.choice(PRECISIONS)
        op = rng.choice(["+", "-", "*", "/", "int+", "int*", "int/", "float", "trunc", "floor", "frac"]
                        + list(FUNCTIONS))
        x_src = operand_source(rng, bits)
        y_src = operand_source(rng, bits)
        if op in ("arcsin", "arccos"):
            x_src = f"({x_src}) / 2 ** 1100" if rng.random() < 0.2 else f"{rng.choice(['', '-'])}({rng.randrange(1, 1 << 20)} / 2 ** 20)"
        if op in ("sin", "cos", "tan", "exp") and rng.random() < 0.7:
            x_src = f"{rng.choice(['', '-'])}({rng.randrange(1, 1 << 30)} / 2 ** {rng.randrange(18, 40)})"
        n = rng.choice([3, -7, 65535, 65536, -(1 << 40) + 1, 10 ** 30 + 1])
        cases.append((c, name, bits, op, n))
        lines.append(f"set_floatprec({name}).")
        lines.append(f"x{c} := float({x_src}); y{c} := float({y_src}); 0.")
        lines.append(f'writeln("<{3 * c}>", decode_float(x{c}), "|<{3 * c + 1}>", decode_float(y{c}), "|").')
        expr = {
            "+": f"x{c} + y{c}", "-": f"x{c} - y{c}", "*": f"x{c} * y{c}", "/": f"x{c} / y{c}",
            "int+": f"x{c} + {n}", "int*": f"({n}) * x{c}", "int/": f"({n}) / x{c}",
            "float": f"float({n} * 3 ** 50)", "trunc": f"trunc(x{c})", "floor": f"floor(x{c})",
            "frac": f"frac(x{c})",
        }.get(op, f"{op}(x{c})")
        if op in ("trunc", "floor"):
            lines.append(f'writeln("<{3 * c + 2}>", {expr}: group(0), "|").')
        else:
            lines.append(f'writeln("<{3 * c + 2}>", decode_float({expr}), "|").')
    return "\n".join(lines) + "\n", cases


def judge(case, got):
    c, name, bits, op, n = case
    xs, ys, rs = got.get(3 * c), got.get(3 * c + 1), got.get(3 * c + 2)
    if xs is None or ys is None:
        return "operands missing"
    xp, yp = parse_pair(xs), parse_pair(ys)
    x, y = value_of(xp), value_of(yp)
    if op in FUNCTIONS:
        fn, domain = FUNCTIONS[op]
        if not domain(x):
            return None  # outside the domain: not checked (qaldor reports an error)
        if rs is None:
            return "no result"
        exact = fn(mpmath.mpf(xp[0]) * mpmath.mpf(2) ** xp[1])
        return None if check_function(exact, parse_pair(rs), bits) else f"off by more than {FUNCTION_ULPS} ulps"
    if op in ("/", "int/") and (y == 0 if op == "/" else x == 0):
        return None
    if rs is None:
        return "no result"
    if op in ("trunc", "floor"):
        want = int(x) if op == "trunc" else (x.numerator // x.denominator)
        return None if int(rs.replace("_", "")) == want else f"expected {want}"
    rp = parse_pair(rs)
    if op == "frac":
        want = x - int(x)
        return None if value_of(rp) == want else f"expected {want}"
    exact = {"+": lambda: x + y, "-": lambda: x - y, "*": lambda: x * y, "/": lambda: x / y,
             "int+": lambda: x + n, "int*": lambda: n * x, "int/": lambda: Fraction(n) / x,
             "float": lambda: Fraction(n * 3 ** 50)}[op]()
    return None if check_basic(exact, rp, bits, op) else f"not a truncation of {float(exact)!r}"


def main():
    binary = sys.argv[1]
    seed, rng = L.seeded_rng("QALDOR_DIFF_SEED", 1)
    total = L.case_count(binary, 500, "QALDOR_DIFF_FLOAT_CASES")
    done = checked = 0
    while done < total:
        program, cases = build_program(rng)
        out, err, code = L.run_program(binary, program, timeout=300)
        got = L.tagged_results(out)
        for case in cases:
            # Out-of-range operands (overflow, domain) report on stderr; only
            # cases that produced a result, or must produce one, are judged.
            verdict = judge(case, got)
            if verdict:
                c = case[0]
                print(f"differential_float: seed {seed}: case {c} ({case[1]}, {case[3]}, n = {case[4]}): {verdict}")
                print(f"  x = {got.get(3 * c)}  y = {got.get(3 * c + 1)}  result = {got.get(3 * c + 2)}")
                print("stderr:\n" + err[:2000])
                print("--- program ---")
                print(program)
                return 1
            checked += 1
        # 1: some operand was out of range and reported (a filter's status).
        if code not in (0, 1):
            print(f"differential_float: exit code {code}")
            return 1
        done += len(cases)
    print(f"differential_float: seed {seed}: {done} cases, no mismatch")
    return 0


if __name__ == "__main__":
    sys.exit(main())
