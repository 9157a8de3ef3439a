#!/usr/bin/env python3
"""qaldor as a Unix program: the banner in a pipe, --help against the man
page, write failures (/dev/full, a closed descriptor, a closed pipe), long
values in messages, an install into a prefix chosen at install time, the man
page rendered by groff, and the Debian package unpacked and run.

Usage: test_unix.py path/to/qaldor (the binary's directory is its build
tree).  Tools a part needs (groff, cpack, dpkg) are installed by .ci/run;
without them that part is skipped, except in CI where it fails."""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "lib"))
import tmux_driver  # noqa: E402
from lib_qaldor import slow_factor  # noqa: E402
SOURCE = os.path.dirname(os.path.dirname(HERE))
MAN_PAGE = os.path.join(SOURCE, "qaldor.1")
ELLIPSIS = "\u2026"
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)

problems = []


def check(ok, what):
    if not ok:
        problems.append(what)
    return ok


def run(binary, args=(), text="", **kw):
    proc = subprocess.run([binary, *args], input=text.encode("utf-8"), stdout=kw.pop("stdout", subprocess.PIPE),
                          stderr=subprocess.PIPE, timeout=kw.pop("timeout", 300), **kw)
    out = proc.stdout.decode("utf-8", "replace") if proc.stdout is not None else ""
    return out, proc.stderr.decode("utf-8", "replace"), proc.returncode


def need_tool(name):
    """True when the tool is there; in CI a missing tool is a failure."""
    if shutil.which(name):
        return True
    if os.environ.get("CI"):
        problems.append(f"{name} is not installed (.ci/run should install it)")
    else:
        print(f"test_unix: {name} not found, its part is skipped")
    return False


def man_entries(section):
    """The tags of the .TP entries in one section of the man page."""
    text = open(MAN_PAGE, encoding="utf-8").read()
    part = re.search(r"^\.SH " + re.escape(section) + r"\n(.*?)(?=^\.SH )", text, re.S | re.M)
    tags = re.findall(r"^\.TP\n(.*)$", part.group(1), re.M) if part else []
    return [re.sub(r"^\.[A-Z]+ ", "", t).replace("\\-", "-").strip('"') for t in tags]


def test_banner(binary):
    out, err, code = run(binary, text="2 + 2.\n")
    check(out == "-: 4\n" and code == 0, f"banner in a pipe: stdout {out!r}, exit {code}")
    out, err, code = run(binary, ["-V"], "2 + 2.\n")
    check(out.startswith("\n QALDOR Interpreter for Arithmetic, V") and out.endswith("-: 4\n"),
          f"-V in a pipe should show the banner: {out!r}")
    out, err, code = run(binary, ["-V", "-Q"], "2 + 2.\n")
    check(out == "-: 4\n", f"-V -Q in a pipe: {out!r}")


def test_terminal(binary):
    """At a terminal nothing changes: the banner shows, and an error does
    not change the exit status."""
    if not need_tool("tmux"):
        return
    server = tmux_driver.Server("qaldor-unix", slow=slow_factor(binary))
    try:
        s = tmux_driver.Session(server, "unix", f"'{binary}'; echo STATUS=$?; sleep 60")
        try:
            banner = s.wait_for("Beenden von QALDOR mit exit", timeout=10)
            check(banner is not None, "no banner at the terminal")
            s.type("1 div 0.")
            s.keys("Enter")
            check(s.wait_for("-: error", timeout=10) is not None, f"no error at the terminal: {s.screen()!r}")
            s.type("exit.")
            s.keys("Enter")
            check(s.wait_for("STATUS=0", timeout=10) is not None, f"status after an error at the terminal: {s.screen()!r}")
        finally:
            s.close()
        # A program file that cannot be opened: its messages, then the loop
        # runs as always at a terminal.
        s = tmux_driver.Session(server, "unixmissing", f"'{binary}' -q nothere; echo STATUS=$?; sleep 60")
        try:
            check(s.wait_for("error while loading file nothere.qld", timeout=10) is not None,
                  f"no load message at the terminal: {s.screen()!r}")
            s.type("2 + 2.")
            s.keys("Enter")
            check(s.wait_for("-: 4", timeout=10) is not None,
                  f"no loop after a missing program file at the terminal: {s.screen()!r}")
        finally:
            s.close()
    finally:
        server.close()


