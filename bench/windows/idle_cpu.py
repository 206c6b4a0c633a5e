#!/usr/bin/env python3
"""CPU of a silent 7 s wait under Wine: TOLLSPOT.EXE 2 19200 beside
ring_baseline_win32.exe (built in the same run: the least a Win32 C
program polling the port can do), both on a COM port of Wine pointed at
a quiet modemsim, neither with a console. Prints each run's CPU seconds
(user + system of the Windows process, from wait4) and the ratio of the
medians, TOLLSPOT / baseline.

usage: python3 bench/windows/idle_cpu.py [--runs N] [--json FILE]

Needs the host build (modemsim) and the windows build; uses the Windows
tests' Wine prefix and starts and ends its own server there, so run it
while the windows tests are not running.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build", "windows")
os.environ.setdefault("TOLLSPOT_WINEPREFIX", os.path.join(BUILD, "tests", "windows", "wineprefix"))
os.environ.setdefault("MODEMSIM_BIN", os.path.join(ROOT, "build", "host", "tools", "modemsim", "modemsim"))
sys.path[:0] = [os.path.join(ROOT, "tests", "common"), os.path.join(ROOT, "tests", "windows")]
import wine_harness as wine  # noqa: E402
import wine_session  # noqa: E402
from modemsim import ModemSim  # noqa: E402

PROGRAMS = {
    "tollspot": (os.path.join(BUILD, "TOLLSPOT.EXE"), ["2", "19200"], 0),
    "baseline": (os.path.join(BUILD, "bench", "windows", "ring_baseline_win32.exe"), [], 0),
}


def silent_wait_cpu(name):
    """CPU seconds of one silent wait of the program."""
    program, args, expected = PROGRAMS[name]
    with ModemSim("--pty", "--no-ring") as modem, wine.ComSlot() as port:
        port.connect(modem.device)
        proc = subprocess.Popen(["wine", program, *args], env=wine.environment({"TOLLSPOT_COM2": port.name}),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != expected:
        raise SystemExit(f"{name} ended with {proc.returncode}, not {expected}")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--json", metavar="FILE")
    options = parser.parse_args()
    wine_session.start()
    try:
        cpu = {name: [] for name in PROGRAMS}
        for run in range(options.runs):
            for name in PROGRAMS:
                cpu[name].append(silent_wait_cpu(name))
                print(f"run {run + 1}: {name} {cpu[name][-1] * 1000:.1f} ms CPU", flush=True)
    finally:
        wine_session.stop()
    medians = {name: statistics.median(values) for name, values in cpu.items()}
    ratio = medians["tollspot"] / medians["baseline"] if medians["baseline"] > 0 else float("inf")
    print(f"silent 7 s wait, CPU: tollspot {medians['tollspot'] * 1000:.1f} ms, "
          f"baseline {medians['baseline'] * 1000:.1f} ms, ratio {ratio:.2f}")
    if options.json:
        with open(options.json, "w") as f:
            json.dump({"tollspot_cpu_ms": [v * 1000 for v in cpu["tollspot"]],
                       "baseline_cpu_ms": [v * 1000 for v in cpu["baseline"]],
                       "tollspot_median_ms": medians["tollspot"] * 1000,
                       "baseline_median_ms": medians["baseline"] * 1000,
                       "ratio": ratio}, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
