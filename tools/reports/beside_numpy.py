"""Times the module beside numpy and scipy in one run, and writes their section of docs/performance.md.

Our side runs in `zeb_bench --serve`, which this script asks for one case at a time: each case is
timed for numpy or scipy here and then for us there, in a few rounds through the whole list, and keeps
its best. The same points also give numpy's errors beside ours, against mpmath.
"""

import ctypes
import itertools
import json
import math
import os
import re
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import mpmath
import numpy as np
import scipy.interpolate
import scipy.special

from accuracy import cell as error_cell, processor
from chart import float_and_double

ROOT = Path(__file__).resolve().parents[2]
DOCS = ROOT / "docs"
BUILD = ROOT / "build"
ROUNDS = 3
SAMPLE_SECONDS, LONG = 0.004, 0.05
HEADING = "## Beside numpy and scipy"
DATA_SETS, LONGEST_LEARNT = 4, 10**6
# Four threads are timed beside one, unless --one-thread says that the run is held to processors that
# other work shares, on which a team of threads would wait for its slowest member.
FOUR_THREADS = "--one-thread" not in sys.argv[1:]

# name, numpy's function, intervals of the arguments, and mpmath's, for the errors.
FUNCTIONS = [
    ("Exp", np.exp, [(-80, 80)], mpmath.exp),
    ("Ln", np.log, [(1e-3, 1e3)], mpmath.log),
    ("Sin", np.sin, [(-100, 100)], mpmath.sin),
    ("Cos", np.cos, [(-100, 100)], mpmath.cos),
    ("Tan", np.tan, [(-100, 100)], mpmath.tan),
    ("Atan2", np.arctan2, [(-10, 10), (-10, 10)], mpmath.atan2),
    ("Pow", np.power, [(0.1, 10), (-30, 30)], mpmath.power),
    ("Erf", scipy.special.erf, [(-5, 5)], mpmath.erf),
    ("Cbrt", np.cbrt, [(-1e3, 1e3)], lambda x: mpmath.sign(x) * mpmath.cbrt(abs(x))),
    ("Hypot", np.hypot, [(-1e3, 1e3), (-1e3, 1e3)], mpmath.hypot),
    ("Sqrt", np.sqrt, [(0, 1e3)], mpmath.sqrt),
]
SIZES = [10**3, 10**5, 10**6, 10**7]
ACCURACIES = ["HA", "LA", "EP"]
SUFFIXES = {"HA": ("_HA", "_HA"), "LA": ("_21", "_50"), "EP": ("_11", "_26")}
TYPES = {"s": np.float32, "d": np.float64}


