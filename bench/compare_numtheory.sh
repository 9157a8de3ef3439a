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
#   ONLY=factorize  only the factorize/is_prime table against gp (BIG_PRIME=0:
#            without the 59975-bit prime, FACTORIAL_PRIME=0: without 6917! - 1);
#            ONLY=is_prime  only its is_prime rows; ONLY=kernel  only the table of programs
#            (modular powers up to 63000 bits, prime tests up to 79000 bits,
#            long division and printing), without the factorize table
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

# --- factorize and is_prime against gp -----------------------------------------------------
# Balanced semiprimes of 30..70 digits from primes that qaldor's next_prime
# finds above numbers drawn with a fixed seed; a 25-digit prime times a
# 275-digit prime (ECM); is_prime of a large prime (gp: ispseudoprime, also
# Baillie-PSW).  qaldor with QALDOR_THREADS=1 and with every core, gp's
# factor single-threaded, one run each.  ONLY=factorize runs just this table;
# BIG_PRIME=0 leaves out the (minutes-long) large prime test.
factorize_table() {
    "$python" - "$qaldor" "$work" <<'PY'
import os, random, subprocess, sys, time
qaldor, work = sys.argv[1], sys.argv[2]
rng = random.Random(19)
cores = os.cpu_count() or 1

def q(text, threads):
    env = dict(os.environ, QALDOR_THREADS=str(threads))
    t = time.perf_counter()
    out = subprocess.run([qaldor, "-q"], input=text.encode(), capture_output=True, env=env).stdout.decode()
    return time.perf_counter() - t, out.replace("_", "").replace(" ", "").replace("\n", "")

def gp(text):
    t = time.perf_counter()
    out = subprocess.run(["gp", "-q", "-s", "2000000000"], input=text.encode(), capture_output=True).stdout.decode()
    return time.perf_counter() - t, out.strip()

def next_prime(x):
    return int(q(f"next_prime({x}).\n", 1)[1].split("-:")[-1])

rows = []
for d in (30, 40, 50, 60, 70):
    h = d // 2
    p = next_prime(rng.randrange(10 ** (h - 1), 10 ** h))
    r = next_prime(rng.randrange(10 ** (d - h - 1), 10 ** (d - h)))
    rows.append((f"semiprime {len(str(p * r))} digits", p * r, f"{min(p, r)}"))
p = next_prime(rng.randrange(10 ** 24, 10 ** 25))
r = next_prime(rng.randrange(10 ** 274, 10 ** 275))
rows.append(("ECM: 25-digit factor, 300 digits", p * r, f"{p}"))
print(f"{'case':36} {'qaldor 1 thr':>12} {'qaldor ' + str(cores) + ' thr':>13} {'gp':>9} {'1 thr/gp':>9} {'all/gp':>7}")
if os.environ.get("ONLY") == "is_prime":
    rows = []  # only the is_prime rows below
for name, n, small in rows:
    t1, o1 = q(f"factorize({n}).\n", 1)
    ta, oa = q(f"factorize({n}).\n", cores)
    tg, og = gp(f"print(factor({n})[1,1]);\n")
    ok = small in o1 and small in oa and og == small
    print(f"{name:36} {t1:12.3f} {ta:13.3f} {tg:9.3f} {t1 / tg:9.2f} {ta / tg:7.2f}{'' if ok else '  !'}")
if os.environ.get("BIG_PRIME", "1") != "0":
    # 3·2^59973 + 1, a Proth prime of 59975 bits (the largest prime of a
    # known form below the integer limit that both tools finish in minutes).
    e = "3*2**59973+1"
    t1, o1 = q(f"is_prime({e}).\n", 1)
    tg, og = gp(f"print(ispseudoprime({e.replace('**', '^')}));\n")
    ok = o1.endswith("true") and og == "1"
    print(f"{'is_prime, 59975-bit prime':36} {t1:12.3f} {'-':>13} {tg:9.3f} {t1 / tg:9.2f} {'-':>7}{'' if ok else '  !'}")
# is_prime of the Mersenne primes 2^19937 - 1 and 2^44497 - 1 and of the
# factorial prime 6917! - 1 (78262 bits, proven prime; qaldor's factorial
# stops below 6917, so a loop builds it); FACTORIAL_PRIME=0 leaves out the
# last (one to two minutes each side).
primes = [("is_prime, 2^19937-1", "is_prime(2**19937-1).", "2^19937-1"),
          ("is_prime, 2^44497-1", "is_prime(2**44497-1).", "2^44497-1")]
if os.environ.get("FACTORIAL_PRIME", "1") != "0":
    primes.append(("is_prime, 6917!-1 (78262 bits)",
                   "x := 1; for i := 2 to 6917 do x := x * i end; is_prime(x - 1).", "6917!-1"))
for name, e, ge in primes:
    t1, o1 = q(e + "\n", 1)
    tg, og = gp(f"print(ispseudoprime({ge}));\n")
    ok = o1.endswith("true") and og == "1"
    print(f"{name:36} {t1:12.3f} {'-':>13} {tg:9.3f} {t1 / tg:9.2f} {'-':>7}{'' if ok else '  !'}")
PY
}
if [[ "${ONLY:-}" == factorize || "${ONLY:-}" == is_prime ]]; then
    factorize_table
    exit 0
