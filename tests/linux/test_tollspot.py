"""The tollspot command on Linux, run as a process against modemsim."""

import os
import re
import signal
import termios
import time
import tty
import unittest

from command_texts import KEY_LINE, OPEN_FAILED, PROMPT, RING_LINE, SPACE_LINE, TIMEOUT_LINE, USAGE
from harness import (BANNER, LINE_GONE, TOLLSPOT, LockDirTest, ModemSim, Peer, Tollspot, exact_line_rate,
                     kernel_settings, line_rates, line_speed, set_exact_line_rate, set_line_rates,
                     set_line_speed)
from polling import expect


# Why the port did not open, on standard error (Linux only).
PORT_REFUSED = "tollspot: port %d: no such port; 1 is COM1 and 2 is COM2\n"
RATE_REFUSED = "tollspot: rate %d: the port runs at 2 to 115200 bits per second\n"


def wait_for_raw_keyboard(run):
    """The keyboard goes to raw mode at the first key test."""
    expect(lambda: not run.terminal_now()[3] & termios.ICANON,
           lambda: "the keyboard never went to raw mode")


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
        # reads end of file; the wait still ends by its time-out, and one
        # stderr line says that the check could not be made to the end.
        script = os.path.join(self.lock_dir, "hangup.script")
        with open(script, "w") as f:
            f.write("wait 500\nhangup\n")
        with ModemSim("--pty", "--no-ring", "--script", script) as modem:
            run = self.start(modem)
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + TIMEOUT_LINE, LINE_GONE % modem.device))
        self.assertFalse(os.path.exists(self.lock_path(modem.device)))


CLOCK_SHIM = os.environ.get("CLOCK_SHIM", "build/host/tests/linux/libclock_shim.so")
# The command linked dynamically, so that the shim reaches it.
TOLLSPOT_DYNAMIC = os.environ.get("TOLLSPOT_DYNAMIC_BIN", "build/host/tests/linux/tollspot_dynamic")


