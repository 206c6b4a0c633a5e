"""modemsim, driven over its pty and its TCP port."""

import os
import socket
import subprocess
import tempfile
import time
import unittest

from harness import MODEMSIM, ModemSim
from polling import HANG_GUARD, Stream, expect


def read_until(end, needle):
    """What `end` delivered from the last read on, once needle shows."""
    expect(lambda: needle in end.data,
           lambda: "%s before %r; got %r" % ("closed" if end.closed else "never got",
                                              needle, bytes(end.data)), [end])
    return end.take()


def read_to_the_end(end):
    expect(lambda: end.closed, lambda: "never closed; got %r" % bytes(end.data), [end])
    return end.take()


class PtyEnd(Stream):
    def __init__(self, device):
        self.fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        super().__init__(self.fd)

    def write(self, data):
        os.write(self.fd, data)

    def close(self):
        os.close(self.fd)


class TcpEnd(Stream):
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=HANG_GUARD)
        super().__init__(self.sock)

    def write(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()


def script_file(text):
    f = tempfile.NamedTemporaryFile("w", suffix=".script", delete=False)
    f.write(text)
    f.close()
    return f.name


class OnAPty(unittest.TestCase):
    def open(self, modem):
        end = PtyEnd(modem.device)
        self.addCleanup(end.close)
        return end

    def test_answers_at_commands_with_ok(self):
        with ModemSim("--pty", "--no-ring") as modem:
            end = self.open(modem)
            for command, reply in ((b"AT\r", b"\r\nOK\r\n"), (b"atz\r", b"\r\nOK\r\n"),
                                   (b"ATE1\r", b"\r\nOK\r\n"), (b"AT&F\r", b"AT&F\r\r\nOK\r\n"),
                                   (b"ATE0\r", b"ATE0\r\r\nOK\r\n"), (b"ATH\r", b"\r\nOK\r\n")):
                end.write(command)
                self.assertEqual(read_until(end, b"OK\r\n"), reply, command)
            end.write(b"hello\r")  # not a command: no answer
            end.write(b"AT\r")
            self.assertEqual(read_until(end, b"OK\r\n"), b"\r\nOK\r\n")
            modem.wait_log("rx AT\\r")
            modem.wait_log("command AT -> OK")

    def test_rings_on_a_cadence_with_caller_id(self):
        with ModemSim("--pty", "--first-ring", "0.1", "--ring-every", "0.6", "--rings", "2",
                      "--caller-id", "--caller-number", "5550100", "--caller-name", "ALICE") as modem:
            end = self.open(modem)
            data = read_until(end, b"NAME = ALICE\r\n\r\nRING\r\n")
            self.assertTrue(data.startswith(b"\r\nRING\r\n\r\nDATE = "), data)
            self.assertIn(b"\r\nNMBR = 5550100\r\n", data)
            self.assertRegex(data, rb"\r\nTIME = \d{4}\r\n")
            modem.wait_log("tx \\r\\nRING\\r\\n")

    def test_script_sends_waits_and_hangs_up(self):
        script = script_file("# greeting\nsend \\x41BC\\r\\n\nwait 100\nring\nwait 300\nhangup\n")
        self.addCleanup(os.unlink, script)
        with ModemSim("--pty", "--no-ring", "--script", script) as modem:
            end = self.open(modem)
            data = read_to_the_end(end)
            self.assertEqual(data, b"ABC\r\n\r\nRING\r\n")
            self.assertEqual(modem.proc.wait(timeout=HANG_GUARD), 0)

    def test_bad_script_line_is_refused(self):
        script = script_file("wait soon\n")
        self.addCleanup(os.unlink, script)
        result = subprocess.run([MODEMSIM, "--pty", "--script", script], capture_output=True,
                                timeout=HANG_GUARD)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"script line 1", result.stderr)

    def test_exit_after(self):
        with ModemSim("--pty", "--no-ring", "--exit-after", "0.2") as modem:
            self.assertEqual(modem.proc.wait(timeout=HANG_GUARD), 0)
            self.assertIn("exit: --exit-after", modem.log())


class OverTcp(unittest.TestCase):
    def connect(self, modem):
        end = TcpEnd(int(modem.where))
        self.addCleanup(end.close)
        return end

    def test_line_state_escapes(self):
        script = script_file("wait 50\ncts off\nsend \\xFFx\ncts on\n")
        self.addCleanup(os.unlink, script)
        with ModemSim("--tcp-listen", "0", "--no-ring", "--script", script) as modem:
            self.assertEqual(modem.kind, "LISTEN")
            end = self.connect(modem)
            # CTS and DSR up at once, then CTS down, a literal 0xFF, CTS up.
            data = read_until(end, b"x\xff\x03")
            self.assertEqual(data, b"\xff\x03\xff\x02\xff\xffx\xff\x03")
            end.write(b"\xff\x03AT\xff\xff\r")
            modem.wait_log("line DTR=1 RTS=1")
            modem.wait_log("command AT\\xFF -> OK")
            end.write(b"\xff\x00")
            modem.wait_log("line DTR=0 RTS=0")

    def test_rings_only_while_dtr_is_up(self):
        with ModemSim("--tcp-listen", "0", "--ring-when-dtr", "--first-ring", "0.05",
                      "--ring-every", "0.2") as modem:
            end = self.connect(modem)
            data = read_until(end, b"\xff\x03")
            time.sleep(0.4)
            end.pump()
            self.assertNotIn(b"RING", data + end.take())
            end.write(b"\xff\x03")  # DTR and RTS up
            read_until(end, b"\r\nRING\r\n")
            modem.wait_log("line DTR=1 RTS=1")

    def test_exits_when_the_peer_closes(self):
        with ModemSim("--tcp-listen", "0", "--no-ring") as modem:
            end = self.connect(modem)
            read_until(end, b"\xff\x03")
            end.close()
            self.assertEqual(modem.proc.wait(timeout=HANG_GUARD), 0)
            self.assertIn("exit: peer closed the connection", modem.log())

    def test_connects_to_a_listener(self):
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        self.addCleanup(server.close)
        port = server.getsockname()[1]
        with ModemSim("--tcp-connect", "127.0.0.1:%d" % port, "--first-ring", "0.05"):
            server.settimeout(HANG_GUARD)
            conn, _ = server.accept()
            self.addCleanup(conn.close)
            data = read_until(Stream(conn), b"RING")
            self.assertTrue(data.startswith(b"\xff\x03"))


if __name__ == "__main__":
    unittest.main()