class Ours:
    """The benchmark program, serving one request at a time."""

    def __init__(self):
        self.process = subprocess.Popen([BUILD / "bin" / "zeb_bench", "--serve"], text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def time(self, request, items, threads):
        self.process.stdin.write(f"{threads} {items} {request}\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer == "unknown":
            sys.exit(f"zeb_bench cannot serve {request}")
        return float(answer)


def best_seconds(work):
    """The best of a few samples, each of enough runs to last a few milliseconds; of fewer for work
    that lasts longer than that, as zeb_bench does."""
    start = time.perf_counter()
    work()
    once = time.perf_counter() - start
    runs = max(1, int(SAMPLE_SECONDS / max(once, 1e-9)))
    best = math.inf
    for _ in range(5 if once < LONG else 2):
        start = time.perf_counter()
        for _ in range(runs):
            work()
        best = min(best, (time.perf_counter() - start) / runs)
    return best


class Case:
    """One line: numpy's or scipy's work, and our requests for it, each on one thread and on four."""

    def __init__(self, section, name, items, prepare, requests, threaded=False):
        self.section, self.name, self.items, self.prepare = section, name, items, prepare
        self.requests, self.threaded = requests, threaded and FOUR_THREADS
        self.theirs = math.inf
        self.ours = {(label, threads): math.inf for label in requests
                     for threads in ((1, 4) if self.threaded else (1,))}

    def run(self, ours):
        work = self.prepare()
        self.theirs = min(self.theirs, best_seconds(work) * 1e9 / self.items)
        del work
        for label, threads in self.ours:
            time_ = ours.time(self.requests[label], self.items, threads)
            self.ours[label, threads] = min(self.ours[label, threads], time_)

    def ratio(self, label="HA", threads=1):
        return self.theirs / self.ours[label, threads]

    def results(self):
        ours = [[label, threads, time_] for (label, threads), time_ in self.ours.items()]
        return {"section": self.section, "name": self.name, "items": self.items,
                "threaded": self.threaded, "theirs": self.theirs, "ours": ours}

    @classmethod
    def from_results(cls, section, name, items, threaded, theirs, ours):
        case = cls(section, name, items, None, {}, threaded)
        case.theirs = theirs
        case.ours = {(label, threads): time_ for label, threads, time_ in ours}
        return case


def spread(dtype, interval, count, seed):
    return np.random.default_rng(seed).uniform(*interval, count).astype(dtype)


def vector_cases():
    cases = []
    for name, function, intervals, _ in FUNCTIONS:
        for letter, dtype in TYPES.items():
            for n in SIZES:
                def prepare(function=function, intervals=intervals, dtype=dtype, n=n):
                    arguments = [spread(dtype, interval, n, seed + 1)
                                 for seed, interval in enumerate(intervals)]
                    result = np.empty(n, dtype)
                    return lambda: function(*arguments, out=result)
                limits = " ".join(f"{low} {high}" for low, high in intervals)
                requests = {accuracy: f"vm {letter}{name} {accuracy} {n} {limits}"
                            for accuracy in ACCURACIES}
                cases.append(Case("vm", f"{letter}{name} {n:.0e}", n, prepare, requests))
    return cases


# Our laws, and the names of their lines. numpy draws its Gaussian variates by a ziggurat.
LAWS = {"uniform": "uniform", "box-muller": "gaussian, Box-Muller", "inverse": "gaussian, inverse",
        "multinomial": "multinomial"}


def draws(law, n):
    def prepare():
        generator = np.random.Generator(np.random.MT19937(1))
        if law == "multinomial":
            equal = np.full(5, 0.2)
            return lambda: generator.multinomial(10, equal, size=n)
        result = np.empty(n)
        draw = generator.random if law == "uniform" else generator.standard_normal
        return lambda: draw(out=result)
    return Case("rng", f"MT19937 {LAWS[law]} {n:.0e}", n, prepare, {"ours": f"rng {law} {n}"})


def normal(shape, seed=7):
    return np.random.default_rng(seed).standard_normal(shape)


def in_turn(n, make):
    """Work that goes round several sets of data, made by make(seed), as zeb_bench does for work
    whose branches follow the values: the processor learns those of a few thousand values that come
    again and again, as they would not in use. One set is enough once it is too long to be learnt."""
    works = [make(seed) for seed in range(DATA_SETS if n <= LONGEST_LEARNT else 1)]
    turns = itertools.cycle(works)
    return lambda: next(turns)()


def moments(what, p, n, layout):
    def prepare():
        x = normal((n, p) if layout == "obs" else (p, n))
        axis = 0 if layout == "obs" else 1
        if what == "mean":
            return lambda: x.mean(axis=axis)
        return lambda: (x.mean(axis=axis), x.var(axis=axis, ddof=1))
    name = f"{'mean' if what == 'mean' else 'mean and variance'} {p}x{n:.0e} by {layout}"
    return Case("stats", name, p * n, prepare, {"ours": f"stats {what} {p} {n} {layout}"},
                threaded=True)


def order_statistic(what, n):
    def one_set(seed):
        x = normal(n, 7 + seed)
        if what == "quartiles":
            return lambda: np.quantile(x, [0.5, 0.25, 0.75])
        return lambda: np.median(x)

    def prepare():
        return in_turn(n, one_set)
    label = "quartiles, np.quantile" if what == "quartiles" else "weighted median, np.median"
    return Case("stats", f"{label} {n:.0e}", n, prepare, {"ours": f"stats {what} {n}"},
                threaded=True)


def partition(n, seed=0):
    steps = np.random.default_rng(2 * seed + 3).uniform(0.5, 1.5, n)
    steps[0] = 0
    return np.cumsum(steps), np.random.default_rng(2 * seed + 4).uniform(0.5, 1.5, n)


def construction(spline, n):
    """interp1d is told that its points are sorted, and so only checks and keeps its arrays, where
    our linear spline computes the line of each cell."""
    def one_set(seed):
        x, y = partition(n, seed)
        if spline == "linear":
            return lambda: scipy.interpolate.interp1d(x, y, assume_sorted=True)
        if spline == "natural":
            return lambda: scipy.interpolate.CubicSpline(x, y, bc_type="natural")
        return lambda: scipy.interpolate.Akima1DInterpolator(x, y)

    def prepare():
        return in_turn(n, one_set)
    return Case("fit", f"{spline} construction {n:.0e}", n, prepare,
                {"ours": f"fit {spline} {n}"}, threaded=True)


EVALUATIONS = {"interpolate": "interpolate", "integrate": "integrate",
               "interpolate-linear": "linear interpolation, np.interp"}


def evaluation(what, n, points):
    """At n random sites, or over n pairs of limits some ten points apart, on a spline of the given
    points, a natural cubic or for np.interp a linear one."""
    def one_set(x, y, spline, seed):
        sites = np.random.default_rng(2 * seed + 5).uniform(0, x[-1], n)
        if what == "interpolate-linear":
            return lambda: np.interp(sites, x, y)
        if what == "interpolate":
            return lambda: spline(sites)
        ends = sites + np.random.default_rng(2 * seed + 6).uniform(0, 10, n)

        def integrate():
            antiderivative = spline.antiderivative()
            return antiderivative(ends) - antiderivative(sites)
        return integrate

    def prepare():
        x, y = partition(points)
        spline = None if what == "interpolate-linear" else \
            scipy.interpolate.CubicSpline(x, y, bc_type="natural")
        return in_turn(n, lambda seed: one_set(x, y, spline, seed))
    return Case("fit", f"{EVALUATIONS[what]} {n:.0e} on {points:.0e} points", n, prepare,
                {"ours": f"fit {what} {n} {points}"}, threaded=True)


SITES = 10**5


def other_cases():
    cases = [draws(law, 10**6) for law in ("uniform", "box-muller", "inverse")]
    cases += [moments(what, 16, 10**6, "var") for what in ("mean", "meanvar")]
    cases += [moments(what, 64, 10**5, "obs") for what in ("mean", "meanvar")]
    for n in (10**4, 10**5, 10**6, 10**7):
        cases.append(draws("multinomial", n))
        cases += [order_statistic(what, n) for what in ("quartiles", "wmedian")]
        cases += [construction(spline, n) for spline in ("linear", "natural", "akima")]
        cases += [evaluation(what, SITES, n) for what in EVALUATIONS]
    return cases


def processors_busy():
    """User and system time over wall time of a program that calls only vector functions."""
    requests = "".join(f"1 {n} vm d{name} HA {n} " + " ".join(f"{a} {b}" for a, b in intervals) + "\n"
                       for name, _, intervals, _ in FUNCTIONS for n in (10**5,))
    start = time.perf_counter()
    process = subprocess.Popen([BUILD / "bin" / "zeb_bench", "--serve"], text=True,
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    process.stdin.write(requests * 3)
    process.stdin.close()
    _, _, usage = os.wait4(process.pid, 0)
    return (usage.ru_utime + usage.ru_stime) / (time.perf_counter() - start)


def errors():
    """The largest error in ulps of numpy and of each of our accuracies, on the same points."""
    module = ctypes.CDLL(str(BUILD / "lib" / "libzeb_kernel.so"))
    rows = []
    for name, function, intervals, exact in FUNCTIONS:
        for letter, dtype in TYPES.items():
            arguments = [spread(dtype, interval, 2000, seed + 11)
                         for seed, interval in enumerate(intervals)]
            results = {"numpy": function(*arguments).astype(dtype)}
            for accuracy in ACCURACIES:
                entry = getattr(module, f"_arq{letter}{name}{SUFFIXES[accuracy][letter == 'd']}")
                result = np.empty(2000, dtype)
                entry(ctypes.c_int32(2000), *(a.ctypes.data_as(ctypes.c_void_p) for a in arguments),
                      result.ctypes.data_as(ctypes.c_void_p))
                results[accuracy] = result
            rows.append((f"{letter}{name}", largest_errors(exact, arguments, results, dtype)))
    return rows


def largest_errors(exact, arguments, results, dtype):
    digits = np.finfo(dtype).nmant + 1
    worst = dict.fromkeys(results, 0.0)
    with mpmath.workprec(2 * digits + 20):
        for i in range(len(arguments[0])):
            reference = exact(*(mpmath.mpf(float(a[i])) for a in arguments))
            if reference == 0:
                continue
            exponent = math.frexp(float(reference))[1]
            ulp = mpmath.ldexp(1, exponent - digits)
            for label, result in results.items():
                error = abs(mpmath.mpf(float(result[i])) - reference) / ulp
                worst[label] = max(worst[label], float(error))
    return worst


SUPERSCRIPTS = str.maketrans("0123456789", "⁰¹²³⁴⁵⁶⁷⁸⁹")


def listed(figures):
    """Figures in the order of their sizes: "0.12, 0.17, 0.30 and 0.54"."""
    texts = [figure if isinstance(figure, str) else f"{figure:.2f}" for figure in figures]
    return ", ".join(texts[:-1]) + " and " + texts[-1]


def cell(nanoseconds):
    return f"{nanoseconds:.2f}" if nanoseconds < 100 else f"{nanoseconds:.0f}"


def vector_table(cases):
    rows = ["| | elements | numpy ns | HA ns | LA ns | EP ns | times faster: HA | LA | EP |",
            "|---|---|---|---|---|---|---|---|---|"]
    for case in cases:
        name, size = case.name.split()
        times = " | ".join(cell(case.ours[a, 1]) for a in ACCURACIES)
        ratios = " | ".join(f"{case.ratio(a):.2f}" for a in ACCURACIES)
        rows.append(f"| {name} | {size} | {cell(case.theirs)} | {times} | {ratios} |")
    return "\n".join(rows)


def other_table(cases):
    if not any(case.threaded for case in cases):
        rows = ["| | numpy or scipy ns | ours ns | times faster |", "|---|---|---|---|"]
        rows += [f"| {case.name} | {cell(case.theirs)} | {cell(case.ours['ours', 1])} "
                 f"| {case.ratio('ours'):.2f} |" for case in cases]
        return "\n".join(rows)
    rows = ["| | numpy or scipy ns | ours ns, 1 thread | 4 threads | times faster: 1 thread | 4 |",
            "|---|---|---|---|---|---|"]
    for case in cases:
        four = (cell(case.ours["ours", 4]), f"{case.ratio('ours', 4):.2f}") if case.threaded \
            else ("", "")
        rows.append(f"| {case.name} | {cell(case.theirs)} | {cell(case.ours['ours', 1])} | {four[0]} "
                    f"| {case.ratio('ours'):.2f} | {four[1]} |")
    return "\n".join(rows)


def sized(name):
    """A line's name without its size, its last power of ten from 1e4 to 1e7, and that size."""
    sizes = list(re.finditer(r"1e\+0[4-7]", name))
    if not sizes:
        return None, None
    size = sizes[-1]
    label = re.sub(r", np\.\w+", "", name[:size.start()].rstrip() + name[size.end():])
    return label.removesuffix(" on points"), size[0]


def flatness_table(cases):
    """ns per item at each size, and the largest size's over the smallest's."""
    grouped = {}
    for case in cases:
        label, size = sized(case.name)
        if size:
            grouped.setdefault(label, {})[size] = case.ours["ours", 1]
    rows = ["| ours, 1 thread, by values, draws or points | 1e4 | 1e5 | 1e6 | 1e7 | 1e7 over 1e4 |",
            "|---|---|---|---|---|---|"]
    for name, sizes in grouped.items():
        if len(sizes) == 4:
            ratio = sizes["1e+07"] / sizes["1e+04"]
            times = " | ".join(cell(t) for t in sizes.values())
            rows.append(f"| {name} | {times} | {ratio:.2f} |")
    return "\n".join(rows)


def error_table(rows):
    lines = ["| | numpy | HA | LA | EP |", "|---|---|---|---|---|"]
    for name, worst in rows:
        if abs(worst["numpy"] - worst["HA"]) < 0.05:
            continue
        digits = 24 if name[0] == "s" else 53
        errors_ = " | ".join(error_cell(worst[k], digits) for k in ("numpy", *ACCURACIES))
        lines.append(f"| {name} | {errors_} |")
    return "\n".join(lines)


def chart(cases):
    """Times faster than numpy on 1e5 elements in high accuracy."""
    ratios = {case.name.split()[0]: case.ratio() for case in cases if case.items == 10**5}
    ordered = {letter + name: ratios[letter + name] for name, *_ in FUNCTIONS for letter in TYPES}
    return float_and_double(ordered, "Times faster than numpy, 100,000 elements:", 40, 15)


def measure_only(pattern):
    """The cases whose names match, in every round, printed as the page's rows; nothing is written."""
    cases = [case for case in vector_cases() + other_cases() if re.search(pattern, case.name)]
    if not cases:
        sys.exit(f"no case matches {pattern}")
    ours = Ours()
    for _ in range(ROUNDS):
        for case in cases:
            case.run(ours)
    ours.process.stdin.close()
    ours.process.wait()
    vector = [case for case in cases if case.section == "vm"]
    other = [case for case in cases if case.section != "vm"]
    print("\n\n".join(table(group) for group, table in ((vector, vector_table), (other, other_table))
                       if group))


def measure():
    """Every case in every round, then the processors kept busy and the errors."""
    load_before = os.getloadavg()[0]
    cases = vector_cases() + other_cases()
    ours = Ours()
    for round_ in range(ROUNDS):
        for case in cases:
            case.run(ours)
        print(f"round {round_ + 1} of {ROUNDS} done", file=sys.stderr)
    ours.process.stdin.close()
    ours.process.wait()
    return {"cases": [case.results() for case in cases], "busy": processors_busy(),
            "load": [load_before, os.getloadavg()[0]], "errors": errors(),
            "processors": len(os.sched_getaffinity(0))}


def write_page(results):
    cases = [Case.from_results(**case) for case in results["cases"]]
    vector = [case for case in cases if case.section == "vm"]
    other = [case for case in cases if case.section != "vm"]
    (load_before, load_after), busy, worst = results["load"], results["busy"], results["errors"]
    held = results.get("processors", os.cpu_count())
    runner = "`./dev bench numpy`" if not any(case.threaded for case in other) else \
        "`tools/reports/beside_numpy.py`, which `./dev bench numpy` runs with `--one-thread`,"
    threads = "numpy and scipy run these routines on one thread, so its time stands beside both of ours."
    if held < os.cpu_count():
        threads = f"The run was held to {held} of them by `taskset`. " + (
            threads if any(case.threaded for case in other) else
            "Each side ran on one thread: on processors that other work shares, a team of threads "
            "waits for its slowest member.")
    by_name = {case.name: case for case in cases}
    sizes = ("1e+04", "1e+05", "1e+06", "1e+07")

    def their_time(name, label="ours"):
        """Our time over numpy's or scipy's, on one thread, at each size."""
        return [1 / by_name[name.format(n)].ratio(label) for n in sizes]
    sqrt = {t: [1 / by_name[f"{t}Sqrt {n:.0e}"].ratio() for n in SIZES] for t in "sd"}
    median = sorted(their_time("weighted median, np.median {}"))
    quartiles = sorted(their_time("quartiles, np.quantile {}"))
    multinomial = sorted(their_time("MT19937 multinomial {}"))
    gaussian = {law: 1 / by_name[f"MT19937 gaussian, {law} 1e+06"].ratio("ours")
                for law in ("Box-Muller", "inverse")}
    interpolate, integrate, natural, akima, linear, np_interp = (
        their_time(name) for name in (
            "interpolate 1e+05 on {} points", "integrate 1e+05 on {} points",
            "natural construction {}", "akima construction {}", "linear construction {}",
            "linear interpolation, np.interp 1e+05 on {} points"))
    section = f"""{HEADING}

Written by {runner} on an {processor()}, with numpy {np.__version__} and scipy
{scipy.__version__} from Debian: each case is timed for numpy or scipy and then for us, in {ROUNDS} rounds
through the whole list, and keeps the best of five short runs (of two past 50 ms); times are wall-clock nanoseconds for each
element, value, point or site, and a ratio says how many times faster we are. The machine was shared:
its load average was {load_before:.1f} when the run began and {load_after:.1f} when it ended, on
{os.cpu_count()} processors. {threads} A program that calls only vector functions kept {busy:.2f}
processors busy.

Both sides read the same kind of memory: numpy's arrays of 4 MiB or more lie on huge pages where the
system grants them on request, as this one does, and `zeb_bench` places ours alike. Work whose branches
follow the values goes round {DATA_SETS} sets of data, on both sides, up to {LONGEST_LEARNT:,} values or
points: the processor learns the branches of one set that comes again and again, as it would not in use.

![Times faster than numpy](performance-numpy.svg)

Below, a figure is our time on one thread over numpy's or scipy's, lower being faster, and a list of
four gives it at 10,000, 100,000, 1,000,000 and 10,000,000 values, draws or points.

Gaussian variates, a million at a time from MT19937, take {gaussian["Box-Muller"]:.2f} of the time of
numpy's ziggurat by Box–Muller, `QLX_GAUSSIAN_BOX_MULLER`, the default, and {gaussian["inverse"]:.2f}
by inversion, `QLX_GAUSSIAN_INVERSE`. A natural cubic spline takes {listed(natural)} of the time of
scipy's CubicSpline to build, and Akima's {listed(akima)} of Akima1DInterpolator's. On a natural cubic
spline, 100,000 random sites take {listed(interpolate)} of scipy's time to interpolate as the spline has
more points, and 100,000 integrals {listed(integrate)}. A linear spline takes {listed(linear)} times the
time of interp1d to build, which is told that the points are sorted and so only checks and keeps the
arrays, where ours computes the line of each cell; 100,000 random sites then take {listed(np_interp)} of
the time of np.interp on the same points.

Three of the slower cases are kept as they are. Sqrt computes without a square-root instruction, and
takes {listed(sqrt["s"])} (float) and {listed(sqrt["d"])} (double) times the time of numpy's, which uses
the instruction, at {listed([f"10{str(len(str(n)) - 1).translate(SUPERSCRIPTS)}" for n in SIZES])}
elements. The weighted median sorts its pairs
of values and weights, and with equal weights takes {median[0]:.1f} to {median[-1]:.1f} times the time
of np.median: the plain median is cheaper from Quantiles. Those take two selections for each order,
{quartiles[0]:.1f} to {quartiles[-1]:.1f} times the time of np.quantile for the three quartiles, from
10,000 to 10,000,000 values. Multinomial draws of 10 trials in 5 equally likely categories take
{multinomial[0]:.1f} to {multinomial[-1]:.1f} times the time of numpy's.

### Vector functions

{vector_table(vector)}

### Random numbers, statistics and fitting

{other_table(other)}

### Cost as the size grows

Every routine here takes its scratch from the core on each call. The core keeps released large blocks
for the next call, so none of them waits on fresh pages. The weighted median sorts, so its cost for
each value grows with the logarithm of their count, which is 1.75 times as large at 10,000,000 as at
10,000. The rest is the caches': 10,000 values fit in the second level, 100,000 do not. Quartiles
copy the values once and select in the copy; at 10,000,000 values the copy costs about 1 ns a value.
On a single set of 10,000 values timed again and again they took 10 ns a value, since the processor had
learnt the branches of their selections. Interpolation and integration take 100,000 sites or pairs of
limits on a spline of the column's points, whose pieces leave the caches as it grows.

{flatness_table(other)}

### Errors on the same points

The largest error in ulps on 2,000 of the points above, against mpmath, where numpy's differs from our
high accuracy by more than 0.05.

{error_table(worst)}
"""
    section = "\n\n".join(paragraph if paragraph[0] in "#|!" else textwrap.fill(paragraph, 105)
                           for paragraph in section.split("\n\n"))
    page = (DOCS / "performance.md").read_text()
    page = page.split(f"\n{HEADING}\n")[0].rstrip("\n") + "\n\n" + section
    (DOCS / "performance.md").write_text(page)
    (DOCS / "performance-numpy.svg").write_text(chart(vector))


# With --page, only the page is written again, from the results of the last run; with --only REGEX,
# the cases whose names match are measured and printed, and the page is left as it is. --one-thread
# times our side on one thread alone.
if __name__ == "__main__":
    saved = BUILD / "numpy.json"
    arguments = [argument for argument in sys.argv[1:] if argument != "--one-thread"]
    if arguments[:1] == ["--only"] and len(arguments) == 2:
        measure_only(arguments[1])
        sys.exit()
    if arguments not in ([], ["--page"]):
        sys.exit("usage: beside_numpy.py [--one-thread] [--page | --only REGEX]")
    if arguments != ["--page"]:
        saved.write_text(json.dumps(measure(), indent=1))
    write_page(json.loads(saved.read_text()))
