"""TOLLSPOT.EXE under Wine, against modemsim on a pty.

Every text is the command's own, from the one table of them
(command_texts.py), with CR LF line ends: the bytes the simulated PC and
DOS give. Environment: TOLLSPOT_EXE, MODEMSIM_BIN, TOLLSPOT_WINEPREFIX."""

import contextlib
import os
import subprocess
import termios
import time
import unittest

from command_texts import (BANNER, KEY_LINE, OPEN_FAILED, PROMPT, RING_LINE, SPACE_LINE,
                           TIMEOUT_LINE, USAGE)
from line_speed import line_speed, set_line_speed
from modemsim import ModemSim
from polling import Stream, expect
from scratch import scratch_folder
from wine_harness import DANGLING_PORT, EXE, ComSlot, WineRun, crlf, environment, windows_path

RING_SEEN = crlf(BANNER + PROMPT + RING_LINE)
NOTHING = crlf(BANNER + PROMPT + TIMEOUT_LINE)
SPACE_BAR = crlf(BANNER + PROMPT + SPACE_LINE)
OTHER_KEY = crlf(BANNER + PROMPT + KEY_LINE)
REFUSED = crlf(BANNER + OPEN_FAILED)


def reason(text):
    """A refusal's stderr line, in the program's own name."""
    return "TOLLSPOT: " + text + "\r\n"


class WineCase(unittest.TestCase):
    def setUp(self):
        self.folder = scratch_folder(self)

    def start(self, args=("2", "19200"), env=None, keyboard=True, program=EXE, cwd=None):
        run = WineRun(program, list(args), self.folder, env=env, keyboard=keyboard, cwd=cwd)
        self.addCleanup(run.close)
        return run

    @contextlib.contextmanager
    def on_modem(self, *options, slot=None):
        """With-block: modemsim on a pty, and a COM port of Wine pointed at
        it, COMn `slot` when given, else any free one (then named in
        TOLLSPOT_COM2). Gives (modem, port, environment)."""
        with ModemSim("--pty", *options) as modem, ComSlot(slot) as port:
            port.connect(modem.device)
            yield modem, port, {} if slot else {"TOLLSPOT_COM2": port.name}


class WaysOut(WineCase):
    def test_ring_from_the_modem(self):
        with self.on_modem("--first-ring", "0.5", "--caller-id") as (modem, _, env):
            self.assertEqual(self.start(env=env).finish(), (1, RING_SEEN, ""))

    def test_quiet_line_without_a_console(self):
        # Standard input /dev/null: no console, so no keys, and the wait
        # sleeps out its 7 seconds.
        with self.on_modem("--no-ring") as (_, _, env):
            self.assertEqual(self.start(env=env, keyboard=False).finish(), (0, NOTHING, ""))

    def test_keys(self):
        # (what the terminal sends, status, the last line)
        keys = {"space bar": (b" ", 0, SPACE_BAR), "letter": (b"q", 2, OTHER_KEY),
                "escape": (b"\x1b", 2, OTHER_KEY), "enter": (b"\r", 2, OTHER_KEY),
                "up arrow": (b"\x1b[A", 2, OTHER_KEY), "F1": (b"\x1bOP", 2, OTHER_KEY)}
        with self.on_modem("--no-ring") as (modem, _, env):
            for name, (key, status, out) in keys.items():
                with self.subTest(key=name):
                    run = self.start(env=env)
                    run.wait_for_output(crlf(PROMPT))
                    run.type(key)
                    self.assertEqual(run.finish(), (status, out, ""))

    def test_ctrl_c_aborts_with_the_port_closed(self):
        with self.on_modem("--no-ring") as (modem, _, env):
            set_line_speed(modem.device, termios.B1200)
            run = self.start(env=env)
            run.wait_for_output(crlf(PROMPT))
            self.assertEqual(line_speed(modem.device), termios.B19200)
            run.interrupt()
            self.assertEqual(run.finish(), (2, OTHER_KEY, ""))
            # Closed by the program's own clean-up: the settings it found
            # are back. (modemsim may miss an open and close of its pty
            # that it does not see apart.)
            self.assertEqual(line_speed(modem.device), termios.B1200)


