#!/usr/bin/env bash
# Times the elementary functions of qaldor at extended precision (192 bits)
# against gp (PARI/GP, \p 58), bc -l (scale=58), calc (epsilon 1e-58),
# python3 with mpmath (mp.prec = 192) and MPFR (a small C program built
# here, when mpfr.h and a C compiler are present), whichever are
# installed, and prints times and ratios to qaldor.
#
# Programs: 2000 rounds of exp(1), log(2), sin(1), arctan(1)*4, sqrt(2);
# 2000 rounds of the same five functions of x = 1 + i/1024.  Each program
# prints one sum of its results; the first 40 significant digits are
# compared with mpmath's (or, without mpmath, with qaldor's) and a
# differing result is marked "!".  Each tool's start-up (a program that
# prints one number) is timed too and subtracted: the "net" columns and
# their ratios are what the functions cost.
#
# Usage: bench/compare_float.sh [path/to/qaldor]
#   QALDOR   the binary (default: the argument, else build/qaldor, else PATH)
#   RUNS     timed runs per program and tool (default 5)
#   TOOLS    tools to compare (default "gp bc calc mpmath mpfr"; missing
#            ones are skipped)
# Uses hyperfine when present, otherwise a timing loop in python3.
# Kept apart from bench/compare.sh (integer programs), which may call it
# after its own table with the same binary argument.
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_setup compare_float.sh 5 "${1:-}"

tools=(qaldor)
for t in ${TOOLS:-gp bc calc mpmath mpfr}; do
    case "$t" in
    mpmath)
        if "$python" -c 'import mpmath' 2>/dev/null; then tools+=(mpmath); else echo "(skipping mpmath: not installed)" >&2; fi ;;
    mpfr)
        cc="$(command -v cc || command -v gcc || true)"
        if [[ -n "$cc" ]] && printf '#include <mpfr.h>\nint main(void){return 0;}\n' |
            "$cc" -x c - -o "$work/probe" -lmpfr -lgmp 2>/dev/null; then
            tools+=(mpfr)
        else
            echo "(skipping mpfr: no mpfr.h / libmpfr)" >&2
        fi ;;
    *)
        if command -v "$t" >/dev/null; then tools+=("$t"); else echo "(skipping $t: not installed)" >&2; fi ;;
    esac
done

# --- the programs -------------------------------------------------------------------------
benches=(constants series startup)
declare -A title=(
    [constants]="2000 x exp(1) log(2) sin(1) 4atan(1) sqrt(2)"
    [series]="2000 x the five of x = 1 + i/1024"
    [startup]="start-up alone"
)
for b in "${benches[@]}"; do mkdir -p "$work/$b"; done

d="$work/constants"
cat >"$d/qaldor" <<'EOF'
set_floatprec(extended_float).
for i := 1 to 2000 do a := exp(1); b := log(2); c := sin(1); d := arctan(1)*4; e := sqrt(2) end.
a + b + c + d + e.
EOF
cat >"$d/gp" <<'EOF'
\p 58
for(i = 1, 2000, a = exp(1.); b = log(2.); c = sin(1.); d = atan(1.)*4; e = sqrt(2.));
print(a + b + c + d + e);
EOF
cat >"$d/bc" <<'EOF'
scale = 58
for (i = 1; i <= 2000; i++) { a = e(1); b = l(2); c = s(1); d = a(1)*4; f = sqrt(2) }
a + b + c + d + f
EOF
cat >"$d/calc" <<'EOF'
epsilon(1e-58); config("display", 58),;
for (i = 1; i <= 2000; i++) { a = exp(1); b = ln(2); c = sin(1); d = atan(1)*4; e = sqrt(2); }
print a + b + c + d + e;
EOF
cat >"$d/mpmath" <<'EOF'
from mpmath import mp, exp, log, sin, atan, sqrt
mp.prec = 192
for i in range(2000):
    a = exp(1); b = log(2); c = sin(1); d = atan(1) * 4; e = sqrt(2)
print(mp.nstr(a + b + c + d + e, 57))
EOF
cat >"$d/mpfr.c" <<'EOF'
#include <stdio.h>
#include <mpfr.h>
int main(void) {
    mpfr_set_default_prec(192);
    mpfr_t a, b, c, d, e, s;
    mpfr_inits(a, b, c, d, e, s, (mpfr_ptr)0);
    for (int i = 1; i <= 2000; i++) {
        mpfr_set_ui(s, 1, MPFR_RNDN); mpfr_exp(a, s, MPFR_RNDN);
        mpfr_set_ui(s, 2, MPFR_RNDN); mpfr_log(b, s, MPFR_RNDN);
        mpfr_set_ui(s, 1, MPFR_RNDN); mpfr_sin(c, s, MPFR_RNDN);
        mpfr_atan(d, s, MPFR_RNDN); mpfr_mul_ui(d, d, 4, MPFR_RNDN);
        mpfr_set_ui(s, 2, MPFR_RNDN); mpfr_sqrt(e, s, MPFR_RNDN);
    }
    mpfr_add(s, a, b, MPFR_RNDN); mpfr_add(s, s, c, MPFR_RNDN);
    mpfr_add(s, s, d, MPFR_RNDN); mpfr_add(s, s, e, MPFR_RNDN);
    mpfr_printf("%.57Rg\n", s);
    return 0;
}
EOF

