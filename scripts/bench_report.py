#!/usr/bin/env python3
"""Writes docs/benchmarks.md and its pictures from what scripts/bench.sh
measured, and the README's quoted figures from the same numbers.

    bench_report.py RESULTS DOCS

RESULTS holds machine.txt, the Google Benchmark JSON files (core.json,
receive.json, posix.json), differential.txt, the DOS figures of
bench/dos_cycles.py (dos.json, with its sweep) and, when it was measured,
windows.json. Every figure is the median of the runs
with their smallest and largest; a ratio is taken within each run, then
summarised the same way. A figure that is missing or a run that reported an
error stops the report: nothing is half written.
"""
import json
import math
import os
import re
import statistics
import sys
import textwrap

import bench_pictures as pictures

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
QUOTE_START = "<!-- figures from docs/benchmarks.md, written by scripts/bench.sh -->"
QUOTE_END = "<!-- end of the figures from docs/benchmarks.md -->"


class Missing(Exception):
    pass


# ---------------------------------------------------------------- figures

class Figure:
    """A figure over several runs."""

    def __init__(self, values):
        if not values:
            raise Missing("a figure with no runs")
        self.values = list(values)
        self.median = statistics.median(self.values)
        self.low = min(self.values)
        self.high = max(self.values)

    def text(self, digits=3):
        m, lo, hi = (number(v, digits) for v in (self.median, self.low, self.high))
        return m if lo == hi else f"{m} ({lo}–{hi})"


def number(value, digits=3):
    """`value` to `digits` significant digits in plain notation, a large
    one as a whole number."""
    if abs(value) >= 10 ** digits:
        return str(round(value))
    if value == 0:
        return "0"
    places = digits - 1 - math.floor(math.log10(abs(value)))
    return f"{value:.{max(places, 0)}f}"


def ratio_figure(tops, bottoms):
    return Figure(t / b for t, b in zip(tops, bottoms) if b)


# ------------------------------------------------- Google Benchmark files

def short_name(run_name):
    return re.sub(r"/(iterations:\d+|manual_time|repeats:\d+)", "", run_name)