class WallClockSteps(LockDirTest):
    """The wall clock stepped an hour during the wait (an NTP step, date -s):
    the wait still lasts its 7 seconds, and still looks for the RING."""

    def test_a_step_neither_cuts_nor_stretches_the_wait(self):
        # (case, the step in seconds, a RING sent after it, status, last line)
        cases = [("set forward, then a RING", 3600, True, 1, RING_LINE),
                 ("set forward", 3600, False, 0, TIMEOUT_LINE),
                 ("set back", -3600, False, 0, TIMEOUT_LINE)]
        for number, (case, step, ring, status, line) in enumerate(cases):
            with self.subTest(case=case):
                master, slave = os.openpty()
                self.addCleanup(os.close, master)
                self.addCleanup(os.close, slave)
                tty.setraw(master)
                step_file = os.path.join(self.lock_dir, "stepped-%d" % number)
                # The shim goes after whatever is preloaded already (the
                # sanitizers' runtime).
                preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), CLOCK_SHIM]))
                env = {"LD_PRELOAD": preload, "CLOCK_SHIM_STEP_FILE": step_file,
                       "CLOCK_SHIM_STEP_SECONDS": str(step),
                       "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
                started = time.monotonic()
                run = Tollspot(["2", "19200"], com2=os.ttyname(slave), lock_dir=self.lock_dir,
                               terminal=False, new_session=True, extra_env=env, program=TOLLSPOT_DYNAMIC)
                self.addCleanup(run.close)
                run.wait_for_prompt()
                self.assertTrue(os.path.exists(step_file + ".loaded"), "runs under the clock shim")
                open(step_file, "w").close()  # the wall clock steps now
                if ring:
                    os.write(master, b"\r\nRING\r\n")
                self.assertEqual(run.finish(), (status, BANNER + PROMPT + line, ""))
                if not ring:
                    self.assertGreater(time.monotonic() - started, 6.0)  # a lower bound holds anywhere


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

    def test_a_line_runs_at_the_asked_rate_and_is_given_back_however_its_rate_was_set(self):
        # (case, output rate, input rate, with B constants rather than BOTHER)
        cases = [("termios2 and BOTHER at a standard rate", 115200, 115200, False),
                 ("split B constants", 38400, 9600, True),
                 ("split, the output at the asked rate", 19200, 9600, True),
                 ("split with BOTHER", 57600, 9600, False)]
        for case, output, input_rate, constants in cases:
            with self.subTest(case=case), ModemSim("--pty", "--no-ring") as modem:
                set_line_rates(modem.device, output, input_rate, constants)
                before = kernel_settings(modem.device)
                run = self.start(modem)
                run.wait_for_prompt()
                self.assertEqual(line_rates(modem.device), (19200, 19200))
                run.type(b" ")
                self.assertEqual(run.finish()[0], 0)
                self.assertEqual(kernel_settings(modem.device), before)

    def test_a_bare_device_name_is_under_dev(self):
        with ModemSim("--pty", "--first-ring", "0.2") as modem:
            bare = modem.device[len("/dev/"):]  # pts/N
            run = Tollspot(["2", "19200"], com2=bare, lock_dir=self.lock_dir)
            self.addCleanup(run.close)
            self.assertEqual(run.finish(), (1, BANNER + PROMPT + RING_LINE, ""))


class InteractiveShell(Peer):
    """bash -i on a pty of its own, with job control; `run` types a command
    and waits for the next prompt."""

    PROMPT = "READY> "

    def __init__(self):
        super().__init__(["bash", "--norc", "--noprofile", "-i"])
        self.seen = 0
        self.run("PS1='REA''DY> '")  # the echo of this line is no prompt

    def type(self, text):
        os.write(self.master, text.encode())

    def wait_for(self, text):
        """Waits for `text` on the screen after what was waited for last
        (each LF as the terminal shows it, CR LF)."""
        self.seen = self._find(text, self.seen) + len(text.replace("\n", "\r\n"))

    def shows(self, text):
        """Waits for `text` anywhere on the screen."""
        self._find(text, 0)

    def _find(self, text, start):
        text = text.replace("\n", "\r\n").encode()
        expect(lambda: text in self.screen.data[start:],
               lambda: "never saw %r; the screen: %r" % (text, bytes(self.screen.data)), [self.screen])
        return self.screen.data.index(text, start)

    def run(self, command):
        self.type(command + "\r")
        self.wait_for(command)
        self.wait_for(self.PROMPT)

    def last_status(self):
        self.run("printf 'STATUS=%s.\\n' $?")
        found = re.findall(rb"STATUS=(\d+)\.", bytes(self.screen.data))
        return int(found[-1])

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.proc.kill()  # a stopped job left behind gets SIGHUP from the kernel
        self.proc.wait()
        self.stop()


class Signals(LockDirTest):
    def test_signal_during_the_wait_aborts_the_callout(self):
        for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT"),
                             (signal.SIGHUP, "SIGHUP")):
            with self.subTest(signal=name), ModemSim("--pty", "--no-ring") as modem:
                set_line_speed(modem.device, termios.B2400)
                run = self.start(modem)
                run.wait_for_prompt()
                self.assertTrue(os.path.exists(self.lock_path(modem.device)))
                wait_for_raw_keyboard(run)  # which the signal must undo
                run.signal(number)
                status, out, err = run.finish()
                self.assertEqual(status, 2)
                self.assertEqual(out, BANNER + PROMPT)
                self.assertEqual(err, "tollspot: interrupted by %s; exiting with status 2\n" % name)
                self.assertEqual(run.terminal_now(), run.terminal_before)
                self.assertFalse(os.path.exists(self.lock_path(modem.device)))
                self.assertEqual(line_speed(modem.device), termios.B2400)

    def test_a_signal_ignored_at_start_stays_ignored(self):
        # nohup leaves SIGHUP ignored, a script's `&` SIGINT and SIGQUIT:
        # such a signal passes, and the next one that is not ignored ends
        # the wait (it is sent after, and named in the line).
        for number, name in ((signal.SIGHUP, "SIGHUP"), (signal.SIGINT, "SIGINT"),
                             (signal.SIGQUIT, "SIGQUIT")):
            with self.subTest(ignored=name), ModemSim("--pty", "--no-ring") as modem:
                run = self.start(modem, ignored_signals=(number,))
                run.wait_for_prompt()
                run.signal(number)
                run.signal(signal.SIGTERM)
                status, out, err = run.finish()
                self.assertEqual(status, 2)
                self.assertEqual(err, "tollspot: interrupted by SIGTERM; exiting with status 2\n")
                self.assertFalse(os.path.exists(self.lock_path(modem.device)))

    def test_stop_and_continue_give_the_terminal_back_meanwhile(self):
        with ModemSim("--pty", "--no-ring") as modem:
            # In a process group of its own, whose parent (this test) is in
            # the same session: the kernel ignores a stop signal in an
            # orphaned group, which the test's own group is when whoever
            # started ctest has ended.
            run = self.start(modem, own_process_group=True)
            run.wait_for_prompt()
            wait_for_raw_keyboard(run)
            run.signal(signal.SIGTSTP)
            expect(lambda: run.terminal_now() == run.terminal_before,
                   lambda: "the terminal's settings never came back")
            # It gives the terminal back just before it stops: a SIGCONT
            # sent in between would come before the stop and be lost.
            expect(run.stopped, lambda: "tollspot never stopped")
            run.signal(signal.SIGCONT)
            wait_for_raw_keyboard(run)
            run.type(b" ")
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (0, BANNER + PROMPT + SPACE_LINE, ""))

    def test_job_control_in_an_interactive_shell(self):
        # Job steps typed into bash -i: "&" starts the job in the
        # background, "stop" is Ctrl-Z; then the key, if any, and how the
        # job ends. In the background tollspot never stops for its
        # terminal (the shell has it), and takes it again after fg.
        # (case, stty tostop, modemsim's options, steps, key, status, last line)
        cases = [("started with &, under tostop", True, ("--first-ring", "0.5", "--ring-every", "1"),
                  ["&"], None, 1, RING_LINE),
                 ("started with &, then fg", False, ("--no-ring",), ["&", "fg"], b"q", 2, KEY_LINE),
                 ("Ctrl-Z, then bg, under tostop", True, ("--no-ring",), ["stop", "bg"], None, 0,
                  TIMEOUT_LINE),
                 ("Ctrl-Z, bg, then fg", True, ("--no-ring",), ["stop", "bg", "fg"], b" ", 0, SPACE_LINE)]
        for case, tostop, modem_args, steps, key, status, line in cases:
            with self.subTest(case=case), ModemSim("--pty", *modem_args) as modem, InteractiveShell() as shell:
                if tostop:
                    shell.run("stty tostop")
                command = "TOLLSPOT_COM2=%s TOLLSPOT_LOCK_DIR=%s %s 2 19200" % (
                    modem.device, self.lock_dir, TOLLSPOT)
                if steps[0] == "&":
                    shell.run(command + " &")
                    shell.shows(PROMPT)  # waiting, in the background
                else:
                    shell.type(command + "\r")
                    shell.wait_for(PROMPT)
                    expect(lambda: not termios.tcgetattr(shell.master)[3] & termios.ICANON,
                           lambda: "the keyboard never went raw")
                for step in steps:
                    if step == "stop":
                        shell.type("\x1a")
                        shell.wait_for("Stopped")
                        shell.wait_for(InteractiveShell.PROMPT)
                    elif step == "bg":
                        shell.run("bg")
                    elif step == "fg":
                        shell.type("fg\r")
                        shell.wait_for("%s 2 19200" % TOLLSPOT)  # the shell names the job it runs
                if key is not None:
                    shell.type(key.decode())
                if steps[-1] in ("&", "bg"):
                    shell.type("wait %1\r")
                shell.wait_for(line)
                shell.wait_for(InteractiveShell.PROMPT)
                self.assertEqual(shell.last_status(), status)
                self.assertEqual(os.listdir(self.lock_dir), [])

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
