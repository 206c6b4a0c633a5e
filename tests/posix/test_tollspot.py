"""The tollspot command on Linux, run as a process against modemsim."""

import os
import shutil
import signal
import tempfile
import termios
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from command_texts import (KEY_LINE, OPEN_FAILED, RING_LINE, SPACE_LINE,  # noqa: E402
                           TIMEOUT_LINE, USAGE)
from harness import (BANNER, HANG_GUARD, PROMPT, ModemSim, Tollspot, dead_pid, exact_line_rate,
                     hold_flock, line_speed, lock_file_text, set_exact_line_rate, set_line_speed)

# Why the port did not open, on standard error (Linux only).
PORT_REFUSED = "tollspot: port %d: no such port; 1 is COM1 and 2 is COM2\n"
RATE_REFUSED = "tollspot: rate %d: the port runs at 2 to 115200 bits per second\n"


def wait_until(condition, timeout=HANG_GUARD):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("condition never held")
        time.sleep(0.01)


def process_state(pid):
    """The state letter of /proc/PID/stat: R, S, T (stopped) ..."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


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


class WaysOut(LockDirTest):
    def test_ring_from_the_modem(self):
        with ModemSim("--pty", "--first-ring", "0.5", "--caller-id") as modem:
            status, out, err = self.start(modem).finish()
        self.assertEqual((status, out, err), (1, BANNER + PROMPT + RING_LINE, ""))

    def test_space_bar_hurries_up(self):
        with ModemSim("--pty", "--no-ring") as modem:
            run = self.start(modem)
            run.wait_for_prompt()
            run.type(b" ")
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + SPACE_LINE, ""))

    def test_other_keys_abort(self):
        keys = {"letter": b"q", "enter": b"\r", "escape": b"\x1b", "cursor up": b"\x1b[A",
                "F1": b"\x1bOP", "delete": b"\x1b[3~", "ctrl-d": b"\x04"}
        with ModemSim("--pty", "--no-ring") as modem:
            for name, key in keys.items():
                with self.subTest(key=name):
                    run = self.start(modem)
                    run.wait_for_prompt()
                    run.type(key)
                    status, out, err = run.finish()
                    self.assertEqual((status, out, err), (2, BANNER + PROMPT + KEY_LINE, ""))

    def test_key_typed_before_the_wait(self):
        # Typed while the terminal was still in line mode: found at the
        # first pass.
        with ModemSim("--pty", "--no-ring") as modem:
            status, out, err = self.start(modem, typed_ahead=b" ").finish()
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + SPACE_LINE, ""))

    def test_time_out_with_no_keyboard(self):
        # No terminal at all: stdin is /dev/null and a new session has no
        # /dev/tty, so no key ever comes; nothing is received either.
        with ModemSim("--pty", "--no-ring") as modem:
            started = time.monotonic()
            run = self.start(modem, terminal=False, new_session=True)
            status, out, err = run.finish()
            elapsed = time.monotonic() - started
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + TIMEOUT_LINE, ""))
        self.assertGreater(elapsed, 6.0)  # a lower bound holds on any machine

    def test_far_end_goes_away(self):
        # The modem hangs up half a second into the wait: the device then
        # reads end of file; the wait must still end by its time-out.
        script = os.path.join(self.lock_dir, "hangup.script")
        with open(script, "w") as f:
            f.write("wait 500\nhangup\n")
        with ModemSim("--pty", "--no-ring", "--script", script) as modem:
            run = self.start(modem)
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + TIMEOUT_LINE, ""))
        self.assertFalse(os.path.exists(self.lock_path(modem.device)))


class CommandLine(LockDirTest):
    def test_wrong_argument_count(self):
        for args in ([], ["2"], ["2", "19200", "x"], ["2 19200"]):
            with self.subTest(args=args):
                run = Tollspot(args, terminal=False)
                self.addCleanup(run.close)
                self.assertEqual(run.finish(), (9, BANNER + USAGE, ""))

    def test_port_that_cannot_open(self):
        # (arguments, COM2 device, what stderr says why)
        cases = [
            (["2", "19200"], "/nonexistent/ttyS9", "tollspot: /nonexistent/ttyS9: No such file or directory\n"),
            (["2", "19200"], "/dev/null", "tollspot: /dev/null: not a terminal\n"),
            (["2", "19200"], "", "tollspot: COM2: no device (TOLLSPOT_COM2 is empty)\n"),
            (["3", "2400"], None, PORT_REFUSED % 3),
            (["0", "2400"], None, PORT_REFUSED % 0),
            (["COM2", "2400"], None, PORT_REFUSED % 0),
            (["70000", "2400"], None, PORT_REFUSED % 70000),
        ]
        for args, device, reason in cases:
            with self.subTest(args=args, device=device):
                run = Tollspot(args, com2=device, lock_dir=self.lock_dir, terminal=False)
                self.addCleanup(run.close)
                self.assertEqual(run.finish(), (9, BANNER + OPEN_FAILED, reason))

    def test_rates_the_driver_refuses_fail_after_opening_the_device(self):
        for rate, value in (("fast", 0), ("0", 0), ("1", 1), ("230400", 230400), ("-2400", -2400)):
            with self.subTest(rate=rate):
                with ModemSim("--pty", "--no-ring") as modem:
                    status, out, err = self.start(modem, args=("2", rate), terminal=False).finish()
                    self.assertEqual((status, out, err), (9, BANNER + OPEN_FAILED, RATE_REFUSED % value))
                    self.assertFalse(os.path.exists(self.lock_path(modem.device)))

    def test_every_rate_is_set_exactly(self):
        # The divisor's own rate (115200 / divisor), with or without a
        # termios constant for it: 20000 gives divisor 5, 23040 bps.
        for rate, exact in (("14400", 14400), ("28800", 28800), ("19200", 19200), ("20000", 23040),
                            ("2", 2)):
            with self.subTest(rate=rate):
                with ModemSim("--pty", "--no-ring") as modem:
                    set_exact_line_rate(modem.device, 1234)
                    run = self.start(modem, args=("2", rate))
                    run.wait_for_prompt()
                    self.assertEqual(exact_line_rate(modem.device), exact)
                    run.type(b" ")
                    self.assertEqual(run.finish()[0], 0)
                    self.assertEqual(exact_line_rate(modem.device), 1234)  # given back

    def test_a_bare_device_name_is_under_dev(self):
        with ModemSim("--pty", "--first-ring", "0.2") as modem:
            bare = modem.device[len("/dev/"):]  # pts/N
            run = Tollspot(["2", "19200"], com2=bare, lock_dir=self.lock_dir)
            self.addCleanup(run.close)
            self.assertEqual(run.finish(), (1, BANNER + PROMPT + RING_LINE, ""))


class Locks(LockDirTest):
    def test_lock_of_a_live_process_refuses_the_port(self):
        with ModemSim("--pty", "--no-ring") as modem:
            lock = self.lock_path(modem.device)
            with open(lock, "w") as f:
                f.write(lock_file_text(os.getpid()))
            status, out, err = self.start(modem, terminal=False).finish()
            self.assertEqual(status, 9)
            self.assertEqual(out, BANNER + OPEN_FAILED)
            self.assertEqual(err, "tollspot: %s: locked by process %d\n" % (modem.device, os.getpid()))
            with open(lock) as f:
                self.assertEqual(f.read(), lock_file_text(os.getpid()))

    def test_flock_of_another_program_refuses_the_port(self):
        with ModemSim("--pty", "--no-ring") as modem:
            fd = hold_flock(modem.device)
            self.addCleanup(os.close, fd)
            status, out, err = self.start(modem, terminal=False).finish()
            self.assertEqual((status, out), (9, BANNER + OPEN_FAILED))
            self.assertEqual(err, "tollspot: %s: locked by another process\n" % modem.device)
            self.assertFalse(os.path.exists(self.lock_path(modem.device)))

    def test_stale_lock_is_replaced_and_removed(self):
        with ModemSim("--pty", "--no-ring") as modem:
            lock = self.lock_path(modem.device)
            with open(lock, "w") as f:
                f.write(lock_file_text(dead_pid()))
            run = self.start(modem)
            run.wait_for_prompt()
            with open(lock) as f:
                self.assertEqual(f.read(), lock_file_text(run.proc.pid))
            run.type(b" ")
            status, out, err = run.finish()
            self.assertEqual((status, out, err), (0, BANNER + PROMPT + SPACE_LINE, ""))
            self.assertFalse(os.path.exists(lock))

    def test_unwritable_lock_directory_is_skipped(self):
        with ModemSim("--pty", "--first-ring", "0.3") as modem:
            run = Tollspot(["2", "19200"], com2=modem.device, lock_dir="/nonexistent/locks")
            self.addCleanup(run.close)
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (1, BANNER + PROMPT + RING_LINE, ""))


class Signals(LockDirTest):
    def test_signal_during_the_wait_aborts_the_callout(self):
        for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT"),
                             (signal.SIGHUP, "SIGHUP")):
            with self.subTest(signal=name), ModemSim("--pty", "--no-ring") as modem:
                set_line_speed(modem.device, termios.B2400)
                run = self.start(modem)
                run.wait_for_prompt()
                self.assertTrue(os.path.exists(self.lock_path(modem.device)))
                # The keyboard goes to raw mode at the first key test; the
                # signal must undo it.
                wait_until(lambda: not run.terminal_now()[3] & termios.ICANON)
                run.signal(number)
                status, out, err = run.finish()
                self.assertEqual(status, 2)
                self.assertEqual(out, BANNER + PROMPT)
                self.assertEqual(err, "tollspot: interrupted by %s; exiting with status 2\n" % name)
                self.assertEqual(run.terminal_now(), run.terminal_before)
                self.assertFalse(os.path.exists(self.lock_path(modem.device)))
                self.assertEqual(line_speed(modem.device), termios.B2400)

    def test_stop_and_continue_give_the_terminal_back_meanwhile(self):
        # A group of its own, whose parent (this test) is in the session:
        # the kernel discards a stop signal to an orphaned group, as the
        # test's own group is when the suite runs under setsid or from CI.
        with ModemSim("--pty", "--no-ring") as modem:
            run = self.start(modem, own_group=True)
            run.wait_for_prompt()
            wait_until(lambda: not run.terminal_now()[3] & termios.ICANON)
            run.signal(signal.SIGTSTP)
            wait_until(lambda: run.terminal_now() == run.terminal_before)
            # The terminal is given back just before the stop itself: a
            # SIGCONT in between would be lost, and the stop last forever.
            wait_until(lambda: process_state(run.proc.pid) == "T")
            run.signal(signal.SIGCONT)
            wait_until(lambda: not run.terminal_now()[3] & termios.ICANON)
            run.type(b" ")
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + SPACE_LINE, ""))

    def test_terminal_and_line_restored_on_a_normal_exit(self):
        with ModemSim("--pty", "--no-ring") as modem:
            set_line_speed(modem.device, termios.B2400)
            run = self.start(modem)
            run.wait_for_prompt()
            run.type(b"x")
            status, _, _ = run.finish()
            self.assertEqual(status, 2)
            self.assertEqual(run.terminal_now(), run.terminal_before)
            self.assertEqual(line_speed(modem.device), termios.B2400)


if __name__ == "__main__":
    unittest.main()
