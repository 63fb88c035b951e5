"""Turns the output of all benchmarks into docs/performance.md and its chart."""

import re
import statistics
import sys
import textwrap
from collections import namedtuple
from pathlib import Path

from accuracy import processor
from chart import float_and_double

DOCS = Path(__file__).resolve().parents[2] / "docs"
# Each section's title, and what its benchmarks time.
SECTIONS = {
    "vm": ("Vector mathematics, on 4096 elements", """Arguments are spread evenly over an interval of
each function's own, in `bench/vm_*.cpp`. Debian's SLEEF 3.5 has sinpi and cospi, of 0.506 ulp, but no tanpi and no
functions of degrees: Sind, Cosd, Tand and Tanpi are set beside its functions of radians on the same
numbers, as the label of each says, and are left out of the chart."""),
    "frame": ("The vector frame", """A polynomial of degree 8 on 4096 doubles, in the frame and in
a bare loop; double Exp of one element beside the C library's exp; and double Ln of 4096 zeros under
two error modes; in `bench/vm_frame.cpp`."""),
    "rng": ("Random numbers, 4096 in each call", """Variates of MT19937, and numbers of each generator,
in `bench/rng_dist.cpp` and `bench/rng_generators.cpp`; GSL draws them one call at a time. The Gaussian
lines name their methods: Box–Muller, `QLX_GAUSSIAN_BOX_MULLER`, is the default. A skip is one jump of
2^60 places, beside drawing 10^8 numbers."""),
    "stats": ("Summary statistics", """On normal values of the number of variables and of
observations in the name, 1,000,000 for the sorts, quartiles and quantiles, and 4 variables of 100,000
for the pooled covariance, in `bench/stats.cpp` and `bench/stats_growth.cpp`."""),
    "fit": ("Data fitting", """Constructions take 100,000 points, or the `nx` of the name, for `ny`
functions; searches and interpolations take 1,000,000 random sites, and integrations 10,240 random
pairs of limits, on a natural cubic of 4096 points, or of the points in the name, in `bench/fit_*.cpp`."""),
}
HEAD = """# Performance

Written by `./dev bench` on an {processor}.

Times are nanoseconds for each element, value or site on the thread's clock, or on the wall clock for
work on several threads: the best of five short runs, of at least 4 ms each, in each of three rounds
through the whole list. A ratio says how many times faster we are than a baseline in the same run; for a
vector function, in high accuracy. SLEEF runs its SSE2 forms, of 1 ulp where it has a choice. The C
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


lines = [parse(text) for text in sys.stdin if text.split("/")[0] in SECTIONS]
against_sleef = {line.name: line.ratios["SLEEF SSE2"] for line in lines
                 if "SLEEF SSE2" in line.ratios and not BASICS.match(line.name)}
page = HEAD.format(processor=processor(), count=len(against_sleef),
                   mean=statistics.geometric_mean(against_sleef.values()))
GAMMA = """
sLGamma and dLGamma take {float:.1f} and {double:.1f} times the time of the C library's scalar lgammaf
and lgamma. Both sides go one element at a time, but ours compute in the x87 unit's 80-bit format,
as their routines are specified, carrying a 64-bit significand to the one rounding at the end:
they take more instructions for each element than the C library's, and x87 instructions that
are slower on average than its SSE arithmetic.
"""


def gamma_note(lines):
    libm = {line.name: line.ratios.get("libm") for line in lines}
    if not libm.get("sLGamma") or not libm.get("dLGamma"):
        return ""
    return GAMMA.format(float=1 / libm["sLGamma"], double=1 / libm["dLGamma"])


for section, (title, timed) in SECTIONS.items():
    rows = table(line for line in lines if line.section == section)
    timed = textwrap.fill(" ".join(timed.split()), 105)
    page += f"\n## {title}\n\n{timed}\n\n{rows}\n"
    if section == "vm":
        page += gamma_note(lines)
(DOCS / "performance.md").write_text(page)
chart = float_and_double(against_sleef, "Times faster than SLEEF:", 55, 10)
(DOCS / "performance.svg").write_text(chart)
