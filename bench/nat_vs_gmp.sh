#!/usr/bin/env bash
# Ratios qaldor / GMP from one run of bench_nat (each qaldor routine and its
# GMP counterpart run back to back at every size). Prints one table: rows
# are operations, columns sizes (Digits of 16 bits; bits for the modular
# power), cells the ratio of the medians of the repetitions.
#
# Usage: bench/nat_vs_gmp.sh [path/to/bench_nat] [extra benchmark flags]
#   REPS  repetitions per benchmark (default 3)
#   MIN_TIME  seconds per repetition (default 0.1)
# Build bench_nat with `make bench` (it needs libbenchmark-dev; GMP's
# libgmp-dev for the yardstick).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../build-bench/bench/bench_nat}"
shift || true
[[ -x "$bin" ]] || { echo "nat_vs_gmp.sh: no bench_nat at $bin (run make bench)" >&2; exit 2; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_format=json --benchmark_repetitions="${REPS:-3}" \
    --benchmark_report_aggregates_only=true --benchmark_min_time="${MIN_TIME:-0.1}" "$@" >"$out"
python3 - "$out" <<'PY'
import json, sys
pairs = [("mul", "mul"), ("mul_unbalanced", "mul_unbalanced"), ("sqr", "sqr"), ("divmod", "tdiv_qr"),
         ("isqrt", "sqrtrem"), ("gcd", "gcd"), ("to_bcd", "get_str"), ("from_decimal", "set_str"),
         ("powm", "powm"),
         ("mont_mul", "mul_redc"), ("mont_sqr", "sqr_redc")]
med = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    # The median of the repetitions (a single run has no aggregate).
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    name, size = b["run_name"].split("/")
    if b.get("run_type") == "aggregate" or (name, int(size)) not in med:
        med[(name, int(size))] = b["cpu_time"]
for nat, gmp in pairs:
    sizes = sorted(s for (n, s) in med if n == "BM_nat_" + nat and ("BM_gmp_" + gmp, s) in med)
    if not sizes:
        continue
    cells = ["%s %.2f" % (s, med[("BM_nat_" + nat, s)] / med[("BM_gmp_" + gmp, s)]) for s in sizes]
    print("%-16s %s" % (nat, "  ".join(cells)))
PY
