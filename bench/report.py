#!/usr/bin/env python3
"""The benchmark figures as a table, a Markdown page or an SVG bar chart.

    report.py table ROWS                     plain text, for the terminal
    report.py markdown ROWS ABOUT COMMAND    the results page
    report.py svg ROWS TITLE                 the bar chart

ROWS holds one figure per line, tab-separated, as bench_row in lib.sh writes
them: measure, floor, Brivane, ImageMagick, vips, goal, detail. ABOUT holds
"name: value" lines about the run (date, machine, tools). Standard library
only, so that the chart needs nothing beyond what the tests install.
"""

import html
import math
import re
import sys
from dataclasses import dataclass
from typing import List, Optional

PEER_NAMES = {"im": "ImageMagick", "vips": "vips"}


@dataclass
class Figure:
    measure: str
    floor: str
    brivane: Optional[float]
    imagemagick: Optional[float]
    vips: Optional[float]
    goal_kind: str
    goal_operator: str
    goal_limit: float
    detail: str

    @property
    def absolute(self) -> bool:
        """A figure in its own unit (ms, % of a core), not a ratio."""
        return self.goal_kind in ("ms", "pct")

    def over(self, peer: Optional[float]) -> Optional[float]:
        if self.brivane is None or peer is None or peer <= 0 or self.absolute:
            return None
        return self.brivane / peer

    def judged(self) -> Optional[float]:
        """The number the goal speaks of."""
        if self.goal_kind == "im":
            return self.over(self.imagemagick)
        if self.goal_kind == "vips":
            return self.over(self.vips)
        return self.brivane

    def verdict(self) -> str:
        value = self.judged()
        if value is None:
            return "?"
        value = round(value, 2 if not self.absolute else 3)
        met = value < self.goal_limit if self.goal_operator == "<" else value <= self.goal_limit
        return "met" if met else "MISSED"

    def goal_text(self, less_equal: str = "<=", times: str = "x") -> str:
        operator = less_equal if self.goal_operator == "<=" else "<"
        limit = f"{self.goal_limit:g}"
        if self.goal_kind == "floor":
            return f"{operator} {limit} {times} floor"
        if self.goal_kind in PEER_NAMES:
            return f"{operator} {limit} {times} {PEER_NAMES[self.goal_kind]}"
        if self.goal_kind == "ms":
            return f"{operator} {limit} ms"
        return f"{operator} {limit} % of a core"

    def goal_position(self) -> Optional[float]:
        """Where the goal falls on the figure's own scale (ratio to the floor)."""
        if self.goal_kind == "im":
            return None if self.imagemagick is None else self.goal_limit * self.imagemagick
        if self.goal_kind == "vips":
            return None if self.vips is None else self.goal_limit * self.vips
        return self.goal_limit


def number(text: str) -> Optional[float]:
    try:
        return float(text)
    except ValueError:
        return None


def figures_read(path: str) -> List[Figure]:
    figures = []
    with open(path, encoding="utf-8") as rows:
        for line in rows:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 7:
                continue
            goal = re.fullmatch(r"(floor|im|vips|ms|pct)(<=|<)([0-9.]+)", fields[5])
            if not goal:
                raise SystemExit(f"report.py: bad goal {fields[5]!r} in {fields[0]!r}")
            figures.append(Figure(fields[0], fields[1], number(fields[2]), number(fields[3]),
                                  number(fields[4]), goal.group(1), goal.group(2),
                                  float(goal.group(3)), fields[6]))
    return figures


def ratio_text(value: Optional[float]) -> str:
    if value is None:
        return "-"
    if value <= 0:
        # The peer's operation cost less than the spread of its start and
        # its file reading and writing: nothing to divide.
        return "~0"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def own_text(figure: Figure) -> str:
    """Brivane's figure in its column: a ratio, or a time or share with its unit."""
    if figure.brivane is None:
        return "-"
    if figure.goal_kind == "ms":
        return f"{figure.brivane:.1f} ms"
    if figure.goal_kind == "pct":
        return f"{figure.brivane:.2f} %"
    return ratio_text(figure.brivane)


NOISE_NOTE = ("~0: the peer's operation cost less than the run-to-run spread of its start-up"
              " and file input and output, which are subtracted from it.")

HEADINGS = ["measure", "floor (= 1.00)", "Brivane", "ImageMagick", "vips", "Brivane/IM",
            "Brivane/vips", "goal", "verdict"]


