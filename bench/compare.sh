#!/usr/bin/env bash
# Times whole processes of qaldor against python3 and, where installed,
# gp (PARI/GP), calc and bc, on the same small programs written in each
# tool's own language, and prints a table of times and ratios to qaldor.
#
# Usage: bench/compare.sh [path/to/qaldor]
#   QALDOR   the binary (default: the argument, else build/qaldor, else PATH)
#   RUNS     timed runs per program and tool (default 5)
#   PYTHON   the python3 to compare with (default: the one on PATH)
#   HYPERFINE=none  use the python3 timing loop even when hyperfine is installed
#   TOOLS    the tools to compare (default: "python3 gp calc bc", missing
#            ones are skipped)
# Uses hyperfine when present, otherwise a timing loop in python3.  Each
# tool's output is also checked against python3's (digits only), and a
# differing result is marked with "!" in the table.
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_setup compare.sh 5 "${1:-}"
pick_tools "python3 gp calc bc"

# --- the programs -------------------------------------------------------------------------
# One directory per program; one file per tool, named after the tool.
benches=(loop inc_loop vector_loop string_loop fib25 fib30 pow_print products factorial isqrt startup)
declare -A title=(
    [loop]="3,000,000-iteration summing loop"
    [inc_loop]="5,000,000 increments of a variable"
    [vector_loop]="2,000,000 vector stores and loads"
    [string_loop]="2,000,000 appends to short strings"
    [fib25]="recursive fib(25)"
    [fib30]="recursive fib(30)"
    [pow_print]="2 ** 79999 printed in decimal"
    [products]="200 products of two 39983-bit numbers"
    [factorial]="factorial 6645 by a loop"
    [isqrt]="isqrt(2 ** 79999)"
    [startup]="start-up alone (1 + 1)"
)
for b in "${benches[@]}"; do mkdir -p "$work/$b"; done

fib_q() { printf 'function fib(n); begin if n < 2 then return n; else return fib(n-1) + fib(n-2); end; end.\nfib(%s).\n' "$1"; }
fib_py() { printf 'import sys\nsys.setrecursionlimit(10000)\ndef fib(n):\n    return n if n < 2 else fib(n-1) + fib(n-2)\nprint(fib(%s))\n' "$1"; }
fib_gp() { printf 'fib(n) = if(n < 2, n, fib(n-1) + fib(n-2));\nprint(fib(%s));\n' "$1"; }
fib_calc() { printf 'define fibr(n) { if (n < 2) return n; return fibr(n-1) + fibr(n-2); }\nprint fibr(%s);\n' "$1"; }   # fib is a calc builtin
fib_bc() { printf 'define f(n) { if (n < 2) return (n); return (f(n-1) + f(n-2)); }\nf(%s)\n' "$1"; }

for n in 25 30; do
    d="$work/fib$n"
    fib_q "$n" >"$d/qaldor"; fib_py "$n" >"$d/python3"; fib_gp "$n" >"$d/gp"
    fib_calc "$n" >"$d/calc"; fib_bc "$n" >"$d/bc"
done

d="$work/loop"
echo 's := 0; for i := 1 to 3000000 do s := s + i end; s.' >"$d/qaldor"
printf 's = 0\nfor i in range(1, 3000001):\n    s += i\nprint(s)\n' >"$d/python3"
echo 's = 0; for(i = 1, 3000000, s += i); print(s);' >"$d/gp"
echo 's = 0; for (i = 1; i <= 3000000; i++) s += i; print s;' >"$d/calc"
echo 's = 0; for (i = 1; i <= 3000000; i++) s += i; s' >"$d/bc"

# No bc: it has no arrays of this kind and no strings.
d="$work/inc_loop"
echo 'x := 0; for i := 1 to 5000000 do inc(x); end; x.' >"$d/qaldor"
printf 'x = 0\nfor i in range(1, 5000001):\n    x += 1\nprint(x)\n' >"$d/python3"
echo 'x = 0; for(i = 1, 5000000, x++); print(x);' >"$d/gp"
echo 'x = 0; for (i = 1; i <= 5000000; i++) x++; print x;' >"$d/calc"

