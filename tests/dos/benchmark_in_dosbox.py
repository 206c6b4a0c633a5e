"""The DOS benchmark still runs: one point of bench/dos_cycles.py's sweep,
far above what the line needs, gives TOLLSPOT.COM's intake with the RING
found and nothing lost. No time is judged: the figures come from
scripts/bench.sh."""
import json
import os
import subprocess
import sys
import unittest

from scratch import scratch_folder

DOS_CYCLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                          "dos_cycles.py")


class DosCycles(unittest.TestCase):
    def test_one_sweep_point(self):
        figures = os.path.join(scratch_folder(self), "dos.json")
        run = subprocess.run([sys.executable, "-B", DOS_CYCLES, "--sweep", "40000", "--sweep-only",
                              "--json", figures], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(figures, encoding="utf-8") as f:
            (point,) = json.load(f)["sweep"]
        self.assertEqual((point["cycles"], point["ring_seen"], point["overflow_reports"]),
                         (40000, True, 0), run.stdout)
        self.assertGreater(point["kb_per_s"], 0)


if __name__ == "__main__":
    unittest.main()
