"""Every way out of tollspot on Linux, the unusual ones too, leaves nothing
behind: no UUCP lock, the terminal's and the line's termios as they were,
no process. Signals, a stdout that takes nothing, a flood of keys, the
program's own terminal as its line, and a burst far larger than the
receive buffer."""

import fcntl
import os
import resource
import select
import signal
import subprocess
import termios
import threading
import tty
import unittest

from command_texts import KEY_LINE, OPEN_FAILED, PROMPT, RING_LINE
from harness import BANNER, TOLLSPOT, LockDirTest, ModemSim, Tollspot, line_speed, set_line_speed
from polling import HANG_GUARD, Stream, expect

OWN_TERMINAL = "tollspot: %s: the terminal this program runs on, not a modem line\n"


def interrupted(name):
    return "tollspot: interrupted by %s; exiting with status 2\n" % name


def line_termios(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)
    finally:
        os.close(fd)


def full_pipe():
    """A pipe whose buffer is full and whose write end blocks: (read, write)."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 65536)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


class Feeder(threading.Thread):
    """Writes `chunk` into a non-blocking pty master again and again
    (`times` times, or until stopped), waiting in poll while it is full."""

    def __init__(self, fd, chunk, times=None):
        super().__init__(daemon=True)
        self.fd, self.chunk, self.times = fd, chunk, times
        self.done = threading.Event()
        os.set_blocking(fd, False)
        self.start()

    def run(self):
        sent = 0
        while not self.done.is_set() and (self.times is None or sent < self.times):
            data = memoryview(self.chunk)
            while data and not self.done.is_set():
                try:
                    data = data[os.write(self.fd, data):]
                except BlockingIOError:
                    select.select([], [self.fd], [], 0.1)
                except OSError:
                    return  # the other side is gone
            sent += 1

    def stop(self):
        self.done.set()
        self.join(HANG_GUARD)


class LeavesNothingTest(LockDirTest):
    def start_watched(self, modem, **kw):
        """tollspot on modem's line, with the line's settings noted first."""
        self.line_before = line_termios(modem.device)
        return self.start(modem, **kw)

    def assert_left_nothing(self, run, device):
        self.assertIsNotNone(run.proc.poll(), "the process has ended")
        self.assertFalse(os.path.exists(self.lock_path(device)), "no lock left")
        if run.master is not None:
            self.assertEqual(run.terminal_now(), run.terminal_before, "the terminal as it was")
        self.assertEqual(line_termios(device), self.line_before, "the line as it was")


# Every signal whose default action ends the process, by the name the
# stderr line gives it, apart from the faults.
ENDING_SIGNALS = [(getattr(signal, name), name) for name in (
    "SIGHUP", "SIGINT", "SIGQUIT", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGUSR1", "SIGUSR2", "SIGSTKFLT",
    "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR")] + [
    (signal.SIGRTMIN, "SIGRTMIN"), (signal.SIGRTMIN + 1, "SIGRTMIN+1"),
    (signal.SIGRTMAX - 1, "SIGRTMAX-1"), (signal.SIGRTMAX, "SIGRTMAX")]
FAULT_SIGNALS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT,
                 signal.SIGSYS, signal.SIGTRAP]


class Signals(LeavesNothingTest):
    def run_until_signalled(self, modem, numbers):
        """tollspot waiting with the keyboard taken, then `numbers` sent."""
        run = self.start_watched(modem)
        run.wait_for_prompt()
        expect(run.keyboard_taken, lambda: "the keyboard never went raw")
        for number in numbers:
            run.signal(number)
        return run

    def test_every_ending_signal_and_two_at_once(self):
        # Signals sent back to back; the stderr line names the one taken
        # first, which the kernel picks among those pending.
        cases = [((number,), (name,)) for number, name in ENDING_SIGNALS] + [
            ((signal.SIGINT, signal.SIGINT), ("SIGINT",)),
            ((signal.SIGTERM, signal.SIGINT), ("SIGTERM", "SIGINT")),
            ((signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM), ("SIGQUIT", "SIGHUP", "SIGTERM"))]
        for numbers, names in cases:
            with self.subTest(signals=names), ModemSim("--pty", "--no-ring") as modem:
                run = self.run_until_signalled(modem, numbers)
                status, out, err = run.finish()
                self.assertEqual((status, out), (2, BANNER + PROMPT))
                self.assertIn(err, [interrupted(name) for name in names])
                self.assert_left_nothing(run, modem.device)

    def test_fault_signals_give_everything_back_and_end_by_the_signal(self):
        # No core file from these runs; the default action is still the one
        # that would write it.
        limit = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, limit[1]))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limit)
        for number in FAULT_SIGNALS:
            with self.subTest(signal=signal.Signals(number).name), ModemSim("--pty", "--no-ring") as modem:
                run = self.run_until_signalled(modem, (number,))
                status, out, err = run.finish()
                self.assertEqual((status, out, err), (-number, BANNER + PROMPT, ""))
                self.assert_left_nothing(run, modem.device)

    def test_reader_of_stdout_goes_away(self):
        # tollspot 2 19200 | head -c1: the next line tollspot writes
        # raises SIGPIPE, which ends the run as the other signals do.
        read_end, write_end = os.pipe()
        with ModemSim("--pty", "--no-ring") as modem:
            run = self.start_watched(modem, stdout=write_end)
            os.close(write_end)
            first = Stream(read_end)
            expect(lambda: first.data, lambda: "no output", [first])
            os.close(read_end)
            expect(lambda: run.proc.poll() is not None or run.keyboard_taken(),
                   lambda: "neither ended nor took the keyboard")
            if run.proc.poll() is None:
                run.type(b" ")  # the space bar's line is the next write
            status, out, err = run.finish()
            self.assertEqual((status, err), (2, interrupted("SIGPIPE")))
            self.assert_left_nothing(run, modem.device)


class BlockedOutput(LeavesNothingTest):
    """A stdout whose pipe is full and never read: the program is not held."""

    def start_blocked(self, modem):
        read_end, write_end = full_pipe()
        self.addCleanup(os.close, read_end)
        run = self.start_watched(modem, stdout=write_end)
        os.close(write_end)
        return run

    def test_wait_still_ends_by_its_time_out(self):
        # Line noise arrives meanwhile, as it did when overflow reports
        # filled the pipe.
        script = os.path.join(self.lock_dir, "noise.script")
        with open(script, "w") as f:
            f.write("send %s\n" % ("x" * 4000) * 50)
        with ModemSim("--pty", "--no-ring", "--script", script) as modem:
            run = self.start_blocked(modem)
            status, out, err = run.finish()
            self.assertEqual((status, err), (0, ""))
            self.assert_left_nothing(run, modem.device)

    def test_signal_ends_it_at_once(self):
        with ModemSim("--pty", "--no-ring") as modem:
            run = self.start_blocked(modem)
            # The line is open, so the program's handlers are in place.
            expect(lambda: os.path.exists(self.lock_path(modem.device)), lambda: "no lock taken")
            run.signal(signal.SIGTERM)
            status, out, err = run.finish()
            self.assertEqual((status, err), (2, interrupted("SIGTERM")))
            self.assert_left_nothing(run, modem.device)


class Keyboard(LeavesNothingTest):
    def test_flood_of_escapes_ends_the_wait_by_its_first_key(self):
        with ModemSim("--pty", "--no-ring") as modem:
            run = self.start_watched(modem)
            run.wait_for_prompt()
            expect(run.keyboard_taken, lambda: "the keyboard never went raw")
            flood = Feeder(os.dup(run.master), b"\x1b" * 4096)
            try:
                status, out, err = run.finish()
            finally:
                flood.stop()
                os.close(flood.fd)
            self.assertEqual((status, out, err), (2, BANNER + PROMPT + KEY_LINE, ""))
            self.assert_left_nothing(run, modem.device)


def controlling_terminal(name):
    """preexec_fn: a session of its own whose controlling terminal is `name`."""
    def take():
        os.setsid()
        fd = os.open(name, os.O_RDWR)  # no O_NOCTTY: it becomes ours
        fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
        os.close(fd)
    return take


class OwnTerminal(LockDirTest):
    """A line that is the terminal the program runs on is refused."""

    def test_refused_with_status_nine_and_the_terminal_untouched(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        name = os.ttyname(slave)
        before = termios.tcgetattr(master)
        # (case, COM2, stdin, the terminal as the controlling terminal)
        cases = [("stdin's terminal by its name", name, slave, False),
                 ("/dev/tty", "/dev/tty", subprocess.DEVNULL, True),
                 ("the controlling terminal by its name", name, subprocess.DEVNULL, True)]
        for case, com2, stdin, controlling in cases:
            with self.subTest(case=case):
                env = dict(os.environ, TOLLSPOT_COM2=com2, TOLLSPOT_LOCK_DIR=self.lock_dir)
                proc = subprocess.run([TOLLSPOT, "2", "19200"], stdin=stdin, capture_output=True,
                                      env=env, timeout=HANG_GUARD,
                                      preexec_fn=controlling_terminal(name) if controlling else None)
                self.assertEqual((proc.returncode, proc.stdout.decode(), proc.stderr.decode()),
                                 (9, BANNER + OPEN_FAILED, OWN_TERMINAL % com2))
                self.assertEqual(termios.tcgetattr(master), before)
                self.assertEqual(os.listdir(self.lock_dir), [])


class ClosedStandardDescriptors(LockDirTest):
    """Started with some of 0, 1 and 2 closed, each closed one holds
    /dev/null, so the line, the wake pipe and the lock files go elsewhere."""

    def test_each_closed_descriptor_gets_dev_null(self):
        for closed in ((0, 1, 2), (0, 1), (1,)):
            with self.subTest(closed=closed):
                master, slave = os.openpty()
                self.addCleanup(os.close, master)
                self.addCleanup(os.close, slave)
                tty.setraw(master)
                name = os.ttyname(slave)
                set_line_speed(name, termios.B2400)
                env = dict(os.environ, TOLLSPOT_COM2=name, TOLLSPOT_LOCK_DIR=self.lock_dir)
                proc = subprocess.Popen([TOLLSPOT, "2", "19200"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=env, start_new_session=True,
                                        preexec_fn=lambda: [os.close(fd) for fd in closed])
                self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
                # The line runs at the asked rate once it is ours.
                expect(lambda: proc.poll() is not None or line_speed(name) == termios.B19200,
                       lambda: "the line was never set up")
                self.assertIsNone(proc.poll(), "still waiting")
                targets = {fd: os.readlink("/proc/%d/fd/%d" % (proc.pid, fd)) for fd in closed}
                self.assertEqual(targets, {fd: "/dev/null" for fd in closed})
                os.write(master, b"\r\nRING\r\n")
                self.assertEqual(proc.wait(timeout=HANG_GUARD), 1)
                self.assertEqual(os.listdir(self.lock_dir), [])


class Burst(LockDirTest):
    def test_burst_far_beyond_the_buffer_then_ring_loses_nothing(self):
        # Written as fast as the pty takes it, 16 times the receive
        # buffer: the rest waits in the kernel, nothing overflows.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        tty.setraw(master)
        name = os.ttyname(slave)
        before = termios.tcgetattr(slave)
        noise = bytes(ord("a") + i % 26 for i in range(65536))
        run = Tollspot(["2", "19200"], com2=name, lock_dir=self.lock_dir)
        self.addCleanup(run.close)
        run.wait_for_prompt()
        feeder = Feeder(master, noise, times=4)
        feeder.join(HANG_GUARD)
        os.set_blocking(master, True)
        os.write(master, b"\r\nRING\r\n")
        status, out, err = run.finish()
        self.assertEqual((status, out, err), (1, BANNER + PROMPT + RING_LINE, ""))
        self.assertEqual(termios.tcgetattr(slave), before)
        self.assertEqual(os.listdir(self.lock_dir), [])


if __name__ == "__main__":
    unittest.main()
