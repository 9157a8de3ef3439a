#!/usr/bin/env python3
"""A machine that cannot give the heap asked for: with the address space
limited, "-M 65280" starts with a message and the largest heap it could
have, and works in it; without the limit there is no message.

  python3 heap_fallback.py /path/to/qaldor
"""
import math
import os
import re
import resource
import subprocess
import sys

PROGRAM = b"memavail(0).\nv := create_array(65535); v[65534] := 3; length(v) + v[65534].\nfactorial(300) mod 1000003.\n"


def run(binary, limit_bytes):
    def limit():
        if limit_bytes:
            resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))
    return subprocess.run([binary, "-q", "-M", "65280"], input=PROGRAM, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, preexec_fn=limit, timeout=60)


def main():
    binary = sys.argv[1]
    # The sanitizers reserve far more address space than any limit here allows.
    if "ASAN_OPTIONS" in os.environ or "UBSAN_OPTIONS" in os.environ:
        print("skipped under the sanitizers")
        return 77
    problems = []
    whole = run(binary, 0)
    expected_tail = "-: 65538\n-: %d\n" % (math.factorial(300) % 1000003)
    if whole.stderr or whole.returncode != 0 or not whole.stdout.decode().endswith(expected_tail):
        problems.append(f"unlimited run: status {whole.returncode}, {whole.stdout!r}, {whole.stderr!r}")
    small = run(binary, 48 << 20)
    err = small.stderr.decode()
    m = re.fullmatch(r"qaldor: only (\d+) of the 65024 KB asked for the heap could be had; the heap is (\d+) KB\n", err)
    out = small.stdout.decode()
    if small.returncode != 0 or not m:
        problems.append(f"limited run: status {small.returncode}, stderr {err!r}")
    else:
        heap_kb = int(m.group(2))
        free_kb = int(out.split("\n")[0].split()[-1])
        # Half of the heap is free for data, less what start-up used.
        if not 0 < heap_kb < 65024 or not heap_kb // 2 - 64 <= free_kb < heap_kb // 2:
            problems.append(f"limited run: heap {heap_kb} KB, {free_kb} KB free")
        if not out.endswith(expected_tail):
            problems.append(f"limited run: output {out!r}")
    for p in problems:
        print(p)
    print(f"heap_fallback: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
