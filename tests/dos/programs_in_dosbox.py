"""The DOS start-up and what DOS users get, one case per run:

  startup_arguments   HELLO.COM: its path and argument words from the PSP
                      (blanks, tabs, quotes), CR LF output, exit status
  distribution        TOLLSPOT.ZIP holds TOLLSPOT.COM and a CR LF text file
  packed_image        TOLLSPOT.COM's unpacker restores the image the link
                      made, byte for byte (UNPACK.COM writes it to a file)
  batch_example_*     the batch file of TOLLSPOT.TXT, run in DOSBox, takes
                      the branch its errorlevel names

Environment: TOLLSPOT_DOS_BIN, TOLLSPOT_DOS_TOOLS (folders of the .COM files).
"""
import os
import unittest
import zipfile

import dosbox_harness as harness
import tollspot_in_dosbox as tollspot
from case_runner import add_cases
from scratch import ScratchFolder


def startup_arguments():
    commands = ['HELLO one "two three" "" four"five"\tsix > OUT.TXT'] + harness.errorlevel_chain()
    result = harness.run_dosbox([harness.program("HELLO.COM")], commands)
    assert result.file("OUT.TXT") == (b"Hello from DOS.\r\n[C:\\HELLO.COM]\r\n[one]\r\n"
                                      b"[two three]\r\n[fourfive]\r\n[six]\r\n"), result.file("OUT.TXT")
    assert result.errorlevel() == 4, result.errorlevel()


def distribution():
    folder = os.path.dirname(harness.program("TOLLSPOT.COM"))
    with zipfile.ZipFile(os.path.join(folder, "TOLLSPOT.ZIP")) as archive:
        assert sorted(archive.namelist()) == ["TOLLSPOT.COM", "TOLLSPOT.TXT"], archive.namelist()
        with open(os.path.join(folder, "TOLLSPOT.COM"), "rb") as f:
            assert archive.read("TOLLSPOT.COM") == f.read(), "the .ZIP holds another TOLLSPOT.COM"
        text = archive.read("TOLLSPOT.TXT")
    assert b"\n" not in text.replace(b"\r\n", b""), "a line end without CR in TOLLSPOT.TXT"
    assert all(byte < 0x80 for byte in text), "TOLLSPOT.TXT is not plain ASCII"


def packed_image():
    unpack = harness.program("UNPACK.COM")
    with open(os.path.join(os.path.dirname(unpack), "TOLLSPOT.IMG"), "rb") as f:
        image = f.read()
    result = harness.run_dosbox([unpack], ["UNPACK"])
    got = result.file("IMAGE.BIN")
    assert got is not None, "UNPACK.COM wrote no IMAGE.BIN"
    assert got == image, (f"{len(got)} bytes unpacked, {len(image)} linked; first difference at "
                          f"{next((i for i, (a, b) in enumerate(zip(got, image)) if a != b), None)}")


def batch_example():
    """The example batch file of TOLLSPOT.TXT, its ECHO lines sent to a
    file and TOLLSPOT's output to another."""
    folder = os.path.dirname(harness.program("TOLLSPOT.COM"))
    with open(os.path.join(folder, "TOLLSPOT.TXT"), "rb") as f:
        text = f.read().decode("ascii")
    lines = text.split("\r\n")
    start = lines.index("    ECHO OFF")
    end = lines.index("    :END", start)
    batch = []
    for line in lines[start:end + 1]:
        line = line.strip()
        if line.startswith("ECHO ") and line != "ECHO OFF":
            line += ">>BRANCH.TXT"
        elif line.startswith("TOLLSPOT "):
            line += " > OUT.TXT"
        batch.append(line)
    return ("\r\n".join(batch) + "\r\n").encode("ascii")


def run_batch_example(keys, far_end_factory, expected_branch):
    programs = [harness.program(name) for name in ("TOLLSPOT.COM", "KEYS.COM")]
    commands = (["KEYS " + " ".join(keys)] if keys else []) + ["CALL EXAMPLE.BAT"]
    with ScratchFolder("tollspot-far-end-") as far_end_folder:
        far_end = far_end_factory(far_end_folder) if far_end_factory else None
        result = harness.run_dosbox(programs, commands, files={"EXAMPLE.BAT": batch_example()},
                                    far_end=far_end, far_end_port=2)
    assert result.file("OUT.TXT"), "TOLLSPOT did not run"
    assert result.file("BRANCH.TXT") == expected_branch.encode() + b"\r\n", \
        f"{result.file('BRANCH.TXT')!r}; TOLLSPOT said {result.file('OUT.TXT')!r}"


CASES = {
    "startup_arguments": startup_arguments,
    "distribution": distribution,
    "packed_image": packed_image,
    "batch_example_ringing": lambda: run_batch_example(
        [], tollspot.ring_far_end, "Someone is calling in; not dialling."),
    "batch_example_free": lambda: run_batch_example(
        [tollspot.SPACE], None, "The line is free; calling out."),
    "batch_example_aborted": lambda: run_batch_example(
        [tollspot.ESCAPE], None, "Call-out aborted from the keyboard."),
}


class ProgramsInDosbox(unittest.TestCase):
    """A test_NAME for each case of CASES."""


add_cases(ProgramsInDosbox, CASES, lambda run: run())
