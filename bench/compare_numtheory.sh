#!/usr/bin/env bash
# Times whole processes of qaldor against python3 and, where installed,
# gp (PARI/GP), calc and bc on number-theory programs: modular powers,
# probable-prime tests, factorial, gcds and a continued-fraction
# factorization, each written in the tool's own language.  Prints one table
# of times and ratios to qaldor.
#
# Usage: bench/compare_numtheory.sh [path/to/qaldor]
#   QALDOR   the binary (default: the argument, else build/qaldor, else PATH)
#   RUNS     timed runs per program and tool (default 3)
#   HYPERFINE=none  use the python3 timing loop even when hyperfine is installed
#   TOOLS    the tools to compare (default: "python3 gp calc bc", missing
#            ones are skipped)
# A tool without a way to run a program (bc has no gcd, no factorial and no
# factorization) shows "-".  Each program prints a small digest (a residue
# modulo 1000000007, a count or a sum); the last line of every tool's output
# is compared with python3's (digits only) and a difference is marked "!".
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_setup compare_numtheory.sh 3 "${1:-}"
pick_tools "python3 gp calc bc"

# --- the programs -------------------------------------------------------------------------
# One directory per program; one file per tool that can run it.
benches=(powmod1024 powmod4096 primetest factorial gcd cf_factorize)
declare -A title=(
    [powmod1024]="50 powers mod 2**1024 - 129"
    [powmod4096]="50 powers mod 2**4096 - 1557"
    [primetest]="20 prime tests of 2**1024 - 105"
    [factorial]="factorial(6645)"
    [gcd]="100 gcds of two 39983-bit numbers"
    [cf_factorize]="cf_factorize(100000000000000001443)"
)
for b in "${benches[@]}"; do mkdir -p "$work/$b"; done

# (b + i)^(m - 2) mod m for i = 1..50; the exponent has as many bits as m.
powmod() {   # dir modulus-bits offset base-exponent
    local d="$work/$1" k="$2" c="$3" x="$4"
    echo "m := 2 ** $k - $c; b := 3 ** $x; s := 0; for i := 1 to 50 do s := s + (b + i) ** (m - 2) mod m end; s mod 1000000007." >"$d/qaldor"
    printf 'm = 2 ** %s - %s\nb = 3 ** %s\ns = 0\nfor i in range(1, 51):\n    s += pow(b + i, m - 2, m)\nprint(s %% 1000000007)\n' "$k" "$c" "$x" >"$d/python3"
    echo "m = 2^$k - $c; b = 3^$x; s = 0; for(i = 1, 50, s += lift(Mod(b + i, m)^(m - 2))); print(s % 1000000007);" >"$d/gp"
    echo "m = 2^$k - $c; b = 3^$x; s = 0; for (i = 1; i <= 50; i++) s += pmod(b + i, m - 2, m); print s % 1000000007;" >"$d/calc"
    # bc's ^ has no modulus: square and multiply by hand.
    cat >"$d/bc" <<BC
define p(b, e, m) { auto r; r = 1; b = b % m; while (e > 0) { if (e % 2 == 1) r = (r * b) % m; b = (b * b) % m; e = e / 2; }; return (r); }
m = 2^$k - $c; b = 3^$x; s = 0; for (i = 1; i <= 50; i++) s += p(b + i, m - 2, m); s % 1000000007
BC
}
powmod powmod1024 1024 129 600
powmod powmod4096 4096 1557 2400

# One strong probable-prime round each (qaldor draws a random base; the
# others use their own choice of base).  2**1024 - 105 is prime, so every
# round passes and the digest is 20.
d="$work/primetest"
echo 'p := 2 ** 1024 - 105; c := 0; for i := 1 to 20 do if rab_primetest(p) then c := c + 1 end end; c.' >"$d/qaldor"
cat >"$d/python3" <<'PY'
def sprp(n, b):
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    y = pow(b, d, n)
    if y == 1 or y == n - 1:
        return 1
    for _ in range(s - 1):
        y = y * y % n
        if y == n - 1:
            return 1
    return 0
p = 2 ** 1024 - 105
print(sum(sprp(p, 2 + i) for i in range(20)))
PY
echo 'p = 2^1024 - 105; c = 0; for(i = 1, 20, c += ispseudoprime(p, 1)); print(c);' >"$d/gp"
echo 'p = 2^1024 - 105; c = 0; for (i = 1; i <= 20; i++) c += ptest(p, 1); print c;' >"$d/calc"

d="$work/factorial"
echo 'factorial(6645) mod 1000000007.' >"$d/qaldor"
printf 'import math\nprint(math.factorial(6645) %% 1000000007)\n' >"$d/python3"
echo 'print(6645! % 1000000007);' >"$d/gp"
echo 'print fact(6645) % 1000000007;' >"$d/calc"

# 39983 bits: 2499 Digits of 16 bits, the length bench/compare.sh uses for
# products (a qaldor integer has at most 5000 Digits).
d="$work/gcd"
echo 'a := 2 ** 39982 + 3 ** 25000; b := 2 ** 39982 + 7 ** 14000; s := 0; for i := 1 to 100 do s := s + gcd(a + i, b) end; s.' >"$d/qaldor"
printf 'import math\na = 2 ** 39982 + 3 ** 25000\nb = 2 ** 39982 + 7 ** 14000\ns = 0\nfor i in range(1, 101):\n    s += math.gcd(a + i, b)\nprint(s)\n' >"$d/python3"
echo 'a = 2^39982 + 3^25000; b = 2^39982 + 7^14000; s = 0; for(i = 1, 100, s += gcd(a + i, b)); print(s);' >"$d/gp"
echo 'a = 2^39982 + 3^25000; b = 2^39982 + 7^14000; s = 0; for (i = 1; i <= 100; i++) s += gcd(a + i, b); print s;' >"$d/calc"

# Each tool finds a proper factor its own way (qaldor's continued fraction
# may return a composite one); the digest is 1 when it is a proper divisor.
d="$work/cf_factorize"
echo 'n := 100000000000000001443; f := cf_factorize(n); ok := 0; if f > 1 and f < n and n mod f = 0 then ok := 1 end; ok.' >"$d/qaldor"
cat >"$d/python3" <<'PY'
import math
def rho(n):   # Pollard-Brent
    if n % 2 == 0:
        return 2
    c = 1
    while True:
        y, r, q, g = 2, 1, 1, 1
        f = lambda v: (v * v + c) % n
        while g == 1:
            x = y
            for _ in range(r):
                y = f(y)
            for _ in range(r):
                y = f(y)
                q = q * abs(x - y) % n
            g = math.gcd(q, n)
            r *= 2
        if g != n:
            return g
        c += 1
n = 100000000000000001443
f = rho(n)
print(1 if 1 < f < n and n % f == 0 else 0)
PY
echo 'n = 100000000000000001443; f = factor(n)[1, 1]; print(if(f > 1 && f < n && n % f == 0, 1, 0));' >"$d/gp"
echo 'n = 100000000000000001443; f = factor(n); print (f > 1 && f < n && n % f == 0) ? 1 : 0;' >"$d/calc"

run_and_report last
