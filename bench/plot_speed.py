#!/usr/bin/env python3
"""The engine against FFTW as a picture, from bench_fft's JSON output.

    bench_fft --benchmark_out=run.json --benchmark_out_format=json ...
    bench/plot_speed.py run.json bench/speed.svg [--processor NAME]

Draws one panel per kernel set: the engine's product of M and M - 2 digits
(BM_SizeCost) against FFTW's at power-of-two and at 2^a 3^b 5^c sizes
(BM_SizeCostFftw), as nanoseconds of processor time per complex point across
M; and a last panel with the whole runs and the replays of a run's engine
calls, in milliseconds, each beside FFTW's replays. Prints the table of the
whole runs and replays with their ratios to FFTW's replays, as Markdown, for
bench/README.md. Needs nothing beyond Python's standard library.
"""

import argparse
import json
import math
import re
import sys
from xml.sax.saxutils import escape

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
FFTW_POWER_OF_TWO = "BM_ReplayFftw/smooth:0"
FFTW_SMOOTH = "BM_ReplayFftw/smooth:1"
COLOURS = {"engine": "#1f5fbf", "pow2": "#c03a2b", "smooth": "#e08a1e"}
SET_ORDER = ["Avx512", "Avx2Fma", "Portable", "Lanes8"]
SET_NOTES = {"Lanes8": " (tests only, slow on purpose)"}


def read_run(path):
    """Seconds per iteration of every row, and the run's date: the median of its repetitions
    where there are several, else its one run. Processor time, as the
    benchmark's own ratios use it; for the whole runs (manual time) the
    child's processor time, which the benchmark reports as real time."""
    with open(path, encoding="utf-8") as file:
        data = json.load(file)
    date = data.get("context", {}).get("date", "")[:10]
    medians, singles = {}, {}
    for row in data.get("benchmarks", []):
        if row.get("error_occurred"):
            continue
        name = row["run_name"]
        whole = name.startswith("BM_WholeRun")
        if whole or name.startswith("BM_ReplayEngine"):
            # "BM_WholeRun/Avx512/0/iterations:3/manual_time" and
            # "BM_ReplayEngine/Avx512/0" by their family and kernel set.
            name = "/".join(name.split("/")[:2])
        seconds = row["real_time" if whole else "cpu_time"]
        seconds *= UNIT_SECONDS[row["time_unit"]]
        if row.get("run_type") == "aggregate":
            if row.get("aggregate_name") == "median":
                medians[name] = seconds
        else:
            singles.setdefault(name, seconds)
    singles.update(medians)
    return singles, date


def size_series(times):
    """{set: {M: seconds}} for the engine, {0 or 1: {M: seconds}} for FFTW."""
    engine, fftw = {}, {}
    for name, seconds in times.items():
        match = re.fullmatch(r"BM_SizeCost/(\w+)/(\d+)/\d+", name)
        if match:
            engine.setdefault(match[1], {})[int(match[2])] = seconds
            continue
        match = re.fullmatch(r"BM_SizeCostFftw/points:(\d+)/smooth:([01])",
                             name)
        if match:
            fftw.setdefault(int(match[2]), {})[int(match[1])] = seconds
    return engine, fftw


def ordered_sets(names):
    known = [s for s in SET_ORDER if s in names]
    return known + sorted(n for n in names if n not in SET_ORDER)


def run_rows(times):
    """The whole runs and the engine's replays, in the order of the table."""
    rows = []
    if "BM_WholeRun/Program" in times:
        rows.append(("Whole run, the program", "BM_WholeRun/Program"))
    for prefix, label in (("BM_WholeRun/", "Whole run, {} kernels"),
                          ("BM_ReplayEngine/", "Engine replay, {} kernels")):
        sets = [n[len(prefix):] for n in times
                if n.startswith(prefix) and n != "BM_WholeRun/Program"]
        for kernel_set in ordered_sets(sets):
            rows.append((label.format(kernel_set), prefix + kernel_set))
    return rows