class WallClockSteps(WineCase):
    """The system time stepped an hour forward or back in the middle of the
    wait: it still lasts its 7 seconds."""

    def stepped_clock(self):
        """The environment that preloads clock_step.so, and the file whose
        seconds it adds (0 for now)."""
        step_file = os.path.join(self.folder, "step")
        self.set_step(step_file, 0)
        return step_file, {"LD_PRELOAD": os.environ["CLOCK_STEP_LIBRARY"], "CLOCK_STEP_FILE": step_file}

    @staticmethod
    def set_step(step_file, seconds):
        with open(step_file + ".new", "w") as f:
            f.write("%d\n" % seconds)
        os.replace(step_file + ".new", step_file)  # never read half written

    def test_the_step_moves_wines_system_time(self):
        # Else the test below would show nothing.
        step_file, env = self.stepped_clock()
        program = os.environ["SYSTEM_SECONDS_EXE"]
        before = int(self.start(program=program, args=(), env=env, keyboard=False).finish()[1])
        self.set_step(step_file, 3600)
        after = int(self.start(program=program, args=(), env=env, keyboard=False).finish()[1])
        self.assertGreaterEqual(after - before, 3600)

    def test_a_step_neither_cuts_nor_stretches_the_wait(self):
        for step in (3600, -3600):
            with self.subTest(step=step), self.on_modem("--no-ring") as (_, _, env):
                step_file, clock_env = self.stepped_clock()
                started = time.monotonic()
                run = self.start(env={**env, **clock_env}, keyboard=False)
                run.wait_for_output(crlf(PROMPT))
                self.set_step(step_file, step)
                # Cut, it would end at once; stretched, after an hour (the
                # harness's hang guard first).
                self.assertEqual(run.finish(), (0, NOTHING, ""))
                self.assertGreater(time.monotonic() - started, 6.0)


class KeyCodes(WineCase):
    def test_keys_give_what_dos_gives(self):
        # A character as itself (Esc 1Bh, Enter 0Dh even where Wine gives
        # them none); a key without one as 0, then its PC scan code.
        keys = [(b" ", "20"), (b"a", "61"), (b"\x1b", "1B"), (b"\r", "0D"), (b"\x1b[A", "00 48"),
                (b"\x1b[B", "00 50"), (b"\x1bOP", "00 3B"), (b"\x1b[3~", "00 53")]
        program = os.environ.get("KEY_CODES_EXE", "build/windows/tests/windows/key_codes.exe")
        for key, codes in keys:
            with self.subTest(key=key):
                run = self.start(program=program, args=(str(len(codes.split())),))
                run.wait_for_output("ready\r\n")
                run.type(key)
                self.assertEqual(run.finish(), (0, "ready\r\n" + codes + "\r\n", ""))