fi

# --- the programs -------------------------------------------------------------------------
# One directory per program; one file per tool that can run it.
benches=(powmod1024 powmod4096 powmod16384 powmod63000 powmod63000g primetest rab19937 rab79000 rab19938g
         rab79000g factorial gcd div80000 print79999 cf_factorize)
declare -A title=(
    [powmod1024]="50 powers mod 2**1024 - 129"
    [powmod4096]="50 powers mod 2**4096 - 1557"
    [powmod16384]="50 powers mod 2**16384 - 3 (e 4000 bits)"
    [powmod63000]="50 powers mod 2**63000 - 1 (e 1000 bits)"
    [powmod63000g]="50 powers mod 3**39750 + 2 (e 1000 bits)"
    [rab19937]="one prime test of 2**19937 - 1"
    [rab79000]="one prime test of 2**78999 + 3"
    [rab19938g]="one prime test of 3**12579 + 10"
    [rab79000g]="one prime test of 3**49843 + 20"
    [div80000]="100 divisions 79248 by 39302 bits"
    [print79999]="2**79999 printed in decimal"
    [primetest]="20 prime tests of 2**1024 - 105"
    [factorial]="factorial(6645)"
    [gcd]="100 gcds of two 39983-bit numbers"
    [cf_factorize]="cf_factorize(100000000000000001443)"
)
for b in "${benches[@]}"; do mkdir -p "$work/$b"; done

# (b + i)^e mod m for i = 1..50, m = 2^k - c (or q^k - c for a sixth
# argument q); e = m - 2 (as many bits as m) unless a fifth argument y
# gives e = 3^y. Moduli next to a power of two reduce by folds in qaldor;
# the q = 3 rows time the general (Montgomery) path at the same size.
powmod() {   # dir modulus-exponent offset base-exponent [exponent-power-of-3 [modulus-base]]
    local d="$work/$1" k="$2" c="$3" x="$4" e="m - 2" pe="m - 2" q="${6:-2}"
    [[ -n "${5:-}" ]] && { e="3 ** $5"; pe="3^$5"; }
    echo "m := $q ** $k - ($c); b := 3 ** $x; e := $e; s := 0; for i := 1 to 50 do s := s + (b + i) ** e mod m end; s mod 1000000007." >"$d/qaldor"
    printf 'm = %s ** %s - (%s)\nb = 3 ** %s\ne = %s\ns = 0\nfor i in range(1, 51):\n    s += pow(b + i, e, m)\nprint(s %% 1000000007)\n' "$q" "$k" "$c" "$x" "$e" >"$d/python3"
    echo "m = $q^$k - ($c); b = 3^$x; e = $pe; s = 0; for(i = 1, 50, s += lift(Mod(b + i, m)^e)); print(s % 1000000007);" >"$d/gp"
    echo "m = $q^$k - ($c); b = 3^$x; e = $pe; s = 0; for (i = 1; i <= 50; i++) s += pmod(b + i, e, m); print s % 1000000007;" >"$d/calc"
    # bc's ^ has no modulus: square and multiply by hand.
    cat >"$d/bc" <<BC
define p(b, e, m) { auto r; r = 1; b = b % m; while (e > 0) { if (e % 2 == 1) r = (r * b) % m; b = (b * b) % m; e = e / 2; }; return (r); }
m = $q^$k - ($c); b = 3^$x; s = 0; for (i = 1; i <= 50; i++) s += p(b + i, m - 2, m); s % 1000000007
BC
}
powmod powmod1024 1024 129 600
powmod powmod4096 4096 1557 2400
powmod powmod16384 16384 3 10000 2524
powmod powmod63000 63000 1 39000 631
powmod powmod63000g 39750 -2 39000 631 3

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