def table_cells(figure: Figure, less_equal: str = "<=", times: str = "x") -> List[str]:
    return [figure.measure, figure.floor, own_text(figure), ratio_text(figure.imagemagick),
            ratio_text(figure.vips), ratio_text(figure.over(figure.imagemagick)),
            ratio_text(figure.over(figure.vips)), figure.goal_text(less_equal, times), figure.verdict()]


def table_print(figures: List[Figure]) -> None:
    rows = [HEADINGS] + [table_cells(figure) for figure in figures]
    widths = [max(len(row[column]) for row in rows) for column in range(len(HEADINGS))]
    for number_of_row, row in enumerate(rows):
        cells = []
        for column, cell in enumerate(row):
            numeric = 2 <= column <= 6
            cells.append(cell.rjust(widths[column]) if numeric else cell.ljust(widths[column]))
        print("  ".join(cells).rstrip())
        if number_of_row == 0:
            print("  ".join("-" * width for width in widths))
    print("Ratios to each row's floor, lower is better; Brivane/IM and Brivane/vips are"
          " Brivane's time over the peer's.")
    print(NOISE_NOTE)


def markdown_print(figures: List[Figure], about_path: str, command: str, rows_path: str) -> None:
    with open(about_path, encoding="utf-8") as about_file:
        about = [line.rstrip("\n") for line in about_file if line.strip()]
    print("# Benchmarks: the last run\n")
    print(f"Made by `{command}`; the chart of the same figures is `last-run.svg`.\n")
    for line in about:
        name, _, value = line.partition(":")
        print(f"- {name.strip()}: {value.strip()}")
    print()
    waits_markdown(waits_read(rows_path))
    print("## The kernels, in process\n")
    print("Every figure except the two marked with a unit is a ratio to the row's floor"
          " (lower is better). Brivane/IM and Brivane/vips divide Brivane's time by the"
          " peer's, both on the same input in the same run, every program on one thread.\n")
    print("| " + " | ".join(HEADINGS) + " |")
    print("|" + "|".join("---" if column < 2 or column > 6 else "---:"
                         for column in range(len(HEADINGS))) + "|")
    for figure in figures:
        cells = [cell.replace("|", "\\|") for cell in table_cells(figure, "≤", "×")]
        print("| " + " | ".join(cells) + " |")
    print(f"\n{NOISE_NOTE}")
    print("\n## The medians behind the ratios\n")
    for figure in figures:
        print(f"- {figure.measure}: {figure.detail}")


# The chart: one group of horizontal bars per figure. The ratios share one
# logarithmic axis, since they run from a few hundredths to a few hundred;
# the two figures with a unit of their own follow, each drawn against its
# goal. A red mark is the goal on the group's own scale.
COLOURS = {"Brivane": "#1f5fa8", "ImageMagick": "#e08a1e", "vips": "#3a9a4a"}
GOAL_COLOUR = "#c62828"
WIDTH = 1120
LABEL_WIDTH = 330
PLOT_LEFT = LABEL_WIDTH + 10
PLOT_RIGHT = WIDTH - 90
BAR = 13
GAP = 3
GROUP_PAD = 14


def svg_text(x: float, y: float, text: str, size: int = 12, anchor: str = "start",
             weight: str = "normal", colour: str = "#222", halo: bool = False) -> str:
    # A halo keeps a value readable where it crosses a goal mark or a grid line.
    outline = ' stroke="white" stroke-width="3" paint-order="stroke"' if halo else ""
    return (f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}" text-anchor="{anchor}" '
            f'font-weight="{weight}" fill="{colour}"{outline}>{html.escape(text)}</text>')


def bars_of(figure: Figure):
    bars = [("Brivane", figure.brivane)]
    if not figure.absolute:
        if figure.imagemagick is not None:
            bars.append(("ImageMagick", figure.imagemagick))
        if figure.vips is not None:
            bars.append(("vips", figure.vips))
    return bars


def group_height(figure: Figure) -> int:
    # Room for the two lines of the label even beside a single bar.
    return max(len(bars_of(figure)) * (BAR + GAP) - GAP + GROUP_PAD, 38)


