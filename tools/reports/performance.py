"""Turns the output of all benchmarks into docs/performance.md and its chart."""

import re
import statistics
import sys
from collections import namedtuple
from pathlib import Path

from accuracy import processor

DOCS = Path(__file__).resolve().parents[2] / "docs"
SECTIONS = {
    "vm": "Vector mathematics, on 4096 elements",
    "frame": "The vector frame",
    "rng": "Random numbers",
    "stats": "Summary statistics",
    "fit": "Data fitting",
}
HEAD = """# Performance

Written by `./dev bench` on an {processor}.

Times are nanoseconds for each element, value or site: the best of five short runs in each of three
rounds through the whole list. A ratio says how many times faster we are than a baseline in the same run;
for a vector function, in high accuracy. SLEEF runs its SSE2 forms, of 1 ulp where it has a choice. The C
library is free to use this processor's fused multiply-add, which the module never does.

![High accuracy against SLEEF](performance.svg)

Over the {count} transcendental functions and roots of the chart, the geometric mean is {mean:.1f}.
"""
BASICS = re.compile(r".(Abs|Ceil|Round|Modf|Fmax|NextAfter|Fmod|Remainder|Logb)$")

Line = namedtuple("Line", "section name ours ratios")


def parse(text):
    ours, *baselines = text.split("|")
    title, times = re.split(r"\s{2,}", ours.strip(), maxsplit=1)
    ratios = [re.fullmatch(r"(.*?)\s+[\d.]+\s+([\d.]+)x", b.strip()).groups() for b in baselines]
    times = re.findall(r"(\S.*?)\s+(\d+\.\d\d)(?:\s+|$)", times)
    return Line(*title.split("/", 1), times, {label: float(ratio) for label, ratio in ratios})


def table(lines):
    rows = ["| | ns | times faster than |", "|---|---|---|"]
    for line in lines:
        times = ", ".join(f"{label} {time}" for label, time in line.ours)
        ratios = ", ".join(f"{label} {ratio:.2f}" for label, ratio in line.ratios.items())
        rows.append(f"| {line.name} | {times} | {ratios} |")
    return "\n".join(rows)


def chart(ratios):
    """Two bars for each function, float above double, cut off at the right edge."""
    left, unit, limit, step = 80, 55, 10, 24
    names = list(dict.fromkeys(name[1:] for name in ratios))
    height = 50 + step * len(names)
    parts = ['<rect width="100%" height="100%" fill="white"/>',
             f'<text x="{left}" y="16">Times faster than SLEEF: <tspan fill="#d95f02">float</tspan>,'
             ' <tspan fill="#1f5fa8">double</tspan></text>']
    for row, name in enumerate(names):
        top = 30 + step * row
        parts.append(f'<text x="{left - 6}" y="{top + 14}" text-anchor="end">{name}</text>')
        for letter, colour, y in ("s", "#d95f02", top), ("d", "#1f5fa8", top + 10):
            if ratio := ratios.get(letter + name):
                width = unit * min(ratio, limit)
                parts.append(f'<rect x="{left}" y="{y}" width="{width:.0f}" height="9" fill="{colour}"/>'
                             f'<text x="{left + width + 4:.0f}" y="{y + 8}" font-size="9">{ratio:.1f}</text>')
    parts.append(f'<path d="M{left + unit} 26V{height - 20}" stroke="black" stroke-dasharray="3"/>'
                 f'<text x="{left + unit}" y="{height - 6}" text-anchor="middle">1</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + unit * limit + 40}" height="{height}"'
            ' font-family="sans-serif" font-size="12">\n' + "\n".join(parts) + "\n</svg>\n")


lines = [parse(text) for text in sys.stdin if text.split("/")[0] in SECTIONS]
against_sleef = {line.name: line.ratios["SLEEF"] for line in lines
                 if "SLEEF" in line.ratios and not BASICS.match(line.name)}
page = HEAD.format(processor=processor(), count=len(against_sleef),
                   mean=statistics.geometric_mean(against_sleef.values()))
for section, title in SECTIONS.items():
    page += f"\n## {title}\n\n{table(line for line in lines if line.section == section)}\n"
(DOCS / "performance.md").write_text(page)
(DOCS / "performance.svg").write_text(chart(against_sleef))
