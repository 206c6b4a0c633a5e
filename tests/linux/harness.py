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
import termios
import unittest

from command_texts import BANNER, PROMPT  # noqa: F401  (BANNER re-exported for the tests)
from line_speed import line_speed, set_line_speed  # noqa: F401  (re-exported for the tests)
from modemsim import ModemSim, end_process  # noqa: F401  (ModemSim re-exported for the tests)
from polling import HANG_GUARD, Stream, expect, poll_until
from scratch import scratch_folder

TOLLSPOT = os.environ.get("TOLLSPOT_BIN", "build/host/tollspot")

LINE_GONE = "tollspot: %s: the line went away; nothing more can be received\n"


class Tollspot:
    """tollspot with a pty as its keyboard and pipes for its output."""

    def __init__(self, args, com2=None, lock_dir=None, env=None, terminal=True,
                 new_session=False, own_process_group=False, extra_env=None, typed_ahead=b"",
                 user=None, umask=-1, program=TOLLSPOT, stdout=subprocess.PIPE,
                 ignored_signals=()):
        """lock_dir "" runs with the system's lock directory; user, umask
        and stdout are Popen's (given a stdout of its own, the test reads
        it, and `out` stays empty); program another tollspot (an installed
        one); ignored_signals are ignored when it starts, as nohup or a
        shell's `&` leave them)."""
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
        self.proc = subprocess.Popen([program, *args], stdin=stdin, stdout=stdout,
                                     stderr=subprocess.PIPE, env=environment,
                                     start_new_session=new_session,
                                     process_group=0 if own_process_group else None,
                                     user=user, umask=umask,
                                     preexec_fn=(lambda: [signal.signal(number, signal.SIG_IGN)
                                                          for number in ignored_signals])
                                     if ignored_signals else None)
        if terminal:
            os.close(slave)
        self.out = Stream(self.proc.stdout.fileno()) if self.proc.stdout else None
        self.err = Stream(self.proc.stderr.fileno())

    def type(self, keys):
        os.write(self.master, keys)

    def wait_for_prompt(self):
        prompt = PROMPT.encode()
        expect(lambda: prompt in self.out.data,
               lambda: "never saw the prompt; got %r" % bytes(self.out.data), [self.out, self.err])

    def signal(self, number):
        self.proc.send_signal(number)

    def stopped(self):
        """Whether the process is stopped (state T in /proc/PID/stat)."""
        with open("/proc/%d/stat" % self.proc.pid) as f:
            return f.read().rpartition(")")[2].split()[0] == "T"

    def keyboard_taken(self):
        """Whether the terminal has been put in its raw mode."""
        return not self.terminal_now()[3] & termios.ICANON

    def finish(self):
        """Waits for the exit; returns (status, stdout text, stderr text)."""
        streams = [stream for stream in (self.out, self.err) if stream is not None]
        if not poll_until(lambda: all(stream.closed for stream in streams), streams):
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("tollspot hung; output so far %r" % bytes(streams[0].data))
        self.proc.wait(timeout=HANG_GUARD)
        out = self.out.data if self.out is not None else b""
        return (self.proc.returncode, out.decode("latin-1"), self.err.data.decode("latin-1"))

    def terminal_now(self):
        return termios.tcgetattr(self.master)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdout, self.proc.stderr):
            if pipe is not None:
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
        self.screen = Stream(self.master)

    def wait(self):
        """Waits for it to end by itself, with the last of its screen (the
        pty reads end of file once it has gone); returns its status."""
        expect(lambda: self.screen.closed,
               lambda: "%s never ended; its screen: %r" % (self.proc.args[0], bytes(self.screen.data)),
               [self.screen])
        return self.proc.wait(timeout=HANG_GUARD)

    def stop(self):
        if self.master is None:
            return
        end_process(self.proc)
        poll_until(lambda: self.screen.closed, [self.screen])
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


# termios2 (4 flags, c_line, 19 control characters, two speeds) and its
# ioctls, which Python's termios lacks: the exact rates of a line.
TERMIOS2 = struct.Struct("4IB19s2I")
TCGETS2 = 0x802C542A
TCSETS2 = 0x402C542B
BOTHER = 0o010000
CBAUD = 0o010017
IBSHIFT = 16


def kernel_settings(device):
    """The line's termios2 as a tuple: flags, c_line, control characters,
    input and output rate."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return TERMIOS2.unpack(fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size)))
    finally:
        os.close(fd)


def exact_line_rate(device):
    """The line's output rate in bits per second, as the kernel has it."""
    return kernel_settings(device)[-1]


def line_rates(device):
    """(input rate, output rate) in bits per second."""
    return kernel_settings(device)[-2:]


def set_line_rates(device, output, input_rate=None, constants=False):
    """Sets the rates as a serial library might: with BOTHER (any rate),
    or with constants=True the B constants of termios in CBAUD and, for
    the input rate, CIBAUD. input_rate None: the same as the output."""
    input_rate = output if input_rate is None else input_rate
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        i, o, c, l, line, cc, _, _ = TERMIOS2.unpack(fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size)))
        c &= ~(CBAUD | CBAUD << IBSHIFT)
        if constants:
            c |= getattr(termios, "B%d" % output) | getattr(termios, "B%d" % input_rate) << IBSHIFT
        else:
            c |= BOTHER | BOTHER << IBSHIFT
        fcntl.ioctl(fd, TCSETS2, TERMIOS2.pack(i, o, c, l, line, cc, input_rate, output))
    finally:
        os.close(fd)


def set_exact_line_rate(device, rate):
    """Sets a rate termios may have no constant for (BOTHER)."""
    set_line_rates(device, rate)


def hold_flock(device):
    """Opens the device and holds an exclusive flock on it; returns the fd."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


class LockDirTest(unittest.TestCase):
    """Each test gets its own UUCP lock directory."""

    def setUp(self):
        self.lock_dir = scratch_folder(self, "tollspot-locks-")

    def lock_path(self, device):
        return os.path.join(self.lock_dir, "LCK.." + os.path.basename(device))

    def start(self, modem, args=("2", "19200"), **kw):
        run = Tollspot(list(args), com2=modem.device, lock_dir=self.lock_dir, **kw)
        self.addCleanup(run.close)
        return run
