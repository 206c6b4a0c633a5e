"""Runs the real tollspot and modemsim as processes for the Linux tests.

tollspot's standard input is a pty that the test types keys into (its
keyboard), and its standard output and error are pipes, so their bytes are
compared exactly. modemsim plays the modem on another pty. Time limits here
are hang guards only, never measurements."""

import fcntl
import os
import signal
import struct
import subprocess
import tempfile
import termios
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from command_texts import BANNER, PROMPT  # noqa: E402,F401  (re-exported for the tests)

TOLLSPOT = os.environ.get("TOLLSPOT_BIN", "build/host/tollspot")
MODEMSIM = os.environ.get("MODEMSIM_BIN", "build/host/tools/modemsim/modemsim")
HANG_GUARD = 30.0  # seconds; far beyond any wait the program makes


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

    def __init__(self, *args, program=MODEMSIM):
        self.log_path = tempfile.mktemp(prefix="modemsim-", suffix=".log")
        self.proc = subprocess.Popen([program, *args, "--log", self.log_path],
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
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            self.proc.wait(timeout=HANG_GUARD)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return self.proc.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        if os.path.exists(self.log_path):
            os.unlink(self.log_path)


class Tollspot:
    """tollspot with a pty as its keyboard and pipes for its output."""

    def __init__(self, args, com2=None, lock_dir=None, env=None, terminal=True,
                 new_session=False, extra_env=None, typed_ahead=b"", program=TOLLSPOT,
                 own_group=False):
        environment = dict(os.environ if env is None else env)
        if com2 is not None:
            environment["TOLLSPOT_COM2"] = com2
        if lock_dir is not None:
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
        self.proc = subprocess.Popen([program, *args], stdin=stdin, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=environment,
                                     start_new_session=new_session,
                                     process_group=0 if own_group else None)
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


def lock_file_text(pid):
    return "%10d\n" % pid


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


# termios2 (struct of 4 flags, c_line, 19 control characters, two speeds)
# and its ioctls, which Python's termios lacks: the exact rate of a line.
TERMIOS2 = struct.Struct("4IB19s2I")
TCGETS2 = 0x802C542A
TCSETS2 = 0x402C542B
BOTHER = 0o010000
CBAUD = 0o010017


def exact_line_rate(device):
    """The line's output rate in bits per second, as the kernel has it."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        fields = TERMIOS2.unpack(fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size)))
        return fields[-1]
    finally:
        os.close(fd)


def set_exact_line_rate(device, rate):
    """Sets a rate termios may have no constant for (BOTHER)."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        i, o, c, l, line, cc, _, _ = TERMIOS2.unpack(fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size)))
        c = (c & ~(CBAUD | CBAUD << 16)) | BOTHER | BOTHER << 16
        fcntl.ioctl(fd, TCSETS2, TERMIOS2.pack(i, o, c, l, line, cc, rate, rate))
    finally:
        os.close(fd)


def hold_flock(device):
    """Opens the device and holds an exclusive flock on it; returns the fd."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd
