"""Runs the Windows programs under Wine for the tests, headless.

The suite shares one private prefix (TOLLSPOT_WINEPREFIX, under the build
tree) and one detached wineserver that the fixture's set-up starts
(wine_session.py). Wine's COM1 to COM16 are links in the prefix's `links`
folder; a case takes one of them (a lock file makes it its own while it
runs), points it at its modemsim's pty and removes it afterwards, since
pty numbers are reused. A program's standard output and error go to
files (Wine wraps console output to a terminal in cursor escapes), its
standard input is a pty the test types keys into, or /dev/null for no
console at all. Time limits here are hang guards only."""

import fcntl
import os
import shutil
import signal
import subprocess

import time
import tty

from polling import HANG_GUARD, Stream, poll_until

WINESERVER = shutil.which("wineserver") or "/usr/bin/wineserver"
SETUP_TIMEOUT = 300  # making a prefix takes seconds; a hang guard
COM_SLOTS = range(1, 17)
# The ports a case may take for itself, enough for a case on every core;
# COM1 and COM2 are taken by name by the cases of the default ports.
FREE_SLOTS = range(3, 17)
# Mapped to a link that is never made: it opens, and is no serial device.
# (Unmapped, Wine would give it the machine's first real serial port.)
DANGLING_PORT = 17

EXE = os.environ.get("TOLLSPOT_EXE", "build/windows/TOLLSPOT.EXE")
DIALER = os.environ.get("DIALER_EXE", "build/windows/examples/dialer.exe")


def prefix():
    return os.path.abspath(os.environ.get("TOLLSPOT_WINEPREFIX", "build/windows/wineprefix"))


def links_folder():
    return os.path.join(prefix(), "links")


def link_path(number):
    return os.path.join(links_folder(), f"com{number}")


def environment(extra=None):
    env = dict(os.environ, WINEPREFIX=prefix(), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    for name in ("TOLLSPOT_COM1", "TOLLSPOT_COM2"):
        env.pop(name, None)
    env.update(extra or {})
    return env


def crlf(text):
    """The command's text as Windows writes it: every LF as CR LF."""
    return text.replace("\n", "\r\n")


def windows_path(path):
    """A Linux path as Wine names it on its Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class ComSlot:
    """One of Wine's COM1 to COM16 for the whole of a with-block: `number`
    a given one, else the first free of FREE_SLOTS. connect(device) points
    it at a pty."""

    def __init__(self, number=None):
        self.number = number
        self._lock = None

    def __enter__(self):
        os.makedirs(links_folder(), exist_ok=True)
        candidates = [self.number] if self.number else list(FREE_SLOTS)
        blocking = self.number is not None
        while self._lock is None:
            for number in candidates:
                handle = open(link_path(number) + ".lock", "a")
                try:
                    fcntl.flock(handle, fcntl.LOCK_EX | (0 if blocking else fcntl.LOCK_NB))
                except BlockingIOError:
                    handle.close()
                    continue
                self._lock, self.number = handle, number
                break
            else:
                # Every port is taken: wait for the first to come free.
                handle = open(link_path(candidates[0]) + ".lock", "a")
                fcntl.flock(handle, fcntl.LOCK_EX)
                self._lock, self.number = handle, candidates[0]
        self._unlink()
        return self

    @property
    def name(self):
        return f"COM{self.number}"

    def connect(self, device):
        os.symlink(device, link_path(self.number))

    def _unlink(self):
        try:
            os.unlink(link_path(self.number))
        except FileNotFoundError:
            pass

    def __exit__(self, *exc):
        self._unlink()
        fcntl.flock(self._lock, fcntl.LOCK_UN)
        self._lock.close()


class WineRun:
    """A Windows program under Wine, in `folder`: `keyboard` True gives it
    a pty as its console (type() sends keys), False /dev/null (no
    console)."""

    def __init__(self, program, args, folder, env=None, keyboard=True, cwd=None):
        self.out_path = os.path.join(folder, "stdout.txt")
        self.err_path = os.path.join(folder, "stderr.txt")
        self.master = None
        stdin = subprocess.DEVNULL
        if keyboard:
            self.master, slave = os.openpty()
            # Raw, so that the keys reach Wine's console as typed: a cooked
            # pty turns Enter's CR into LF, which Wine takes for Ctrl-Enter.
            tty.setraw(slave)
            stdin = slave
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(["wine", program, *args], stdin=stdin, stdout=out, stderr=err,
                                         env=environment(env), cwd=cwd or folder)
        if keyboard:
            os.close(slave)
            # What Wine's console writes to the terminal is read and dropped,
            # so that it never fills.
            self.screen = Stream(self.master)

    def output(self):
        with open(self.out_path, "rb") as f:
            return f.read()

    def errors(self):
        with open(self.err_path, "rb") as f:
            return f.read()

    def wait_until(self, condition):
        """Waits until condition() holds, reading the terminal meanwhile;
        False if the hang guard ran out first."""
        deadline = time.monotonic() + HANG_GUARD
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            screens = [self.screen] if self.master is not None and not self.screen.closed else []
            poll_until(condition, screens, timeout=min(left, 1.0))
        return True

    def wait_for_output(self, text):
        expected = text.encode("latin-1")
        if not self.wait_until(lambda: expected in self.output() or self.proc.poll() is not None):
            raise AssertionError("never saw %r; got %r" % (text, self.output()))
        if expected not in self.output():
            raise AssertionError("ended (%s) before %r; got %r %r" % (
                self.proc.returncode, text, self.output(), self.errors()))

    def type(self, keys):
        os.write(self.master, keys)

    def interrupt(self):
        """Ctrl-C, as Wine takes it from outside: SIGINT to the process."""
        self.proc.send_signal(signal.SIGINT)

    def finish(self):
        """Waits for the end; returns (status, stdout text, stderr text)."""
        if not self.wait_until(lambda: self.proc.poll() is not None):
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the program hung; output so far %r" % self.output())
        if self.master is not None:
            os.close(self.master)
            self.master = None
        return (self.proc.returncode, self.output().decode("latin-1"), self.errors().decode("latin-1"))

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None

