#!/usr/bin/python3
"""Writes the speed figures of the pages from the recorded runs; with --check, holds the pages to them.

`./dev bench` records each run of zeb_bench with --record COMMAND [--only REGEX], the run's output on
the standard input, which records it, prints the figures that it puts outside their published ranges
and writes nothing else; tools/reports/beside_numpy.py records its own runs alike. From the records
in tools/reports/records of runs of the whole list this writes docs/performance.md and its charts,
the README's measured section but for its first bullet, which tells of accuracy, and the sentences
of the guides that give speeds. A figure that moves between runs is the range over them; a time is
the least. A run of some benchmarks measures them alone, apart from the rest of the list, and moves
no page. With --check it writes nothing, names each page that differs from what the records give
and each figure that they do not give, and fails if there is one.
"""

import argparse
import difflib
import json
import re
import sys
from pathlib import Path

import figures
import numpy_section
import records
import thread_runs
from bench_runs import FORM_NAMES, SLEEF_FORMS, BenchRuns, sleef_means
from chart import float_and_double
from figures import fill, inverses, listed, moved_figures, runs_of, span, wrapped
from guide_figures import FIGURES
from readme_section import measured_section, spread

ROOT = Path(__file__).resolve().parents[2]
KINDS = ("bench", "numpy", "threads")  # of the records that the pages come from
DOCS = ROOT / "docs"
# Each section's title, and what its benchmarks time.
SECTIONS = {
    "vm": ("Vector mathematics, on 4096 elements", """Arguments are spread evenly over an interval of
each function's own, in `bench/vm_*.cpp`. Debian's SLEEF has sinpi and cospi, of 0.506 ulp, but no
tanpi and no functions of degrees: Sind, Cosd, Tand and Tanpi are set beside its SSE2 functions of
radians on the same numbers, as the label of each says, and are left out of the chart."""),
    "frame": ("The vector frame", """A polynomial of degree 8 on 4096 doubles, in the frame and in
a bare loop; double Exp of one element beside the C library's exp, each in a plain loop of calls,
independent or chained so that each call takes the last one's result, and the time for each call;
and double Ln of 4096 zeros under two error modes; in `bench/vm_frame.cpp`."""),
    "rng": ("Random numbers, 4096 in each call", """Variates of MT19937, and numbers of each generator,
in `bench/rng_dist.cpp` and `bench/rng_generators.cpp`; GSL draws them one call at a time. The
Gaussian lines name their methods: Box–Muller, `QLX_GAUSSIAN_BOX_MULLER`, is the default. A skip is
one jump of 2^60 places, beside drawing 10^8 numbers."""),
    "stats": ("Summary statistics", """On normal values of the number of variables and of
observations in the name, 1,000,000 for the sorts, quartiles and quantiles, and 4 variables of
100,000 for the pooled covariance, in `bench/stats.cpp` and `bench/stats_growth.cpp`."""),
    "fit": ("Data fitting", """Constructions take 100,000 points, or the `nx` of the name, for `ny`
functions; searches and interpolations take 1,000,000 random sites, or the sorted sites of the
name spread over all the points, and integrations 10,240 random pairs of limits, on a natural cubic
of 4096 points, or of the points in the name, in `bench/fit_*.cpp`."""),
}


def parse(text):
    """A line of zeb_bench: its name, our times by label, and each baseline's time and ratio."""
    ours, *baselines = text.split("|")
    name, times = re.split(r"\s{2,}", ours.strip(), maxsplit=1)
    times = re.findall(r"(\S.*?)\s+(\d+\.\d\d)(?:\s+|$)", times)
    found = [re.fullmatch(r"(.*?)\s+([\d.]+)\s+([\d.]+)x", b.strip()).groups() for b in baselines]
    return {"name": name, "ours": {label: float(time) for label, time in times},
            "baselines": {label: [float(time), float(ratio)] for label, time, ratio in found}}


def sleef_version():
    """The version of the SLEEF that the benchmarks were built with, from its header."""
    header = Path("/usr/include/x86_64-linux-gnu/sleef.h").read_text()
    return ".".join(re.search(rf"#define SLEEF_VERSION_{part} (\d+)", header)[1]
                    for part in ("MAJOR", "MINOR", "PATCHLEVEL"))


def record_bench(command, only, log):
    lines = [parse(text) for text in log if text.split("/")[0] in SECTIONS]
    forms = [form for form in SLEEF_FORMS if any(form in line["baselines"] for line in lines)]
    peer = {"SLEEF": sleef_version() if forms else None, "SLEEF forms": forms}
    return records.write("bench", command, only, {"threads": "1, or as the line's label says",
                                                  "peer": peer, "lines": lines})


