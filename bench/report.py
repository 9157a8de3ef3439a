#!/usr/bin/env python3
"""The table of the bench/compare*.sh scripts: times and ratios to qaldor.

Called by run_and_report (bench/common.sh) after every program has run once
(its output kept as <work>/<bench>/<tool>.out) and, with hyperfine, has been
timed into <work>/<bench>/times.json; without hyperfine the programs are
timed here, by a loop over the commands in <work>/<bench>/<tool>.cmd.

  report.py --titles "$(declare -p title)" --digest all|last|lead [--net] [--ref TOOL]

  --digest all   compare the digits of the whole output with the reference's
           last  the digits of the last non-empty line only (progress
                 reports such as cf_factorize's come on the lines before)
           lead  the leading 40 significant digits of the last number
  --net          also print each time minus the tool's "startup" bench, and
                 the ratios of those net times
  --ref TOOL     the reference for the digits (default python3, when timed)

The environment gives WORK, RUNS, TIMER, TOOLS_LIST and BENCHES.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import time

work = os.environ["WORK"]
runs = int(os.environ["RUNS"])
tools = os.environ["TOOLS_LIST"].split()
benches = os.environ["BENCHES"].split()


def digest(path, mode):
    try:
        text = open(path, errors="replace").read()
    except OSError:
        return None
    if mode == "lead":
        nums = re.findall(r"\d+\.\d+|\d+", text.replace("\\\n", ""))
        return nums[-1].replace(".", "").lstrip("0")[:40] if nums else None
    if mode == "last":
        lines = [line for line in text.splitlines() if line.strip()]
        text = lines[-1] if lines else ""
    return re.sub(r"[^0-9-]", "", text.replace("-: ", " "))


def times_of(bench):
    """Median wall seconds per tool: hyperfine's, else from a timing loop."""
    path = os.path.join(work, bench, "times.json")
    if os.path.exists(path):
        return {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    out = {}
    for t in tools:
        p = os.path.join(work, bench, t + ".cmd")
        if not os.path.exists(p):
            continue
        cmd = open(p).read()
        subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples = []
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            samples.append(time.perf_counter() - start)
        out[t] = statistics.median(samples)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--titles", default="")
    ap.add_argument("--digest", choices=("all", "last", "lead"), default="all")
    ap.add_argument("--net", action="store_true")
    ap.add_argument("--ref")
    args = ap.parse_args()
    titles = dict(re.findall(r'\[(\w+)\]="([^"]*)"', args.titles))
    ref_tool = args.ref or ("python3" if "python3" in tools else None)
    all_times = {b: times_of(b) for b in benches}

    if args.net:
        start = all_times["startup"]
        print(f"timer: {os.environ['TIMER']}, {runs} runs each; median wall seconds of the whole process,")
        print(f"net = minus the tool's start-up; ratio = tool / qaldor (net); digits checked against {ref_tool}")
        name_w, cell_w = 46, 24
    else:
        print(f"timer: {os.environ['TIMER']}, {runs} runs each (median wall time in seconds; ratio = tool / qaldor)")
        name_w, cell_w = 40, 20
    head = f"{'program':{name_w}s}" + "".join(f"{t:>{cell_w}s}" for t in tools)
    print(head)
    print("-" * len(head))
    for b in benches:
        times = all_times[b]
        ref = digest(os.path.join(work, b, ref_tool + ".out"), args.digest) if ref_tool else None
        row = f"{titles.get(b, b):{name_w}s}"
        net_row = f"{'  net':{name_w}s}"
        base = times.get("qaldor")
        for t in tools:
            v = times.get(t)
            got = digest(os.path.join(work, b, t + ".out"), args.digest)
            differs = ref_tool is not None and v is not None and got != ref and not (args.net and b == "startup")
            mark = "!" if differs else ""
            if args.net:
                row += f"{(f'{v:.4f}' if v is not None else '-') + mark:>{cell_w}s}"
                if b != "startup" and v is not None:
                    net = v - start[t]
                    q_net = base - start["qaldor"]
                    cell = f"{net:.4f}" if t == "qaldor" else f"{net:.4f} ({net / q_net:.2f}x)"
                    net_row += f"{cell:>{cell_w}s}"
            else:
                if v is None:
                    cell = "-"
                elif t == "qaldor":
                    cell = f"{v:.4f}{mark}"
                else:
                    cell = f"{v:.4f} ({v / base:.2f}x){mark}"
                row += f"{cell:>{cell_w}s}"
        print(row)
        if args.net and b != "startup":
            print(net_row)
    if args.digest == "lead":
        print("! = the leading 40 digits differ from the reference tool's")
    else:
        what = "last output line" if args.digest == "last" else "output"
        print(f"! = {what} differs from python3's (digits compared)")


if __name__ == "__main__":
    main()