d="$work/series"
cat >"$d/qaldor" <<'EOF'
set_floatprec(extended_float).
s := 0.0; for i := 1 to 2000 do x := 1 + i/1024; s := s + exp(x) + log(x) + sin(x) + arctan(x)*4 + sqrt(x) end.
s.
EOF
cat >"$d/gp" <<'EOF'
\p 58
s = 0.; for(i = 1, 2000, x = 1 + i/1024.; s += exp(x) + log(x) + sin(x) + atan(x)*4 + sqrt(x));
print(s);
EOF
cat >"$d/bc" <<'EOF'
scale = 58
t = 0
for (i = 1; i <= 2000; i++) { x = 1 + i/1024; t = t + e(x) + l(x) + s(x) + a(x)*4 + sqrt(x) }
t
EOF
cat >"$d/calc" <<'EOF'
epsilon(1e-58); config("display", 58),;
s = 0; for (i = 1; i <= 2000; i++) { x = 1 + i/1024; s += exp(x) + ln(x) + sin(x) + atan(x)*4 + sqrt(x); }
print s;
EOF
cat >"$d/mpmath" <<'EOF'
from mpmath import mp, mpf, exp, log, sin, atan, sqrt
mp.prec = 192
s = mpf(0)
for i in range(1, 2001):
    x = 1 + mpf(i) / 1024
    s += exp(x) + log(x) + sin(x) + atan(x) * 4 + sqrt(x)
print(mp.nstr(s, 57))
EOF
cat >"$d/mpfr.c" <<'EOF'
#include <stdio.h>
#include <mpfr.h>
int main(void) {
    mpfr_set_default_prec(192);
    mpfr_t x, s, t;
    mpfr_inits(x, s, t, (mpfr_ptr)0);
    mpfr_set_ui(s, 0, MPFR_RNDN);
    for (unsigned i = 1; i <= 2000; i++) {
        mpfr_set_ui(x, i, MPFR_RNDN); mpfr_div_2ui(x, x, 10, MPFR_RNDN); mpfr_add_ui(x, x, 1, MPFR_RNDN);
        mpfr_exp(t, x, MPFR_RNDN); mpfr_add(s, s, t, MPFR_RNDN);
        mpfr_log(t, x, MPFR_RNDN); mpfr_add(s, s, t, MPFR_RNDN);
        mpfr_sin(t, x, MPFR_RNDN); mpfr_add(s, s, t, MPFR_RNDN);
        mpfr_atan(t, x, MPFR_RNDN); mpfr_mul_ui(t, t, 4, MPFR_RNDN); mpfr_add(s, s, t, MPFR_RNDN);
        mpfr_sqrt(t, x, MPFR_RNDN); mpfr_add(s, s, t, MPFR_RNDN);
    }
    mpfr_printf("%.57Rg\n", s);
    return 0;
}
EOF

d="$work/startup"
echo '1.5.' >"$d/qaldor"
echo 'print(1.5);' >"$d/gp"
echo '1.5' >"$d/bc"
echo 'print 1.5;' >"$d/calc"
echo 'import mpmath; print(1.5)' >"$d/mpmath"
printf '#include <stdio.h>\n#include <mpfr.h>\nint main(void) { mpfr_t x; mpfr_init2(x, 192); mpfr_set_d(x, 1.5, MPFR_RNDN); mpfr_printf("%%.2Rg\\n", x); return 0; }\n' >"$d/mpfr.c"

# --- how each tool runs a program file ------------------------------------------------------
command_for() {   # tool file
    case "$1" in
    qaldor) printf '%q -q < %q' "$qaldor" "$2" ;;
    gp) printf 'gp -q -f < %q' "$2" ;;
    bc) printf 'BC_LINE_LENGTH=0 bc -lq < %q' "$2" ;;
    calc) printf 'calc -q -f %q' "$2" ;;
    mpmath) printf '%q %q' "$python" "$2" ;;
    mpfr) printf '%q' "$2" ;;
    esac
}

# MPFR's programs are C: built here, and the program file run_and_report
# looks for becomes the binary.
if [[ " ${tools[*]} " == *" mpfr "* ]]; then
    for b in "${benches[@]}"; do
        "$cc" -O2 -x c "$work/$b/mpfr.c" -o "$work/$b/mpfr" -lmpfr -lgmp
    done
fi

ref=qaldor
[[ " ${tools[*]} " == *" mpmath "* ]] && ref=mpmath
run_and_report lead --net --ref "$ref"
