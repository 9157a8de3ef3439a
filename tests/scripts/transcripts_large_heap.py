#!/usr/bin/env python3
"""Reruns every transcript case at the largest heap ("-M 65280": 254 blocks
of 256 KB, larger Value stacks), so that every block number and the block
walks over many blocks are used: a case whose output does not depend on the
heap or stack sizes must still pass.  Besides the cases the small-heap rerun
leaves out, cases that expect a heap or stack limit to be reached are left
out (the larger heap and stacks do not reach them).

  python3 transcripts_large_heap.py /path/to/qaldor
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from transcripts_small_heap import rerun  # noqa: E402

LIMITS = ("insufficient memory for evaluation", "too large piece of memory requested", "stack overflow",
          "too deeply nested recursion")


def expects_a_limit(sections):
    wanted = sections.get("stderr", "") + sections.get("output", "")
    return any(m in wanted for m in LIMITS)


if __name__ == "__main__":
    sys.exit(rerun(sys.argv[1], 65280, "transcripts_large_heap", expects_a_limit))
