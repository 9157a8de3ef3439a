"""Drives qaldor in a real terminal: a private tmux server per test run
(other runs on the machine use tmux at the same time), sessions that start
the program, keys sent with send-keys, pastes through tmux buffers, and the
screen read with capture-pane.  Waits poll the screen with a deadline, so a
loaded machine makes a test slower, not flaky."""
import os
import secrets
import shutil
import subprocess
import tempfile
import time

TMUX = shutil.which("tmux")


class Server:
    def __init__(self, prefix, slow=1):
        self.socket = f"{prefix}-{os.getpid()}-{secrets.token_hex(4)}"
        self.slow = slow
        # A session that lives for the whole run keeps the server up, so
        # that one scenario's end cannot race the next one's start.
        self.run("new-session", "-d", "-s", "keeper", "sleep 3600")

    def run(self, *args, check=True):
        return subprocess.run([TMUX, "-L", self.socket, *args], check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def close(self):
        self.run("kill-server", check=False)


class Session:
    """One window running cmd (a shell command) in its own directory."""

    def __init__(self, server, name, cmd, width=80, height=24, env=None, directory=None):
        self.server = server
        self.name = name
        self.own_dir = directory is None
        self.dir = directory or tempfile.mkdtemp(prefix="qaldor-term-")
        env = dict(env or {})
        env.setdefault("QALDOR_HISTORY", os.path.join(self.dir, "history"))
        env_args = [f"{k}={v}" for k, v in env.items()]
        cmd = cmd.replace("{dir}", self.dir)
        for _ in range(5):
            r = server.run("new-session", "-d", "-s", name, "-x", str(width), "-y", str(height),
                           "env", "TERM=xterm-256color", *env_args,
                           "bash", "--norc", "--noprofile", "-c", cmd, check=False)
            if r.returncode == 0:
                return
            time.sleep(0.2)
        raise RuntimeError(f"tmux new-session failed: {r.stderr}")

    def keys(self, *keys, literal=False, pause=0.1, repeat=1):
        """Sends keys: tmux key names separated by blanks, or literal text."""
        args = ["send-keys", "-t", self.name]
        if repeat > 1:
            args += ["-N", str(repeat)]
        if literal:
            args.append("-l")
        else:
            keys = [k for group in keys for k in group.split()]
        self.server.run(*args, "--", *keys)
        time.sleep(pause)

    def type(self, text, chunk=100):
        """Types text; long texts go in pieces, as a fast typist would."""
        for k in range(0, len(text), chunk):
            self.keys(text[k:k + chunk], literal=True, pause=0.02)
        time.sleep(0.1)

    def paste(self, text, bracketed=True):
        """Pastes text as a terminal does: line ends as carriage returns,
        between the bracketed-paste marks when bracketed."""
        path = os.path.join(self.dir, ".paste")
        with open(path, "w") as f:
            f.write(text)
        buf = f"b{secrets.token_hex(3)}"
        self.server.run("load-buffer", "-b", buf, path)
        args = ["paste-buffer", "-d", "-b", buf, "-t", self.name]
        if bracketed:
            args.insert(1, "-p")
        self.server.run(*args)
        time.sleep(0.1)

    def resize(self, width, height=None):
        args = ["resize-window", "-t", self.name, "-x", str(width)]
        if height:
            args += ["-y", str(height)]
        self.server.run(*args)
        time.sleep(0.2)

    def bell(self):
        """Whether the program rang the terminal bell so far."""
        return self.server.run("display-message", "-p", "-t", self.name, "#{window_bell_flag}").stdout.strip() == "1"

    def screen(self, history=False):
        args = ["capture-pane", "-p", "-t", self.name]
        if history:
            args += ["-S", "-2000"]
        return self.server.run(*args).stdout

    def joined(self):
        """The screen with the rows of wrapped lines joined (-J)."""
        return self.server.run("capture-pane", "-p", "-J", "-S", "-2000", "-t", self.name).stdout

    def wait_for(self, text, timeout=6.0, count=1, joined=False):
        end = time.time() + timeout * self.server.slow
        while time.time() < end:
            s = self.joined() if joined else self.screen()
            if s.count(text) >= count:
                return s
            time.sleep(0.05)
        return None

    def close(self):
        self.server.run("kill-session", "-t", self.name, check=False)
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)