def svg_print(figures: List[Figure], title: str) -> None:
    ratios = [figure for figure in figures if not figure.absolute]
    absolutes = [figure for figure in figures if figure.absolute]
    # A peer's cost can come out at or below zero when noise beats its work:
    # no bar then, only its number in the table.
    values = [value for figure in ratios for _, value in bars_of(figure) if value and value > 0]
    values += [goal for goal in (figure.goal_position() for figure in ratios) if goal and goal > 0]
    low = 10 ** math.floor(math.log10(min(values + [1.0])))
    high = 10 ** math.ceil(math.log10(max(values + [1.0])))

    def x_of(value: float) -> float:
        value = max(value, low)
        return PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * math.log10(value / low) / math.log10(high / low)

    out: List[str] = []
    labels: List[str] = []
    y = 34
    out.append(svg_text(WIDTH / 2, y, title, 16, "middle", "bold"))
    y += 22
    legend_x = PLOT_LEFT
    for name, colour in COLOURS.items():
        out.append(f'<rect x="{legend_x}" y="{y - 10}" width="14" height="12" fill="{colour}"/>')
        out.append(svg_text(legend_x + 19, y, name))
        legend_x += 30 + 8 * len(name) + 20
    out.append(f'<line x1="{legend_x + 7}" y1="{y - 12}" x2="{legend_x + 7}" y2="{y + 3}" '
               f'stroke="{GOAL_COLOUR}" stroke-width="3"/>')
    out.append(svg_text(legend_x + 16, y, "goal"))
    y += 26
    out.append(svg_text(PLOT_LEFT, y, "Ratio to the row's floor (log scale; 1 = the floor;"
                        " lower is better)", 13, weight="bold"))
    y += 12
    top = y
    height = sum(group_height(figure) for figure in ratios)
    # Grid lines at 1, 2 and 5 of every decade.
    decade = low
    while decade <= high * 1.0001:
        for step in (1, 2, 5):
            value = decade * step
            if value > high * 1.0001:
                break
            x = x_of(value)
            strong = abs(value - 1) < 1e-9
            out.append(f'<line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + height}" '
                       f'stroke="{"#555" if strong else "#ddd"}" '
                       f'stroke-width="{1.5 if strong else 1}"/>')
            out.append(svg_text(x, top + height + 16, f"{value:g}", 11, "middle", colour="#555"))
        decade *= 10
    for index, figure in enumerate(ratios):
        y = group_rows(out, labels, figure, y, x_of, index)
    y += 44
    if absolutes:
        out.append(svg_text(PLOT_LEFT, y, "Figures with a unit of their own (scale: the goal"
                            " at the red mark)", 13, weight="bold"))
        y += 12
        goal_x = PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * 0.6
        for index, figure in enumerate(absolutes):
            scale = (goal_x - PLOT_LEFT) / figure.goal_limit

            def x_own(value: float, scale: float = scale) -> float:
                return min(PLOT_LEFT + value * scale, PLOT_RIGHT)

            y = group_rows(out, labels, figure, y, x_own, index, own_text(figure))
        y += 10
    print(f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{y:.0f}" '
          f'viewBox="0 0 {WIDTH} {y:.0f}" font-family="DejaVu Sans, Verdana, sans-serif">')
    print(f'<rect width="{WIDTH}" height="{y:.0f}" fill="white"/>')
    print("\n".join(out + labels))
    print("</svg>")


