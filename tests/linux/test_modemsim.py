"""modemsim, driven over its pty and its TCP port, the way a dial script
(chat: expect a text, send a line) and a modem's user see it."""

import os
import re
import select
import signal
import socket
import subprocess
import time
import unittest

from modemsim import MODEMSIM, ModemSim
from polling import HANG_GUARD, STATE_RECHECK, Stream, expect, poll_until
from scratch import scratch_folder


def read_until(end, needle):
    """What `end` delivered from the last read on, once needle shows."""
    expect(lambda: needle in end.data,
           lambda: "%s before %r; got %r" % ("closed" if end.closed else "never got",
                                              needle, bytes(end.data)), [end])
    return end.take()


def read_to_the_end(end):
    expect(lambda: end.closed, lambda: "never closed; got %r" % bytes(end.data), [end])
    return end.take()


RESULT_AT_END = re.compile(rb"\r\n(OK|ERROR|NO CARRIER|BUSY|NO DIALTONE|NO ANSWER|CONNECT \d+)\r\n$")


class PtyEnd(Stream):
    """The computer's end of modemsim's pty, with chat's two moves: send
    bytes, and expect a text (what came up to its end is returned, what
    came after it is kept for the next expect)."""

    def __init__(self, device):
        self.fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        super().__init__(self.fd)

    def write(self, data):
        os.write(self.fd, data)

    send = write

    def expect(self, needle):
        expect(lambda: needle in self.data,
               lambda: "%s before %r; got %r" % ("closed" if self.closed else "never got",
                                                  needle, bytes(self.data)), [self])
        end = self.data.index(needle) + len(needle)
        got = bytes(self.data[:end])
        del self.data[:end]
        return got

    def command(self, line):
        """Sends an AT command line and returns the reply up to its result."""
        self.send(line + b"\r")
        return self.expect_result()

    def expect_result(self):
        data = b""
        while not RESULT_AT_END.search(data):
            data += self.expect(b"\r\n")
        return data

    def quiet_for(self, seconds):
        """What arrives in `seconds` (to see that nothing does)."""
        poll_until(lambda: False, [self], timeout=seconds)
        return self.take()

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


