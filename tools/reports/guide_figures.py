"""The speed figures of the guides, each computed from the records.

A guide's figure is a sentence of the guide, a template whose figures are named in braces, and what
computes them from the runs of zeb_bench (bench_runs.BenchRuns).
"""

from dataclasses import dataclass
from typing import Callable

from figures import listed, recorded, span


@dataclass
class Figure:
    page: str
    template: str
    compute: Callable  # the figures from the runs of zeb_bench, by their names in the template


def counted(runs, name):
    """"3 recorded runs", of the runs that have the line."""
    return recorded(len(runs.lines[name]))


def ratio_figures(name, labels, digits=1, scale=1):
    """The ratio of each baseline of a line to ours, as `labels` names them, and the runs."""
    def compute(runs):
        figures = {key: span(runs.ratios(name, label), digits, scale) for key, label in labels.items()}
        return figures | {"runs": counted(runs, name)}
    return compute


def robust_share(runs):
    names = [f"stats/robust/8x{n}/obs" for n in (10000, 100000, 1000000)]
    shares = [ratio for name in names for ratio in runs.ratios(name, "start only")]
    return {"share": span(shares, 0, 100), "runs": counted(runs, names[0])}


def times(name, labels, digits=0):
    """The time of each of our labels of a line, as `labels` names them, and the runs."""
    def compute(runs):
        lines = runs.lines[name]
        return {key: span([line["ours"][label] for line in lines], digits)
                for key, label in labels.items()} | {"runs": counted(runs, name)}
    return compute


def slower_accuracies(runs):
    """Double Div and Inv in LA and EP, over HA, and Div's times in LA and HA."""
    figures = {}
    for function in ("Div", "Inv"):
        lines = runs.lines[f"vm/d{function}"]
        for accuracy in ("LA", "EP"):
            ratios = [line["ours"][accuracy] / line["ours"]["HA"] for line in lines]
            figures[f"{function.lower()}_{accuracy.lower()}"] = span(ratios, 1)
    division = runs.lines["vm/dDiv"]
    for accuracy in ("LA", "HA"):
        figures[f"{accuracy.lower()}_ns"] = span([line["ours"][accuracy] for line in division])
    return figures | {"runs": counted(runs, "vm/dDiv")}


KINDS = {"s": "float", "d": "double", "c": "float complex", "z": "double complex"}


def function_words(name):
    """"double Sin on huge arguments", of the line vm/dSin_huge."""
    function, _, case = name.removeprefix("vm/").partition("_")
    return f"{KINDS[function[0]]} {function[1:]}" + (f" on {case} arguments" if case else "")


def lower_accuracies(runs):
    """The vector functions whose LA or EP took longer than their HA, in every run or in some."""
    always, sometimes = [], []
    names = [name for name in runs.section("vm")
             if "HA" in runs.lines[name][0]["ours"] and len(runs.lines[name][0]["ours"]) > 1]
    for name in names:
        slower = {accuracy: [line["ours"][accuracy] > line["ours"]["HA"]
                             for line in runs.lines[name]]
                  for accuracy in ("LA", "EP") if accuracy in runs.lines[name][0]["ours"]}
        for found, test in ((always, all), (sometimes, lambda seen: any(seen) and not all(seen))):
            accuracies = [accuracy for accuracy, seen in slower.items() if test(seen)]
            if accuracies:
                found.append(f"{function_words(name)} ({listed(accuracies)})")
    exceptions = listed(always) if always else "none"
    if sometimes:
        exceptions += f", and in some of the runs {listed(sometimes)}"
    return {"count": str(len(names)), "exceptions": exceptions,
            "runs": counted(runs, "vm/dDiv")}


def gaussian_methods(runs):
    method = "rng/dist/Gaussian/{}"
    names = [method.format(m) for m in ("Box-Muller", "Box-Muller pairs", "inverse")]
    per_run = list(runs.each_run(*names))
    ratio = {key: span([lines[name]["ours"]["double"] / lines[names[2]]["ours"]["double"]
                        for lines in per_run], 1) for key, name in zip(("single", "pairs"), names)}
    return ratio | {"runs": recorded(len(per_run))}


def verdict(ratios):
    """Whether the ratios of our time over a baseline's, {words: ratios}, say in every run that
    ours was the faster or the slower for each case, or disagree."""
    sides = {"faster in every run": [w for w, r in ratios.items() if max(r) < 1],
             "slower in every run": [w for w, r in ratios.items() if min(r) > 1],
             "faster in some runs and slower in others": [
                 w for w, r in ratios.items() if min(r) <= 1 <= max(r)]}
    return "; ".join(f"{side} for {listed(words)}" for side, words in sides.items() if words)


ORDERS = {"one": "1 order", "three": "3 orders", "fifteen": "15 orders"}


def order_statistics(runs):
    ratios = {key: runs.ratios(f"stats/quantiles/{orders}", "with ORDER_STATS")
              for key, orders in ORDERS.items()}
    cases = {f"{key} order{'s' if key != 'one' else ''}": values for key, values in ratios.items()}
    return {key: span(values) for key, values in ratios.items()} | {
        "verdict": verdict(cases), "runs": counted(runs, "stats/quantiles/1 order")}


