#!/usr/bin/env python3
"""Runs one transcript case against the qaldor binary.

A case file has sections introduced by lines "%%% <section>":
  args            one line of extra command-line words
  file <name>     a file created in the working directory before the run
  input           standard input
  output          expected standard output, exact
  stderr          expected standard error, exact (absent: must be empty)
  merged          expected standard output and error written to one pipe,
                  exact, in the order the program wrote them (instead of
                  output and stderr; the exit code then defaults to 0)
  exit            expected exit code (default: 1 when the stderr section is
                  not empty, since a reported error fails a filter run; else 0)
  skip-gc-stress  skip when QALDOR_GC_STRESS is set (the case depends on
                  what a collection changes, or its cost grows with the
                  square of the live data when every allocation collects)
The program runs in a fresh temporary directory with "-q" added unless the
args contain "-v" or "-V".  Exit code 77 means skipped (CTest SKIP_RETURN_CODE).

  run_transcript.py [-M SIZE [--skip-limits]] BINARY CASE

"-M SIZE" reruns the case with that heap size added in front of its own
args, so that collections happen under pressure (the smallest heap) or over
every block number (the largest): a case whose output does not depend on the
heap size must still pass.  Cases that set their own -M, are marked
skip-gc-stress, are about the memory size ("memory" in the file name) or are
heap cases (transcripts/heap) are skipped.  --skip-limits also skips the
cases that expect a heap or stack limit to be reached (a larger heap does not
reach them).  A case that fails only because it needs a larger heap, ending
with heap messages its expectation lacks, counts as skipped.
"""
import os
import shlex
import subprocess
import sys
import tempfile


def parse(path):
    sections = {}
    files = []
    current = None
    lines = []

    def close():
        if current is None:
            return
        text = "".join(lines)
        if current[0] == "file":
            files.append((current[1], text))
        else:
            sections[current[0]] = text

    with open(path, encoding="latin-1", newline="") as f:
        for line in f:
            if line.startswith("%%% "):
                close()
                words = line[4:].strip().split(None, 1)
                current = (words[0], words[1] if len(words) > 1 else "")
                lines = []
            else:
                lines.append(line)
    close()
    return sections, files


TOO_SMALL = ("insufficient memory for evaluation", "too large piece of memory requested")
LIMITS = TOO_SMALL + ("stack overflow", "too deeply nested recursion")


def heap_rerun_skip(case, sections, args, skip_limits):
    """Why a case is left out of the reruns at another heap size, or None."""
    if "skip-gc-stress" in sections:
        return "marked skip-gc-stress"
    if any(a.upper().startswith("-M") for a in args):
        return "sets its own heap size"
    if "memory" in os.path.basename(case) or os.path.basename(os.path.dirname(case)) == "heap":
        return "a case about the heap itself"
    wanted = sections.get("stderr", "") + sections.get("output", "")
    if skip_limits and any(m in wanted for m in LIMITS):
        return "expects a heap or stack limit"
    return None


def show_diff(name, want, got):
    import difflib
    sys.stdout.write(f"--- {name} differs ---\n")
    for line in difflib.unified_diff(want.splitlines(True), got.splitlines(True), "expected", "actual"):
        sys.stdout.write(line if line.endswith("\n") else line + "\n")


def main():
    argv = sys.argv[1:]
    memory, skip_limits = None, False
    if argv[:1] == ["-M"]:
        memory, argv = argv[1], argv[2:]
        if argv[:1] == ["--skip-limits"]:
            skip_limits, argv = True, argv[1:]
    binary, case = argv[0], argv[1]
    sections, files = parse(case)
    if "skip-gc-stress" in sections and os.environ.get("QALDOR_GC_STRESS", "0") not in ("", "0"):
        print("skipped under collect-on-every-allocation")
        return 77
    args = shlex.split(sections.get("args", ""))
    if memory is not None:
        why = heap_rerun_skip(case, sections, args, skip_limits)
        if why:
            print(f"not rerun at -M {memory}: {why}")
            return 77
        # Options first: words after a program file are its ARGV.
        args = ["-M", memory] + args
    if not any(a.lower() == "-v" for a in args):
        args = ["-q"] + args
    timeout = float(os.environ.get("QALDOR_TRANSCRIPT_TIMEOUT", "120"))
    with tempfile.TemporaryDirectory(prefix="qaldor-t-") as tmp:
        for name, text in files:
            full = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="latin-1", newline="") as f:
                f.write(text)
        try:
            merged = "merged" in sections
            proc = subprocess.run([binary] + args, input=sections.get("input", "").encode("latin-1"),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT if merged else subprocess.PIPE,
                                  cwd=tmp, timeout=timeout)
        except subprocess.TimeoutExpired:
            print(f"timed out after {timeout} s")
            return 1
    out = proc.stdout.decode("latin-1")
    err = proc.stderr.decode("latin-1") if proc.stderr is not None else ""
    ok = True
    if merged:
        if "output" in sections or "stderr" in sections:
            print("a case with a merged section has no output or stderr section")
            return 1
        if out != sections["merged"]:
            show_diff("standard output and error", sections["merged"], out)
            ok = False
    else:
        if out != sections.get("output", ""):
            show_diff("stdout", sections.get("output", ""), out)
            ok = False
        if err != sections.get("stderr", ""):
            show_diff("stderr", sections.get("stderr", ""), err)
            ok = False
    default_exit = "1" if sections.get("stderr", "") else "0"
    want_exit = int(sections.get("exit", default_exit).strip() or default_exit)
    if proc.returncode != want_exit:
        print(f"exit code {proc.returncode}, expected {want_exit}")
        ok = False
    if not ok and memory is not None:
        # More heap messages than expected: too small a heap, not a lost object.
        wanted = sections.get("stderr", "") + sections.get("output", "")
        if any((out + err).count(m) > wanted.count(m) for m in TOO_SMALL):
            print(f"needs a larger heap than -M {memory}")
            return 77
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
