#!/usr/bin/env python3
"""Reruns every transcript case with the smallest heap ("-M 64") added, so
that collections happen under pressure everywhere: a case whose output does
not change with the heap size must still pass.  Cases that set their own -M
or are marked skip-gc-stress, and the heap cases (transcripts/heap), are
left out.

  python3 transcripts_small_heap.py /path/to/qaldor

rerun() is shared with transcripts_large_heap.py.
"""
import glob
import importlib.util
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "run_transcript.py")
TOO_SMALL = ("+insufficient memory for evaluation", "+too large piece of memory requested")


def load_runner():
    spec = importlib.util.spec_from_file_location("run_transcript", RUNNER)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def rerun(binary, memory, label, leave_out=lambda sections: False):
    """Runs every case with "-M memory" added; returns the exit status."""
    rt = load_runner()
    cases = sorted(glob.glob(os.path.join(HERE, "..", "transcripts", "**", "*.t"), recursive=True))
    failed, too_small, ran = [], [], 0
    for case in cases:
        sections, files = rt.parse(case)
        args = shlex.split(sections.get("args", ""))
        # Cases about the memory size itself keep their own heap.
        if ("skip-gc-stress" in sections or any(a.upper().startswith("-M") for a in args)
                or "memory" in os.path.basename(case) or os.path.basename(os.path.dirname(case)) == "heap"
                or leave_out(sections)):
            continue
        # The case, rewritten with -M, goes through the ordinary runner.
        with tempfile.NamedTemporaryFile("w", suffix=".t", delete=False, encoding="latin-1", newline="") as f:
            # Options first: words after a program file are its ARGV.
            f.write("%%% args\n" + " ".join(shlex.quote(a) for a in ["-M", str(memory)] + args) + "\n")
            for name, text in files:
                f.write(f"%%% file {name}\n{text}")
            for key in ("input", "output", "stderr", "merged", "exit"):
                if key in sections:
                    f.write(f"%%% {key}\n{sections[key]}")
            temp = f.name
        try:
            proc = subprocess.run([sys.executable, RUNNER, binary, temp], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=600)
        finally:
            os.unlink(temp)
        ran += 1
        text = proc.stdout.decode("latin-1")
        if proc.returncode not in (0, 77):
            # A case that needs more than the heap ends with the heap messages
            # its expectation lacks: too small a heap, not a lost object.
            wanted = sections.get("stderr", "") + sections.get("output", "")
            if any(m in text and m not in wanted for m in TOO_SMALL):
                too_small.append(os.path.relpath(case, HERE))
                continue
            failed.append((os.path.relpath(case, HERE), text))
    for name, text in failed:
        print(f"FAILED at -M {memory}: {name}\n{text}")
    for name in too_small:
        print(f"needs a larger heap: {name}")
    print(f"{label}: {ran} cases at -M {memory}, {len(too_small)} need a larger heap, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(rerun(sys.argv[1], 64, "transcripts_small_heap"))
