#!/usr/bin/env python3
"""How many DOSBox cycles the DOS programs need at 115200 bits per second:
RXBENCH and RXLIT (the ring wait's way of taking bytes with the library's
matcher and with the plain search) and TOLLSPOT.COM itself. Run on demand
(it is no test and not part of CI), after the host and dos builds:

    python3 bench/dos_cycles.py [--json FILE] [--tollspot-only]
                                [--sweep N,N,... [--sweep-only]]

DOSBox at `cycles=fixed N` is deterministic (a run repeats to the tick),
so each figure is a bisection over N, to 3 %, for the lowest N at which a
criterion holds, the burst coming from modemsim over the null modem:

- RXBENCH.COM and RXLIT.COM, both watching 16 traces that never come: a
  16 KB burst of modem-like text is taken in full and in time (every byte
  arrives, none into a full buffer, the receive buffer never holds more
  than KEEP_UP bytes). Printed with their ratio.
- TOLLSPOT.COM keeps pace: 32 KB of modem-like text and then CR LF RING
  CR LF take no more timer ticks (from before TOLLSPOT starts to after it
  ends) than at a speed far above the line's, plus PACE_SLACK ticks: the
  burst went in at the null modem's rate.
- TOLLSPOT.COM finds RING after a 16 KB burst: the same text, 16 KB of
  it, then CR LF RING CR LF; RING detected and no overflow reported.

--json FILE also writes the figures to FILE (see write_json for the
fields); --tollspot-only leaves out RXBENCH and RXLIT. --sweep runs
TOLLSPOT.COM's 16 KB case once at each of the given settings and reports
its intake rate there; --sweep-only does nothing else.
"""
import argparse
import json
import os
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
sys.path.insert(0, os.path.join(ROOT, "tests", "common"))
import dosbox_harness as harness  # noqa: E402
import far_ends  # noqa: E402

BURST = 16384
KEEP_UP = 256              # bytes waiting at most: the pass keeps pace
LINE_RATE = 11520          # bytes a second at 115200 bits per second, 8N1
LINE_TICKS = []            # ticks from first to last byte of runs that kept up
TICKS_PER_SECOND = 1193182 / 65536
BUILD = os.path.join(ROOT, "build", "dos")
BENCH_PROGRAMS = os.path.join(BUILD, "bench", "dos")


def modem_text(length, seed=7, ring=True):
    """Result codes, caller-ID lines and random runs of the same alphabet,
    none of them a text RXBENCH watches; without RING when `ring` is false
    (TOLLSPOT would stop at it)."""
    import random
    rng = random.Random(seed)
    alphabet = "RIGOKCETAD0123456789 =\r\n"
    codes = ["\r\nOK\r\n", "\r\nCONNECT 2400\r\n", "\r\nCONNECT 9600\r\n"]
    if ring:
        codes.insert(0, "\r\nRING\r\n")
    out = ""
    while len(out) < length:
        kind = rng.randrange(4)
        if kind == 0:
            out += rng.choice(codes)
        elif kind == 1:
            digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))  # noqa: E731
            out += (f"\r\nDATE = 0{digits(3)}\r\nTIME = 1{digits(3)}\r\n"
                    f"NMBR = 555{digits(4)}\r\nNAME = CALLER {digits(2)}\r\n")
        else:
            out += "".join(rng.choice(alphabet) for _ in range(rng.randrange(20, 60)))
    return out[:length].encode("latin-1")


def escaped(data):
    return "".join({0x0D: "\\r", 0x0A: "\\n"}.get(b, chr(b)) for b in data)


def run(programs, commands, cycles, burst, folder):
    """One DOSBox run at `cycles`, modemsim sending `burst` on COM1 once
    DTR is up. Returns the files the run left."""
    script = os.path.join(folder, "burst.txt")
    with open(script, "w", encoding="latin-1") as f:
        f.write("send " + escaped(burst) + "\n")
    peer = far_ends.Modemsim(["--ring-when-dtr", "--no-ring", "--script", script],
                             os.path.join(folder, "modemsim.log"))
    return harness.run_dosbox(programs, commands, far_end=peer, far_end_port=1, cycles=cycles)