def load_runs(path):
    """{benchmark: [run, ...]} of a Google Benchmark JSON file, in order."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs = {}
    for entry in data.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration":
            continue
        if entry.get("error_occurred"):
            raise Missing(f"{path}: {entry['run_name']}: {entry.get('error_message')}")
        runs.setdefault(short_name(entry["run_name"]), []).append(entry)
    if not runs:
        raise Missing(f"{path}: no benchmark ran")
    return runs


def counter(runs, name, key):
    if name not in runs:
        raise Missing(f"benchmark {name} did not run")
    values = [run[key] for run in runs[name] if key in run]
    if len(values) != len(runs[name]):
        raise Missing(f"benchmark {name} has no counter {key}")
    return values


# ------------------------------------------------------------ the sections

class Report:
    def __init__(self, results, docs):
        self.results = results
        self.docs = docs
        self.lines = []
        self.quotes = {}   # figures the README quotes
        self.drawings = []
        self.runs = 0

    def file(self, name):
        return os.path.join(self.results, name)

    def has(self, name):
        return os.path.exists(self.file(name))

    def add(self, *lines):
        self.lines.extend(lines)

    def paragraph(self, text):
        self.add(textwrap.fill(text, width=76), "")

    def table(self, header, rows):
        self.add("| " + " | ".join(header) + " |", "|" + "---|" * len(header))
        for row in rows:
            self.add("| " + " | ".join(row) + " |")
        self.add("")

    def picture(self, name, alt, draw, *figures):
        """Shows docs/`name`, drawn by draw(path, *figures) once every
        section has its figures."""
        self.add(f"![{alt}]({name})", "")
        self.drawings.append((os.path.join(self.docs, name), draw, figures))


def machine(report):
    facts = {}
    with open(report.file("machine.txt"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition(" ")
            facts[key] = value
    return facts


def header(report, runs):
    facts = machine(report)
    report.quotes["machine"] = f"{facts['cores']} cores ({facts['model']})"
    report.quotes["runs"] = runs
    report.quotes["date"] = facts["date"][:10]
    report.add("# Benchmarks", "")
    report.paragraph(
        f"Measured by `scripts/bench.sh` on {facts['date']}, commit {facts['commit']}, on a "
        f"machine with {facts['cores']} cores ({facts['model']}), load average {facts['load']} "
        f"at the start. Every figure is the median of {runs} runs, with the smallest and the "
        "largest in brackets: `1.7 (1.5–2.3)`. A ratio is taken within each run, the figure "
        "over its baseline's from the same run, and its median, smallest and largest are "
        "those of the ratios. The times hold for this machine only; the ratios are the "
        "figures to compare. Runs that give the same figures every time (the differential "
        "run, DOSBox at fixed cycles) are made once.")


# Labels of the Linux jobs, by benchmark and counter; a job that is not
# here is shown by its benchmark's name.
LINUX_JOBS = {
    ("BM_SilentWaitCpu", "cpu_ms"): ("CPU of a silent 7 s wait", "ms", "silent wait CPU"),
    ("BM_StreamWaitCpu/19200", "cpu_ms"): ("CPU of a 7 s wait under a steady 19200 bps stream",
                                           "ms", "19200 bps stream CPU"),
    ("BM_StreamWaitCpu/115200", "cpu_ms"): ("CPU of a 7 s wait under a steady 115200 bps stream",
                                            "ms", "115200 bps stream CPU"),
    ("BM_RingToExit", "median_us"): ("RING to exit, median of 100", "µs", "RING to exit, median"),
    ("BM_RingToExit", "p99_us"): ("RING to exit, 99th percentile of 100", "µs",
                                  "RING to exit, p99"),
    ("BM_BurstThenRing", "ms"): ("1 MB written at once, then RING: to the exit", "ms",
                                 "1 MB burst, then RING"),
}


# Labels of the other figures of the Linux runs, by benchmark and counter.
LINUX_OTHERS = {
    ("BM_TimedWaitCpu", "cpu_share"): "the library's timed wait: CPU seconds a second",
    ("BM_StreamWaitCpu/19200", "tollspot_cpu_share"):
        "tollspot under a 19200 bps stream: CPU seconds a second",
    ("BM_StreamWaitCpu/115200", "tollspot_cpu_share"):
        "tollspot under a 115200 bps stream: CPU seconds a second",
    ("BM_BurstThenRing", "overflow_reports"): "1 MB burst, then RING: overflow reports",
    ("BM_BurstThenRing", "tollspot_MB_per_s"): "1 MB burst, then RING: tollspot's MB a second",
    ("BM_BurstThroughGetc", "MB_per_s"): "`serial_getc` on a 1 MB burst: MB a second",
    ("BM_BurstThroughGetc", "bytes_lost"): "`serial_getc` on a 1 MB burst: bytes lost",
}


def linux_section(report):
    runs = load_runs(report.file("posix.json"))
    rows, bars = [], []
    others = []
    for name, entries in runs.items():
        keys = list(entries[0])
        ratios = [k[:-len("_ratio")] for k in keys if k.endswith("_ratio")]
        for what in ratios:
            label, unit, short = LINUX_JOBS.get((name, what), (f"`{name}` {what}", "", name))
            tollspot = counter(runs, name, f"tollspot_{what}")
            baseline = counter(runs, name, f"baseline_{what}")
            ratio = Figure(counter(runs, name, f"{what}_ratio"))
            rows.append([label, f"{Figure(tollspot).text()} {unit}".strip(),
                         f"{Figure(baseline).text()} {unit}".strip(), ratio.text(2)])
            bars.append((short, ratio))
            report.quotes[f"linux:{name}:{what}"] = ratio
        paired = {f"tollspot_{w}" for w in ratios} | {f"baseline_{w}" for w in ratios}
        paired |= {f"{w}_ratio" for w in ratios}
        for key in keys:
            if key in paired or not isinstance(entries[0][key], (int, float)):
                continue
            if key in ("family_index", "per_family_instance_index", "repetitions",
                       "repetition_index", "threads", "iterations", "real_time", "cpu_time"):
                continue
            others.append((name, key, Figure(counter(runs, name, key))))
    report.add(
        "## Linux: tollspot beside the C baseline", "",
        "`build/host/bench/posix_bench` runs each job on a pty with `tollspot` and",
        "with `ring_baseline` (bench/ring_baseline.c, the least a C program can do",
        "for the job), one after the other in the same run.", "")
    report.table(["Job", "tollspot", "baseline", "ratio"], rows)
    report.picture("linux-ratios.svg", "tollspot's figures over the C baseline's, with their ranges",
                   pictures.ratio_bars, bars)
    if others:
        report.add("Other figures of the same runs:", "")
        report.table(["", "measured"],
                     [[LINUX_OTHERS.get((name, key), f"`{name}` {key}"), fig.text()]
                      for name, key, fig in others])
        for name, key, fig in others:
            report.quotes[f"linux:{name}:{key}"] = fig


def trace_section(report):
    runs = load_runs(report.file("core.json"))
    curves = {}
    rows = []
    counts = sorted({int(name.split("/")[1]) for name in runs})
    for count in counts:
        row = [str(count)]
        for family in ("BM_TraceFeedWaiting", "BM_TraceFeedHit"):
            name = f"{family}/{count}"
            matcher = Figure(counter(runs, name, "ns_per_char"))
            plain = Figure(counter(runs, name, "literal_ns_per_char"))
            ratio = Figure(counter(runs, name, "ratio"))
            row += [matcher.text(), plain.text(), ratio.text(2)]
            curves.setdefault((family, "matcher"), []).append((count, matcher))
            curves.setdefault((family, "plain"), []).append((count, plain))
            report.quotes[f"trace:{family}:{count}"] = ratio
        rows.append(row)
    report.add(
        "## The trace matcher", "",
        "`build/host/bench/core_bench` feeds modem-like text (result codes,",
        "caller-ID lines, runs of the same alphabet) to `trace_feed` and, in the",
        "same run, to the plain search (every trace looked for in both windows",
        "with `strstr` on every character), with traces that never come",
        "(waiting) and with traces already hit, which the matcher skips.", "")
    report.picture("trace-feed.svg", "nanoseconds a character against the number of traces",
                   pictures.trace_feed, curves)
    report.table(["traces", "waiting: matcher ns", "plain ns", "ratio",
                  "hit: matcher ns", "plain ns", "ratio"], rows)


def receive_section(report):
    runs = load_runs(report.file("receive.json"))
    bare = counter(runs, "BM_BareRing", "items_per_second")
    driver = counter(runs, "BM_DriverReceive", "items_per_second")
    ratio = ratio_figure(bare, driver)   # time a byte, the driver's over the bare ring's
    report.quotes["receive:ratio"] = ratio
    report.add(
        "## The receive path", "",
        "`build/host/bench/receive_bench` runs the receive handler and `serial_getc`",
        "on a hardware layer that does nothing, beside a bare 16384-byte",
        "single-producer, single-consumer ring; the runs of the two alternate.", "")
    report.table(["", "million bytes a second", "time a byte, over the bare ring's"],
                 [["bare ring", Figure(v / 1e6 for v in bare).text(), "1"],
                  ["driver", Figure(v / 1e6 for v in driver).text(), ratio.text(2)]])


def differential_section(report):
    with open(report.file("differential.txt"), encoding="utf-8") as f:
        text = f.read().strip()
    found = re.search(r"(\d+) characters, .* (\d+) differences", text)
    if not found:
        raise Missing(f"differential.txt: {text!r}")
    characters, differences = int(found.group(1)), int(found.group(2))
    report.quotes["differential"] = (characters, differences)
    report.add(
        "## The differential run", "",
        "`build/host/bench/trace_differential` (its default: 10 million characters,",
        "seed 1) runs the matcher and the plain search side by side on a random",
        "stream with random list changes and compares every flag, both windows",
        "and both write positions after every character:", "",
        "```", text, "```", "")


LINE_RATE = 11520  # bytes a second at 115200 bps, 10 bits a byte


def cycles_text(value):
    return "none up to the highest tried" if value is None else str(value)


def dos_section(report):
    with open(report.file("dos.json"), encoding="utf-8") as f:
        d = json.load(f)
    for key in ("rxbench_cycles", "rxlit_cycles", "line_kb_per_s", "tollspot_bytes",
                "tollspot_pace_cycles", "tollspot_ring_after_burst_cycles"):
        if key not in d:
            raise Missing(f"dos.json: no {key}")
    matcher, plain = d["rxbench_cycles"], d["rxlit_cycles"]
    ratio = f"1/{plain / matcher:.1f}" if matcher and plain else "none"
    report.quotes["dos"] = dict(d, ratio=ratio)
    report.add(
        "## DOS: TOLLSPOT.COM in DOSBox", "",
        "`bench/dos_cycles.py` runs DOSBox at fixed cycles with modemsim sending at",
        "115200 bps over the null modem, and bisects (to 3 %) for the lowest",
        "`cycles=fixed` at which each criterion holds. RXBENCH.COM takes a 16 KB",
        "burst of modem-like text the ring wait's way while 16 traces wait, with the",
        "library's matcher, and RXLIT.COM the same with the plain search: every",
        "byte taken, none more than 256 waiting in the buffer. TOLLSPOT.COM keeps",
        "pace when 32 KB and a RING take no more ticks than far above the line's",
        "need, and finds the RING after a 16 KB burst with no overflow report.",
        "DOSBox at fixed cycles gives the same every run.", "")
    report.table(["", "lowest cycles=fixed"],
                 [["RXBENCH.COM (the matcher) keeps up", cycles_text(matcher)],
                  ["RXLIT.COM (the plain search) keeps up", cycles_text(plain)],
                  ["matcher / plain search", ratio],
                  ["TOLLSPOT.COM keeps pace with 32 KB", cycles_text(d["tollspot_pace_cycles"])],
                  ["TOLLSPOT.COM finds RING after 16 KB, no overflow",
                   cycles_text(d["tollspot_ring_after_burst_cycles"])]])
    line = d["line_kb_per_s"]
    report.paragraph(
        f"TOLLSPOT.COM is {d['tollspot_bytes']} bytes. "
        + (f"DOSBox's null modem delivered the burst at {line:.1f} KB/s; " if line else "")
        + f"115200 bps at 8N1 is {LINE_RATE / 1000:.2f} KB/s.")
    sweep = d.get("sweep")
    if sweep:
        points = [(p["cycles"], p["kb_per_s"] * 1000,
                   p["ring_seen"] and p["overflow_reports"] == 0) for p in sweep]
        report.paragraph("TOLLSPOT.COM's intake of 16 KB of modem-like text and a RING at "
                         "each setting:")
        report.picture("dos-intake.svg", "TOLLSPOT.COM's intake against DOSBox cycles",
                       pictures.intake, points, LINE_RATE, line * 1000 if line else None)
        report.table(["cycles=fixed", "KB/s", "RING found, nothing lost"],
                     [[str(c), f"{r / 1000:.1f}" if kept else "–", "yes" if kept else "no"]
                      for c, r, kept in points])


def windows_section(report):
    with open(report.file("windows.json"), encoding="utf-8") as f:
        w = json.load(f)
    tollspot, baseline = w["tollspot_cpu_ms"], w["baseline_cpu_ms"]
    if not tollspot or len(tollspot) != len(baseline):
        raise Missing("windows.json: no runs, or not as many of each program")
    ratio = ratio_figure(tollspot, baseline)
    report.quotes["windows"] = ratio
    report.add(
        "## Windows: TOLLSPOT.EXE under Wine", "",
        "`bench/windows/idle_cpu.py` runs `TOLLSPOT.EXE 2 19200` and",
        "`ring_baseline_win32.exe` (bench/windows/ring_baseline_win32.c, a Win32 C",
        "loop polling the port as often as TOLLSPOT.EXE does while idle) on a Wine",
        "COM port pointed at a quiet modemsim, one after the other in each run: the",
        "CPU of the wine process, user and system, the wineserver not counted.", "")
    report.table(["Job", "TOLLSPOT.EXE", "baseline", "ratio"],
                 [["CPU of a silent 7 s wait", f"{Figure(tollspot).text()} ms",
                   f"{Figure(baseline).text()} ms", ratio.text(2)]])


def quote_block(report):
    """The figures the README quotes, as a table."""
    q = report.quotes
    rows = [[label, q[key].text(2)] for key, label in (
        ("linux:BM_SilentWaitCpu:cpu_ms", "CPU of a silent 7 s wait"),
        ("linux:BM_StreamWaitCpu/19200:cpu_ms", "CPU of a 7 s wait, 19200 bps stream"),
        ("linux:BM_StreamWaitCpu/115200:cpu_ms", "CPU of a 7 s wait, 115200 bps stream"),
        ("linux:BM_RingToExit:median_us", "RING to exit, median of 100"),
        ("linux:BM_RingToExit:p99_us", "RING to exit, 99th percentile"),
        ("linux:BM_BurstThenRing:ms", "1 MB burst, then RING: to the exit"),
    ) if key in q]
    lines = [QUOTE_START,
             f"Measured {q['date']} on {q['machine']}: median of {q['runs']} runs, the",
             "smallest and largest in brackets.", "",
             "| tollspot / C baseline (on Linux unless said) | ratio |", "|---|---|"]
    lines += [f"| {label} | {value} |" for label, value in rows]
    if "windows" in q:
        lines.append(f"| TOLLSPOT.EXE under Wine: CPU of a silent 7 s wait | {q['windows'].text(2)} |")
    lines += ["", "| the library | measured |", "|---|---|"]
    if "linux:BM_BurstThroughGetc:MB_per_s" in q:
        lines.append("| `serial_getc` on a 1 MB burst | "
                     f"{q['linux:BM_BurstThroughGetc:MB_per_s'].text(2)} MB/s |")
    for count in (1, 16, 256):
        key = f"trace:BM_TraceFeedWaiting:{count}"
        if key in q:
            lines.append(f"| `trace_feed` / plain search, {count} trace{'s' * (count > 1)}"
                         f" waiting | {q[key].text(2)} |")
    lines.append(f"| receive path: driver / bare ring, time a byte | {q['receive:ratio'].text(2)} |")
    characters, differences = q["differential"]
    lines.append(f"| differential run: characters, differences | {characters}, {differences} |")
    dos = q["dos"]
    lines += ["", "| DOSBox at 115200 bps | lowest cycles=fixed |", "|---|---|",
              f"| RXBENCH.COM (matcher) / RXLIT.COM (plain search) keep up | "
              f"{cycles_text(dos['rxbench_cycles'])} / {cycles_text(dos['rxlit_cycles'])}"
              f" ({dos['ratio']}) |",
              f"| TOLLSPOT.COM keeps pace with 32 KB | {cycles_text(dos['tollspot_pace_cycles'])} |",
              f"| TOLLSPOT.COM finds RING after 16 KB, no overflow | "
              f"{cycles_text(dos['tollspot_ring_after_burst_cycles'])} |"]
    lines.append(QUOTE_END)
    return "\n".join(lines)


def readme_with_quotes(report):
    """The README with its quoted figures replaced by this run's."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(QUOTE_START), text.find(QUOTE_END)
    if start < 0 or end < start:
        raise Missing(f"{README}: no place for the figures ({QUOTE_START})")
    return text[:start] + quote_block(report) + text[end + len(QUOTE_END):]


def main():
    results, docs = sys.argv[1:3]
    report = Report(results, docs)
    try:
        with open(report.file("core.json"), encoding="utf-8") as f:
            runs = max(b.get("repetitions", 1) for b in json.load(f)["benchmarks"])
        header(report, runs)
        linux_section(report)
        trace_section(report)
        receive_section(report)
        differential_section(report)
        dos_section(report)
        if report.has("windows.json"):
            windows_section(report)
        readme = readme_with_quotes(report)
    except (Missing, OSError, KeyError, ValueError) as problem:
        print(f"bench_report: {problem}", file=sys.stderr)
        return 1
    # Every figure is there: only now is anything written.
    for path, draw, figures in report.drawings:
        draw(path, *figures)
    with open(os.path.join(docs, "benchmarks.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(report.lines).rstrip() + "\n")
    with open(README, "w", encoding="utf-8") as f:
        f.write(readme)
    return 0


if __name__ == "__main__":
    sys.exit(main())