def test_program_name_too_long(binary):
    """A program name too long to be a file name cannot be opened either:
    status 2 at once in a pipe, standard input not read."""
    out, err, code = run(binary, ["-q", "x" * 5000], "2 + 2.\n")
    check(code == 2 and out == "" and "string too long" in err,
          f"over-long program name: exit {code}, stdout {out!r}, stderr {err[:80]!r}")


def test_help(binary):
    out, err, code = run(binary, ["--help"])
    check(code == 0 and err == "" and out.startswith("Usage: qaldor"), f"--help: exit {code}, stderr {err!r}")
    for option in ["-C", "-M", "-H", "-P", "-Q", "-V", "--", "--help", "--version"]:
        check(re.search(r"^\s+" + re.escape(option) + r"(\s|$)", out, re.M), f"--help lacks the option {option}")
    # What the man page lists as files, environment and statuses, --help names too.
    for section in ("FILES", "ENVIRONMENT"):
        entries = man_entries(section)
        check(entries, f"man page section {section} has no entries")
        check(len(entries) == len(set(entries)), f"man page section {section} repeats an entry: {entries}")
        for name in entries:
            check(name in out, f"--help lacks {name} (man page {section})")
            check(section != "ENVIRONMENT" or len(re.findall(r"^\s+" + re.escape(name) + r"\s", out, re.M)) == 1,
                  f"--help does not list {name} exactly once")
    for tag in man_entries("EXIT STATUS"):
        for status in re.findall(r"\d+", tag):
            check(re.search(r"\b" + status + r"\b", out), f"--help lacks the exit status {status}")
    version = re.search(r"project\(qaldor VERSION (\S+)", open(os.path.join(SOURCE, "CMakeLists.txt")).read())
    out, err, code = run(binary, ["--version"])
    check(code == 0 and version and out == f"qaldor {version.group(1)}\n", f"--version: {out!r}")
    with open("/dev/full", "w") as full:
        out, err, code = run(binary, ["--help"], stdout=full)
    check(code == 1 and err == "write error on standard output: No space left on device\n",
          f"--help > /dev/full: exit {code}, {err!r}")


def test_write_failures(binary):
    many = "for i := 1 to 20000 do writeln(i) end.\n2**100.\n"
    with open("/dev/full", "w") as full:
        out, err, code = run(binary, ["-q"], many, stdout=full)
    check(code == 1 and err == "write error on standard output: No space left on device\n",
          f"/dev/full: exit {code}, stderr {err!r} (one report expected)")
    # Standard output closed: the system's reason is EBADF.  (A start-up that
    # fills a closed descriptor so that no user file can take its place must
    # keep writes to it failing: /dev/null opened read-only does both.)
    out, err, code = run(binary, ["-q"], "2**100.\n", stdout=subprocess.DEVNULL, preexec_fn=lambda: os.close(1))
    check(code == 1 and "write error on standard output: Bad file descriptor" in err,
          f"closed stdout: exit {code}, stderr {err!r}; writes to a closed standard output must fail")
    # A file stream on a full device: close reports false, the run fails.
    prog = ('var f: file; end.\nopen_write(f, "/dev/full").\nwriteln(f, 2**100).\nclose(f).\n'
            '"after".\n')
    out, err, code = run(binary, ["-q"], prog)
    check(code == 1 and out.endswith("-: false\n-: \"after\"\n")
          and err == "write error on /dev/full: No space left on device\n",
          f"file on /dev/full: exit {code}, stdout {out!r}, stderr {err!r}")
    # The protocol file on a full device ("/dev/full." keeps the name as it is).
    out, err, code = run(binary, ["-q"], 'protocol("/dev/full.").\n2 + 2.\nprotocol(0).\n"after".\n')
    check(code == 1 and err == "write error on the protocol file: No space left on device\n"
          and out.endswith('-: "after"\n'), f"protocol on /dev/full: exit {code}, stderr {err!r}")