def markdown_table(times, processor):
    lines = ["| Processor | What | Processor time"
             " | / FFTW replay, powers of two | / FFTW replay, 2^a·3^b·5^c |",
             "|---|---|---|---|---|"]
    pow2, smooth = times.get(FFTW_POWER_OF_TWO), times.get(FFTW_SMOOTH)
    for label, name in run_rows(times):
        seconds = times[name]
        ratio_pow2 = f"{seconds / pow2:.2f}" if pow2 else "–"
        ratio_smooth = f"{seconds / smooth:.2f}" if smooth else "–"
        lines.append(f"| {processor} | {label} | {seconds * 1e3:.0f} ms"
                     f" | {ratio_pow2} | {ratio_smooth} |")
    for label, name in (("FFTW replay, powers of two", FFTW_POWER_OF_TWO),
                        ("FFTW replay, 2^a·3^b·5^c", FFTW_SMOOTH)):
        if name in times:
            lines.append(f"| {processor} | {label} |"
                         f" {times[name] * 1e3:.0f} ms | | |")
    return "\n".join(lines)


class Svg:
    """A few drawing calls that append SVG elements."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.parts = []

    def line(self, x1, y1, x2, y2, colour="#000", width=1.0, dash=None):
        extra = f' stroke-dasharray="{dash}"' if dash else ""
        self.parts.append(
            f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}"'
            f' stroke="{colour}" stroke-width="{width}"{extra}/>')

    def polyline(self, points, colour, dash=None):
        extra = f' stroke-dasharray="{dash}"' if dash else ""
        coords = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        self.parts.append(f'<polyline points="{coords}" fill="none"'
                          f' stroke="{colour}" stroke-width="2"{extra}/>')
        for x, y in points:
            self.parts.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="2.5"'
                              f' fill="{colour}"/>')

    def rect(self, x, y, w, h, colour):
        self.parts.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}"'
                          f' height="{h:.1f}" fill="{colour}"/>')

    def text(self, x, y, words, size=12, anchor="start", weight="normal"):
        self.parts.append(
            f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}"'
            f' text-anchor="{anchor}" font-weight="{weight}">'
            f"{escape(words)}</text>")

    def render(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg"'
                f' width="{self.width}" height="{self.height}"'
                f' viewBox="0 0 {self.width} {self.height}"'
                f' font-family="sans-serif">\n'
                f'<rect width="100%" height="100%" fill="#fff"/>\n'
                + "\n".join(self.parts) + "\n</svg>\n")


def nice_top(value):
    """A round axis end at or above value."""
    if value <= 0:
        return 1.0
    step = 10 ** math.floor(math.log10(value))
    for factor in (1, 2, 2.5, 5, 10):
        if factor * step >= value:
            return factor * step
    return 10 * step


def size_panel(svg, left, top, width, height, kernel_set, engine, fftw):
    """Nanoseconds per complex point across M, log2 scale in M."""
    svg.text(left + width / 2, top - 8,
             f"{kernel_set} kernels{SET_NOTES.get(kernel_set, '')}:"
             " ns per point", 13, "middle", "bold")
    per_point = [seconds * 1e9 / m for series in [engine, *fftw.values()]
                 for m, seconds in series.items()]
    y_top = nice_top(max(per_point))
    all_points = sorted(set(engine) | set(fftw.get(0, {}))
                        | set(fftw.get(1, {})))
    lo, hi = math.log2(all_points[0]), math.log2(all_points[-1])

    def x_of(points):
        return left + (math.log2(points) - lo) / (hi - lo) * width

    def y_of(ns):
        return top + height - ns / y_top * height

    svg.line(left, top + height, left + width, top + height)
    svg.line(left, top, left, top + height)
    for k in range(5):
        ns = y_top * k / 4
        y = y_of(ns)
        svg.line(left, y, left + width, y, "#ddd")
        svg.text(left - 6, y + 4, f"{ns:g}", 11, "end")
    for points in (512, 1024, 2048, 4096, 8192, 16384):
        if all_points[0] <= points <= all_points[-1]:
            svg.text(x_of(points), top + height + 16, f"{points}", 11,
                     "middle")
    svg.text(left + width / 2, top + height + 32,
             "complex points M of a product of M and M - 2 digits", 11,
             "middle")

    def draw(series, colour, dash=None):
        points = sorted(series)
        svg.polyline([(x_of(m), y_of(series[m] * 1e9 / m)) for m in points],
                     colour, dash)

    if 0 in fftw:
        draw(fftw[0], COLOURS["pow2"], "6,3")
    if 1 in fftw:
        draw(fftw[1], COLOURS["smooth"], "2,2")
    draw(engine, COLOURS["engine"])


def runs_panel(svg, left, top, width, times):
    """Bars: the whole runs and replays, then FFTW's replays."""
    rows = run_rows(times)
    rows += [(label, name) for label, name in
             (("FFTW replay, powers of two", FFTW_POWER_OF_TWO),
              ("FFTW replay, 2^a·3^b·5^c", FFTW_SMOOTH)) if name in times]
    svg.text(left + width / 2, top - 8,
             "A whole run and the replay of its engine calls"
             " (processor time, ms)", 13, "middle", "bold")
    longest = max(times[name] for _, name in rows) * 1e3
    scale_top = nice_top(longest)
    label_room = 200
    bar_left, bar_width = left + label_room, width - label_room - 280
    pow2 = times.get(FFTW_POWER_OF_TWO)
    for i, (label, name) in enumerate(rows):
        y = top + i * 22
        ms = times[name] * 1e3
        colour = (COLOURS["pow2"] if name == FFTW_POWER_OF_TWO else
                  COLOURS["smooth"] if name == FFTW_SMOOTH else
                  COLOURS["engine"])
        svg.text(bar_left - 6, y + 13, label, 11, "end")
        svg.rect(bar_left, y + 2, ms / scale_top * bar_width, 15, colour)
        note = f"{ms:.0f} ms"
        smooth = times.get(FFTW_SMOOTH)
        if pow2 and smooth and name not in (FFTW_POWER_OF_TWO, FFTW_SMOOTH):
            note += (f" = {times[name] / pow2:.2f} / {times[name] / smooth:.2f}"
                     " of FFTW's replays")
        svg.text(bar_left + ms / scale_top * bar_width + 4, y + 13, note, 11)
    return top + len(rows) * 22