class Ports(WineCase):
    def test_port_numbers_are_com1_and_com2(self):
        for number in ("1", "2"):
            with self.subTest(port=number):
                with self.on_modem("--first-ring", "0.2", slot=int(number)) as (modem, _, env):
                    self.assertEqual(self.start(args=(number, "19200"), env=env).finish(), (1, RING_SEEN, ""))

    def test_tollspot_com2_names_the_port(self):
        # COM7 is \\.\COM7; a name with its \\.\ is taken as it is.
        for spelling in ("COM{}", "\\\\.\\COM{}"):
            with self.subTest(spelling=spelling):
                with self.on_modem("--first-ring", "0.2") as (modem, port, _):
                    env = {"TOLLSPOT_COM2": spelling.format(port.number)}
                    self.assertEqual(self.start(env=env).finish(), (1, RING_SEEN, ""))

    def test_rates_set_exactly_and_given_back(self):
        for rate, speed in (("2400", termios.B2400), ("19200", termios.B19200),
                            ("57600", termios.B57600), ("115200", termios.B115200)):
            with self.subTest(rate=rate):
                with self.on_modem("--no-ring") as (modem, _, env):
                    set_line_speed(modem.device, termios.B1200)
                    run = self.start(args=("2", rate), env=env)
                    run.wait_for_output(crlf(PROMPT))
                    self.assertEqual(line_speed(modem.device), speed)
                    run.type(b" ")
                    self.assertEqual(run.finish(), (0, SPACE_BAR, ""))
                    self.assertEqual(line_speed(modem.device), termios.B1200)

    def test_ports_that_cannot_be_used(self):
        not_serial = os.path.join(self.folder, "notes.txt")
        with open(not_serial, "w") as f:
            f.write("not a port\n")
        # (TOLLSPOT_COM2, the reason on stderr)
        cases = [("COM200", "COM200: no such port"),
                 (f"COM{DANGLING_PORT}", f"COM{DANGLING_PORT}: not a serial device"),
                 (windows_path(not_serial), windows_path(not_serial) + ": not a serial device"),
                 ("", "COM2: no device (TOLLSPOT_COM2 is empty)")]
        for name, why in cases:
            with self.subTest(port=name):
                status, out, err = self.start(env={"TOLLSPOT_COM2": name}, keyboard=False).finish()
                self.assertEqual((status, out, err), (9, REFUSED, reason(why)))

    def test_a_port_in_use(self):
        # Held with share mode 0 by another program: the open is refused,
        # and the reason says so. (Wine refuses a second open of a file so
        # held, not of a serial port, which Windows refuses too.)
        held = os.path.join(self.folder, "held.dat")
        program = os.environ.get("HOLD_FILE_EXE", "build/windows/tests/windows/hold_file.exe")
        holder = subprocess.Popen(["wine", program, windows_path(held)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  env=environment())
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        output = Stream(holder.stdout)
        expect(lambda: b"held" in output.data, lambda: "hold_file never held the file", [output])
        status, out, err = self.start(env={"TOLLSPOT_COM2": windows_path(held)}, keyboard=False).finish()
        self.assertEqual((status, out, err), (9, REFUSED, reason(windows_path(held) + ": in use by another program")))

    def test_a_rate_the_port_does_not_take(self):
        # Wine on a pty leaves a rate without a termios constant at 38400
        # and says nothing; read back, it is refused rather than used.
        with self.on_modem("--no-ring") as (modem, port, env):
            set_line_speed(modem.device, termios.B1200)
            status, out, err = self.start(args=("2", "14400"), env=env, keyboard=False).finish()
            self.assertEqual((status, out, err), (9, crlf(BANNER + PROMPT), reason(
                f"{port.name}: the port cannot run at 14400 bits per second; exiting with status 9")))
            self.assertEqual(line_speed(modem.device), termios.B1200)  # nothing left behind


class CommandLine(WineCase):
    def test_wrong_argument_count(self):
        for args in ([], ["2"], ["2", "19200", "x"]):
            with self.subTest(args=args):
                self.assertEqual(self.start(args=args, keyboard=False).finish(), (9, crlf(BANNER + USAGE), ""))

    def test_refused_port_numbers_and_rates(self):
        with self.on_modem("--no-ring") as (modem, _, env):
            set_line_speed(modem.device, termios.B1200)
            cases = [(("3", "2400"), "port 3: no such port; 1 is COM1 and 2 is COM2"),
                     (("0", "2400"), "port 0: no such port; 1 is COM1 and 2 is COM2"),
                     (("2", "0"), "rate 0: the port runs at 2 to 115200 bits per second"),
                     (("2", "1"), "rate 1: the port runs at 2 to 115200 bits per second"),
                     (("2", "230400"), "rate 230400: the port runs at 2 to 115200 bits per second")]
            for args, why in cases:
                with self.subTest(args=args):
                    self.assertEqual(self.start(args=args, env=env, keyboard=False).finish(),
                                     (9, REFUSED, reason(why)))
                    # A refused rate comes after the port was opened: it is
                    # given back as found.
                    self.assertEqual(line_speed(modem.device), termios.B1200)


if __name__ == "__main__":
    unittest.main()
