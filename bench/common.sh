# Shared by the bench/compare*.sh scripts (sourced, not run): finds the
# qaldor binary and python3, picks the installed tools, makes the work
# directory, and names the command that runs a program file with a tool.
#   bench_setup NAME DEFAULT_RUNS [qaldor-path]
bench_setup() {
    local name=$1 default_runs=$2
    here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
    root="$(dirname "$here")"
    qaldor="${3:-${QALDOR:-}}"
    if [[ -z "$qaldor" ]]; then
        if [[ -x "$root/build/qaldor" ]]; then qaldor="$root/build/qaldor"; else qaldor="$(command -v qaldor || true)"; fi
    fi
    if [[ -z "$qaldor" || ! -x "$qaldor" ]]; then
        echo "$name: no qaldor binary (give its path as the argument or in QALDOR)" >&2
        exit 2
    fi
    qaldor="$(cd "$(dirname "$qaldor")" && pwd)/$(basename "$qaldor")"
    runs="${RUNS:-$default_runs}"
    command -v python3 >/dev/null || { echo "$name: python3 is needed" >&2; exit 2; }
    # The interpreter itself, not a version-manager shim in front of it;
    # PYTHON names another one (e.g. the system's /usr/bin/python3).
    python="${PYTHON:-$(python3 -c 'import sys; print(sys.executable)')}"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
}

# The installed ones of the command-line tools named in TOOLS (or $1).
pick_tools() {
    tools=(qaldor)
    local t
    for t in ${TOOLS:-$1}; do
        if command -v "$t" >/dev/null; then tools+=("$t"); else echo "(skipping $t: not installed)" >&2; fi
    done
}

command_for() {   # tool file
    case "$1" in
    qaldor) printf '%q -q < %q' "$qaldor" "$2" ;;
    python3) printf '%q %q' "$python" "$2" ;;
    gp) printf 'gp -q -s 64000000 < %q' "$2" ;;
    calc) printf 'calc -q -f %q' "$2" ;;
    bc) printf 'BC_LINE_LENGTH=0 bc -q < %q' "$2" ;;
    esac
}

# Runs every program of benches with every tool once (outputs kept for the
# comparison), times them with hyperfine (else report.py times them in a
# loop) and prints the table of times and ratios (bench/report.py).  A tool
# without a program file for a bench shows "-".  $1: "all" compares the
# digits of the whole output with python3's, "last" those of the last line
# only, "lead" the leading digits of the last number; further arguments go
# to report.py (--net, --ref TOOL).
run_and_report() {
for b in "${benches[@]}"; do
    for t in "${tools[@]}"; do
        [[ -f "$work/$b/$t" ]] || continue
        command_for "$t" "$work/$b/$t" >"$work/$b/$t.cmd"
        bash -c "$(cat "$work/$b/$t.cmd")" >"$work/$b/$t.out" 2>"$work/$b/$t.err" || true
    done
done

if [[ "${HYPERFINE:-}" != none ]] && command -v hyperfine >/dev/null; then
    for b in "${benches[@]}"; do
        cmds=()
        for t in "${tools[@]}"; do
            [[ -f "$work/$b/$t.cmd" ]] && cmds+=(-n "$t" "$(cat "$work/$b/$t.cmd")")
        done
        hyperfine -i --style none --warmup 1 --runs "$runs" --export-json "$work/$b/times.json" \
            "${cmds[@]}" >/dev/null 2>"$work/$b/hyperfine.err" ||
            { cat "$work/$b/hyperfine.err" >&2; exit 1; }
    done
    timer=hyperfine
else
    timer="python3 timing loop"
fi

WORK="$work" RUNS="$runs" TIMER="$timer" TOOLS_LIST="${tools[*]}" BENCHES="${benches[*]}" \
    "$python" "$here/report.py" --titles "$(declare -p title)" --digest "$@"
}