d="$work/vector_loop"
echo 'v := create_array(1000); s := 0; for i := 1 to 2000000 do j := i mod 1000; v[j] := i; s := s + v[j] end; s.' >"$d/qaldor"
printf 'v = [0] * 1000\ns = 0\nfor i in range(1, 2000001):\n    j = i %% 1000\n    v[j] = i\n    s += v[j]\nprint(s)\n' >"$d/python3"
echo 'v = vector(1000); s = 0; for(i = 1, 2000000, j = i % 1000; v[j + 1] = i; s += v[j + 1]); print(s);' >"$d/gp"
echo 'mat v[1000]; s = 0; for (i = 1; i <= 2000000; i++) { j = i % 1000; v[j] = i; s += v[j]; } print s;' >"$d/calc"

# 20000 strings of 100 characters, each built one character at a time.
d="$work/string_loop"
echo 'n := 0; for k := 1 to 20000 do s := ""; for i := 1 to 100 do s := concat(s, "x") end; n := n + length(s) end; n.' >"$d/qaldor"
printf 'n = 0\nfor k in range(20000):\n    s = ""\n    for i in range(100):\n        s += "x"\n    n += len(s)\nprint(n)\n' >"$d/python3"
echo 'n = 0; for(k = 1, 20000, s = ""; for(i = 1, 100, s = concat(s, "x")); n += #s); print(n);' >"$d/gp"
echo 'n = 0; for (k = 1; k <= 20000; k++) { s = ""; for (i = 1; i <= 100; i++) s = s "x"; n += strlen(s); } print n;' >"$d/calc"

d="$work/pow_print"
echo '2 ** 79999.' >"$d/qaldor"
printf 'import sys\nif hasattr(sys, "set_int_max_str_digits"): sys.set_int_max_str_digits(0)\nprint(2 ** 79999)\n' >"$d/python3"
echo 'print(2^79999);' >"$d/gp"
echo 'print 2^79999;' >"$d/calc"
echo '2^79999' >"$d/bc"

# Operands of 2499 Digits each: two 2500-Digit operands would exceed
# qaldor's product limit (lengths adding up to 5000 Digits).
d="$work/products"
echo 'a := 2 ** 39983 - 1; b := a - 2; for i := 1 to 200 do p := a * b end; p mod 1000.' >"$d/qaldor"
printf 'a = 2 ** 39983 - 1\nb = a - 2\nfor i in range(200):\n    p = a * b\nprint(p %% 1000)\n' >"$d/python3"
echo 'a = 2^39983 - 1; b = a - 2; for(i = 1, 200, p = a * b); print(p % 1000);' >"$d/gp"
echo 'a = 2^39983 - 1; b = a - 2; for (i = 1; i <= 200; i++) p = a * b; print p % 1000;' >"$d/calc"
echo 'a = 2^39983 - 1; b = a - 2; for (i = 1; i <= 200; i++) p = a * b; p % 1000' >"$d/bc"

d="$work/factorial"
echo 'f := 1; for i := 1 to 6645 do f := f * i end; f mod 1000000007.' >"$d/qaldor"
printf 'f = 1\nfor i in range(1, 6646):\n    f *= i\nprint(f %% 1000000007)\n' >"$d/python3"
echo 'f = 1; for(i = 1, 6645, f *= i); print(f % 1000000007);' >"$d/gp"
echo 'f = 1; for (i = 1; i <= 6645; i++) f *= i; print f % 1000000007;' >"$d/calc"
echo 'f = 1; for (i = 1; i <= 6645; i++) f *= i; f % 1000000007' >"$d/bc"

d="$work/isqrt"
echo 'r := isqrt(2 ** 79999); r mod 1000000007.' >"$d/qaldor"
printf 'import math\nprint(math.isqrt(2 ** 79999) %% 1000000007)\n' >"$d/python3"
echo 'print(sqrtint(2^79999) % 1000000007);' >"$d/gp"
echo 'print isqrt(2^79999) % 1000000007;' >"$d/calc"
echo 'scale = 0; r = sqrt(2^79999); r % 1000000007' >"$d/bc"

d="$work/startup"
echo '1 + 1.' >"$d/qaldor"
echo 'print(1 + 1)' >"$d/python3"
echo 'print(1 + 1);' >"$d/gp"
echo 'print 1 + 1;' >"$d/calc"
echo '1 + 1' >"$d/bc"

run_and_report all
