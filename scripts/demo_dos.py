#!/usr/bin/env python3
"""TOLLSPOT.COM in DOSBox, its COM2 a null-modem cable to modemsim, the
project's modem simulator, which rings as soon as the program raises DTR.
Shows what the program printed, its errorlevel and what the modem saw.
Needs tests/dos and tests/common on PYTHONPATH, as scripts/demo-dos.sh
sets them."""
import os
import sys

import dosbox_harness
import far_ends
from scratch import ScratchFolder

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("TOLLSPOT_DOS_BIN", os.path.join(root, "build", "dos"))
os.environ.setdefault("TOLLSPOT_DOS_TOOLS", os.path.join(root, "build", "dos", "dos"))


def main():
    with ScratchFolder("tollspot-demo-") as work:
        modem = far_ends.Modemsim(["--ring-when-dtr", "--first-ring", "2"],
                                  os.path.join(work, "modem.log"))
        command = "TOLLSPOT 2 19200"
        result = dosbox_harness.run_dosbox(
            [dosbox_harness.program("TOLLSPOT.COM")],
            [f"{command} > OUT.TXT"] + dosbox_harness.errorlevel_chain(),
            far_end=modem, far_end_port=2)
        print(f"C:\\> {command}")
        sys.stdout.write((result.file("OUT.TXT") or b"").decode("latin-1").replace("\r\n", "\n"))
        print(f"=== errorlevel {result.errorlevel()} ===")
        print("--- what the modem saw and did ---")
        for line in modem.log_text.splitlines():
            print("  " + line)


if __name__ == "__main__":
    main()
