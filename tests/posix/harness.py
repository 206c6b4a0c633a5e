"""Runs the real tollspot and modemsim as processes for the Linux tests.

tollspot's standard input is a pty that the test types keys into (its
keyboard), and its standard output and error are pipes, so their bytes are
compared exactly. modemsim plays the modem on another pty. Time limits here
are hang guards only, never measurements."""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import termios
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from command_texts import PROMPT  # noqa: E402,F401  (re-exported for the tests)

TOLLSPOT = os.environ.get("TOLLSPOT_BIN", "build/host/tollspot")
MODEMSIM = os.environ.get("MODEMSIM_BIN", "build/host/tools/modemsim/modemsim")
HANG_GUARD = 30.0  # seconds; far beyond any wait the program makes

BANNER = "TOLLSPOT -- checks for an incoming call before you dial out. Free software, no warranty.\n"


def wait_until(condition, timeout=HANG_GUARD):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("condition never held")
        time.sleep(0.01)


def end_process(proc):
    """SIGTERM, and SIGKILL if that is not enough; returns its status."""
    if proc.poll() is None:
        proc.terminate()
    try:
        proc.wait(timeout=HANG_GUARD)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return proc.returncode


class Reader(threading.Thread):
    """Collects everything a pipe or pty delivers until it closes."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd = fd
        self.data = b""
        self.lock = threading.Lock()
        self.start()

    def run(self):
        while True:
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            with self.lock:
                self.data += chunk

    def text(self):
        with self.lock:
            return self.data

    def wait_for(self, needle, timeout=HANG_GUARD):
        deadline = time.monotonic() + timeout
        while needle not in self.text():
            if time.monotonic() > deadline:
                raise AssertionError("never saw %r; got %r" % (needle, self.text()))
            time.sleep(0.01)


class ModemSim:
    """modemsim on a pty (or TCP); `device` is the slave's path."""

    def __init__(self, *args):
        self.log_path = tempfile.mktemp(prefix="modemsim-", suffix=".log")
        self.proc = subprocess.Popen([MODEMSIM, *args, "--log", self.log_path],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = self.proc.stdout.readline().decode().split()
        if len(first) != 2:
            raise AssertionError("modemsim did not start: %r" % first)
        self.kind, self.where = first
        self.device = self.where if self.kind == "PTY" else None

    def log(self):
        try:
            with open(self.log_path) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_log(self, needle, timeout=HANG_GUARD):
        deadline = time.monotonic() + timeout
        while needle not in self.log():
            if time.monotonic() > deadline:
                raise AssertionError("modemsim never logged %r:\n%s" % (needle, self.log()))
            time.sleep(0.01)

    def stop(self):
        self.proc.stdout.close()
        self.proc.stderr.close()
        return end_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        if os.path.exists(self.log_path):
            os.unlink(self.log_path)


class Tollspot:
    """tollspot with a pty as its keyboard and pipes for its output."""

    def __init__(self, args, com2=None, lock_dir=None, env=None, terminal=True,
                 new_session=False, extra_env=None, typed_ahead=b"", user=None, umask=-1):
        """lock_dir "" runs with the system's lock directory; user and
        umask are Popen's."""
        environment = dict(os.environ if env is None else env)
        if com2 is not None:
            environment["TOLLSPOT_COM2"] = com2
        if lock_dir == "":
            environment.pop("TOLLSPOT_LOCK_DIR", None)
        elif lock_dir is not None:
            environment["TOLLSPOT_LOCK_DIR"] = lock_dir
        environment.update(extra_env or {})
        self.master = None
        stdin = subprocess.DEVNULL
        if terminal:
            self.master, slave = os.openpty()
            self.terminal_before = termios.tcgetattr(self.master)
            if typed_ahead:
                os.write(self.master, typed_ahead)  # into the cooked terminal
            stdin = slave
        self.proc = subprocess.Popen([TOLLSPOT, *args], stdin=stdin, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=environment,
                                     start_new_session=new_session, user=user, umask=umask)
        if terminal:
            os.close(slave)
        self.out = Reader(self.proc.stdout.fileno())
        self.err = Reader(self.proc.stderr.fileno())

    def type(self, keys):
        os.write(self.master, keys)

    def wait_for_prompt(self):
        self.out.wait_for(PROMPT.encode())

    def signal(self, number):
        self.proc.send_signal(number)

    def finish(self, timeout=HANG_GUARD):
        """Waits for the exit; returns (status, stdout text, stderr text)."""
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("tollspot hung; output so far %r" % self.out.text())
        self.out.join(timeout)
        self.err.join(timeout)
        return (self.proc.returncode, self.out.text().decode("latin-1"),
                self.err.text().decode("latin-1"))

    def terminal_now(self):
        return termios.tcgetattr(self.master)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdout, self.proc.stderr):
            pipe.close()
        if self.master is not None:
            os.close(self.master)
            self.master = None


class Peer:
    """Another dial-out program (cu, minicom) with a pty as its terminal;
    `screen` collects what it shows."""

    def __init__(self, args):
        self.master, slave = os.openpty()
        self.proc = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave,
                                     env=dict(os.environ, TERM="vt100"), start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.screen = Reader(self.master)

    def wait(self, timeout=HANG_GUARD):
        """Waits for it to end by itself and for the last of its screen;
        returns its status."""
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s never ended; its screen: %r" % (self.proc.args[0], self.screen.text()))
        self.screen.join(timeout)  # the pty reads end of file once it has gone
        return status

    def stop(self):
        if self.master is None:
            return
        end_process(self.proc)
        self.screen.join(HANG_GUARD)  # the pty reads end of file once it has gone
        os.close(self.master)
        self.master = None


def lock_file_text(pid):
    return "%10d\n" % pid


def lock_names(device):
    """The lock files tollspot takes for a device given by its real path:
    LCK..<base name>, and for one in a subfolder of /dev also the path
    below /dev with / as _ (/dev/pts/3: LCK..3 and LCK..pts_3)."""
    names = ["LCK.." + os.path.basename(device)]
    below = os.path.relpath(device, "/dev")
    if device.startswith("/dev/") and "/" in below:
        names.append("LCK.." + below.replace("/", "_"))
    return names


def dead_pid():
    """The pid of a process that has ended."""
    proc = subprocess.Popen(["true"])
    proc.wait()
    return proc.pid


def set_line_speed(device, speed):
    """Gives the line a setting of our own, to see it restored later."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
        attrs[4] = attrs[5] = speed
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
    finally:
        os.close(fd)


def line_speed(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)[4]
    finally:
        os.close(fd)


def hold_flock(device):
    """Opens the device and holds an exclusive flock on it; returns the fd."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


class LockDirTest(unittest.TestCase):
    """Each test gets its own UUCP lock directory."""

    def setUp(self):
        self.lock_dir = tempfile.mkdtemp(prefix="tollspot-locks-")

    def tearDown(self):
        shutil.rmtree(self.lock_dir, ignore_errors=True)

    def lock_path(self, device):
        return os.path.join(self.lock_dir, "LCK.." + os.path.basename(device))

    def start(self, modem, args=("2", "19200"), **kw):
        run = Tollspot(list(args), com2=modem.device, lock_dir=self.lock_dir, **kw)
        self.addCleanup(run.close)
        return run