def test_closed_pipe(binary):
    prog = "for i := 1 to 200000 do writeln(i) end.\n"
    for ignored in (False, True):
        def prepare():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN if ignored else signal.SIG_DFL)
        proc = subprocess.Popen([binary, "-q"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=prepare)
        proc.stdin.write(prog.encode())
        proc.stdin.close()
        first = proc.stdout.read(1)   # as `| head -c 1`
        proc.stdout.close()
        err = proc.stderr.read().decode()
        code = proc.wait(timeout=60)
        how = "SIGPIPE ignored" if ignored else "SIGPIPE default"
        check(first == b"1" and err == "" and code in (141, -signal.SIGPIPE),
              f"closed pipe ({how}): exit {code}, stderr {err!r}")


def test_long_values(binary):
    digits = len(str(3 ** 40000))
    prog = "x := 3**40000;\nfactorial(x).\nx.\nwriteln(x).\n"
    out, err, code = run(binary, ["-q"], prog)
    m = re.search(ELLIPSIS + r" (\d+) digits left out " + ELLIPSIS + "\n", err)
    shown = sum(c.isdigit() for c in err[err.index("expected: "):].replace(m.group(0), "")) if m else 0
    check(m and len(err) < 600 and int(m.group(1)) + shown == digits,
          f"a 19085-digit value in a message: {len(err)} bytes, marker {m and m.group(0)!r}, {shown} shown")
    # The result after "-: " and writeln's output: every digit, twice (and writeln's count, 1).
    check(sum(c.isdigit() for c in out) == 2 * digits + 1 and ELLIPSIS not in out, "a result or writeln was cut")
    # A long string in a message; short values stay whole.
    out, err, code = run(binary, ["-q"], 's := "";\nfor i := 1 to 100 do s := concat(s, "0123456789") end;\n1 + s.\n'
                         '1 + "short".\n')
    check(re.search(ELLIPSIS + r" \d+ characters left out " + ELLIPSIS, err) and err.endswith('+: number expected: "short"\n'),
          f"a long string in a message: {err!r}")


def tour_blocks():
    """The example blocks of the README's tour and of the man page's
    LANGUAGE section, as lists of lines."""
    blocks = []
    readme = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    tour = re.search(r"^## A tour of the language\n(.*?)(?=^## )", readme, re.S | re.M)
    if tour:
        for block in re.findall(r"((?:^    .*\n|^\n)+)", tour.group(1), re.M):
            lines = [l[4:] for l in block.split("\n") if l.startswith("    ")]
            if lines:
                blocks.append(lines)
    man = open(MAN_PAGE, encoding="utf-8").read()
    language = re.search(r"^\.SH LANGUAGE\n(.*?)(?=^\.SH )", man, re.S | re.M)
    if language:
        for block in re.findall(r"^\.nf\n(.*?)^\.fi\n", language.group(1), re.S | re.M):
            blocks.append([l.replace("\\-", "-") for l in block.split("\n") if l])
    return blocks


def test_tour(binary):
    """Every example of the tour runs without an error, and a shown result
    ("==> input" followed by "-: result") is what qaldor prints."""
    blocks = tour_blocks()
    check(len(blocks) >= 10, f"tour examples not found ({len(blocks)} blocks)")
    with tempfile.TemporaryDirectory(prefix="qaldor-tour-") as tmp:
        with open(os.path.join(tmp, "primes.qld"), "w") as f:
            f.write("p := 2**61 - 1\n")
        for lines in blocks:
            if any(l.startswith("==> ") for l in lines):
                program = "".join(l[4:] + "\n" for l in lines if l.startswith("==> "))
                want = [l for l in lines if l.startswith("-: ")]
            else:
                program = "".join(l + "\n" for l in lines)
                want = None
            out, err, code = run(binary, ["-q"], program, cwd=tmp)
            got = [l for l in out.split("\n") if l.startswith("-: ")]
            check(err == "" and code == 0 and (want is None or got == want),
                  f"tour example {program!r}: stdout {out!r}, stderr {err!r}")


def test_install(binary):
    build = os.path.dirname(os.path.abspath(binary))
    if not os.path.exists(os.path.join(build, "cmake_install.cmake")):
        print("test_unix: no build tree beside the binary, install part skipped")
        return
    with tempfile.TemporaryDirectory(prefix="qaldor-inst-") as tmp:
        prefix = os.path.join(tmp, "elsewhere")
        proc = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, timeout=120)
        if not check(proc.returncode == 0, f"cmake --install failed: {proc.stderr.decode()}"):
            return
        check(os.path.exists(os.path.join(prefix, "share", "man", "man1", "qaldor.1")), "man page not installed")
        # Run from a directory without a help file.
        out, err, code = run(os.path.join(prefix, "bin", "qaldor"), ["-q"], "help(gcd).\n", cwd=tmp)
        check("greatest common divisor" in out and err == "", f"installed help(gcd): {out!r} {err!r}")