def group_rows(out: List[str], labels: List[str], figure: Figure, y: float, x_of, index: int,
               value_text: Optional[str] = None) -> float:
    """Draws one figure's group of bars from y down; returns the y below it.
    Every other group gets a shaded band, drawn under everything else; the
    values go to labels, drawn over everything else."""
    height = group_height(figure)
    if index % 2 == 0:
        out.insert(0, f'<rect x="8" y="{y:.1f}" width="{WIDTH - 16}" height="{height}" '
                      f'fill="#eef2f7"/>')
    middle = y + height / 2
    out.append(svg_text(LABEL_WIDTH, middle - 2, figure.measure, 12, "end", "bold"))
    floor = f"÷ {figure.floor}" if not figure.absolute else "a figure of its own"
    verdict = figure.verdict()
    out.append(svg_text(LABEL_WIDTH, middle + 12,
                        f"{floor}; goal {figure.goal_text('≤', '×')}: {verdict}", 10, "end",
                        "bold" if verdict == "MISSED" else "normal",
                        GOAL_COLOUR if verdict == "MISSED" else "#555"))
    goal = figure.goal_position()
    goal_x = x_of(goal) if goal is not None and goal > 0 else None
    bar_y = y + GROUP_PAD / 2
    for name, value in bars_of(figure):
        if value is None:
            pass
        elif value <= 0 and not figure.absolute:
            labels.append(svg_text(PLOT_LEFT + 5, bar_y + BAR - 2,
                                   f"{name}: ~0, below the noise of its start and file I/O", 11,
                                   colour=COLOURS[name]))
        else:
            end = x_of(value) if value > 0 else PLOT_LEFT
            out.append(f'<rect x="{PLOT_LEFT}" y="{bar_y:.1f}" width="{max(end - PLOT_LEFT, 1):.1f}" '
                       f'height="{BAR}" fill="{COLOURS[name]}"/>')
            label = value_text if value_text and name == "Brivane" else ratio_text(value)
            label_x = end + 5
            # A value just short of the goal would sit on its mark: move it past.
            if goal_x is not None and label_x - 4 <= goal_x <= label_x + 7 * len(label):
                label_x = goal_x + 6
            labels.append(svg_text(label_x, bar_y + BAR - 2, label, 11, halo=True))
        bar_y += BAR + GAP
    if goal_x is not None:
        out.append(f'<line x1="{goal_x:.1f}" y1="{y + 2:.1f}" x2="{goal_x:.1f}" '
                   f'y2="{y + height - 2:.1f}" stroke="{GOAL_COLOUR}" stroke-width="3"/>')
    return y + height


# What the user waits for: rows that user_row in lib.sh writes, marked
# "user" in their first field.
@dataclass
class Wait:
    measure: str
    size: str
    brivane: Optional[float]
    first: Optional[float]
    reference: str
    reference_value: Optional[float]
    goal_kind: Optional[str]
    goal_operator: Optional[str]
    goal_limit: float
    detail: str

    @property
    def memory(self) -> bool:
        return self.measure.startswith("memory")

    @property
    def pixels(self) -> Optional[int]:
        size = re.match(r"([0-9]+)x([0-9]+)", self.size)
        return int(size.group(1)) * int(size.group(2)) if size else None

    def ratio(self, value: Optional[float] = None) -> Optional[float]:
        value = self.brivane if value is None else value
        if value is None or self.reference_value is None or self.reference_value <= 0:
            return None
        return value / self.reference_value

    def judged(self) -> Optional[float]:
        if self.goal_kind == "ms":
            # A time goal holds for the first run in a fresh process too.
            values = [v for v in (self.brivane, self.first) if v is not None]
            return max(values) if values else None
        return self.ratio()

    def verdict(self) -> str:
        if self.goal_kind is None:
            return "-"
        value = self.judged()
        if value is None:
            return "?"
        value = round(value, 2)
        met = value < self.goal_limit if self.goal_operator == "<" else value <= self.goal_limit
        return "met" if met else "MISSED"

    def goal_text(self, less_equal: str = "<=", times: str = "x") -> str:
        if self.goal_kind is None:
            return "-"
        operator = less_equal if self.goal_operator == "<=" else "<"
        if self.goal_kind == "ms":
            return f"{operator} {self.goal_limit:g} ms"
        return f"{operator} {self.goal_limit:g} {times} reference"

    def per_pixel(self) -> Optional[float]:
        """ns a pixel, or bytes a pixel for memory."""
        if self.brivane is None or not self.pixels:
            return None
        if self.memory:
            return self.brivane * 1024 / self.pixels
        return self.brivane * 1e6 / self.pixels


def waits_read(path: str) -> List[Wait]:
    waits = []
    with open(path, encoding="utf-8") as rows:
        for line in rows:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 9 or fields[0] != "user":
                continue
            # "-": a figure shown beside its reference with no goal to meet.
            goal = re.fullmatch(r"(floor|ms)(<=|<)([0-9.]+)|-", fields[7])
            if not goal:
                raise SystemExit(f"report.py: bad goal {fields[7]!r} in {fields[1]!r}")
            kind, operator, limit = goal.groups() if fields[7] != "-" else (None, None, "0")
            waits.append(Wait(fields[1], fields[2], number(fields[3]), number(fields[4]), fields[5],
                              number(fields[6]), kind, operator, float(limit), fields[8]))
    return waits


WAIT_HEADINGS = ["action", "picture", "Brivane", "first run", "reference", "reference value",
                 "ratio", "per pixel", "goal", "verdict"]


def amount_text(value: Optional[float], memory: bool) -> str:
    if value is None:
        return "-"
    if memory:
        return f"{value / 1024:.1f} MB"
    return f"{value:.1f} ms" if value < 1000 else f"{value / 1000:.2f} s"


