"""What Windows users get, under Wine: CALLOUT.BAT, the batch example of
the user's guide, run unchanged by cmd.exe, takes the branch of each
errorlevel; TOLLSPOT-WIN64.ZIP holds what it should; and the library's
dialer example dials modemsim. Environment: TOLLSPOT_EXE (its folder holds
CALLOUT.BAT and the .ZIP), DIALER_EXE, MODEMSIM_BIN, TOLLSPOT_WINEPREFIX."""

import contextlib
import os
import shutil
import termios
import unittest
import zipfile

from command_texts import BANNER, PROMPT
from line_speed import line_speed, set_line_speed
from test_tollspot_exe import WineCase
from wine_harness import DIALER, EXE, ComSlot, crlf

BUILD = os.path.dirname(os.path.abspath(EXE))
BRANCHES = {0: "The line is free; calling out.", 1: "Someone is calling in; not dialling.",
            2: "Call-out aborted from the keyboard.", 9: "TOLLSPOT could not check the line."}


class Distribution(unittest.TestCase):
    def test_zip_holds_the_program_the_guide_and_the_batch_file(self):
        with zipfile.ZipFile(os.path.join(BUILD, "TOLLSPOT-WIN64.ZIP")) as archive:
            self.assertEqual(sorted(archive.namelist()), ["CALLOUT.BAT", "TOLLSPOT.EXE", "TOLLSPOT.TXT"])
            for name in archive.namelist():
                with open(os.path.join(BUILD, name), "rb") as f:
                    self.assertEqual(archive.read(name), f.read(), name)
            guide = archive.read("TOLLSPOT.TXT")
            batch = archive.read("CALLOUT.BAT")
        for text in (guide, batch):
            self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
        self.assertIn(b"\r\nON WINDOWS\r\n", guide)
        self.assertIn(b"TOLLSPOT_COM2", guide)
        # The guide shows the very batch file that ships.
        self.assertIn(b"".join(b"    " + line + b"\r\n" for line in batch.split(b"\r\n")[:-1]), guide)


class CalloutBatch(WineCase):
    """cmd /c CALLOUT.BAT in a folder with TOLLSPOT.EXE, as a user runs it,
    for each errorlevel."""

    def run_branch(self, status, modem_options=None, keys=b"", env=None):
        for name in ("TOLLSPOT.EXE", "CALLOUT.BAT"):
            shutil.copy(os.path.join(BUILD, name), self.folder)
        with contextlib.ExitStack() as stack:
            environment = dict(env or {})
            if modem_options is not None:
                environment.update(stack.enter_context(self.on_modem(*modem_options))[2])
            run = self.start(args=("/c", "CALLOUT.BAT"), env=environment, program="cmd")
            if keys:
                run.wait_for_output(crlf(PROMPT))
                run.type(keys)
            _, out, _ = run.finish()
        self.assertIn(crlf(BANNER), out)
        self.assertIn(BRANCHES[status] + "\r\n", out)
        self.assertEqual([text for level, text in BRANCHES.items() if level != status and text in out], [])

    def test_batch_free_line(self):
        self.run_branch(0, ("--no-ring",), keys=b" ")

    def test_batch_ringing(self):
        self.run_branch(1, ("--first-ring", "0.2"))

    def test_batch_aborted(self):
        self.run_branch(2, ("--no-ring",), keys=b"q")

    def test_batch_trouble(self):
        self.run_branch(9, env={"TOLLSPOT_COM2": ""})


class Dialer(WineCase):
    def test_dialer_modem_answers_ok(self):
        with self.on_modem("--no-ring") as (modem, _, env):
            log = os.path.join(self.folder, "DIALER.LOG")
            status, out, err = self.start(program=DIALER, args=(), env=env, keyboard=False).finish()
            self.assertEqual((status, err), (0, ""))
            # What the modem said (its echo of AT, then the result) shown as
            # it came, each LF sent as CR LF as on DOS; the OK up to its K,
            # the rest drained.
            self.assertEqual(out, "Opening COM 2\r\nAT\r\r\r\nOKStopping trace for OK\r\nModem answered OK.\r\n")
            modem.wait_log("command AT -> OK")
            with open(log, "rb") as f:
                self.assertIn(b"Modem answered OK.\r\n", f.read())

    def test_dialer_port_that_cannot_open_told_in_its_own_name(self):
        status, out, err = self.start(program=DIALER, args=(), env={"TOLLSPOT_COM2": "COM200"},
                                      keyboard=False).finish()
        self.assertEqual((status, err), (1, "dialer: COM200: no such port\r\n"))
        self.assertIn("The port cannot be opened.\r\n", out)

    def test_dialer_ctrl_c_gives_the_port_back(self):
        # Nobody answers on a bare pty: the client waits for OK, and the
        # library's console handler ends it.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        set_line_speed(os.ttyname(slave), termios.B1200)
        with ComSlot() as port:
            port.connect(os.ttyname(slave))
            run = self.start(program=DIALER, args=(), env={"TOLLSPOT_COM2": port.name})
            # The port at 19200: open, and the library's handler in place.
            if not run.wait_until(lambda: line_speed(os.ttyname(slave)) == termios.B19200):
                raise AssertionError("the dialer never set the port up; it said %r" % run.output())
            run.interrupt()
            status, _, err = run.finish()
        self.assertEqual((status, err), (2, "dialer: interrupted by Ctrl-C; exiting with status 2\r\n"))
        self.assertEqual(line_speed(os.ttyname(slave)), termios.B1200)


if __name__ == "__main__":
    unittest.main()