def table(runs, names):
    rows = ["| | ns | times faster than |", "|---|---|---|"]
    for name in names:
        labels = list(dict.fromkeys(label for line in runs.lines[name] for label in line["ours"]))
        baselines = list(dict.fromkeys(b for line in runs.lines[name] for b in line["baselines"]))
        times = ", ".join(f"{label} {span([line['ours'][label] for line in runs.lines[name] if label in line['ours']])}"
                          for label in labels)
        ratios = ", ".join(f"{label} {span(runs.ratios(name, label))}" for label in baselines)
        rows.append(f"| {name.split('/', 1)[1]} | {times} | {ratios} |")
    return "\n".join(rows)


def fewer_runs(runs, names, count):
    """", but `frame/one element` from 16 of them": the lines that fewer of the runs timed, such as
    those of a benchmark added since, or left out of the runs before a change that moved it."""
    by_count = {}
    for name in names:
        if len(runs.lines[name]) < count:
            by_count.setdefault(len(runs.lines[name]), []).append(name.split("/", 1)[1])
    return "".join(f", but {listed(f'`{name}`' for name in lines)} from {n} of them"
                   for n, lines in sorted(by_count.items()))


GAMMA = """sLGamma and dLGamma take {float} and {double} times the time of the C library's scalar
lgammaf and lgamma. Both sides go one element at a time, but ours compute in the x87 unit's 80-bit
format, as their routines are specified, carrying a 64-bit significand to the one rounding at the
end: they take more instructions for each element than the C library's, and x87 instructions that
are slower on average than its SSE arithmetic."""


def performance_page(runs, numpy_records, thread_records, machine):
    bench = runs.records_of("vm")[-1]
    means = sleef_means(runs)
    forms = listed(FORM_NAMES[form] for form in means)
    mean_text = "; ".join(f"beside its {FORM_NAMES[form]} forms {span(m['s'])} in float and "
                          f"{span(m['d'])} in double" for form, m in means.items())
    page = f"""# Performance

Written by `tools/reports/performance.py` from the runs recorded in `tools/reports/records`, each
with its command, on an {records.described(machine)},
{records.held(runs.records + numpy_records)}. Each section names its runs, which are those of the whole
list: a run of some benchmarks alone is recorded and compared with these figures, but moves none.
{spread(runs)}

Times are nanoseconds for each element, value or site on the thread's clock, or on the wall clock
for work on several threads: the best of five short runs, of at least 4 ms each, in each of three
rounds through the whole list, given as the range over the runs. A ratio says how many times
faster we are than a baseline in the same run, for a vector function in high accuracy, and is given
as the range over the runs. SLEEF {bench['peer']['SLEEF']} runs its forms for {forms}, those that
this processor has, of 1 ulp where it has a choice: the module keeps to SSSE3, and takes two doubles
or four floats a register where SLEEF's AVX2 forms take twice and its AVX-512 forms four times as
many. The C library is free to use this processor's fused multiply-add, which the module never does.

Every function of the module starts a line of 64 bytes, so that where a kernel's loops fall within
the lines of the instruction cache, and so its speed, depends on its own code alone and not on what
is linked before it. `./dev bench shifted` holds that: it builds the module again with code linked
ahead of its own, enough to move every function to the next line unless `ZEB_CODE_AHEAD` names
another count of bytes (`ZEB_CODE_AHEAD=2096 ./dev bench shifted` moves each half a page and a line
on, to another place in its page), times every vector function of both builds in one process, and
fails where a form moves in both of two runs by more than a twentieth in a call of 4096 or 10^6
elements, or by more than a fifth in a strided call of 63. The benchmarks call each place of a
form's arrays from a call site of their own: the branch predictors tell branches apart by the low
bits of their addresses, so a short call's time can hang on where its caller's call lies against
the form's own branches. A few files start their loops elsewhere than the
compiler would, where that measures faster: `./dev bench aligned` builds the module once more with
their loops where the compiler puts them and times their forms in both builds alike, and
[the developers' record](developers/old-commits.md) gives what each setting gains.

![High accuracy against SLEEF's SSE2 forms](performance.svg)

The chart gives the least ratio over the runs beside SLEEF's SSE2 forms. Over the
{means['SLEEF SSE2']['count']} transcendental functions and roots of the chart, in each precision
that SLEEF has them, the geometric mean of the ratios is, {mean_text}.
"""
    for section, (title, timed) in SECTIONS.items():
        names = runs.section(section)
        if not names:
            continue
        section_records = runs.records_of(section)
        page += f"\n## {title}\n\n{timed} From {runs_of(section_records)}" \
                f"{fewer_runs(runs, names, len(section_records))}.\n\n{table(runs, names)}\n"
        if section == "vm" and runs.ratios("vm/sLGamma", "libm"):
            page += "\n" + GAMMA.format(float=span(inverses(runs.ratios("vm/sLGamma", "libm")), 1),
                                        double=span(inverses(runs.ratios("vm/dLGamma", "libm")), 1))
            page += "\n"
    page += thread_runs.section(thread_records)
    numpy_text, numpy_chart = numpy_section.section(numpy_records, machine) \
        if numpy_records else ("", None)
    page = wrapped(page + "\n" + numpy_text)
    per_run = runs.against_sleef("SLEEF SSE2")
    least = {name: min(ratios[name] for ratios in per_run if name in ratios) for name in per_run[0]}
    chart = float_and_double(least, "Times faster than SLEEF's SSE2 forms, least of the runs:", 55, 10)
    return page, {"performance.svg": chart, "performance-numpy.svg": numpy_chart}


