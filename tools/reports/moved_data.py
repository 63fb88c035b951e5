#!/usr/bin/python3
"""Writes the sections of docs/statistics.md on what data far from zero lose in each statistics
routine and on NIST's reference sets from the newest record of tests/stats/moved's program, and
holds the page to it.

With --record PROGRAM it runs the program (build/bin/stats_moved_data), which prints the data that
it moved by c and rounded, each routine's status and results on them, and each reference set's
values with each method's mean and variance, and judges each against the exact values of those
very numbers and beside numpy's two passes on them (exact_statistics.py). The results of a search
or of random draws are judged against the same routine on the same values moved back by c first,
which is exact. It records the errors and digits in tools/reports/records as a run of kind
"moved", and writes the sections again. Without it, the sections are written from the newest
record; with --check nothing is written, and the check fails where the page differs from what that
record gives, or where a sentence that the page says of the methods no longer holds of it.

A routine keeps the loss of the power sums where its error in ε grows with c, by more than
LOSS_GROWTH times from the least c to the largest in either precision, or where the call on the
moved data fails: the square of the data's digits that a sum of products about 0 loses grows as
c, where a routine that works about the data's own place loses a constant.
"""

import argparse
import json
import math
import os
import subprocess
import sys
from fractions import Fraction

# numpy's products on one thread, as the module's are timed and judged.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import exact_statistics as exact  # noqa: E402
import figures  # noqa: E402
import records  # noqa: E402
import sections  # noqa: E402

PAGE = "docs/statistics.md"
KIND = "moved"
FIRST_LINE = "<!-- Written by tools/reports/moved_data.py from its newest record -->"
LAST_LINE = "<!-- End of what tools/reports/moved_data.py writes -->"
SETS_FIRST_LINE = "<!-- Written by tools/reports/moved_data.py from its newest record: the sets -->"
SETS_LAST_LINE = "<!-- End of what tools/reports/moved_data.py writes of the sets -->"
LOSS_GROWTH = 10
# Fewer digits than this of a set's variance in double are named.
FEW_DIGITS = 13
PRECISIONS = ("double", "float")
POWERS = str.maketrans("0123456789-", "⁰¹²³⁴⁵⁶⁷⁸⁹⁻")
METHODS = ("running", "power sums", "given mean")


