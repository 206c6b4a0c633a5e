"""TOLLSPOT.COM in DOSBox, one case of the table below per run.

Every case runs in a DOSBox of its own: optionally KEYS.COM stuffs keys
into the BIOS keyboard buffer and RESIDENT.COM leaves a hook behind (a key
handed out through int 16h, a Ctrl-Break once the port is open), CHECK
SAVE records the serial vectors, then
TOLLSPOT runs with its output redirected and its errorlevel recorded, and
CHECK reports what it left behind (vectors, modem control, interrupt mask,
keys still waiting). The output must be the command's exact texts with CR
LF line ends and, where the sim build's tollspot-sim can play the same
case, byte for byte what the sim prints (CR LF aside). The cases that
ring use modemsim as the modem. tollspot-sim and modemsim come from the
host build: a case that needs one fails when it is not built.

Environment: TOLLSPOT_DOS_BIN and TOLLSPOT_DOS_TOOLS (folders of TOLLSPOT.COM
and of the helpers, required), TOLLSPOT_SIM and MODEMSIM_BIN (default: the
host build's, under build/host).
"""
import os
import subprocess
import threading
import time
import unittest
from dataclasses import dataclass, field
from typing import Callable, Optional

import dosbox_harness as harness
import far_ends
from scratch import ScratchFolder
from case_runner import add_cases
from command_texts import (BANNER, KEY_LINE, OPEN_FAILED, OVERFLOW_REPORT, PROMPT,
                           RING_LINE, SPACE_LINE, TIMEOUT_LINE, USAGE)
from far_ends import DTR, RTS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

RING_SEEN = PROMPT + RING_LINE
NOTHING = PROMPT + TIMEOUT_LINE
SPACE_BAR = PROMPT + SPACE_LINE
OTHER_KEY = PROMPT + KEY_LINE

# Keys as KEYS.COM takes them: scan code and character in one hex word.
SPACE, LETTER_A, ESCAPE, ENTER = "3920", "1E61", "011B", "1C0D"
UP_ARROW, CTRL_C = "4800", "2E03"


# Far ends and what they must have seen -------------------------------------

def watch_lines(connection):
    connection.wait_closed()


def dtr_raised_then_dropped(peer):
    if isinstance(peer, far_ends.Modemsim):
        states = peer.line_states()
    else:
        states = peer.connection.line_states if peer.connection else []
    up = [i for i, s in enumerate(states) if s & (DTR | RTS) == DTR | RTS]
    assert up, f"DTR and RTS never seen up on the line: {states}"
    assert any(not s & DTR for s in states[up[0] + 1:]), \
        f"DTR never dropped after the port was opened: {states}"


class Flood:
    """A modem spewing noise: once the program has raised DTR and RTS, 20
    seconds' worth of bytes at 115200 bps, far more than the wait takes
    (DOSBox hands them to the UART at the line's rate). Measures how long
    the program kept DTR up, from the far end's side."""

    BYTES = b"x" * (20 * 11520)

    def __init__(self):
        self.held_seconds = None

    def __call__(self, connection):
        assert connection.wait_for_lines(DTR | RTS), \
            f"the program never raised DTR and RTS: {connection.line_states}"
        raised = time.monotonic()
        up = next(i for i, s in enumerate(connection.line_states) if s & (DTR | RTS) == DTR | RTS)
        threading.Thread(target=self._send, args=(connection,), daemon=True).start()
        assert connection.wait_until(
            lambda c: any(not s & DTR for s in c.line_states[up + 1:]), 60), \
            f"DTR never dropped: {connection.line_states}"
        self.held_seconds = time.monotonic() - raised
        connection.wait_closed()

    def _send(self, connection):
        try:
            connection.send(self.BYTES)
        except OSError:
            pass  # DOSBox went away with the rest unread, as it may


def flood_far_end(folder):
    return far_ends.NullmodemPeer(Flood())


def wait_ended_in_time(peer):
    held = peer.script.held_seconds
    # DTR goes up just before the prompt and down just after the time-out
    # line: the wait's more than 6 and at most 7 seconds as DOS counts them
    # (in 55 ms ticks), a little for the prompt and the close, and the
    # far end's view of the line. (Reports printed for every byte once held
    # it for 44 s.)
    assert held is not None and 5.5 < held < 8.0, f"DTR was up for {held} s"


def modem_was_called(client):
    assert client.calls, "no call ever reached the emulated modem"


def ring_far_end(folder):
    """The far end that rings over the null modem: the project's modem
    simulator, once the program has raised DTR."""
    return far_ends.Modemsim(["--ring-when-dtr", "--first-ring", "0.2"],
                             os.path.join(folder, "modemsim.log"))


