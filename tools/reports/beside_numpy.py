#!/usr/bin/python3
"""Times the module beside numpy and scipy in one run, and records it in tools/reports/records.

Our side runs in `zeb_bench --serve`, which `./dev bench` builds and this script asks for one case at
a time: each case is timed for numpy or scipy here and then for us there, in a few rounds through the
whole list, and keeps its best. The same points also give numpy's errors beside ours, against mpmath.
Where NPY_DISABLE_CPU_FEATURES holds numpy to narrower instruction sets, the whole list is that of
the vector functions, the only cases that numpy's dispatch decides.
"""

import argparse
import ctypes
import itertools
import math
import os
import re
import subprocess
import sys
import time
from pathlib import Path


def parsed_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--one-thread", action="store_true", help="time our side on one thread "
                        "alone, as on processors that other work shares")
    parser.add_argument("--only", metavar="REGEX", help="only the cases whose names match: a run "
                        "that is compared with the pages' figures, and moves none")
    return parser.parse_args()


# The arguments are read before the peers are imported, so that --help needs none of them.
ARGUMENTS = parsed_arguments() if __name__ == "__main__" else None

import mpmath
import numpy as np
import scipy.interpolate
import scipy.special

import records

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
ROUNDS = 3
SAMPLE_SECONDS, LONG = 0.004, 0.05
DATA_SETS, LONGEST_LEARNT = 4, 10**6
# Four threads are timed beside one, unless --one-thread says that the run is held to processors that
# other work shares, on which a team of threads would wait for its slowest member.
FOUR_THREADS = not (ARGUMENTS and ARGUMENTS.one_thread)
HELD = "NPY_DISABLE_CPU_FEATURES" in os.environ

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

    def results(self):
        ours = [[label, threads, time_] for (label, threads), time_ in self.ours.items()]
        return {"section": self.section, "name": self.name, "items": self.items,
                "threaded": self.threaded, "theirs": self.theirs, "ours": ours}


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


# The basic estimates' shapes: variables, observations and layout; 400,000 values in all at one to
# four variables. Their weights are uniform between 0 and 1.
BASIC_SHAPES = [(1, 4 * 10**5, "var"), (2, 2 * 10**5, "var"), (2, 2 * 10**5, "obs"),
                (4, 10**5, "var"), (4, 10**5, "obs"), (16, 10**6, "var"), (64, 10**5, "obs")]
METHODS = {"power sums": "sums", "running": "running"}
PRECISIONS = {"double": np.float64, "float": np.float32}


def numpy_estimates(what, x, axis, weights, dtype):
    """numpy's work for the estimates: x.mean, x.mean and x.var, or np.cov; with weights, two calls
    of np.average, for the mean and the mean of the squared deviations, or np.cov."""
    if what == "covariance":
        return lambda: np.cov(x, rowvar=axis == 1, aweights=weights, dtype=dtype)
    if what == "mean":
        return lambda: x.mean(axis=axis)
    if weights is None:
        return lambda: (x.mean(axis=axis), x.var(axis=axis, ddof=1))

    def weighted_variance():
        mean = np.average(x, axis=axis, weights=weights, keepdims=True)
        return mean, np.average((x - mean) ** 2, axis=axis, weights=weights)
    return weighted_variance


def basic(what, p, n, layout, precision, weighted=False):
    """The mean, the mean and variance, or the mean and covariance of p variables, by each of our
    methods."""
    dtype = PRECISIONS[precision]

    def prepare():
        x = normal((n, p) if layout == "obs" else (p, n)).astype(dtype)
        weights = np.random.default_rng(8).uniform(0, 1, n).astype(dtype) if weighted else None
        return numpy_estimates(what, x, 0 if layout == "obs" else 1, weights, dtype)
    order = f" by {layout}" if p > 1 else ""
    name = f"{'weighted ' if weighted else ''}{what} {p}x{n:.0e}{order}, {precision}"
    requests = {label: f"stats {what} {p} {n} {layout} {precision} {method}" +
                (" weighted" if weighted else "") for label, method in METHODS.items()}
    return Case("basic", name, p * n, prepare, requests, threaded=True)


def basic_cases():
    """Each estimate at each of its shapes, in double and then in float: the mean alone at 16 and
    64 variables, the covariance from 2 variables on."""
    estimates = [("mean", False, BASIC_SHAPES[-2:])]
    for weighted in (False, True):
        estimates += [("variance", weighted, BASIC_SHAPES),
                      ("covariance", weighted, [shape for shape in BASIC_SHAPES if shape[0] > 1])]
    return [basic(what, p, n, layout, precision, weighted) for what, weighted, shapes in estimates
            for p, n, layout in shapes for precision in PRECISIONS]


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
    cases += basic_cases()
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


def dispatch():
    """numpy's instruction sets as numpy reports them: those it was built for, and of those it
    dispatches to, the ones it found on this processor and the ones it did not."""
    from numpy.core._multiarray_umath import __cpu_baseline__, __cpu_dispatch__, __cpu_features__
    return {"baseline": list(__cpu_baseline__),
            "found": [name for name in __cpu_dispatch__ if __cpu_features__.get(name)],
            "not_found": [name for name in __cpu_dispatch__ if not __cpu_features__.get(name)],
            "disabled": os.environ.get("NPY_DISABLE_CPU_FEATURES", "")}


def measure(pattern):
    """Every case whose name matches, in every round; then, for a run of all of them as numpy
    dispatches, the processors kept busy and the errors."""
    load_before = os.getloadavg()[0]
    listed = vector_cases() + ([] if HELD else other_cases())
    cases = [case for case in listed if re.search(pattern or ".", case.name)]
    if not cases:
        sys.exit(f"no case matches {pattern}")
    if not (BUILD / "bin" / "zeb_bench").exists():
        sys.exit(f"{BUILD / 'bin' / 'zeb_bench'} is not built: ./dev bench numpy builds it")
    ours = Ours()
    for round_ in range(ROUNDS):
        for case in cases:
            case.run(ours)
        print(f"round {round_ + 1} of {ROUNDS} done", file=sys.stderr)
    ours.process.stdin.close()
    ours.process.wait()
    measured = {"threads": 4 if FOUR_THREADS else 1, "rounds": ROUNDS,
                "peer": {"numpy": np.__version__, "scipy": scipy.__version__, "dispatch": dispatch()},
                "cases": [case.results() for case in cases]}
    if pattern is None and not HELD:
        measured |= {"busy": processors_busy(), "errors": errors()}
    return measured | {"load": [load_before, os.getloadavg()[0]]}


def main(arguments):
    settings = {name: os.environ[name] for name in ["NPY_DISABLE_CPU_FEATURES"] if name in os.environ}
    environment = {name: os.environ[name] for name in ["OPENBLAS_NUM_THREADS"] if name in os.environ}
    path = records.write("numpy", records.own_command_line(), arguments.only,
                         measure(arguments.only), settings, environment)
    import performance
    performance.report_moved(path)


if __name__ == "__main__":
    main(ARGUMENTS)