# One strong probable-prime round at the top of the range: the Mersenne
# prime 2**19937 - 1 (the digest is 1) and 2**78999 + 3, which has no prime
# factor below 200000 (so no tool stops at trial division) and is composite
# (the digest is 0); 3**12579 + 10 (19938 bits) and 3**49843 + 20 (79000
# bits), also free of prime factors below 200000, are far from any power of
# two (qaldor's Montgomery path rather than its folds). bc has no modular
# power: left out.
for spec in "rab19937 2 19937 -1" "rab79000 2 78999 3" "rab19938g 3 12579 10" "rab79000g 3 49843 20"; do
    read -r b base k c <<<"$spec"
    d="$work/$b"
    echo "p := $base ** $k + ($c); if rab_primetest(p) then 1 else 0 end." >"$d/qaldor"
    printf 'p = %s ** %s + (%s)\nd, s = p - 1, 0\nwhile d %% 2 == 0:\n    d, s = d // 2, s + 1\ny = pow(2, d, p)\nok = y == 1 or y == p - 1\nfor _ in range(s - 1):\n    if ok:\n        break\n    y = y * y %% p\n    ok = y == p - 1\nprint(1 if ok else 0)\n' "$base" "$k" "$c" >"$d/python3"
    echo "p = $base^$k + ($c); print(if(ispseudoprime(p, 1), 1, 0));" >"$d/gp"
    echo "p = $base^$k + ($c); print ptest(p, 1) ? 1 : 0;" >"$d/calc"
done

# Long division at the integer limit: 100 quotients of a 79248-bit number by
# a 39302-bit one.
d="$work/div80000"
echo 'a := 3 ** 50000; b := 7 ** 14000; s := 0; for i := 1 to 100 do s := s + (a + i) div b end; s mod 1000000007.' >"$d/qaldor"
printf 'a = 3 ** 50000\nb = 7 ** 14000\ns = 0\nfor i in range(1, 101):\n    s += (a + i) // b\nprint(s %% 1000000007)\n' >"$d/python3"
echo 'a = 3^50000; b = 7^14000; s = 0; for(i = 1, 100, s += (a + i) \ b); print(s % 1000000007);' >"$d/gp"
echo 'a = 3^50000; b = 7^14000; s = 0; for (i = 1; i <= 100; i++) s += (a + i) // b; print s % 1000000007;' >"$d/calc"
echo 'a = 3^50000; b = 7^14000; s = 0; for (i = 1; i <= 100; i++) s += (a + i) / b; s % 1000000007' >"$d/bc"

# Decimal conversion of a 5000-Digit number (24082 digits), printed; the
# digest is a final 1 (the tools wrap long numbers differently).
d="$work/print79999"
echo 'writeln(2 ** 79999). 1.' >"$d/qaldor"
printf 'import sys\nsys.set_int_max_str_digits(0)\nprint(2 ** 79999)\nprint(1)\n' >"$d/python3"
echo 'print(2^79999); print(1);' >"$d/gp"
echo 'print 2^79999; print 1;' >"$d/calc"
printf '2^79999\n1\n' >"$d/bc"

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

[[ "${ONLY:-}" == kernel ]] || factorize_table