def legend(svg, left, top):
    entries = (("the engine", COLOURS["engine"], None),
               ("FFTW, power-of-two sizes", COLOURS["pow2"], "6,3"),
               ("FFTW, 2^a·3^b·5^c sizes", COLOURS["smooth"], "2,2"))
    x = left
    for words, colour, dash in entries:
        svg.line(x, top, x + 28, top, colour, 2, dash)
        svg.text(x + 34, top + 4, words, 12)
        x += 34 + 8 * len(words) + 24


def draw(times, processor, date):
    engine, fftw = size_series(times)
    sets = ordered_sets(list(engine))
    columns, panel_w, panel_h = 2, 400, 220
    margin_left, gap_x, gap_y = 70, 90, 90
    size_rows = math.ceil(len(sets) / columns)
    runs = run_rows(times)
    runs_height = (len(runs) + 2) * 22 + 40
    width = margin_left + columns * panel_w + (columns - 1) * gap_x + 30
    height = 90 + size_rows * (panel_h + gap_y) + runs_height
    svg = Svg(width, height)
    svg.text(width / 2, 24, f"Digitforge's transform engine against FFTW"
             f" on {processor}, {date}", 15, "middle", "bold")
    legend(svg, margin_left, 48)
    for i, kernel_set in enumerate(sets):
        row, column = divmod(i, columns)
        left = margin_left + column * (panel_w + gap_x)
        top = 90 + row * (panel_h + gap_y)
        size_panel(svg, left, top, panel_w, panel_h, kernel_set,
                   engine[kernel_set], fftw)
    if runs:
        runs_panel(svg, margin_left, 90 + size_rows * (panel_h + gap_y),
                   width - margin_left - 30, times)
    return svg.render()


def this_processor():
    """The processor's model name and family from /proc/cpuinfo."""
    fields = {}
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as file:
            for line in file:
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        return "this processor"
    name = fields.get("model name", "this processor")
    if "cpu family" in fields:
        name += f" (family {fields['cpu family']})"
    return name


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("json", help="bench_fft's --benchmark_out file")
    parser.add_argument("svg", help="the picture to write")
    parser.add_argument("--processor", default=None,
                        help="the processor the run was on (default: this"
                        " machine's, from /proc/cpuinfo)")
    args = parser.parse_args()
    times, date = read_run(args.json)
    if not any(name.startswith("BM_SizeCost/") for name in times):
        sys.exit(f"{args.json}: no BM_SizeCost rows; run bench_fft with"
                 " --benchmark_filter='BM_(Replay|WholeRun|SizeCost)'")
    processor = args.processor or this_processor()
    with open(args.svg, "w", encoding="utf-8") as file:
        file.write(draw(times, processor, date))
    print(markdown_table(times, processor))


if __name__ == "__main__":
    main()