# The cases ---------------------------------------------------------------

@dataclass
class Case:
    name: str
    args: str                      # TOLLSPOT's command tail
    expected: str                  # everything after the banner line
    status: int
    keys: list = field(default_factory=list)
    resident: str = ""             # RESIDENT.COM's arguments, run first
    serial1: str = "dummy"
    serial2: str = "dummy"
    far_end: Optional[Callable] = None   # folder -> far end, on far_end_port
    far_end_port: int = 2
    far_end_check: Optional[Callable] = None
    opens: Optional[int] = None    # the COM port the run opens and closes
    keys_left: str = ""            # CHECK's "keys" line: codes still waiting
    sim_words: Optional[list] = None  # tollspot-sim plays the same case with these
    # Overflow reports allowed among the lines (at least one, at most this
    # many, one of them after the final line at most); None: no reports.
    max_reports: Optional[int] = None
    cycles: int = harness.CYCLES   # DOSBox's speed, instructions a millisecond


CASES = [
    Case("ring_nullmodem", "2 19200", RING_SEEN, 1, far_end=ring_far_end, opens=2,
         far_end_check=dtr_raised_then_dropped, sim_words=["2", "19200"]),
    Case("ring_com1_115200", "1 115200", RING_SEEN, 1, far_end=ring_far_end, far_end_port=1,
         opens=1, far_end_check=dtr_raised_then_dropped),
    Case("ring_emulated_modem", "1 2400", RING_SEEN, 1, opens=1, far_end_port=1,
         far_end=lambda folder: far_ends.ModemClient(), far_end_check=modem_was_called),
    Case("silence", "2 19200", NOTHING, 0, opens=2,
         far_end=lambda folder: far_ends.NullmodemPeer(watch_lines),
         far_end_check=dtr_raised_then_dropped),
    # The flood brings about 13 KB a second (DOSBox's null modem at 115200)
    # to a machine too slow for it: at cycles=fixed 800 the receive handler
    # keeps up, but the loop takes well under half of the bytes, so the
    # buffer overflows once per 16384 bytes too many: 3 times in a 7-second
    # wait as measured (1 at 1200, 4 at 650; at 3000 the loop keeps pace),
    # and never more than the 5.6 buffers the line brings in 7 seconds.
    Case("flood_com1_115200", "1 115200", NOTHING, 0, far_end=flood_far_end, far_end_port=1,
         opens=1, far_end_check=wait_ended_in_time, max_reports=6, cycles=800),
    Case("space_bar", "2 19200", SPACE_BAR, 0, keys=[SPACE], opens=2),
    Case("letter", "2 19200", OTHER_KEY, 2, keys=[LETTER_A], opens=2),
    Case("escape", "2 19200", OTHER_KEY, 2, keys=[ESCAPE], opens=2),
    Case("enter_then_space", "2 19200", OTHER_KEY, 2, keys=[ENTER, SPACE], opens=2,
         keys_left="20"),
    # A key with no character of its own: only its 0 is read.
    Case("up_arrow", "2 19200", OTHER_KEY, 2, keys=[UP_ARROW], opens=2, keys_left="48"),
    # DOSBox passes Ctrl-C on as code 3 without a break action: another
    # key. (A break that DOS reports through int 23h is a LIBTEST case.)
    Case("ctrl_c", "2 19200", OTHER_KEY, 2, keys=[CTRL_C], opens=2),
    # Ctrl-Break during the wait, as the BIOS makes it (int 1Bh, the break
    # flag, a 0000 word in the keyboard buffer): another key too.
    Case("ctrl_break_during_wait", "2 19200", OTHER_KEY, 2, resident="BREAK", opens=2),
    # A key that only a resident program's int 16h hook hands out (the
    # BIOS buffer stays empty): found as DOS's console would find it.
    Case("key_from_resident_hook", "2 19200", OTHER_KEY, 2, resident=f"KEY {LETTER_A}",
         opens=2),
    Case("space_from_resident_hook", "2 19200", SPACE_BAR, 0, resident=f"KEY {SPACE}",
         opens=2),
    Case("missing_port", "2 19200", OPEN_FAILED, 9, serial2="disabled"),
    Case("port_3", "3 2400", OPEN_FAILED, 9, sim_words=["3", "2400"]),
    Case("port_named_com1", "COM1 2400", OPEN_FAILED, 9, sim_words=["COM1", "2400"]),
    Case("rate_0", "1 0", OPEN_FAILED, 9, sim_words=["1", "0"]),
    # (tollspot-sim without words plays its default "2 19200".)
    Case("no_arguments", "", USAGE, 9),
    Case("one_argument", "2", USAGE, 9, sim_words=["2"]),
    Case("three_arguments", "2 19200 x", USAGE, 9, sim_words=["2", "19200", "x"]),
    Case("both_in_quotes", '"2 19200"', USAGE, 9, sim_words=["2 19200"]),
]


