#!/usr/bin/env python3
"""How many DOSBox cycles the ring wait's way of taking bytes needs at
115200 bits per second, with the library's matcher and with the plain
search, and how fast TOLLSPOT.COM itself takes a burst. Run on demand (it
is no test and not part of CI), after the host and dos builds:

    python3 bench/dos_cycles.py

For each of RXBENCH.COM (the library's matcher) and RXLIT.COM (the plain
search), both watching 16 traces that never come, it bisects over
`cycles=fixed N` for the lowest N at which a 16 KB burst of modem-like text
from modemsim over the null modem is taken in full and in time: every byte
arrives, none into a full buffer, and the receive buffer never holds more
than KEEP_UP bytes (a pass that falls behind the line lets the backlog grow
with every byte). It prints both settings and their ratio. Then it times
TOLLSPOT.COM taking 16 KB of 'x' followed by RING at cycles=fixed 10000.
"""
import os
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
import dosbox_harness as harness  # noqa: E402
import far_ends  # noqa: E402

BURST = 16384
KEEP_UP = 256              # bytes waiting at most: the pass keeps pace
LINE_RATE = 11520          # bytes a second at 115200 bits per second, 8N1
LINE_TICKS = []            # ticks from first to last byte of runs that kept up
TICKS_PER_SECOND = 1193182 / 65536
BUILD = os.path.join(ROOT, "build", "dos")
BENCH_PROGRAMS = os.path.join(BUILD, "bench", "dos")


def modem_text(length, seed=7):
    """Result codes, caller-ID lines and random runs of the same alphabet,
    none of them a text RXBENCH watches."""
    import random
    rng = random.Random(seed)
    alphabet = "RIGOKCETAD0123456789 =\r\n"
    codes = ["\r\nRING\r\n", "\r\nOK\r\n", "\r\nCONNECT 2400\r\n", "\r\nCONNECT 9600\r\n"]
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
    config = harness._config
    harness._config = lambda *a: config(*a).replace("cycles=fixed 3000", f"cycles=fixed {cycles}")
    try:
        return harness.run_dosbox(programs, commands, far_end=peer, far_end_port=1)
    finally:
        harness._config = config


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


def lowest_cycles(program, burst, folder, low=200, high=400000):
    """Bisection (to 3 %) for the lowest cycle setting that keeps up."""
    ok, detail = rxbench(program, high, burst, folder)
    print(f"  {os.path.basename(program)} cycles={high}: {'keeps up' if ok else 'behind'}"
          f" ({detail})", flush=True)
    if not ok:
        return None
    while high > low * 1.03:
        middle = int((low * high) ** 0.5)
        ok, detail = rxbench(program, middle, burst, folder)
        print(f"  {os.path.basename(program)} cycles={middle}: "
              f"{'keeps up' if ok else 'behind'} ({detail})", flush=True)
        if ok:
            high = middle
        else:
            low = middle
    return high


def tollspot_rate(cycles, folder):
    """Bytes a second TOLLSPOT takes of 16 KB of 'x' and a RING, from the
    BIOS tick count read before and after it."""
    burst = b"x" * BURST + b"\r\nRING\r\n"
    rx = os.path.join(BENCH_PROGRAMS, "RXBENCH.COM")
    commands = ["RXBENCH T > T1.TXT", "TOLLSPOT 1 115200 > OUT.TXT", "RXBENCH T > T2.TXT"]
    result = run([os.path.join(BUILD, "TOLLSPOT.COM"), rx], commands, cycles, burst, folder)
    out = (result.file("OUT.TXT") or b"").decode("latin-1")
    before = int((result.file("T1.TXT") or b"ticks 0").split()[1])
    after = int((result.file("T2.TXT") or b"ticks 0").split()[1])
    seconds = (after - before) / TICKS_PER_SECOND
    seen = "RING detected" in out and "overflow" not in out
    return len(burst) / seconds if seconds > 0 else 0, seconds, seen


def main():
    burst = modem_text(BURST)
    with tempfile.TemporaryDirectory(prefix="tollspot-cycles-") as folder:
        print(f"16 KB burst at 115200 bps, 16 traces waiting; keeping up: every byte taken,"
              f" at most {KEEP_UP} waiting")
        matcher = lowest_cycles(os.path.join(BENCH_PROGRAMS, "RXBENCH.COM"), burst, folder)
        literal = lowest_cycles(os.path.join(BENCH_PROGRAMS, "RXLIT.COM"), burst, folder)
        print(f"matcher: cycles={matcher}")
        print(f"plain search: cycles={literal}")
        if matcher and literal:
            print(f"ratio: 1/{literal / matcher:.1f}")
        if LINE_TICKS:
            # A run that keeps up takes the bytes as fast as DOSBox's line
            # delivers them, which is somewhat faster than 10 bits a byte.
            line = BURST / (min(LINE_TICKS) / TICKS_PER_SECOND)
            print(f"DOSBox's null modem delivered {line / 1000:.1f} KB/s "
                  f"(115200 bps at 8N1 is {LINE_RATE / 1000:.1f} KB/s)")
        rate, seconds, seen = tollspot_rate(10000, folder)
        print(f"TOLLSPOT.COM at cycles=fixed 10000: {BURST + 8} bytes in {seconds:.2f} s, "
              f"{rate / 1000:.1f} KB/s"
              f"{'' if seen else ', RING NOT DETECTED or an overflow reported'}")


if __name__ == "__main__":
    main()
