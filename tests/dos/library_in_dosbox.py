"""The serial library on DOS: LIBTEST.COM in DOSBox against a far end of
ours on COM1 (a null modem whose other side is this script).

One DOSBox run goes through LIBTEST's steps (dos/tools/libtest.cpp); the
far end plays its side of them on the line. Every check below is reported
on its own, then one 'N passed, N failed' line.

Environment: TOLLSPOT_DOS_TOOLS (folder of the helper .COM files, required).
"""
import re
import unittest

import dosbox_harness as harness
import far_ends
from command_texts import KEY_LINE, PROMPT
from far_ends import CTS, DTR, RTS

RING_WAIT_BY_KEY = PROMPT + KEY_LINE

# What LIBTEST prints, line ends as CR LF on DOS; {n} stands for a number
# checked on its own.
EXPECTED_OUTPUT = (
    "open 0\n"
    "wait GO 0\n"
    "wait STOP 0\n"
    "putc without CTS 1\n"
    "wait RESUME 0\n"
    "putc 0\n"
    "bulk 16383 bytes, 0 out of place\n"
    "getc_timeout -1 after {n} ticks\n"
    "deadline 5 s start + 91, 10 s start + 182\n"  # in double precision, as on the host
    "log_open 0\n"
    "first line\n"                 # the screen copies: levels up to 1
    "min -2147483648\n"
    "log_open missing directory 1\n"
    "still the same file\n"
    "trace nodes {n} then {n}\n"
    "critical error answer 3\n"
    "break survived, key waiting 1\n"
    + RING_WAIT_BY_KEY +
    "ring_wait 2\n"
    "midnight: {n} ticks later\n"
    "open again 0\n"
    "end\n")

# As many bytes as the receive buffer holds, 0xFF among them.
BULK = bytes((i * 31 + 7) & 0xFF for i in range(16383))

LOG_BEFORE = b"an earlier run\r\n"
LOG_EXPECTED = (LOG_BEFORE + b"first line\r\n value=42\r\n  indented 100%\r\n"
                b"min-2147483648\r\nstill the same file\r\n")


def far_end_side(connection):
    """The far end's half of LIBTEST's sequence."""
    assert connection.wait_for_lines(DTR | RTS), f"never opened: {connection.line_states}"
    connection.set_lines(CTS)
    connection.send(b"GO")
    assert connection.wait_for_data(b"HELLO FAR END\r\n"), f"got {bytes(connection.data)!r}"
    connection.set_lines(0)
    connection.send(b"STOP")
    # LIBTEST drops DTR once its serial_putc without CTS has given up.
    seen = len(connection.line_states)
    assert connection.wait_until(
        lambda c: any(not s & DTR for s in c.line_states[seen:]), 60), \
        f"DTR never dropped after STOP: {connection.line_states}"
    connection.set_lines(CTS)
    connection.send(b"RESUME")
    assert connection.wait_for_data(b"Y"), f"got {bytes(connection.data)!r}"
    connection.send(BULK)
    connection.wait_closed(120)


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, condition, detail=""):
        if condition:
            self.passed += 1
            print(f"ok      {name}")
        else:
            self.failed += 1
            print(f"FAILED  {name}: {detail}")


def output_pattern():
    parts = [re.escape(piece) for piece in EXPECTED_OUTPUT.split("{n}")]
    return re.compile("(-?\\d+)".join(parts), re.S)


def run_library():
    programs = [harness.program(name) for name in ("LIBTEST.COM", "CHECK.COM")]
    commands = ["CHECK SAVE", "LIBTEST > OUT.TXT"] + harness.errorlevel_chain() + [
        "CHECK > CHK.TXT"]
    peer = far_ends.NullmodemPeer(far_end_side)
    checks = Checks()
    try:
        result = harness.run_dosbox(programs, commands, far_end=peer, far_end_port=1,
                                    files={"LIBTEST.LOG": LOG_BEFORE})
    except AssertionError as error:  # the far end's side or the hang guard
        checks.check("the far end's side of the sequence", False, str(error))
        return checks

    out = (result.file("OUT.TXT") or b"").decode("latin-1")
    checks.check("every line ends in CR LF", "\n" not in out.replace("\r\n", ""), repr(out))
    text = out.replace("\r\n", "\n")
    match = output_pattern().fullmatch(text)
    checks.check("LIBTEST's steps gave the expected results", match is not None,
                 f"\n{text}")
    checks.check("\"Still online.\" went to standard error, not standard output",
                 "Still online" not in text, repr(text))
    if match:
        ticks, first, again, midnight = (int(n) for n in match.groups())
        # 1 second is 18.2 ticks: the limit passes when the clock reads
        # start + 19 (one more tick if our start reading came just before
        # the call's own).
        checks.check("serial_getc_timeout(1 s) timed out on the 19th tick", ticks in (19, 20),
                     f"{ticks} ticks")
        checks.check("the heap ran out and gave all its trace nodes back",
                     first > 100 and first == again, f"{first} then {again}")
        # 5 ticks from 3 before midnight to 2 after; a timer tick right
        # after either write of the counter makes it one less or one more.
        checks.check("the tick clock went on across midnight", midnight in (4, 5, 6),
                     f"{midnight} ticks")
    checks.check("LIBTEST ended with status 0", result.errorlevel() == 0,
                 f"errorlevel {result.errorlevel()}")

    log = result.file("LIBTEST.LOG")
    checks.check("the log file got CR LF lines appended", log == LOG_EXPECTED, repr(log))
    checks.check("no file in the missing directory", "X.LOG" not in result.files,
                 sorted(result.files))

    data = bytes(peer.connection.data) if peer.connection else b""
    checks.check("serial_puts and serial_putc reached the far end; nothing sent without CTS",
                 data == b"HELLO FAR END\r\nY", repr(data))
    states = peer.connection.line_states if peer.connection else []
    checks.check("DTR and RTS up on the line when the program ended",
                 bool(states) and states[-1] & (DTR | RTS) == DTR | RTS, states)

    report = result.check() or {}
    checks.check("vectors 0x0B and 0x0C given back at the end", report.get("vectors") == "same",
                 report)
    mcr = int(report.get("com1", "0"), 16)
    checks.check("serial_still_online left DTR and RTS up and OUT2 off", mcr == 0x03,
                 f"modem control {mcr:#04x}")
    checks.check("both serial interrupt lines masked",
                 int(report.get("imr", "0"), 16) & 0x18 == 0x18, report)
    return checks


class LibraryInDosbox(unittest.TestCase):
    def test_library(self):
        checks = run_library()
        print(f"{checks.passed} passed, {checks.failed} failed")
        self.assertEqual(checks.failed, 0, "see the FAILED lines above")