def run(program):
    """The cases that the program prints, one a line."""
    done = subprocess.run([program], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{program} failed with status {done.returncode}: {done.stderr[-2000:]}")
    lines = done.stdout.splitlines()
    if not lines or not all(line.startswith("{") for line in lines):
        sys.exit(f"{program} printed lines that are no cases, and nothing is recorded: "
                 f"{done.stdout[:300]}{done.stderr[:300]}")
    return [json.loads(line) for line in lines]


def moved_back_errors(line, precision):
    """The errors of a routine's results on the moved data beside those on the values moved back,
    in ε, over the largest cell of the values moved back, and moved by c again where the result is
    a location; outlier detection's, how many weights differ."""
    errors = {}
    for name, cells in line["back"].items():
        found = [exact.number(cell) for cell in line["results"][name]]
        if name == "weights":
            errors[name] = sum(a != b for a, b in zip(found, map(exact.number, cells)))
            continue
        shift = Fraction(line["moved"]) if name in line["located"] else 0
        back = [exact.number(cell) for cell in cells]
        errors[name] = exact.error(found, [Fraction(b) + shift for b in back], precision) \
            if all(map(math.isfinite, back)) else math.nan
    return errors


def exact_errors(line, data):
    """The errors of a routine's results against the exact values of the data, and numpy's."""
    precision = line["precision"]
    found = exact.exact(line["routine"], data)
    if found is None:
        sys.exit(f"exact_statistics.py has no exact values of {line['routine']}")
    errors = {name: exact.error([exact.number(c) for c in cells], found[name], precision)
              for name, cells in line["results"].items()}
    peer = exact.numpy_peer(line["routine"], data, precision)
    numpy = None if peer is None else {
        name: exact.error(list(peer[name]), found[name], precision)
        for name in line["results"] if name in peer}
    return errors, numpy


# The basic estimates' results of the third and fourth powers, which a row of their own gives.
SHAPES = ("third central moment", "fourth central moment", "skewness", "kurtosis")


def split(case):
    """A case of the basic estimates as two: its moments and matrices, and its shapes."""
    if not case["routine"].startswith("basic estimates"):
        return [case]
    halves = []
    for suffix, chosen in (("", lambda name: name not in SHAPES),
                           (", third and fourth moments and shapes", lambda name: name in SHAPES)):
        half = dict(case, routine=case["routine"] + suffix)
        for key in ("errors", "numpy"):
            half[key] = {name: e for name, e in case[key].items() if chosen(name)}
        halves.append(half)
    return halves


def judged(lines):
    """The record's cases, one for each routine, precision and c; its sets, one for each reference
    set and precision; its weights concentrated on few observations, and its heavy observations
    among light ones far away, one of each for each precision."""
    data = {(line["data"], line["moved"]): line for line in lines if "data" in line}
    cases, sets, concentrated, light_far_away = [], [], [], []
    for line in lines:
        if "routine" in line:
            precision = line["precision"]
            case = {key: line[key] for key in ("routine", "precision", "moved", "status")}
            if "back" in line:
                case["back status"] = line["back status"]
                case["errors"], case["numpy"] = moved_back_errors(line, precision), None
            else:
                case["errors"], case["numpy"] = exact_errors(line, data[precision, line["moved"]])
            cases += split(case)
        elif "set" in line:
            sets.append(set_digits(line))
        elif "concentrated" in line:
            concentrated.append(concentrated_errors(line))
        elif "light far away" in line:
            light_far_away.append(light_far_away_errors(line))
    return cases, sets, concentrated, light_far_away


def weighted_errors(line, precision):
    """Each method's weighted variances and covariances of a line's two variables, beside the
    exact ones, and the largest relative error of a cell, in ε."""
    weights = [Fraction(exact.number(w)) for w in line["weights"]]
    covariance = exact.weighted_covariance(exact.columns(line), weights)
    truth = {"variance": covariance[::line["variables"] + 1], "covariance": covariance}
    found = {"precision": precision, "count": len(weights),
             "exact": {name: [float(c) for c in cells] for name, cells in truth.items()}}
    for method in METHODS:
        mine = line[method]
        found[method] = {"status": mine["status"]}
        for name, cells in truth.items():
            values = [exact.number(c) for c in mine[name]]
            found[method][name] = values
            found[method][name + " error"] = exact.relative_error(values, cells, precision)
    return found, weights


def concentrated_errors(line):
    """The errors of each method on weights concentrated on few observations."""
    found, weights = weighted_errors(line, line["concentrated"])
    heaviest = sorted(weights)[-2:]
    return dict(found, spread=line["spread of the log-weights"],
                **{"second weight": float(heaviest[0] / heaviest[1])})


def light_far_away_errors(line):
    """The errors of each method on heavy observations among light ones far away."""
    found, _ = weighted_errors(line, line["light far away"])
    return dict(found, **{key: line[key] for key in ("light weight", "moved by", "heavy every")})


def set_digits(line):
    """The digits of a set's exact mean and variance that each method and numpy keep."""
    precision = line["precision"]
    values = [exact.number(v) for v in line["values"]]
    exact_values = [Fraction(v) for v in values]
    truth = (exact.mean(exact_values), exact.variance(exact_values))
    digits = {}
    for method, status in zip(METHODS, line["statuses"]):
        found = [exact.number(v) for v in line[method]]
        digits[method] = {"status": status, "mean": exact.digits(found[0], truth[0]),
                          "variance": exact.digits(found[1], truth[1])}
    del digits["given mean"]["mean"]  # the given mean is `RUNNING`'s
    numpy = exact.numpy_mean_and_variance(values, precision)
    digits["numpy"] = {"mean": exact.digits(numpy[0], truth[0]),
                       "variance": exact.digits(numpy[1], truth[1])}
    return {"set": line["set"], "precision": precision, "count": len(values), "digits": digits}


def power_of_ten(c):
    """"10⁵" for 100000, "10" for 10."""
    exponent = round(math.log10(c))
    return "10" if exponent == 1 else "10" + str(exponent).translate(POWERS)


def number(value):
    """An error as the table gives it: two digits, with a power of ten from 10,000 on."""
    if isinstance(value, str) or not math.isfinite(value):
        return "NaN" if value in ("NaN", "nan") or value != value else "∞"
    if value == 0:
        return "0"
    if value < 10_000:
        return f"{float(f'{value:.2g}'):g}"
    mantissa, exponent = f"{value:.1e}".split("e")
    return f"{mantissa}·10{str(int(exponent)).translate(POWERS)}"


def largest(errors):
    """The largest of the errors: a NaN where one is."""
    values = list(errors.values())
    if any(value != value for value in values):
        return math.nan
    return max(values, default=0)


def cell(case):
    """A case's cell: its status where a call failed, else its largest error, and numpy's in
    brackets where numpy has the routine."""
    if case["status"] != 0:
        return f"status {case['status']}"
    if case.get("back status", 0) != 0:
        return f"moved back, status {case['back status']}"
    if "weights" in case["errors"]:
        differ = case["errors"]["weights"]
        return "the same" if differ == 0 else f"{differ:.0f} differ"
    numpy = f" ({number(largest(case['numpy']))})" if case["numpy"] else ""
    return number(largest(case["errors"])) + numpy


def rows(cases):
    """{routine: {(precision, c): case}}, in the order of the cases."""
    found = {}
    for case in cases:
        found.setdefault(case["routine"], {})[case["precision"], case["moved"]] = case
    return found


def moves(cases, precision):
    return sorted({case["moved"] for case in cases if case["precision"] == precision})


def keeps_the_loss(by_place, cases):
    """Whether a routine's error grows with c as the power sums' does, or its call fails on the
    moved data."""
    for precision in PRECISIONS:
        mine = [by_place[precision, c] for c in moves(cases, precision)]
        if any(case["status"] != 0 for case in mine):
            return True
        if "weights" in mine[0]["errors"]:
            continue
        least, most = largest(mine[0]["errors"]), largest(mine[-1]["errors"])
        if not most <= LOSS_GROWTH * max(least, 1):
            return True
    return False


def table(cases):
    heads = [f"{precision} {power_of_ten(c)}" if k == 0 else power_of_ten(c)
             for precision in PRECISIONS for k, c in enumerate(moves(cases, precision))]
    lines = ["| Routine | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
    for routine, by_place in rows(cases).items():
        cells = [cell(by_place[precision, c]) for precision in PRECISIONS
                 for c in moves(cases, precision)]
        lines.append(f"| {routine} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def named(routines):
    """"a; b and c": the rows' names, which may hold commas."""
    return "; ".join(routines[:-1]) + " and " + routines[-1] if len(routines) > 1 else \
        (routines or ["none"])[0]


def date(record):
    stamp = record["date"]
    return f"{stamp[:4]}-{stamp[4:6]}-{stamp[6:8]}"


def result_span(cases, routine, result):
    """The least and largest error of one result of a routine, over both precisions and every c."""
    values = [case["errors"][result] for case in cases if case["routine"] == routine]
    return min(values), max(values)


def span(low_high):
    low, high = map(number, low_high)
    return figures.held(low if low == high else f"{low} to {high}")


def steady(cases):
    """The routines that keep no loss of the power sums and are judged by exact values, and the
    largest error of theirs."""
    kept = {name: by_place for name, by_place in rows(cases).items()
            if not keeps_the_loss(by_place, cases) and "back status" not in
            next(iter(by_place.values()))}
    return max(largest(case["errors"]) for by_place in kept.values() for case in
               by_place.values())


RUNNING, GIVEN = "basic estimates, `RUNNING`", \
    "basic estimates, `GIVEN_MEAN` about the mean by `RUNNING`"


def values(cells):
    """"a, b and c", three digits each."""
    return figures.held(figures.listed(f"{cell:.3g}" for cell in cells))


def triangle(cells):
    """The cells of a symmetric 2 by 2 matrix on and below the diagonal."""
    return [cells[0], cells[2], cells[3]]


def concentrated_paragraph(record):
    """What weights concentrated on few observations do to each method, as the record gives it."""
    held = figures.held
    by_precision = {found["precision"]: found for found in record["concentrated"]}
    double, single = by_precision["double"], by_precision["float"]
    return f"""Weights concentrated on few observations do to the power sums what a mean far from the
spread does. Importance weights exp(−L u) / max w of u uniform, as Monte Carlo and Bayesian work
forms them from log-weights, put nearly all of W on one observation, and the spread of the weighted
data rests on the light ones, whose products fall below the last bits of the sums beside the heavy
one's. On {held(double["count"])} observations of 2 correlated normal variables with L =
{held(f"{double['spread']:g}")}, whose second weight is {held(f"{double['second weight']:.2g}")}
times the first, the weighted variances are {values(double["exact"]["variance"])}: `POWER_SUMS`
gives {values(double["power sums"]["variance"])}, and `GIVEN_MEAN` about the mean that `RUNNING`
found gives the covariance {values(triangle(double["given mean"]["covariance"]))} where it is
{values(triangle(double["exact"]["covariance"]))}, each with status
{held(double["power sums"]["status"])}; `RUNNING` gives every cell within
{held(number(max(double["running"]["variance error"], double["running"]["covariance error"])))}
ε of its exact value. The same weights rounded to float give by `POWER_SUMS` the variances
{values(single["power sums"]["variance"])} where they are {values(single["exact"]["variance"])},
and by `GIVEN_MEAN` the covariance {values(triangle(single["given mean"]["covariance"]))}; by
`RUNNING` every cell within
{held(number(max(single["running"]["variance error"], single["running"]["covariance error"])))}
ε. {light_far_away_sentences(record)}"""


def cell_error(found):
    """The larger error of a method's variances and covariance, in ε."""
    return max(found["variance error"], found["covariance error"])


def running_loses_light_far_away(record):
    """Whether `RUNNING` loses digits, beyond 64 ε, where a light observation far from the heavy
    ones comes first, in either precision."""
    return any(cell_error(found["running"]) > 64 for found in record["light far away"])


def light_far_away_sentences(record):
    """What the methods do where the light observations lie far from the heavy ones."""
    if not running_loses_light_far_away(record):
        return "For weights of any kind that a few outweigh, take `RUNNING`."
    held = figures.held
    by_precision = {found["precision"]: found for found in record["light far away"]}
    double, single = by_precision["double"], by_precision["float"]

    def errors(found):
        return (f"{held(number(cell_error(found['running'])))} ε off their exact values, "
                f"`POWER_SUMS`'s {held(number(cell_error(found['power sums'])))} ε and "
                f"`GIVEN_MEAN`'s {held(number(cell_error(found['given mean'])))} ε")
    return f"""For weights that a few outweigh take `RUNNING`, but not where a light observation
far from the heavy ones comes first: the running mean starts at it, and where the weights lie far
apart each step moves the mean by the observation's deviation from it, which rounds at that
distance. Of {held(f"{double['count']:,}")} observations of 2 correlated normal variables, one in
{held(double["heavy every"])} of weight 1 near 0 and the others, the first among them, of weight
{held(f"{double['light weight']:g}")} moved by {held(power_of_ten(double["moved by"]))}, which add
nothing that a double holds, `RUNNING`'s variances and covariance are {errors(double)} about the
mean that `RUNNING` found; in float, of weight {held(f"{single['light weight']:g}")} moved by
{held(power_of_ten(single["moved by"]))}, {errors(single)}."""


def as_numpy_loses(by_place):
    """Whether numpy's two passes lose at least half as much as the routine wherever it loses."""
    return all(case["numpy"] and largest(case["errors"]) <= 2 * max(largest(case["numpy"]), 1)
               for case in by_place.values())


def growth_paragraph(cases):
    """Which routines lose digits as c grows, and what `RUNNING` and `GIVEN_MEAN` keep."""
    held = figures.held
    by_row = rows(cases)
    losing = [name for name, by_place in by_row.items() if keeps_the_loss(by_place, cases)]
    like_numpy = [name for name in losing if as_numpy_loses(by_row[name])]
    beyond = [name for name in losing if name not in like_numpy]
    running = (f"{span(result_span(cases, RUNNING, 'variance'))} ε of the exact ones and its "
               f"covariances within {span(result_span(cases, RUNNING, 'covariance'))} ε")
    if keeps_the_loss(by_row[RUNNING], cases):
        running = f"`RUNNING` loses digits too: its variances lie within {running}."
    else:
        running = (f"`RUNNING` takes its sums about the data's own place, and keeps the digits: its "
                   f"variances lie within {running}.")
    like = (f" So do {held(named(like_numpy))}, but by at most twice what numpy's two passes lose "
            "on the same numbers, which take deviations from a mean or median rounded to the "
            "format, up to half an ulp of c from the exact one, as these do too."
            if like_numpy else "")
    return f"""The routines whose error grows with c, by more than {held(LOSS_GROWTH)} times from the
least c to the largest in either precision, or that fail on moved data, lose digits as the data
move away from zero: {held(named(beyond))}.{like} The errors of the other routines that the exact
values judge stay within {held(number(steady(cases)))} ε at every c. {running} A second pass by
`GIVEN_MEAN` about the mean that `RUNNING` found keeps the variances' digits on these
{held(200)} observations, within {span(result_span(cases, GIVEN, "variance"))} ε, for they are
Σ w (x − g)², which a g off the mean by δ moves by only W δ², though they lose more as the
observations grow in number, as the table of a second pass as n grows gives; but not the covariances', {span(result_span(cases, GIVEN, "covariance"))}
ε off, for its cross products are Σ w x xᵀ − W g gᵀ, the products about the mean only where g is
the mean exactly, and a g off it by δ moves them by W (m δᵀ + δ mᵀ + δ δᵀ), about W |m| |δ|: with
data far from zero even the mean rounded to the format is that far off. For the covariance of such
data take `RUNNING`. EM from the default start, zero means, starts as far from moved data as they
lie from zero, and stops elsewhere within its tolerance, away from where it stops on the values
moved back, which it starts near: a start moved with the data gives what they give."""


def section(record):
    """The section on data far from zero as the record gives it, its figures marked where the
    prose check asks."""
    cases = record["cases"]
    held = figures.held
    commit = f" of commit {record['commit']}" if record["commit"] else ""
    text = f"""{FIRST_LINE}

## Data far from zero

Values with a large mean beside their spread, as times, positions and readings in fixed units
are, lose digits in every sum about 0. The table gives what each routine that takes data loses on
{held(200)} observations of {held(3)} correlated normal variables, ten of them moved {held(6)} in
every variable, moved by c and rounded to the format, against the exact values of its results on
those very numbers, found in rational arithmetic, and in brackets what numpy's two passes give on
the same numbers in the same type: `np.mean`, then the sums of the deviations' powers and their
products `d.T @ d`, and `np.quantile`, `np.sort`, `np.min`, `np.max` and `np.median` where the
routine has their form. A cell is the largest error of the routine's results: the largest
difference of a cell from its exact value over the largest exact cell of that result, in units of
ε, 2⁻⁵² in double and 2⁻²³ in float. The results of a search or of random draws, the streaming
quantiles, outlier detection, the robust covariance and imputation, have no exact form to follow,
and are judged against the same routine on the same values moved back by c first, which is exact,
and moved by c again where they are a location; outlier detection gives weights of 0 and 1, and its
cell says how many of them differ. Where a call fails, its status is the cell. On one thread, with
numpy {held(record['numpy'])}, written by `tools/reports/moved_data.py --record
build/bin/stats_moved_data` from a run on {held(date(record))}{held(commit)}.

{table(cases)}

{growth_paragraph(cases)}

{concentrated_paragraph(record)}

{LAST_LINE}
"""
    return figures.held_tables(text)


def digits_cell(found, key):
    if found.get("status", 0) != 0:
        return f"status {found['status']}"
    value = found[key]
    if value is None:
        return "exact"
    return "NaN" if value != value else f"{value:.1f}"


def sets_table(sets, precision):
    heads = ["`RUNNING` mean", "variance", "`POWER_SUMS` mean", "variance",
             "`GIVEN_MEAN` variance", "numpy mean", "variance"]
    lines = ["| Set | values | " + " | ".join(heads) + " |", "|---" * (len(heads) + 2) + "|"]
    for found in (s for s in sets if s["precision"] == precision):
        d = found["digits"]
        cells = [digits_cell(d["running"], "mean"), digits_cell(d["running"], "variance"),
                 digits_cell(d["power sums"], "mean"), digits_cell(d["power sums"], "variance"),
                 digits_cell(d["given mean"], "variance"), digits_cell(d["numpy"], "mean"),
                 digits_cell(d["numpy"], "variance")]
        lines.append(f"| {found['set']} | {found['count']} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def kept(sets, method, key, precision="double"):
    """The least digits that a method keeps of the sets' exact values, 'exact' counted as 17."""
    values = [s["digits"][method][key] for s in sets if s["precision"] == precision]
    values = [17.0 if v is None else v for v in values]
    return min(values)


def sets_sentence(sets):
    """What each method keeps of the sets in double, and where numpy's two passes keep less."""
    held = figures.held

    def least(method, key):
        return held(f"{kept(sets, method, key):.1f}")

    short = [s["set"] for s in sets if s["precision"] == "double" and
             (s["digits"]["numpy"]["variance"] or 17) < FEW_DIGITS]
    return f"""In double `RUNNING` keeps {least("running", "mean")} or more digits of every set's
mean and {least("running", "variance")} of its variance; numpy's two passes and `GIVEN_MEAN` about
the mean that `RUNNING` found keep as few as {least("numpy", "variance")} and
{least("given mean", "variance")} of the variances of {held(figures.listed(short))}, whose values lie
so far from zero beside their spread that the mean rounded to the format, up to half an ulp off,
adds the square of its error over the spread to the variance's relative error; `POWER_SUMS` as few
as {least("power sums", "variance")}."""


def sets_section(record):
    """The section on NIST's sets as the record gives it."""
    sets = record["sets"]
    text = f"""{SETS_FIRST_LINE}

**Beside NIST's reference sets.** NIST's Statistical Reference Datasets hold univariate sets whose
values lie ever further from zero beside their spread, NumAcc1 to NumAcc4 above all, and the
one-way analysis-of-variance sets SmLs01 to SmLs09, here each taken whole as one variable. The
tables give how many digits of the exact mean and variance of the values, as the format holds them,
each method keeps on one thread (−log₁₀ of the relative error; "exact" where it is 0), with
`GIVEN_MEAN` about the mean that `RUNNING` found, as a second pass takes it, beside numpy's two
passes in the same type, `np.mean` and `np.var` with `ddof=1`. Written by
`tools/reports/moved_data.py` from the run that [data far from zero](#data-far-from-zero) names.

In double:

{sets_table(sets, "double")}

In float, of the values rounded to float:

{sets_table(sets, "float")}

{sets_sentence(sets)}

{SETS_LAST_LINE}
"""
    return figures.held_tables(text)


COMMAND = "tools/reports/moved_data.py --record build/bin/stats_moved_data"
SECTION = sections.Section(PAGE, KIND, "tools/reports/moved_data.py", COMMAND, FIRST_LINE,
                           LAST_LINE)
SETS = sections.Section(PAGE, KIND, "tools/reports/moved_data.py", COMMAND, SETS_FIRST_LINE,
                        SETS_LAST_LINE)


def written(page, record):
    """The page with both sections as the record gives them."""
    page = SECTION.placed(page, figures.wrapped(section(record)), before="## A whole program")
    return SETS.placed(page, figures.wrapped(sets_section(record)),
                       before="<!-- Written by tests/stats/reference")


def falsehoods(record):
    """The sentences that the page says of the methods and that the record does not bear out: the
    table of the methods, and stats.h's "RUNNING keeps them"."""
    cases = record["cases"]
    by_row = rows(cases)
    said = []
    if keeps_the_loss(by_row[RUNNING], cases):
        said.append("`RUNNING` keeps the digits of data far from zero (statistics.md, stats.h)")
    if not keeps_the_loss(by_row["basic estimates, `POWER_SUMS`"], cases):
        said.append("`POWER_SUMS` loses the digits of data far from zero")
    farthest = by_row[GIVEN]["double", moves(cases, "double")[-1]]["errors"]
    if not farthest["covariance"] >= 1 / exact.EPSILON["double"]:
        said.append("`GIVEN_MEAN`'s covariance about a rounded mean of data far from zero keeps "
                    "none of its digits")
    if keeps_the_loss({place: dict(case, errors={"variance": case["errors"]["variance"]})
                       for place, case in by_row[GIVEN].items()}, cases):
        said.append("`GIVEN_MEAN`'s variances about a rounded mean keep their digits")
    if kept(record["sets"], "running", "variance") < FEW_DIGITS:
        said.append("`RUNNING` keeps the digits of the variance of NIST's sets in double")
    if running_loses_light_far_away(record):
        said.append("`RUNNING` keeps the digits of weights that a few outweigh, where a light "
                    "observation far from the heavy ones comes first too (statistics.md's table of "
                    "the methods)")
    for found in record["concentrated"]:
        none = 1 / exact.EPSILON[found["precision"]]
        if not (found["power sums"]["variance error"] >= none and
                found["given mean"]["covariance error"] >= none):
            said.append("where weights that a few outweigh carry the spread, `POWER_SUMS`'s "
                        "variance and `GIVEN_MEAN`'s covariance keep none of their digits")
    return said


def held():
    """For the prose check: the sections that the newest record writes, their figures marked."""
    with figures.marking():
        record = SECTION.newest()
        return {PAGE: [figures.wrapped(section(record)), figures.wrapped(sets_section(record))]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", metavar="PROGRAM", help="run the program, record what it "
                        "prints, judged, and write the sections again")
    parser.add_argument("--check", action="store_true", help="write nothing; fail where the page "
                        "and the newest record disagree")
    arguments = parser.parse_args()
    if arguments.record:
        cases, sets, concentrated, light_far_away = judged(run(arguments.record))
        records.write(KIND, f"tools/reports/moved_data.py --record {arguments.record}", None,
                      {"numpy": exact.numpy().__version__, "cases": cases, "sets": sets,
                       "concentrated": concentrated, "light far away": light_far_away})
    return SECTION.hold(written, falsehoods, arguments.check)

if __name__ == "__main__":
    sys.exit(main())