def readme(text, runs, numpy_records, machine):
    """The README with its measured section written again, but for its first bullet."""
    head, rest = text.split("\n## Measured\n", 1)
    section, tail = (rest.split("\n## ", 1) + [""])[:2]
    bullets = re.split(r"\n(?=- )", section.strip("\n"))
    accuracy = next(bullet for bullet in bullets if bullet.startswith("- ")).strip("\n")
    written = measured_section(runs, numpy_section.main_and_held(numpy_records), machine, accuracy)
    return head + "\n## Measured\n\n" + written.strip("\n") + "\n" + ("\n## " + tail if tail else "")


def guides(pages, runs):
    """Puts each guide's figures in its sentence; returns what could not be placed."""
    missing = []
    for name, figure in FIGURES.items():
        try:
            values = figure.compute(runs)
        except (KeyError, IndexError, ValueError) as error:
            missing.append(f"{figure.page}: the records give no {name} figures ({error!r})")
            continue
        pages[figure.page], found = fill(pages[figure.page], figure.template, values)
        if not found:
            missing.append(f"{figure.page}: no sentence reads {figure.template!r}")
    return missing


def written_pages(bench_records, numpy_records, thread_records):
    """Every page that these records decide, as it should read, and what could not be placed."""
    runs = BenchRuns(bench_records)
    if not runs.records_of("vm") or not numpy_section.main_and_held(numpy_records)[0].records:
        return {}, ["tools/reports/records holds no run of the vector benchmarks, or none beside "
                    "numpy as it dispatches here, from which the figures come"]
    machine = runs.records[-1]["machine"]
    page, charts = performance_page(runs, numpy_records, thread_records, machine)
    pages = {"docs/performance.md": page}
    pages |= {f"docs/{name}": chart for name, chart in charts.items() if chart}
    pages["README.md"] = readme((ROOT / "README.md").read_text(), runs, numpy_records, machine)
    for guide in {figure.page for figure in FIGURES.values()}:
        pages[guide] = (ROOT / guide).read_text()
    missing = guides(pages, runs)
    machines = {record["machine"]["processor"] for record in runs.records + numpy_records}
    if len(machines) > 1:
        missing.append(f"the records come from {listed(sorted(machines))}: keep those of one machine")
    return pages, missing


def published_pages():
    """The pages as the records of whole runs decide them."""
    return written_pages(*(records.whole(records.load(kind)) for kind in KINDS))


def held():
    """For the prose check: each page that the records decide, as written, its figures marked."""
    with figures.marking():
        pages, _ = published_pages()
        return {name: [figures.held_tables(text)] for name, text in pages.items()
                if name.endswith(".md")}


def report_moved(path):
    """Prints each figure that the run recorded at the path puts outside its published range: the
    pages as the records give them with the run counted, beside the pages without it."""
    new = json.loads(path.read_text())
    before = {kind: [record for record in records.whole(records.load(kind)) if record != new]
              for kind in KINDS}
    after = before | {new["kind"]: before[new["kind"]] + [new]}
    published, _ = written_pages(*(before[kind] for kind in KINDS))
    pages, _ = written_pages(*(after[kind] for kind in KINDS))
    moved = [line for name, text in published.items() if name.endswith(".md") and name in pages
             for line in moved_figures(name, text, pages[name])]
    figures.print_moved(new, moved)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", metavar="COMMAND",
                        help="only record the output of zeb_bench on the standard input, run by "
                        "COMMAND, and print the figures that it puts outside their ranges")
    parser.add_argument("--only", metavar="REGEX", help="with --record: the benchmarks were those "
                        "that the regular expression chose, not the whole list")
    parser.add_argument("--check", action="store_true", help="write nothing; fail where a page "
                        "and the records disagree")
    arguments = parser.parse_args()
    if arguments.record:
        report_moved(record_bench(arguments.record, arguments.only, sys.stdin))
        return
    pages, missing = published_pages()
    stale = [path for path, text in pages.items() if (ROOT / path).read_text() != text]
    if arguments.check:
        for path in stale:
            print(f"{path} does not give the figures of the records, which "
                  "tools/reports/performance.py writes:", file=sys.stderr)
            differences = difflib.unified_diff((ROOT / path).read_text().splitlines(),
                                               pages[path].splitlines(), "page", "records", n=0,
                                               lineterm="")
            print("\n".join(list(differences)[2:14]), file=sys.stderr)
        for line in missing:
            print(line, file=sys.stderr)
        sys.exit(1 if stale or missing else 0)
    for path in stale:
        (ROOT / path).write_text(pages[path])
    for line in missing:
        print(line, file=sys.stderr)
    sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
