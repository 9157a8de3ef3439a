#!/usr/bin/env python3
"""Files are files, and the standard descriptors are never taken by one.

  test_files_fds.py /path/to/qaldor

1. load, open_read, open_write and open_append refuse a directory with
   "can't open file" (and the builtins that take the stream refuse it then);
   a FIFO and a character device may still be read, and /dev/null written.
2. Started with standard error (or output, or input) closed, qaldor opens
   /dev/null in its place: error messages never land in a file the user
   opened, and the file gets exactly what was written to it.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import lib_qaldor as L  # noqa: E402

CHECKS = L.Checks("files and descriptors")
check = CHECKS.check


def directories(binary, work):
    os.mkdir(os.path.join(work, "dir"))
    # (input, expected result line, error expected on stderr)
    cases = [
        ('load("dir.").\n', "-: false", "load: can't open file"),
        ('open_read(f, "dir").\n', "-: false", None),
        ('open_read(f, "dir", binary).\n', "-: false", None),
        ('open_write(f, "dir").\n', "-: false", None),
        ('open_append(f, "dir").\n', "-: false", None),
        ('open_read(f, "/dev/null"); readln(f, x).\n', "-: -1", None),
        ('open_read(f, "/dev/zero", binary); read_byte(f).\n', "-: 0", None),
        ('open_write(f, "/dev/null"); writeln(f, 7); close(f).\n', "-: true", None),
        ('open_write(f, "plain.txt"); writeln(f, 7); close(f); open_read(g, "plain.txt"); readln(g, y); y.\n',
         "-: 7", None),
    ]
    for text, result, message in cases:
        out, err = run_in(binary, text, work)
        check(result in out.splitlines(), f"{text.strip()}: expected {result}", out + err)
        if message:
            check(message in err, f"{text.strip()}: expected {message!r}", err)
    out, err = run_in(binary, 'open_read(f, "dir"); length(f).\n', work)
    check("9223" not in out, "the length of a directory stream", out + err)


def run_in(binary, text, work, timeout=30):
    p = subprocess.run([binary, "-q"], input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       cwd=work, timeout=timeout)
    return p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def fifos_without_peer(binary, work):
    """The builtins that name a file to write (protocol, save_input) or to
    edit (load_edit) never block in the open on a FIFO that nobody holds:
    such an open would ignore Ctrl-C for ever."""
    os.mkfifo(os.path.join(work, "w.log"))
    os.mkfifo(os.path.join(work, "w.qld"))
    cases = [
        ('protocol("w.log").\n', "protocol: can't open file"),
        ('1 + 1.\nsave_input("w").\n', "save_input: can't open file"),
        ('load_edit("w.qld").\n', None),
    ]
    for text, message in cases:
        try:
            out, err = run_in(binary, text + "6 * 7.\n", work, timeout=10)
        except subprocess.TimeoutExpired:
            check(False, f"{text.strip()!r} on a FIFO without a peer: no answer within 10 s")
            continue
        check("-: 42" in out.splitlines(), f"{text.strip()!r} on a FIFO: the next input runs", out + err)
        if message:
            check(message in err, f"{text.strip()!r} on a FIFO: expected {message!r}", err)


def closed_descriptors(binary, work):
    data = os.path.join(work, "data.txt")
    prog = f'open_write(f, "{data}").\nwriteln(f, 1).\n1/0.\nundefined_thing(3).\nwriteln(f, 2).\nclose(f).\n'
    for fd, redirect in ((2, "2>&-"), (1, ">&-"), (1, ">&- 2>&-")):
        if os.path.exists(data):
            os.remove(data)
        p = subprocess.run(["sh", "-c", f'exec "$0" -q {redirect}', binary], input=prog.encode(),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        with open(data) as f:
            content = f.read()
        check(content == "1\n2\n", f"started with {redirect}: the data file holds {content!r}")
        # Errors were reported (into nothing): a filter then ends with 1.
        check(p.returncode == 1, f"started with {redirect}: exit status {p.returncode}")
    # Nothing to read: the run ends at once, as at the end of the input.
    p = subprocess.run(["sh", "-c", 'exec "$0" -q <&-', binary], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=30)
    check(p.returncode == 0 and p.stderr == b"", "started with the standard input closed",
          (p.stdout + p.stderr).decode("latin-1"))


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        directories(binary, work)
        fifos_without_peer(binary, work)
        closed_descriptors(binary, work)
    return CHECKS.finish()


if __name__ == "__main__":
    sys.exit(main())
