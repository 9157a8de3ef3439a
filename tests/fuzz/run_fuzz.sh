#!/usr/bin/env bash
# Builds the fuzz driver into build-fuzz/ and fuzzes for a number of seconds
# (default 180) from the seed corpus tests/fuzz/corpus.  New inputs go to
# build-fuzz/corpus, so the seeds in the repository stay small.  Exits
# non-zero when an input crashes (the input is left in build-fuzz/artifacts)
# or when the fuzzer ends early without its closing line.
#   tests/fuzz/run_fuzz.sh [seconds] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)   # the driver changes into a scratch directory: paths must be absolute
seconds=${1:-180}
shift || true

have_libfuzzer() {
  command -v clang++ >/dev/null && ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1
}
if ! have_libfuzzer; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq clang
    # libFuzzer comes with clang's runtime package of the installed version
    # (a package of its own from some releases on).
    version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
    have_libfuzzer || apt-get install -y -qq "libclang-rt-$version-dev" || true
  fi
  if ! have_libfuzzer; then
    echo "run_fuzz: clang with libFuzzer is not installed" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs"

mkdir -p build-fuzz/corpus build-fuzz/artifacts
log=build-fuzz/fuzz.log
status=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=0 \
  ./build-fuzz/fuzz_qaldor -max_total_time="$seconds" -max_len=2048 -timeout=30 -rss_limit_mb=2048 \
    -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/artifacts/" "$@" "$root/build-fuzz/corpus" "$root/tests/fuzz/corpus" >"$log" 2>&1 || status=1
grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE)' "$log" | tail -n 80
if [ $status -eq 0 ] && ! grep -q -E '^Done [0-9]+ runs' "$log"; then
  echo "run_fuzz: the fuzzer ended early (a fatal error in the driven program?)" >&2
  status=1
fi
[ $status -eq 0 ] || echo "run_fuzz: FAILED, see $log and build-fuzz/artifacts/" >&2
exit $status
