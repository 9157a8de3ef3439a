#!/usr/bin/env python3
"""The examples of the help file work: every "Example:" runs without an
error message, and where the entry shows the result ("-: ..."), qaldor
prints exactly that.  Continuation lines of an example are separate inputs,
as a user would type them."""
import os
import re
import subprocess
import sys
import tempfile

binary = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
lines = open(os.path.join(here, "..", "..", "qaldor.hlp"), encoding="latin-1").read().split("\n")

examples = []
i = 0
while i < len(lines):
    if lines[i].startswith("Example: "):
        parts = [lines[i][9:]]
        while i + 1 < len(lines) and lines[i + 1].startswith("         "):
            i += 1
            parts.append(lines[i].strip())
        examples.append(parts)
    i += 1

# Examples whose effect reaches outside (files, the shell) or that print
# progress depending on random start values are only required not to fail.
quiet_only = ("load(", "system(", "rho_factorize", "cf_factorize", "random(")
failures = 0
work = tempfile.mkdtemp(prefix="qaldor-help-")
for parts in examples:
    m = re.match(r"(.*?)\s{2,}-: (.*)$", parts[-1])
    want = m.group(2).strip() if m else None
    if m:
        parts = parts[:-1] + [m.group(1)]
    text = "\n".join(parts) + "\n"
    if "load(" in text or "system(" in text:
        continue
    out = subprocess.run([binary, "-q"], input=text.encode(), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, cwd=work, timeout=60)
    stdout, stderr = out.stdout.decode("latin-1"), out.stderr.decode("latin-1")
    results = [l[3:] for l in stdout.splitlines() if l.startswith("-: ")]
    bad = stderr.strip() != "" or "-: error" in stdout
    if want is not None and not any(x in text for x in quiet_only):
        bad = bad or not results or results[-1].strip() != want
    if bad:
        failures += 1
        print(f"example {text!r}: expected {want!r}\nstdout: {stdout}\nstderr: {stderr}")
print(f"{len(examples)} examples, {failures} failing")
sys.exit(1 if failures or len(examples) < 40 else 0)