def test_man_page():
    if not need_tool("groff"):
        return
    proc = subprocess.run(["groff", "-man", "-Tutf8", "-ww", MAN_PAGE], capture_output=True, timeout=60)
    text = re.sub(".\b", "", proc.stdout.decode("utf-8", "replace"))
    check(proc.returncode == 0 and proc.stderr == b"", f"groff warnings: {proc.stderr.decode()}")
    for section in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "LANGUAGE", "KEYS", "FILES", "ENVIRONMENT",
                    "EXIT STATUS", "EXAMPLES"]:
        check(re.search(r"^" + section + "$", text, re.M), f"man page lacks the section {section}")


def test_debian_package(binary):
    build = os.path.dirname(os.path.abspath(binary))
    config = os.path.join(build, "CPackConfig.cmake")
    if not os.path.exists(config) or not need_tool("cpack") or not need_tool("dpkg"):
        return
    with tempfile.TemporaryDirectory(prefix="qaldor-deb-") as tmp:
        proc = subprocess.run(["cpack", "--config", config, "-G", "DEB", "-B", tmp], capture_output=True, timeout=300)
        debs = glob.glob(os.path.join(tmp, "*.deb"))
        if not check(proc.returncode == 0 and len(debs) == 1, f"cpack -G DEB: {proc.stdout.decode()[-500:]}"):
            return
        root = os.path.join(tmp, "root")
        proc = subprocess.run(["dpkg", "-x", debs[0], root], capture_output=True, timeout=60)
        check(proc.returncode == 0, f"dpkg -x: {proc.stderr.decode()}")
        out, err, code = run(os.path.join(root, "usr", "bin", "qaldor"), [], "2**64.\nhelp(gcd).\n", cwd=tmp)
        check(out.startswith("-: 18446_74407_37095_51616\n") and "greatest common divisor" in out and code == 0,
              f"qaldor from the package: {out!r} {err!r}")
        check(os.path.exists(os.path.join(root, "usr", "share", "man", "man1", "qaldor.1")), "package lacks the man page")


def main():
    binary = os.path.abspath(sys.argv[1])
    test_banner(binary)
    test_terminal(binary)
    test_program_name_too_long(binary)
    test_help(binary)
    test_write_failures(binary)
    test_closed_pipe(binary)
    test_long_values(binary)
    test_tour(binary)
    test_install(binary)
    test_man_page()
    test_debian_package(binary)
    for p in problems:
        print("FAILED:", p)
    print(f"test_unix: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