def rxbench(program, cycles, burst, folder):
    result = run([program], [f"{os.path.basename(program)} {BURST} > OUT.TXT"], cycles, burst,
                 folder)
    words = (result.file("OUT.TXT") or b"").decode("latin-1").split()
    # bytes N lost L most waiting W sum S ticks T
    if len(words) != 11 or words[0] != "bytes":
        return False, f"no report: {words}"
    count, lost, most, total, ticks = (int(words[i]) for i in (1, 3, 6, 8, 10))
    ok = (count == BURST and lost == 0 and total == sum(burst) % 65536 and most <= KEEP_UP)
    if ok:
        LINE_TICKS.append(ticks)
    return ok, f"{count} bytes, {lost} lost, at most {most} waiting, {ticks} ticks"


def lowest_cycles(name, holds, low=200, high=40000):
    """Bisection (to 3 %) for the lowest cycle setting at which
    holds(cycles) -> (bool, detail) is true; None if not even at `high`."""
    ok, detail = holds(high)
    print(f"  {name} cycles={high}: {'yes' if ok else 'no'} ({detail})", flush=True)
    if not ok:
        return None
    while high > low * 1.03:
        middle = int((low * high) ** 0.5)
        ok, detail = holds(middle)
        print(f"  {name} cycles={middle}: {'yes' if ok else 'no'} ({detail})", flush=True)
        if ok:
            high = middle
        else:
            low = middle
    return high


class Tollspot:
    """TOLLSPOT.COM on COM1 at 115200 taking a burst and then a RING."""

    PACE_BYTES = 32768
    PACE_SLACK = 1          # ticks over the fast run: 55 ms of 2.5 s
    FAST = 40000            # far more than the line needs

    def __init__(self, folder):
        self.folder = folder
        self.program = os.path.join(BUILD, "TOLLSPOT.COM")
        self.size = os.path.getsize(self.program)
        self.fast_ticks = None

    def run(self, cycles, length):
        """(ticks the run took, RING detected, overflow reports)."""
        burst = modem_text(length, ring=False) + b"\r\nRING\r\n"
        rx = os.path.join(BENCH_PROGRAMS, "RXBENCH.COM")
        commands = ["RXBENCH T > T1.TXT", "TOLLSPOT 1 115200 > OUT.TXT", "RXBENCH T > T2.TXT"]
        result = run([self.program, rx], commands, cycles, burst, self.folder)
        out = (result.file("OUT.TXT") or b"").decode("latin-1")
        before = int((result.file("T1.TXT") or b"ticks 0").split()[1])
        after = int((result.file("T2.TXT") or b"ticks 0").split()[1])
        return after - before, "RING detected" in out, out.count("overflow")

    def keeps_pace(self, cycles):
        if self.fast_ticks is None:
            self.fast_ticks, seen, reports = self.run(self.FAST, self.PACE_BYTES)
            assert seen and reports == 0, f"no clean RING even at cycles={self.FAST}"
        ticks, seen, reports = self.run(cycles, self.PACE_BYTES)
        ok = seen and reports == 0 and ticks <= self.fast_ticks + self.PACE_SLACK
        return ok, (f"{ticks} ticks (at {self.FAST}: {self.fast_ticks}), "
                    f"RING {'seen' if seen else 'missed'}, {reports} overflow reports")

    def sweep_point(self, cycles):
        """One point of the sweep: TOLLSPOT taking the 16 KB burst and RING."""
        ticks, seen, reports = self.run(cycles, BURST)
        length = BURST + 8
        rate = length / (ticks / TICKS_PER_SECOND) if ticks > 0 else 0
        return {"cycles": cycles, "bytes": length, "ticks": ticks,
                "kb_per_s": round(rate / 1000, 2), "ring_seen": seen,
                "overflow_reports": reports}

    def ring_after_burst(self, cycles):
        ticks, seen, reports = self.run(cycles, BURST)
        return seen and reports == 0, (f"{ticks} ticks, RING {'seen' if seen else 'missed'}, "
                                       f"{reports} overflow reports")