class TcpEnd(Stream):
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=HANG_GUARD)
        super().__init__(self.sock)

    def write(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()


def script_file(test, text, newline="\n"):
    """A script with `text`, in a scratch folder that goes with the test."""
    path = os.path.join(scratch_folder(test, "modemsim-script-"), "modem.script")
    with open(path, "w", newline=newline) as f:
        f.write(text)
    return path


# A short guard time (ATS12=5: a tenth of a second) keeps the escape quick;
# the tests wait three times as long, since the escape needs that silence.
GUARD = 0.1
SHORT_GUARD = b"ATS12=5"


class PtyCase(unittest.TestCase):
    def open(self, modem):
        end = PtyEnd(modem.device)
        self.addCleanup(end.close)
        return end

    def modem(self, *args, echo=False):
        """modemsim on a pty and the computer's end of it; command echo
        off unless `echo` (the modem's default is on)."""
        modem = ModemSim("--pty", *args, *(() if echo else ("--no-echo",)))
        self.addCleanup(modem.__exit__)
        return modem, self.open(modem)

    def connect(self, end, *setup):
        """Dials and waits for CONNECT; returns once data mode has begun."""
        for line in (SHORT_GUARD, *setup):
            self.assertTrue(end.command(line).endswith(b"\r\nOK\r\n"), line)
        self.assertEqual(end.command(b"ATDT5551234"), b"\r\nCONNECT 19200\r\n")


class Commands(PtyCase):
    def test_answers_each_command_as_a_modem_does(self):
        _, end = self.modem("--no-ring")
        cases = (
            (b"AT", b"\r\nOK\r\n"),
            (b"atz", b"\r\nOK\r\n"),
            (b"AT E0 V1 Q0 X4 L2 M1 &C1 &D2 &K3", b"\r\nOK\r\n"),
            (b"ATXYZ", b"\r\nERROR\r\n"),      # X is X0, but there is no Y
            (b"ATE5", b"\r\nERROR\r\n"),       # a number out of range
            (b"AT&U", b"\r\nERROR\r\n"),      # no such command
            (b"ATS100=1", b"\r\nERROR\r\n"),   # no such register
            (b"ATS7=256", b"\r\nERROR\r\n"),
            (b"ATS7=45S7?", b"\r\n045\r\n\r\nOK\r\n"),
            (b"ATI", b"\r\nmodemsim 1.0.0\r\n\r\nOK\r\n"),
            (b"ATO", b"\r\nNO CARRIER\r\n"),   # no call to go back to
            (b"ATH", b"\r\nOK\r\n"),
        )
        for line, reply in cases:
            self.assertEqual(end.command(line), reply, line)
        end.send(b"hello\r")  # not a command: no answer
        self.assertEqual(end.command(b"AT"), b"\r\nOK\r\n")

    def test_echo_follows_e_and_resets_with_z_and_f(self):
        # On by default, as Hayes modems start; --no-echo starts (and
        # resets) with it off.
        echoed = lambda line: line + b"\r\r\nOK\r\n"
        plain = b"\r\nOK\r\n"
        for echo, steps in (
                (True, ((b"AT", echoed(b"AT")), (b"ATE0", echoed(b"ATE0")), (b"ATZ", plain),
                        (b"AT", echoed(b"AT")), (b"ATE0", echoed(b"ATE0")), (b"AT&F", plain),
                        (b"AT", echoed(b"AT")))),
                (False, ((b"ATE1", plain), (b"AT\x08\x08AT", echoed(b"AT\x08\x08AT")),
                         (b"AT&F", echoed(b"AT&F")), (b"ATE1", plain), (b"ATZ", echoed(b"ATZ")),
                         (b"AT", plain)))):
            with self.subTest(echo=echo):
                with ModemSim("--pty", "--no-ring", *(() if echo else ("--no-echo",))) as modem:
                    end = self.open(modem)
                    for line, reply in steps:
                        self.assertEqual(end.command(line), reply, line)
                    modem.wait_log("command AT -> OK")

    def test_init_strings_and_probes_get_a_data_modems_answers(self):
        info = lambda *lines: b"".join(b"\r\n%s\r\n" % line for line in lines) + b"\r\nOK\r\n"
        ok, error = b"\r\nOK\r\n", b"\r\nERROR\r\n"
        cases = (
            (b"ATQ0 V1 E1 S0=0 &C1 &D2 +FCLASS=0", ok),  # wvdial's usual Init2
            (b"ATE0", b"ATE0\r\r\nOK\r\n"),          # echoed: E1 was on
            (b"AT&F1", ok), (b"AT&F0", ok), (b"ATT", ok), (b"ATP", ok), (b"ATN0", ok),
            (b"AT&Y0", ok), (b"AT&Q5", ok), (b"AT&W", ok), (b"AT&W1", ok),
            (b"AT+FCLASS=0;E0", ok),
            (b"AT+FCLASS=?", info(b"0")),
            (b"AT+FCLASS?", info(b"0")),
            (b"AT+GMI", info(b"TOLLSPOT")),
            (b"AT+GMM", info(b"modemsim")),
            (b"AT+GMR", info(b"1.0.0")),
            (b"AT+GCAP", info(b"+GCAP: +FCLASS")),
            (b"AT+GMI=?", ok),
            (b"ATI0I1I2I3", info(b"modemsim 1.0.0", b"000", b"1.0.0")),
            (b"ATI4I5I6I7", info(b"TOLLSPOT", b"modemsim", b"0", b"19200")),
            (b"ATS=5S?", info(b"005")),      # a missing number is 0: S0
            (b"ATS0?", info(b"005")),
            # What this modem does not know or offer.
            (b"AT+FCLASS=1", error), (b"AT+FCLASS=8", error), (b"AT+FCLASS", error),
            (b"AT+GMI?", error), (b"AT+FOO", error), (b"ATI8", error), (b"AT&Q7", error),
            (b"AT+FCLASS=0E0", error),       # an extended command ends at ; or the line's end
        )
        _, end = self.modem("--no-ring")
        for line, reply in cases:
            self.assertEqual(end.command(line), reply, line)

    def test_a_refused_line_changes_nothing(self):
        _, end = self.modem("--no-ring")
        for line in (b"ATV0E1S7=9+FCLASS=1", b"ATV0E1S7=9&U", b"ATZE1V0I9"):
            self.assertEqual(end.command(line), b"\r\nERROR\r\n", line)
        self.assertEqual(end.command(b"ATS7?"), b"\r\n050\r\n\r\nOK\r\n")

    def test_and_v_shows_the_active_settings_and_the_factory_profiles(self):
        _, end = self.modem("--no-ring")
        factory = b"B0 E0 L2 M1 N1 T Q0 V1 X4 &C1 &D2 &K%d &Q5 &S0 &Y0 +FCLASS=0"
        cases = (
            (b"AT", factory % 0, 0),
            (b"ATPX3N0&K6&Q0&Y1S0=2", b"B0 E0 L2 M1 N0 P Q0 V1 X3 &C1 &D2 &K6 &Q0 &S0 &Y1 +FCLASS=0", 2),
            (b"AT&F1", factory % 3, 0),  # the profile with RTS/CTS flow control
            (b"ATS0=2&F0", factory % 0, 0),
        )
        registers = b"S00:%03d S01:000 S02:043 S03:013 S04:010 S05:008 S06:002 S07:050 S08:002 S10:014 S12:050"
        for setup, profile, s0 in cases:
            with self.subTest(setup=setup):
                self.assertEqual(end.command(setup), b"\r\nOK\r\n")
                self.assertEqual(end.command(b"AT&V"), b"\r\nACTIVE PROFILE:\r\n%s\r\n%s\r\n\r\nOK\r\n"
                                 % (profile, registers % s0))

    def test_fax_class_only_when_asked_for(self):
        _, end = self.modem("--no-ring", "--fax")
        for line, reply in ((b"AT+FCLASS=?", b"\r\n0,1\r\n\r\nOK\r\n"), (b"AT+FCLASS=1", b"\r\nOK\r\n"),
                            (b"AT+FCLASS?", b"\r\n1\r\n\r\nOK\r\n"), (b"ATI6", b"\r\n0,1\r\n\r\nOK\r\n"),
                            (b"AT&F", b"\r\nOK\r\n"), (b"AT+FCLASS?", b"\r\n0\r\n\r\nOK\r\n")):
            self.assertEqual(end.command(line), reply, line)

    def test_repeats_the_last_line_with_a_slash(self):
        _, end = self.modem("--no-ring")
        self.assertEqual(end.command(b"ATS7?"), b"\r\n050\r\n\r\nOK\r\n")
        end.send(b"A/")
        self.assertEqual(end.expect_result(), b"\r\n050\r\n\r\nOK\r\n")

    def test_numeric_result_codes(self):
        _, end = self.modem("--no-ring", "--dial-delay", "0", "--dial-result", "busy,connect")
        end.send(b"ATV0\r")
        self.assertEqual(end.expect(b"\r"), b"0\r")
        for line, code in ((b"ATXYZ", b"4\r"), (b"ATDT1", b"7\r"), (b"ATDT1", b"16\r")):
            end.send(line + b"\r")
            self.assertEqual(end.expect(b"\r"), code, line)

    def test_quiet_mode_sends_no_result_codes(self):
        modem, end = self.modem("--no-ring")
        end.send(b"ATQ1\r")
        modem.wait_log("command ATQ1 -> OK")
        end.send(b"ATXYZ\r")
        modem.wait_log("command ATXYZ -> ERROR")
        end.send(b"ATQ0\r")
        self.assertEqual(end.expect_result(), b"\r\nOK\r\n")


class Dialing(PtyCase):
    def test_each_dial_result(self):
        for choice, words in (("connect", b"CONNECT 19200"), ("busy", b"BUSY"),
                              ("no-carrier", b"NO CARRIER"), ("no-dialtone", b"NO DIALTONE"),
                              ("no-answer", b"NO ANSWER")):
            with self.subTest(choice):
                with ModemSim("--pty", "--no-ring", "--no-echo", "--dial-result", choice,
                              "--dial-delay", "0.05") as modem:
                    end = self.open(modem)
                    self.assertEqual(end.command(b"ATDT5551234"), b"\r\n%s\r\n" % words)
                    modem.wait_log("command ATDT5551234 -> dialing T5551234")

    def test_a_list_gives_one_result_per_dial_and_repeats_the_last(self):
        _, end = self.modem("--no-ring", "--dial-result", "busy,no-answer,connect", "--dial-delay", "0",
                            "--connect-rate", "2400")
        self.assertEqual(end.command(SHORT_GUARD), b"\r\nOK\r\n")
        replies = [end.command(b"ATDP5551234") for _ in range(3)]
        self.assertEqual(replies, [b"\r\nBUSY\r\n", b"\r\nNO ANSWER\r\n", b"\r\nCONNECT 2400\r\n"])
        time.sleep(3 * GUARD)
        end.send(b"+++")
        self.assertEqual(end.expect(b"\r\nOK\r\n"), b"\r\nOK\r\n")
        self.assertEqual(end.command(b"ATH0"), b"\r\nOK\r\n")
        self.assertEqual(end.command(b"ATD5551234"), b"\r\nCONNECT 2400\r\n")

    def test_the_result_comes_after_the_dial_delay(self):
        modem, end = self.modem("--no-ring", "--dial-delay", "0.5")
        sent = time.monotonic()
        self.assertEqual(end.command(b"ATDT5551234"), b"\r\nCONNECT 19200\r\n")
        self.assertGreaterEqual(time.monotonic() - sent, 0.5)

    def test_a_key_during_the_dial_ends_it_with_no_carrier(self):
        modem, end = self.modem("--no-ring", "--dial-delay", "60")
        end.send(b"ATDT5551234\r")
        modem.wait_log("dialing T5551234")
        end.send(b"x")
        self.assertEqual(end.expect_result(), b"\r\nNO CARRIER\r\n")
        self.assertEqual(end.command(b"AT"), b"\r\nOK\r\n")

    def test_data_passes_both_ways_until_the_escape(self):
        modem, end = self.modem("--no-ring", "--dial-delay", "0", "--remote-echo")
        self.connect(end)
        end.send(b"hello\r")           # the far end echoes: data both ways
        self.assertEqual(end.expect(b"hello\r"), b"hello\r")
        end.send(b"AT\r")              # a command in data mode is data
        self.assertEqual(end.expect(b"AT\r"), b"AT\r")
        time.sleep(3 * GUARD)
        end.send(b"+++")
        self.assertEqual(end.expect(b"\r\nOK\r\n"), b"+++\r\nOK\r\n")
        self.assertEqual(end.command(b"ATS12?"), b"\r\n005\r\n\r\nOK\r\n")
        self.assertEqual(end.command(b"ATO"), b"\r\nCONNECT 19200\r\n")
        end.send(b"again")
        self.assertEqual(end.expect(b"again"), b"again")
        modem.wait_log("escape -> OK")

    def test_pluses_without_the_guard_times_are_data(self):
        _, end = self.modem("--no-ring", "--dial-delay", "0", "--remote-echo")
        self.connect(end)
        time.sleep(3 * GUARD)
        # No silence before the pluses, then a byte right after them.
        for data in (b"a+++", b"+++b", b"++++"):
            end.send(data)
            time.sleep(3 * GUARD)
            end.send(b".")
            self.assertEqual(end.expect(b"."), data + b".", data)
            time.sleep(3 * GUARD)

    def test_hanging_up_ends_the_call(self):
        modem, end = self.modem("--no-ring", "--dial-delay", "0")
        self.connect(end)
        time.sleep(3 * GUARD)
        end.send(b"+++")
        end.expect(b"\r\nOK\r\n")
        self.assertEqual(end.command(b"ATH"), b"\r\nOK\r\n")
        self.assertEqual(end.command(b"ATO"), b"\r\nNO CARRIER\r\n")
        modem.wait_log("on hook: ATH")

    def test_closing_the_line_drops_dtr_and_the_call(self):
        modem, end = self.modem("--no-ring", "--dial-delay", "0")
        self.connect(end)
        end.close()
        modem.wait_log("on hook: DTR dropped")
        again = self.open(modem)
        self.assertEqual(again.command(b"ATO"), b"\r\nNO CARRIER\r\n")

    def test_and_d0_keeps_the_call_when_dtr_drops(self):
        modem, end = self.modem("--no-ring", "--dial-delay", "0", "--remote-echo")
        self.connect(end, b"AT&D0")
        end.close()
        modem.wait_log("DTR dropped: ignored (&D0)")
        again = self.open(modem)
        again.send(b"still there")
        self.assertEqual(again.expect(b"still there"), b"still there")

    def test_a_script_plays_the_far_end(self):
        script = script_file(self, "dial-result busy\nexpect ATD\ndial-result connect\nonline\n"
                             "send login: \nexpect guest\\r\nsend welcome\\r\\n\nwait 50\n"
                             "remote-hangup\n")
        modem, end = self.modem("--no-ring", "--dial-delay", "0.05", "--script", script)
        self.assertEqual(end.command(b"ATDT5551234"), b"\r\nBUSY\r\n")
        self.assertEqual(end.command(b"ATDT5551234"), b"\r\nCONNECT 19200\r\n")
        self.assertEqual(end.expect(b"login: "), b"login: ")
        end.send(b"guest\r")
        self.assertEqual(end.expect(b"welcome\r\n"), b"welcome\r\n")
        self.assertEqual(end.expect_result(), b"\r\nNO CARRIER\r\n")
        self.assertEqual(end.command(b"ATO"), b"\r\nNO CARRIER\r\n")
        modem.wait_log("on hook: the far end hung up")


class Answering(PtyCase):
    RINGING = ("--first-ring", "0.05", "--ring-every", "0.3", "--dial-delay", "0")

    def test_ata_answers_a_ringing_line_and_the_ringing_stops(self):
        modem, end = self.modem(*self.RINGING, "--remote-echo")
        end.expect(b"\r\nRING\r\n")
        end.send(b"ATA\r")
        self.assertTrue(end.expect_result().endswith(b"\r\nCONNECT 19200\r\n"))
        end.send(b"data")
        self.assertEqual(end.quiet_for(1.0), b"data")  # three ring times: no RING
        modem.wait_log("command ATA -> answering")

    def test_ath_hangs_up_on_the_caller(self):
        modem, end = self.modem(*self.RINGING)
        end.expect(b"\r\nRING\r\n")
        self.assertTrue(end.command(b"ATH").endswith(b"\r\nOK\r\n"))
        self.assertEqual(end.quiet_for(1.0), b"")
        modem.wait_log("ATH: the caller is hung up on")

    def test_s0_answers_after_that_many_rings(self):
        modem, end = self.modem(*self.RINGING, "--remote-echo")
        self.assertEqual(end.command(b"ATS0=2"), b"\r\nOK\r\n")
        data = end.expect(b"CONNECT 19200\r\n")
        self.assertEqual(data.count(b"RING"), 2, data)
        modem.wait_log("auto-answer after 2 rings (S0)")

    def test_ata_without_a_call_finds_no_carrier(self):
        _, end = self.modem("--no-ring", "--dial-delay", "0")
        self.assertEqual(end.command(b"ATA"), b"\r\nNO CARRIER\r\n")

    def test_ring_follows_the_result_code_settings(self):
        script = script_file(self, "expect ATQ0\\r\nring\nexpect ATV0\\r\nring\nexpect ATQ1\\r\nring\nsend done\n")
        _, end = self.modem("--no-ring", "--script", script)
        end.send(b"ATQ0\r")
        self.assertEqual(end.expect(b"\r\nRING\r\n"), b"\r\nOK\r\n\r\nRING\r\n")
        end.send(b"ATV0\r")
        self.assertEqual(end.expect(b"0\r2\r"), b"0\r2\r")
        end.send(b"ATQ1\r")
        self.assertEqual(end.expect(b"done"), b"done")


class Scripts(PtyCase):
    def test_script_sends_waits_and_hangs_up(self):
        for newline in ("\n", "\r\n"):
            with self.subTest(line_end=repr(newline)):
                script = script_file(self, "# greeting\nsend \\x41BC\\r\\n\nwait 100\nring\nwait 300\nhangup\n",
                                     newline=newline)
                with ModemSim("--pty", "--no-ring", "--script", script) as modem:
                    end = self.open(modem)
                    self.assertEqual(read_to_the_end(end), b"ABC\r\n\r\nRING\r\n")
                    self.assertEqual(modem.proc.wait(timeout=HANG_GUARD), 0)

    def test_rings_on_a_cadence_with_caller_id(self):
        modem, end = self.modem("--first-ring", "0.1", "--ring-every", "0.6", "--rings", "2",
                                "--caller-id", "--caller-number", "5550100", "--caller-name", "ALICE")
        data = end.expect(b"NAME = ALICE\r\n\r\nRING\r\n")
        self.assertTrue(data.startswith(b"\r\nRING\r\n\r\nDATE = "), data)
        self.assertIn(b"\r\nNMBR = 5550100\r\n", data)
        self.assertRegex(data, rb"\r\nTIME = \d{4}\r\n")
        modem.wait_log("tx \\r\\nRING\\r\\n")

    def test_a_scripted_call_sends_its_caller_id_after_its_first_ring(self):
        script = script_file(self, "ring\nring\nexpect ATH\r\nring\nsend done\n")
        _, end = self.modem("--no-ring", "--caller-id", "--caller-number", "5550100", "--script", script)
        data = end.expect(b"NAME = MODEM SIMULATOR\r\n\r\nRING\r\n")
        self.assertRegex(data, rb"^\r\nRING\r\n\r\nDATE = \d{4}\r\nTIME = \d{4}\r\nNMBR = 5550100\r\n"
                               rb"NAME = MODEM SIMULATOR\r\n\r\nRING\r\n$")
        end.send(b"ATH\r")  # that caller is gone: the next ring is a new call
        data = end.expect(b"done")
        self.assertRegex(data, rb"^\r\nOK\r\n\r\nRING\r\n\r\nDATE = \d{4}\r\n(.|\n)*NAME = MODEM SIMULATOR\r\ndone$")

    def test_exit_after(self):
        with ModemSim("--pty", "--no-ring", "--exit-after", "0.2") as modem:
            self.assertEqual(modem.proc.wait(timeout=HANG_GUARD), 0)
            self.assertIn("exit: --exit-after", modem.log())


class AsChatDoes(PtyCase):
    """The dial half of a script, run by chat(8) itself on modemsim's pty."""

    def chat(self, device, *script):
        with open(device, "r+b", buffering=0) as line:
            return subprocess.run(["chat", "-t", "10", *script], stdin=line, stdout=line,
                                  stderr=subprocess.PIPE, timeout=HANG_GUARD).returncode

    def test_chat_dials_and_sees_connect(self):
        modem, _ = self.modem("--no-ring", "--dial-delay", "0.1", echo=True)
        status = self.chat(modem.device, "ABORT", "BUSY", "ABORT", "NO CARRIER", "",
                           "ATZ", "OK", "ATE0V1", "OK", "ATDT5551234", "CONNECT")
        self.assertEqual(status, 0)
        modem.wait_log("dial -> CONNECT 19200")

    def test_chat_stops_at_busy(self):
        modem, _ = self.modem("--no-ring", "--dial-delay", "0.1", "--dial-result", "busy", echo=True)
        status = self.chat(modem.device, "ABORT", "BUSY", "", "AT", "OK", "ATDT5551234", "CONNECT")
        self.assertEqual(status, 4)  # chat: the first ABORT text came


class RefusedInputs(unittest.TestCase):
    def run_modemsim(self, *args):
        return subprocess.run([MODEMSIM, *args], capture_output=True, timeout=HANG_GUARD)

    def refused(self, args, message):
        result = self.run_modemsim(*args)
        self.assertEqual(result.returncode, 2, args)
        first = result.stderr.decode().splitlines()[0]
        self.assertEqual(first, "modemsim: " + message, args)

    def test_options(self):
        cases = (
            (["--pty", "--ring-every", "inf"], '--ring-every: "inf" is not a number of seconds (more than 0 to 86400)'),
            (["--pty", "--ring-every", "nan"], '--ring-every: "nan" is not a number of seconds (more than 0 to 86400)'),
            (["--pty", "--ring-every", "0"], '--ring-every: "0" is not a number of seconds (more than 0 to 86400)'),
            (["--pty", "--first-ring=-1"], '--first-ring: "-1" is not a number of seconds (0 to 86400)'),
            (["--pty", "--exit-after", "1e9"], '--exit-after: "1e9" is not a number of seconds (0 to 86400)'),
            (["--pty", "--rings", "two"], '--rings: "two" is not a whole number from 0 to 1000000'),
            (["--pty=yes"], "--pty takes no value"),
            (["--pty", "--echo=1"], "--echo takes no value"),
            (["--pty", "--tcp-listen", "0"], "--tcp-listen: choose only one of --pty, --tcp-listen and --tcp-connect"),
            (["--tcp-listen", "70000"], '--tcp-listen: "70000" is not a whole number from 0 to 65535'),
            (["--tcp-connect", "nowhere"], '--tcp-connect: "nowhere" is not HOST:PORT'),
            (["--pty", "--dial-result", "engaged"],
             '--dial-result: "engaged" is not a dial result (connect, busy, no-carrier, no-dialtone, no-answer)'),
            (["--pty", "--connect-rate", "0"], '--connect-rate: "0" is not a whole number from 1 to 10000000'),
            (["--pty", "--log"], "--log needs a value"),
            (["--pty", "--fast"], "unknown option --fast"),
            ([], "choose --pty, --tcp-listen or --tcp-connect"),
        )
        for args, message in cases:
            with self.subTest(args=args):
                self.refused(args, message)

    def test_script_files_that_are_not_scripts(self):
        work = scratch_folder(self)
        fifo = os.path.join(work, "fifo")
        os.mkfifo(fifo)
        bad = script_file(self, "ring\nwait soon\n")
        big = os.path.join(work, "big")
        with open(big, "wb") as f:
            f.truncate(2 * 1024 * 1024)
        cases = (
            (work, "is a directory, not a script"),
            ("/dev/zero", "not a regular file"),
            (fifo, "not a regular file"),
            (big, "larger than a megabyte, too large for a script"),
            (os.path.join(work, "missing"), "No such file or directory"),
            (bad, 'script line 2: cannot read "wait soon"'),
        )
        for path, why in cases:
            with self.subTest(path=path):
                self.refused(["--pty", "--script", path], "--script %s: %s" % (path, why))

    def test_script_lines(self):
        cases = (
            ("dial-result maybe\n", 'script line 1: cannot read "dial-result maybe": "maybe" is not a dial result '
                                    "(connect, busy, no-carrier, no-dialtone, no-answer)"),
            ("ring twice\r\n", 'script line 1: cannot read "ring twice"'),
            ("expect\n", 'script line 1: cannot read "expect"'),
            ("cts maybe\n", 'script line 1: cannot read "cts maybe"'),
        )
        for text, why in cases:
            with self.subTest(text=text):
                path = script_file(self, text, newline="")
                self.refused(["--pty", "--script", path], "--script %s: %s" % (path, why))

    def test_version_and_help(self):
        version = self.run_modemsim("--version")
        self.assertEqual((version.returncode, version.stdout), (0, b"modemsim 1.0.0\n"))
        help_ = self.run_modemsim("--help")
        self.assertEqual(help_.returncode, 0)
        self.assertIn(b"--dial-result", help_.stdout)


class OverTcp(unittest.TestCase):
    def connect(self, modem):
        end = TcpEnd(int(modem.where))
        self.addCleanup(end.close)
        return end

    def test_line_state_escapes(self):
        script = script_file(self, "wait 50\ncts off\nsend \\xFFx\ncts on\n")
        with ModemSim("--tcp-listen", "0", "--no-ring", "--script", script) as modem:
            self.assertEqual(modem.kind, "LISTEN")
            end = self.connect(modem)
            # CTS and DSR up at once, then CTS down, a literal 0xFF, CTS up.
            data = read_until(end, b"x\xff\x03")
            self.assertEqual(data, b"\xff\x03\xff\x02\xff\xffx\xff\x03")
            end.write(b"\xff\x03AT\xff\xff\r")
            modem.wait_log("line DTR=1 RTS=1")
            modem.wait_log("command AT\\xFF -> ERROR")  # the 0xFF arrived as one byte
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


class FloodPeer:
    """A computer that sends AT commands as fast as the line takes them,
    reading the answers or not, and counts the commands it got in and the
    OKs that came back."""

    def __init__(self, modem, command=b"AT\r", small_buffers=False):
        """small_buffers: little room in the kernel for a TCP peer that
        does not read (else a flood that keeps the line full)."""
        self.command = command
        self.block = command * 4096
        if modem.kind == "PTY":
            self.fd = os.open(modem.device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            self.close = lambda: os.close(self.fd)
        else:
            self.sock = socket.socket()
            for option in (socket.SO_RCVBUF, socket.SO_SNDBUF) if small_buffers else ():
                self.sock.setsockopt(socket.SOL_SOCKET, option, 16384)
            self.sock.settimeout(HANG_GUARD)
            self.sock.connect(("127.0.0.1", int(modem.where)))
            self.sock.setblocking(False)
            self.fd = self.sock.fileno()
            self.close = self.sock.close
        self.sent = 0
        self.answers = 0
        self.closed = False
        self._carry = b""

    @property
    def commands(self):
        return self.sent // len(self.command)

    def run(self, until, read=True, write=True):
        """Sends (or, with write False, only finishes the command begun)
        and reads (if `read`) until until() holds, the line closes or the
        hang guard runs out; returns until()."""
        deadline = time.monotonic() + HANG_GUARD
        while not until() and not self.closed and time.monotonic() < deadline:
            left = -self.sent % len(self.command)
            writing = write or left > 0
            readable, writable, _ = select.select([self.fd] if read else [], [self.fd] if writing else [],
                                                  [], STATE_RECHECK)
            if writable:
                start = self.sent % len(self.block)
                try:
                    self.sent += os.write(self.fd, self.block[start:] if write else self.block[start:start + left])
                except BlockingIOError:
                    pass
                except OSError:
                    self.closed = True
            if readable:
                try:
                    chunk = os.read(self.fd, 65536)
                except BlockingIOError:
                    continue
                except OSError:
                    chunk = b""  # EIO, a reset: the modem has gone
                self.closed = not chunk
                both = self._carry + chunk
                self.answers += both.count(b"OK")
                self._carry = both[-1:]
        return until()


class LogWatch:
    """modemsim's log read as it grows, keeping the lines other than rx
    and tx (a flood makes many of those)."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""
        self.lines = []

    def saw(self, needle):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            new = f.read()
        self.offset += len(new)
        *complete, self.partial = (self.partial + new).split(b"\n")
        self.lines += [line.decode("latin-1") for line in complete
                       if b" rx " not in line[:12] and b" tx " not in line[:12]]
        return any(needle in line for line in self.lines)

    def line_with(self, needle):
        self.saw(needle)
        return next((line for line in self.lines if needle in line), None)


LINES = (("pty", ("--pty",)), ("tcp", ("--tcp-listen", "0")))


class Flood(unittest.TestCase):
    """AT commands that keep coming, from a computer that reads the
    answers and from one that never does."""

    def test_ends_by_a_signal_or_its_time_limit_whatever_arrives(self):
        endings = (("SIGTERM", signal.SIGTERM, ()), ("SIGINT", signal.SIGINT, ()),
                   ("--exit-after", None, ("--exit-after", "1")))
        for line, line_args in LINES:
            for name, number, args in endings:
                with self.subTest(line=line, ending=name), ModemSim(*line_args, "--no-ring", *args) as modem:
                    peer = FloodPeer(modem)
                    self.addCleanup(peer.close)
                    self.assertTrue(peer.run(lambda: peer.answers > 1000), "no answers to the flood")
                    if number is not None:
                        modem.proc.send_signal(number)
                    # The flood goes on until the modem has gone (and not the other way round).
                    gone = peer.run(lambda: peer.closed or modem.proc.poll() is not None)
                    self.assertTrue(gone, "modemsim still runs while the flood goes on")
                    self.assertEqual(modem.proc.wait(timeout=HANG_GUARD), 0)
                    self.assertIn("exit: " + name, modem.log())

    def test_a_peer_that_never_reads_is_held_back_and_gets_every_answer_once_it_reads(self):
        flood_most = 16 * 1024 * 1024  # bytes, far beyond what the kernel buffers between the two
        queue_most = 1024 * 1024
        for line, line_args in LINES:
            with self.subTest(line=line), ModemSim(*line_args, "--no-ring") as modem:
                log = LogWatch(modem.log_path)
                # AT&V: a long answer to a short command, so that the
                # answers back up soon.
                peer = FloodPeer(modem, command=b"AT&V\r", small_buffers=True)
                self.addCleanup(peer.close)
                peer.run(lambda: log.saw("input held") or peer.sent >= flood_most, read=False)
                self.assertTrue(log.saw("input held"), "modemsim took %d bytes and never held its input" % peer.sent)
                self.assertLess(peer.sent, flood_most)
                # Once the computer reads, every command it got in is answered.
                answered = peer.run(lambda: peer.answers >= peer.commands, write=False)
                self.assertTrue(answered, "%d commands, %d answers" % (peer.commands, peer.answers))
                self.assertTrue(log.saw("output drained: input taken again"))
                self.assertEqual(modem.stop(), 0)
                peak = log.line_with("output queue peaked at")
                self.assertIsNotNone(peak)
                self.assertLess(int(peak.split()[-2]), queue_most, peak)
                self.assertEqual(peer.answers, peer.commands)


if __name__ == "__main__":
    unittest.main()