# Running one -------------------------------------------------------------

def sim_path():
    path = os.environ.get("TOLLSPOT_SIM") or os.path.join(ROOT, "build", "host", "sim",
                                                          "tollspot-sim")
    if not os.access(path, os.X_OK):
        raise AssertionError(f"tollspot-sim, which this case is compared with, is not built "
                             f"at {path}: build the host preset first")
    return path


def check_output(case, out):
    text = out.decode("latin-1")
    assert "\n" not in text.replace("\r\n", ""), f"a line end without CR: {text!r}"
    text = text.replace("\r\n", "\n")
    banner, _, rest = text.partition("\n")
    assert banner + "\n" == BANNER, f"not the banner first: {text!r}"
    if case.max_reports is not None:
        rest = take_out_reports(case, rest)
    assert rest == case.expected, f"output after the banner:\n{rest!r}\nexpected:\n{case.expected!r}"
    return text


def take_out_reports(case, rest):
    """`rest` without its overflow reports, once their number is checked."""
    final_line = case.expected.splitlines(keepends=True)[-1]
    if final_line not in rest:
        return rest  # the comparison with the expected lines tells
    before, _, after = rest.partition(final_line)
    reports = before.count(OVERFLOW_REPORT) + after.count(OVERFLOW_REPORT)
    assert 1 <= reports <= case.max_reports, \
        f"{reports} overflow reports, expected 1 to {case.max_reports}"
    assert after in ("", OVERFLOW_REPORT), f"after the final line: {after!r}"
    return before.replace(OVERFLOW_REPORT, "") + final_line


def compare_with_sim(case, text):
    if case.sim_words is None:
        return "no sim counterpart; compared with the exact texts"
    run = subprocess.run([sim_path()] + case.sim_words, capture_output=True, timeout=60)
    assert run.stdout.decode("latin-1") == text, \
        f"DOS and sim outputs differ:\nDOS: {text!r}\nsim: {run.stdout!r}"
    assert run.returncode == case.status, f"sim status {run.returncode}"
    return "same bytes as tollspot-sim"


def check_machine(case, report):
    assert report is not None, "CHECK did not run"
    assert report.get("vectors") == "same", f"vectors 0x0B/0x0C not restored: {report}"
    for com in (1, 2):
        mcr = report.get(f"com{com}")
        if mcr is not None:
            assert int(mcr, 16) & 0x01 == 0, f"DTR of COM{com} still up: {report}"
    if case.opens is not None:
        # Closed with the lines dropped: RTS up, DTR, OUT2 off; both IRQs masked.
        assert int(report[f"com{case.opens}"], 16) == 0x02, f"modem control: {report}"
        assert int(report["imr"], 16) & 0x18 == 0x18, f"IRQ3/IRQ4 unmasked: {report}"
    assert report.get("keys", "") == case.keys_left, f"keys left waiting: {report}"


def run_case(case):
    programs = [harness.program(name)
                for name in ("TOLLSPOT.COM", "KEYS.COM", "CHECK.COM", "RESIDENT.COM")]
    commands = []
    if case.resident:
        commands.append("RESIDENT " + case.resident)
    if case.keys:
        commands.append("KEYS " + " ".join(case.keys))
    commands += ["CHECK SAVE", f"TOLLSPOT {case.args} > OUT.TXT"]
    commands += harness.errorlevel_chain()
    commands.append("CHECK > CHK.TXT")

    with ScratchFolder("tollspot-far-end-") as far_end_folder:
        far_end = case.far_end(far_end_folder) if case.far_end else None
        result = harness.run_dosbox(programs, commands, serial1=case.serial1,
                                    serial2=case.serial2, far_end=far_end,
                                    far_end_port=case.far_end_port, cycles=case.cycles)

    out = result.file("OUT.TXT")
    assert out is not None, f"no OUT.TXT; DOSBox said:\n{result.dosbox_log}"
    status = result.errorlevel()
    assert status == case.status, f"errorlevel {status}, expected {case.status}; output {out!r}"
    text = check_output(case, out)
    how = compare_with_sim(case, text)
    check_machine(case, result.check())
    if case.far_end_check:
        case.far_end_check(far_end)
    if far_end is not None:
        how += f"; far end: {type(far_end).__name__}"
    return how


class TollspotInDosbox(unittest.TestCase):
    """A test_NAME for each case of CASES."""


def run_and_report(case):
    print(f"{case.name}: {run_case(case)}")


add_cases(TollspotInDosbox, {case.name: case for case in CASES}, run_and_report)