def write_json(path, figures):
    """The figures as one JSON object: tollspot_bytes, tollspot_pace_cycles,
    tollspot_ring_after_burst_cycles (unless --sweep-only); unless
    --tollspot-only too, rxbench_cycles, rxlit_cycles, their ratio
    rxlit_to_rxbench and line_kb_per_s; with --sweep, "sweep": a list of
    {cycles, bytes, ticks, kb_per_s, ring_seen, overflow_reports}, and
    line_rate_bytes_per_s (11520, 115200 bps at 8N1). A figure that could
    not be found (not even at the highest setting tried) is null."""
    with open(path, "w") as f:
        json.dump(figures, f, indent=2, sort_keys=True)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description="DOSBox cycles the DOS programs need at 115200 bps")
    parser.add_argument("--json", metavar="FILE", help="also write the figures to FILE as JSON")
    parser.add_argument("--tollspot-only", action="store_true",
                        help="measure TOLLSPOT.COM alone, not RXBENCH and RXLIT")
    parser.add_argument("--sweep", metavar="N,N,...",
                        help="TOLLSPOT.COM's intake rate at each of these cycle settings")
    parser.add_argument("--sweep-only", action="store_true", help="the sweep alone")
    args = parser.parse_args()
    if args.sweep_only and not args.sweep:
        parser.error("--sweep-only needs --sweep")
    figures = {}
    with tempfile.TemporaryDirectory(prefix="tollspot-cycles-") as folder:
        tollspot = Tollspot(folder)
        if args.sweep:
            print(f"TOLLSPOT.COM ({tollspot.size} bytes): 16 KB and RING at 115200 bps",
                  flush=True)
            points = []
            for cycles in (int(n) for n in args.sweep.split(",")):
                point = tollspot.sweep_point(cycles)
                points.append(point)
                print(f"  cycles={cycles}: {point['kb_per_s']:.1f} KB/s ({point['ticks']} ticks), "
                      f"RING {'seen' if point['ring_seen'] else 'missed'}, "
                      f"{point['overflow_reports']} overflow reports", flush=True)
            figures.update(sweep=points, line_rate_bytes_per_s=LINE_RATE,
                           tollspot_bytes=tollspot.size)
        if args.sweep_only:
            if args.json:
                write_json(args.json, figures)
            return
        if not args.tollspot_only:
            burst = modem_text(BURST)
            print(f"RXBENCH and RXLIT: 16 KB burst at 115200 bps, 16 traces waiting; keeping up:"
                  f" every byte taken, at most {KEEP_UP} waiting", flush=True)
            matcher = lowest_cycles(
                "RXBENCH", lambda n: rxbench(os.path.join(BENCH_PROGRAMS, "RXBENCH.COM"), n,
                                             burst, folder), high=400000)
            literal = lowest_cycles(
                "RXLIT", lambda n: rxbench(os.path.join(BENCH_PROGRAMS, "RXLIT.COM"), n,
                                           burst, folder), high=400000)
            figures.update(rxbench_cycles=matcher, rxlit_cycles=literal, line_kb_per_s=None,
                           rxlit_to_rxbench=round(literal / matcher, 1)
                           if matcher and literal else None)
        print(f"TOLLSPOT.COM ({tollspot.size} bytes) on COM1 at 115200 bps", flush=True)
        pace = lowest_cycles("keeps pace", tollspot.keeps_pace)
        ring = lowest_cycles("RING after 16 KB", tollspot.ring_after_burst)
        figures.update(tollspot_bytes=tollspot.size, tollspot_pace_cycles=pace,
                       tollspot_ring_after_burst_cycles=ring)

    print()
    if not args.tollspot_only:
        print(f"RXBENCH (matcher): cycles={matcher}")
        print(f"RXLIT (plain search): cycles={literal}")
        if matcher and literal:
            print(f"ratio: 1/{literal / matcher:.1f}")
        if LINE_TICKS:
            # A run that keeps up takes the bytes as fast as DOSBox's line
            # delivers them, which is somewhat faster than 10 bits a byte.
            line = BURST / (min(LINE_TICKS) / TICKS_PER_SECOND)
            figures["line_kb_per_s"] = round(line / 1000, 1)
            print(f"DOSBox's null modem delivered {line / 1000:.1f} KB/s "
                  f"(115200 bps at 8N1 is {LINE_RATE / 1000:.1f} KB/s)")
    print(f"TOLLSPOT.COM: {tollspot.size} bytes; keeps pace from cycles={pace}; "
          f"RING after a 16 KB burst, no overflow, from cycles={ring}")
    if args.json:
        write_json(args.json, figures)


if __name__ == "__main__":
    main()