def skips(runs):
    """The time of a skip of 2^60, in ms for the generators of long states, µs for the others."""
    def of(generator, digits, scale):
        return span([line["ours"]["2^60"] for line in runs.lines[f"rng/skip/{generator}"]], digits,
                    scale)
    milliseconds, microseconds = (1, 1e-6), (2, 1e-3)
    return {"mt": of("MT19937", *milliseconds), "sfmt": of("SFMT19937", *milliseconds),
            "mrg": of("MRG32K3A", *microseconds), "philox": of("PHILOX4X32X10", *microseconds),
            "runs": counted(runs, "rng/skip/MT19937")}


FIGURES = {
    "quantiles": Figure(
        "docs/statistics.md",
        "On 10⁶ doubles, asking for `ORDER_STATS` took {one} times the time of the selections "
        "alone for one order, {three} for three and {fifteen} for fifteen, in {runs} of the "
        "benchmarks `stats/quantiles/`: sorting once was {verdict}.",
        order_statistics),
    "skips": Figure(
        "docs/random.md",
        "A skip of 2⁶⁰ took {mt} ms with MT19937 and {sfmt} ms with SFMT19937, and {mrg} µs and "
        "{philox} µs with MRG32K3A and PHILOX4X32X10, in {runs} of the benchmarks `rng/skip/`.",
        skips),
    "groups": Figure(
        "docs/statistics.md",
        "on 10⁵ observations of 4 variables, 20 groups took {twenty} times as long as 2, and 200 "
        "groups {hundreds} times, in {runs} of the benchmark `stats/pooled, groups`.",
        ratio_figures("stats/pooled, groups", {"twenty": "20 groups", "hundreds": "200 groups"})),
    "robust": Figure(
        "docs/statistics.md",
        "For 8 variables the start took {share} % of the time at 10⁴, 10⁵ and 10⁶ observations, "
        "in {runs} of the benchmarks `stats/robust/`.",
        robust_share),
    "integrals": Figure(
        "docs/fitting.md",
        "on 4,096 points, a pair some 256 pieces apart cost {near} times as much as one within a "
        "piece, and 2,048 apart {far} times, in {runs} of the benchmark `fit/integrate, no hint`.",
        ratio_figures("fit/integrate, no hint", {"near": "256 pieces", "far": "2048 pieces"}, 0)),
    "negbinomial": Figure(
        "docs/random.md",
        "for a = 1, means of 99 and 999 failures took {near} and {far} times as long as a mean of "
        "9, in {runs} of the benchmark `rng/dist/Negbinomial/1`.",
        ratio_figures("rng/dist/Negbinomial/1", {"near": "mean 99", "far": "mean 999"}, 0)),
    "accuracies": Figure(
        "docs/vector.md",
        "On 4096 elements double Div took {div_la} times as long in LA as in HA ({la_ns} ns an "
        "element, against {ha_ns}) and {div_ep} times in EP, and double Inv {inv_la} and {inv_ep} "
        "times, in {runs} of the benchmarks `vm/dDiv` and `vm/dInv`.",
        slower_accuracies),
    "lower accuracies": Figure(
        "docs/vector.md",
        "Of the {count} functions timed in high accuracy and a lower one, in {runs} of the "
        "benchmarks `vm/`, LA and EP each took less time than HA but for {exceptions}.",
        lower_accuracies),
    "gaussian": Figure(
        "docs/random.md",
        "on 4096 doubles at a time from MT19937, Box–Muller, the default, took {single} times as "
        "long as inversion, and Box–Muller by pairs {pairs} times, in {runs} of the benchmarks "
        "`rng/dist/Gaussian/`.",
        gaussian_methods),
    "growth": Figure(
        "docs/fitting.md",
        "Without a hint, interpolating a natural cubic at random sites cost {near} times as much a "
        "site on 4,096 points as on 64, {middle} times on 16,384, and {far} times on 65,536, whose "
        "coefficients alone take 2 MB, in {runs} of the benchmark `fit/interpolate, no hint`, in "
        "`bench/fit_growth.cpp`.",
        ratio_figures("fit/interpolate, no hint",
                      {"near": "4096 points", "middle": "16384 points", "far": "65536 points"})),
    "sorted sites": Figure(
        "docs/fitting.md",
        "1,000 sorted sites spread over all the points took {hint_near} ns a site with the hint and "
        "{none_near} without it on 10⁶ points, and {hint_far} and {none_far} on 10⁷, in {runs} of "
        "the benchmark `fit/interpolate, 1000 sorted sites`, in `bench/fit_growth.cpp`.",
        times("fit/interpolate, 1000 sorted sites",
              {"hint_near": "FIT_SORTED, 10^6 points", "none_near": "no hint, 10^6 points",
               "hint_far": "FIT_SORTED, 10^7 points", "none_far": "no hint, 10^7 points"})),
    "error modes": Figure(
        "docs/vector.md",
        "for Ln of zeros, {ratio} times, in {runs} of the benchmark `frame/every element in error`.",
        ratio_figures("frame/every element in error", {"ratio": "ARQ_ERRMODE_DEFAULT"})),
}
