"""The pictures of docs/benchmarks.md, drawn as SVG with matplotlib. Each
takes figures of bench_report (median, low, high) and a file to write; the
same figures give the same file, byte for byte."""
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FixedLocator, FuncFormatter, NullLocator  # noqa: E402

plt.rcParams.update({
    "svg.hashsalt": "tollspot",     # the same ids in every run
    "svg.fonttype": "none",         # text as text: small files, any font
    "font.size": 10,
    "axes.grid": True,
    "grid.alpha": 0.3,
})


PLAIN = FuncFormatter(lambda value, _: f"{value:g}")


def ranges(figures):
    """Error bars from the median down to the lowest and up to the highest."""
    return [[f.median - f.low for f in figures], [f.high - f.median for f in figures]]


def log_scale(axes, ticks, base=10):
    """The x axis on a log scale, marked at `ticks` in plain numbers."""
    axes.set_xscale("log", base=base)
    axes.xaxis.set_major_locator(FixedLocator(ticks))
    axes.xaxis.set_major_formatter(PLAIN)
    axes.xaxis.set_minor_locator(NullLocator())


def save(figure, path):
    figure.tight_layout()
    figure.savefig(path, format="svg", metadata={"Date": None})
    plt.close(figure)


def trace_feed(path, curves):
    """Nanoseconds a character against the number of traces, log scales:
    curves[(family, "matcher" or "plain")] = [(count, figure), ...]."""
    figure, axes = plt.subplots(figsize=(7, 4.5))
    styles = {
        ("BM_TraceFeedWaiting", "matcher"): ("trace_feed, traces waiting", "C0", "o", "-"),
        ("BM_TraceFeedHit", "matcher"): ("trace_feed, traces hit", "C0", "s", "--"),
        ("BM_TraceFeedWaiting", "plain"): ("plain search, traces waiting", "C3", "o", "-"),
        ("BM_TraceFeedHit", "plain"): ("plain search, traces hit", "C3", "s", "--"),
    }
    counts = []
    for key, (label, colour, marker, line) in styles.items():
        points = curves[key]
        counts = [count for count, _ in points]
        values = [f for _, f in points]
        axes.errorbar(counts, [f.median for f in values], yerr=ranges(values), label=label,
                      color=colour, marker=marker, linestyle=line, markersize=4, capsize=2)
    log_scale(axes, counts, base=2)
    axes.set_yscale("log")
    axes.set_xlabel("traces in the list")
    axes.set_ylabel("nanoseconds a character")
    axes.set_title("Cost of a received character: the matcher beside the plain search")
    axes.legend()
    save(figure, path)


def ratio_bars(path, bars):
    """Horizontal bars of ratios to a baseline with their ranges:
    bars = [(label, figure), ...], drawn top to bottom."""
    figure, axes = plt.subplots(figsize=(7, 0.45 * len(bars) + 1.2))
    labels = [label for label, _ in reversed(bars)]
    values = [f for _, f in reversed(bars)]
    positions = range(len(values))
    axes.barh(positions, [f.median for f in values], xerr=ranges(values), color="C0",
              capsize=3, height=0.6)
    axes.axvline(1, color="black", linewidth=1, linestyle="--")
    top = max(2.0, max(f.high for f in values) * 1.3)
    log_scale(axes, [t for t in (1, 1.5, 2, 3, 5, 10, 20, 50, 100) if t <= top])
    axes.set_xlim(0.8, top)
    axes.set_yticks(list(positions), labels)
    axes.set_xlabel("tollspot / C baseline (median, bars from the lowest to the highest run)")
    axes.set_title("Linux: tollspot's cost over the least a C program can do")
    axes.grid(axis="y", visible=False)
    save(figure, path)


def thinned(ticks, spacing=1.4):
    """Ticks on a log axis far enough apart that their labels do not meet."""
    kept = []
    for tick in ticks:
        if not kept or tick >= kept[-1] * spacing:
            kept.append(tick)
    return kept


def intake(path, points, line_rate, delivered=None):
    """TOLLSPOT.COM's intake in bytes a second against DOSBox cycles, with
    the line's rate across: points = [(cycles, rate, clean), ...]; a run
    that missed the RING or lost bytes has no intake to show and is marked
    on the axis."""
    figure, axes = plt.subplots(figsize=(7, 4.5))
    clean = [(c, r) for c, r, ok in points if ok]
    axes.plot([c for c, _ in clean], [r / 1000 for _, r in clean], color="C0", marker="o",
              label="TOLLSPOT.COM takes in")
    failed = [c for c, _, ok in points if not ok]
    if failed:
        axes.plot(failed, [0] * len(failed), linestyle="none", marker="x", color="C3",
                  markersize=9, clip_on=False, label="RING missed or bytes lost")
    axes.axhline(line_rate / 1000, color="black", linestyle="--",
                 label=f"115200 bps at 8N1: {line_rate / 1000:.2f} KB/s")
    if delivered:
        axes.axhline(delivered / 1000, color="grey", linestyle=":",
                     label=f"DOSBox's null modem delivers {delivered / 1000:.1f} KB/s")
    log_scale(axes, thinned([c for c, _, _ in points]))
    axes.set_xlabel("DOSBox cycles=fixed")
    axes.set_ylabel("KB a second (1000 bytes)")
    axes.set_ylim(bottom=0)
    axes.set_title("TOLLSPOT.COM's intake of a 16 KB burst at 115200 bps")
    axes.legend(loc="lower right")
    save(figure, path)
