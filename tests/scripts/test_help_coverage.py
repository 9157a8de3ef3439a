#!/usr/bin/env python3
"""Every symbol that symbols(qaldor) lists has an entry in the help file,
and help finds it through the program (not only by reading the file)."""
import os
import re
import subprocess
import sys

binary = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
help_file = os.path.join(here, "..", "..", "qaldor.hlp")


def run(text):
    return subprocess.run([binary, "-q"], input=text.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60).stdout.decode("latin-1")


listing = run("symbols(qaldor).\n")
body = listing.replace("\n", " ")
m = re.search(r"-: \((.*)\)", body)
if not m:
    print("no symbol list in:", listing)
    sys.exit(1)
names = [n.strip() for n in m.group(1).split(",") if n.strip()]

keys = set()
with open(help_file, encoding="latin-1") as f:
    for line in f:
        if line.startswith("?"):
            keys.add(re.split(r"[\x00-\x20]", line[1:], maxsplit=1)[0])

missing = [n for n in names if n not in keys]
if missing:
    print("no help entry for:", ", ".join(missing))
# help(name) through the program: no "no help available" for any of them.
calls = "".join(f"help({n}).\n" for n in names if re.fullmatch(r"[A-Za-z_][A-Za-z_0-9]*", n))
out = run(calls)
unhelped = re.findall(r"no help available for (\S+)", out)
if unhelped:
    print("help found nothing for:", ", ".join(unhelped))
print(f"{len(names)} symbols listed, {len(missing)} without an entry")
sys.exit(1 if missing or unhelped or len(names) < 100 else 0)