def wait_cells(wait: Wait, less_equal: str = "<=", times: str = "x") -> List[str]:
    per_pixel = wait.per_pixel()
    unit = "B" if wait.memory else "ns"
    return [wait.measure, wait.size, amount_text(wait.brivane, wait.memory),
            amount_text(wait.first, wait.memory), wait.reference,
            amount_text(wait.reference_value, wait.memory), ratio_text(wait.ratio()),
            "-" if per_pixel is None else f"{per_pixel:.2f} {unit}",
            wait.goal_text(less_equal, times), wait.verdict()]


def growth_rows(waits: List[Wait]) -> List[List[str]]:
    """Per measure, the cost a pixel at the smallest and the largest picture
    (colour pictures only) and how it grew; the goal is within 20 %."""
    rows = []
    measures = []
    for wait in waits:
        if wait.measure not in measures and wait.pixels and "grey" not in wait.size:
            measures.append(wait.measure)
    for measure in measures:
        sized = sorted((w for w in waits if w.measure == measure and w.pixels and "grey" not in w.size),
                       key=lambda w: w.pixels)
        if len(sized) < 2:
            continue
        small, large = sized[0].per_pixel(), sized[-1].per_pixel()
        if not small or large is None:
            continue
        growth = large / small
        rows.append([measure, f"{sized[0].size} -> {sized[-1].size}", f"{small:.2f}", f"{large:.2f}",
                     f"{growth:.2f}", "<= 1.2", "met" if round(growth, 2) <= 1.2 else "MISSED"])
    return rows


GROWTH_HEADINGS = ["action", "pictures", "per pixel, smallest", "per pixel, largest", "growth",
                   "goal", "verdict"]


def plain_table(headings: List[str], rows: List[List[str]], numeric) -> None:
    rows = [headings] + rows
    widths = [max(len(row[column]) for row in rows) for column in range(len(headings))]
    for index, row in enumerate(rows):
        print("  ".join(cell.rjust(widths[c]) if c in numeric else cell.ljust(widths[c])
                        for c, cell in enumerate(row)).rstrip())
        if index == 0:
            print("  ".join("-" * width for width in widths))


def waits_print(waits: List[Wait]) -> None:
    if not waits:
        return
    print("What the user waits for: from the key press or click to the editor answering again")
    plain_table(WAIT_HEADINGS, [wait_cells(w) for w in waits], {2, 3, 5, 6, 7})
    growth = growth_rows(waits)
    if growth:
        print("\nHow the cost grows with the picture (ns or bytes a pixel)")
        plain_table(GROWTH_HEADINGS, growth, {2, 3, 4})
    print()


def waits_markdown(waits: List[Wait]) -> None:
    if not waits:
        return
    print("## What the user waits for\n")
    print("The real editor driven through X, each action from the key press or click that"
          " starts it until the windows it closes are gone and the editor answers a"
          " _NET_WM_PING; median of the runs, the first run in a fresh process apart.\n")
    print("| " + " | ".join(WAIT_HEADINGS) + " |")
    print("|" + "|".join("---:" if c in (2, 3, 5, 6, 7) else "---" for c in range(len(WAIT_HEADINGS))) + "|")
    for wait in waits:
        print("| " + " | ".join(c.replace("|", "\\|") for c in wait_cells(wait, "≤", "×")) + " |")
    growth = growth_rows(waits)
    if growth:
        print("\n### How the cost grows with the picture\n")
        print("| " + " | ".join(GROWTH_HEADINGS) + " |")
        print("|" + "|".join("---:" if c in (2, 3, 4) else "---" for c in range(len(GROWTH_HEADINGS))) + "|")
        for row in growth:
            print("| " + " | ".join(row) + " |")
    details = [w for w in waits if w.detail]
    if details:
        print("\nNotes:\n")
        for wait in details:
            print(f"- {wait.measure}, {wait.size}: {wait.detail}")
    print()


def main() -> None:
    if len(sys.argv) >= 3 and sys.argv[1] == "table":
        waits_print(waits_read(sys.argv[2]))
        figures = figures_read(sys.argv[2])
        if figures:
            table_print(figures)
    elif len(sys.argv) == 5 and sys.argv[1] == "markdown":
        markdown_print(figures_read(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "svg":
        svg_print(figures_read(sys.argv[2]), sys.argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
