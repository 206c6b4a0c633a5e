"""The dialer example (examples/) on Linux, against modemsim on a pty and
against a line where nobody answers."""

import os
import subprocess
import unittest

from harness import HANG_GUARD, ModemSim
from scratch import scratch_folder

DIALER = os.environ.get("DIALER_EXAMPLE_BIN", "build/host/examples/dialer_example_linux")


class DialerOnLinux(unittest.TestCase):
    def setUp(self):
        self.work = scratch_folder(self, "dialer-")
        self.log = os.path.join(self.work, "DIALER.LOG")

    def run_dialer(self, *args, env=None):
        environment = dict(os.environ, TOLLSPOT_LOCK_DIR=self.work, **(env or {}))
        result = subprocess.run([DIALER, *args, self.log], capture_output=True,
                                env=environment, timeout=HANG_GUARD)
        # Bytes as they came: the modem's CR LF must not be translated.
        result.stdout = result.stdout.decode("latin-1")
        result.stderr = result.stderr.decode("latin-1")
        return result

    def test_modem_answers_ok(self):
        # The device named from code (--device), and through the environment.
        for how in ("--device", "TOLLSPOT_COM2"):
            with self.subTest(how=how):
                with ModemSim("--pty", "--no-ring") as modem:
                    if how == "--device":
                        result = self.run_dialer("--device", modem.device,
                                                 env={"TOLLSPOT_COM2": "/nonexistent"})
                    else:
                        result = self.run_dialer(env={"TOLLSPOT_COM2": modem.device})
                    self.assertEqual(result.returncode, 0, result.stderr)
                    # The modem's echo of the command and its OK shown as they
                    # came, up to the K; the rest is drained.
                    self.assertEqual(result.stdout, "Opening COM 2\nAT\r\r\nOKStopping trace for OK\n"
                                                    "Modem answered OK.\n")
                    modem.wait_log("command AT -> OK")
        with open(self.log, "rb") as f:
            self.assertEqual(f.read().count(b"Modem answered OK.\r\n"), 2)

    def test_nobody_answers(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        result = self.run_dialer("--device", os.ttyname(slave))
        self.assertEqual(result.returncode, 1)
        self.assertIn("No OK from the modem, seconds waited: 5\n", result.stdout)

    def test_a_port_that_cannot_open_is_told_in_the_clients_name(self):
        result = self.run_dialer("--device", "/nonexistent/modem")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "dialer_example_linux: /nonexistent/modem: No such file or directory\n")
        self.assertIn("The port cannot be opened.\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
