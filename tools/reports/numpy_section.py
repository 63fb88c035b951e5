"""The section of docs/performance.md beside numpy and scipy, from the records of
tools/reports/beside_numpy.py. A ratio or a share is the range over the runs; a time, the least.
"""

import re

from accuracy import cell as error_cell
from bench_runs import OUTDATED_BEFORE, part_of_case
from chart import float_and_double
from figures import geometric_mean, held, inverses, listed, runs_of, span, wrapped

HEADING = "## Beside numpy and scipy"
ACCURACIES = ["HA", "LA", "EP"]
VECTOR_SIZES = ["1e+03", "1e+05", "1e+06", "1e+07"]
OTHER_SIZES = ["1e+04", "1e+05", "1e+06", "1e+07"]
# The functions of the comparison, in its order, and those that the summary takes: all but Sqrt,
# which numpy computes by the processor's square-root instruction.
FUNCTIONS = ["Exp", "Ln", "Sin", "Cos", "Tan", "Atan2", "Pow", "Erf", "Cbrt", "Hypot", "Sqrt"]
SUMMARY = FUNCTIONS[:-1]
SUPERSCRIPTS = str.maketrans("0123456789", "⁰¹²³⁴⁵⁶⁷⁸⁹")


# The sections of the cases beside numpy, as beside_numpy.py names them, by the tables that give
# them; "basic" holds the means, variances and covariances.
OTHER_SECTIONS = ("rng", "stats", "fit")
METHODS = ["power sums", "running"]


class NumpyRuns:
    """Each case's figures in every run that timed it, but those of a part that a change moved, from
    the runs before it, once a later run has timed the part again. The cases are those of the
    newest run of the whole list, in its order: a case that the list no longer holds is gone from
    the pages."""

    def __init__(self, records):
        self.records = records
        self.cases = {}

        def outdated(record, case):
            return record["date"] < OUTDATED_BEFORE.get(part_of_case(case), "")

        retimed = {part_of_case(case) for record in records for case in record["cases"]
                   if part_of_case(case) and not outdated(record, case)}
        self.listed = next((record["cases"] for record in reversed(records)
                            if record["only"] is None), [])
        listed = {case["name"] for case in self.listed}
        for record in reversed(records):
            for case in record["cases"]:
                if case["name"] in listed and (part_of_case(case) not in retimed or
                                               not outdated(record, case)):
                    self.cases.setdefault(case["name"], []).insert(0, (case, our_times(case)))

    def __contains__(self, name):
        return name in self.cases

    def names(self, *sections):
        """The cases of these sections, in the order of the newest run."""
        return [case["name"] for case in self.listed
                if case["section"] in sections and case["name"] in self.cases]

    def faster(self, name, label="HA", threads=1):
        """How many times faster we are, in each run."""
        return [faster(case, label, threads) for case, _ in self.cases[name]]

    def their_share(self, name, label="HA"):
        """Our time over theirs, in each run."""
        return inverses(self.faster(name, label))

    def theirs(self, name):
        return min(case["theirs"] for case, _ in self.cases[name])

    def ours(self, name, label="HA", threads=1):
        return min(ours[label, threads] for _, ours in self.cases[name])


def main_and_held(records):
    """The runs of numpy as it dispatches on this processor, and those held to narrower sets."""
    main = [record for record in records if not record["peer"]["dispatch"]["disabled"]]
    held = [record for record in records if record["peer"]["dispatch"]["disabled"]]
    return NumpyRuns(main), NumpyRuns(held)


def widest(record):
    return record["peer"]["dispatch"]["found"][-1]


def vector_summary(runs, label="HA", size="1e+05"):
    """The geometric mean of the summary's functions in each precision, how many times faster, in
    each run that timed them all."""
    means = {}
    for letter in "sd":
        names = [f"{letter}{name} {size}" for name in SUMMARY]
        means[letter] = []
        for record in runs.records:
            cases = {case["name"]: case for case in record["cases"]}
            if all(name in cases for name in names):
                means[letter].append(geometric_mean(faster(cases[name], label) for name in names))
    return means


def our_times(case):
    """Our times in a case of one run, by accuracy or label and threads."""
    return {(label, threads): time for label, threads, time in case["ours"]}


def faster(case, label="HA", threads=1):
    """How many times faster we are in a case of one run."""
    return case["theirs"] / our_times(case)[label, threads]


def cell(nanoseconds):
    return f"{nanoseconds:.2f}" if nanoseconds < 100 else f"{nanoseconds:.0f}"


def vector_table(runs, held):
    held_column = f" | numpy {widest(held.records[0])} ns | times faster: HA |" if held.cases \
        else " |"
    rows = ["| | elements | numpy ns | HA ns | LA ns | EP ns | times faster: HA | LA | EP" +
            held_column, "|---|---|---|---|---|---|---|---|---|" + ("---|---|" if held.cases else "")]
    for name in runs.names("vm"):
        function, size = name.split()
        times = " | ".join(cell(runs.ours(name, a)) for a in ACCURACIES)
        ratios = " | ".join(span(runs.faster(name, a)) for a in ACCURACIES)
        row = f"| {function} | {size} | {cell(runs.theirs(name))} | {times} | {ratios} |"
        if name in held:
            row += f" {cell(held.theirs(name))} | {span(held.faster(name))} |"
        rows.append(row)
    return "\n".join(rows)


def other_table(runs):
    rows = ["| | numpy or scipy ns | ours ns | times faster |", "|---|---|---|---|"]
    rows += [f"| {name} | {cell(runs.theirs(name))} | {cell(runs.ours(name, 'ours'))} "
             f"| {span(runs.faster(name, 'ours'))} |" for name in runs.names(*OTHER_SECTIONS)]
    return "\n".join(rows)


def basic_table(runs):
    rows = ["| | numpy ns | `POWER_SUMS` ns | `RUNNING` ns | times faster: `POWER_SUMS` | `RUNNING` |",
            "|---|---|---|---|---|---|"]
    for name in runs.names("basic"):
        times = " | ".join(cell(runs.ours(name, method)) for method in METHODS)
        ratios = " | ".join(span(runs.faster(name, method)) for method in METHODS)
        rows.append(f"| {name} | {cell(runs.theirs(name))} | {times} | {ratios} |")
    return "\n".join(rows)


def basic_section(runs):
    """The means, variances and covariances beside numpy's, and what bounds one variable's
    `RUNNING`, or nothing where no run timed them."""
    if not runs.names("basic"):
        return ""
    one = "variance 1x4e+05, {}"
    milliseconds = {precision: held(f"{runs.ours(one.format(precision), 'running') * 4e-1:.2f}")
                    for precision in ("double", "float")}
    share = {(method, precision): span(runs.their_share(one.format(precision), method))
             for method in METHODS for precision in ("double", "float")}
    more = {p: span(runs.their_share(f"variance {p} by var, double", "running"))
            for p in ("2x2e+05", "4x1e+05", "16x1e+06")}
    return f"""
### Means, variances and covariances

On normal values, 400,000 in all at 1, 2 and 4 variables, 1,000,000 observations of 16 variables
and 100,000 of 64, by each of our methods beside numpy's own: the mean beside `x.mean`, the variance
beside `x.mean` and `x.var` with `ddof=1`, the covariance beside `np.cov`, each along the axis of the
layout; with weights uniform between 0 and 1, the variance beside two calls of `np.average`, for the
mean and for the mean of the squared deviations, and the covariance beside `np.cov` with `aweights`.
numpy computes in the arrays' own type; `np.cov` is given `dtype=np.float32` for floats, and takes
the weights as doubles, so that its weighted products are doubles.

`RUNNING` folds the observations into the running mean one at a time and in their order, and each
step waits on the mean that the step before it left. Of one variable that chain is the whole of the
work: the variance of 400,000 doubles takes {milliseconds['double']} ms by `RUNNING`,
{share['running', 'double']} times numpy's time, and of floats {milliseconds['float']} ms,
{share['running', 'float']} times, where `POWER_SUMS`, whose sums of powers wait on no mean, takes
{share['power sums', 'double']} and {share['power sums', 'float']} times numpy's time. With more
variables the chains of one observation run side by side: by `RUNNING` the variance of 2, 4 and 16
variables of doubles stored by variable takes {more['2x2e+05']}, {more['4x1e+05']} and
{more['16x1e+06']} times numpy's time.

{basic_table(runs)}
"""


def sized(name):
    """A line's name without its size, its last power of ten from 1e4 to 1e7, and that size."""
    sizes = list(re.finditer(r"1e\+0[4-7]", name))
    if not sizes:
        return None, None
    size = sizes[-1]
    label = re.sub(r", np\.\w+", "", name[:size.start()].rstrip() + name[size.end():])
    return label.removesuffix(" on points"), size[0]


def growth(runs, name):
    """Our time at 10^7 over our time at 10^4, for a name with a {} for the size, in each run."""
    large, small = (runs.cases[name.format(size)] for size in ("1e+07", "1e+04"))
    return [a_ours["ours", 1] / b_ours["ours", 1] for (_, a_ours), (_, b_ours) in zip(large, small)]


def flatness_table(runs):
    """ns per item at each size, and the largest size's over the smallest's."""
    grouped = {}
    for name in runs.names(*OTHER_SECTIONS):
        label, size = sized(name)
        if size:
            grouped.setdefault(label, {})[size] = name
    rows = ["| ours, 1 thread, by values, draws or points | 1e4 | 1e5 | 1e6 | 1e7 | 1e7 over 1e4 |",
            "|---|---|---|---|---|---|"]
    for label, names in grouped.items():
        if len(names) == 4:
            pattern = names["1e+04"].replace("1e+04", "{}")
            times = " | ".join(cell(runs.ours(names[size], "ours")) for size in OTHER_SIZES)
            rows.append(f"| {label} | {times} | {span(growth(runs, pattern))} |")
    return "\n".join(rows)


def error_table(worst_rows):
    lines = ["| | numpy | HA | LA | EP |", "|---|---|---|---|---|"]
    for name, worst in worst_rows:
        if abs(worst["numpy"] - worst["HA"]) < 0.05:
            continue
        digits = 24 if name[0] == "s" else 53
        errors_ = " | ".join(error_cell(worst[k], digits) for k in ("numpy", *ACCURACIES))
        lines.append(f"| {name} | {errors_} |")
    return "\n".join(lines)


def chart(runs):
    """The least of the runs' ratios on 1e5 elements in high accuracy."""
    ordered = {letter + name: min(runs.faster(f"{letter}{name} 1e+05"))
               for name in FUNCTIONS for letter in "sd"}
    return float_and_double(ordered, "Times faster than numpy, 100,000 elements, least of the runs:",
                            40, 15)


def dispatch_text(record):
    return listed(record["peer"]["dispatch"]["found"])


def section(records, machine):
    """The section, and the chart beside numpy."""
    runs, held = main_and_held(records)
    main_records = runs.records
    first = main_records[-1]
    loads = [load for record in main_records for load in record["load"]]

    def their_time(name):
        return [span(runs.their_share(name.format(n), "ours")) for n in OTHER_SIZES]

    def over_sizes(name):
        return span([share for n in OTHER_SIZES for share in runs.their_share(name.format(n), "ours")],
                    1)
    sqrt = {t: [span(runs.their_share(f"{t}Sqrt {n}")) for n in VECTOR_SIZES] for t in "sd"}
    gaussian = {law: span(runs.their_share(f"MT19937 gaussian, {law} 1e+06", "ours"))
                for law in ("Box-Muller", "inverse")}
    interpolate, integrate, natural, akima, linear, np_interp = (
        their_time(name) for name in (
            "interpolate 1e+05 on {} points", "integrate 1e+05 on {} points",
            "natural construction {}", "akima construction {}", "linear construction {}",
            "linear interpolation, np.interp 1e+05 on {} points"))
    held_text = ""
    if held.records:
        held_text = (f" In {runs_of(held.records)}, of the vector functions alone, numpy dispatched "
                     f"to {dispatch_text(held.records[0])} at most: the last columns of the table "
                     "of vector functions give those runs.")
    summary = vector_summary(runs)
    la_summary = vector_summary(runs, "LA")
    held_summary = vector_summary(held) if held.records else None
    summary_text = (
        f"Over the {len(SUMMARY)} functions but Sqrt, on 100,000 elements, the geometric mean of how "
        f"many times faster we are is {span(summary['s'])} in float and {span(summary['d'])} in "
        f"double in high accuracy, and {span(la_summary['s'])} and {span(la_summary['d'])} in low "
        f"accuracy, beside numpy's {widest(first)} loops")
    if held_summary:
        summary_text += (f"; beside its {widest(held.records[0])} loops, {span(held_summary['s'])} and "
                         f"{span(held_summary['d'])} in high accuracy")
    text = f"""{HEADING}

Written from {runs_of(main_records)}, on an {machine['processor']}, with numpy
{first['peer']['numpy']} and scipy {first['peer']['scipy']} from Debian. numpy reports that it was built for {listed(first['peer']['dispatch']['baseline'])} and
dispatches to {dispatch_text(first)} on this processor.{held_text} Each case is timed for numpy or
scipy and then for us, in {first['rounds']} rounds through the whole list, and keeps the best of five
short runs (of two past 50 ms); times are wall-clock nanoseconds for each element, value, point or
site, the least over the runs, and a ratio says how many times faster we are, as the range over the
runs. Each side ran on one thread: on processors that other work shares, a team of threads waits for
its slowest member. The machine was shared: its load average was {min(loads):.1f} to
{max(loads):.1f} during the runs, on {machine['processors']} processors.

{summary_text}. numpy's wider loops take four or eight doubles a register where ours, kept to SSSE3,
take two; the last table gives the errors of its loops beside ours on the same points. A program
that calls only vector functions kept {span([r['busy'] for r in main_records if 'busy' in r])} processors busy.

Both sides read the same kind of memory: numpy's arrays of 4 MiB or more lie on huge pages where the
system grants them on request, as this one does, and `zeb_bench` places ours alike. Work whose
branches follow the values goes round 4 sets of data, on both sides, up to 1,000,000 values or
points: the processor learns the branches of one set that comes again and again, as it would not in
use.

![Times faster than numpy](performance-numpy.svg)

Below, a figure is our time on one thread over numpy's or scipy's, lower being faster, and a list of
four gives it at 10,000, 100,000, 1,000,000 and 10,000,000 values, draws or points.

Gaussian variates, a million at a time from MT19937, take {gaussian["Box-Muller"]} of the time of
numpy's ziggurat by Box–Muller, `QLX_GAUSSIAN_BOX_MULLER`, the default, and {gaussian["inverse"]}
by inversion, `QLX_GAUSSIAN_INVERSE`. A natural cubic spline takes {listed(natural)} of the time of
scipy's CubicSpline to build, and Akima's {listed(akima)} of Akima1DInterpolator's. On a natural
cubic spline, 100,000 random sites take {listed(interpolate)} of scipy's time to interpolate as the
spline has more points, and 100,000 integrals {listed(integrate)}. A linear spline takes
{listed(linear)} times the time of interp1d to build, which is told that the points are sorted and
so only checks and keeps the arrays, where ours computes the line of each cell; 100,000 random sites
then take {listed(np_interp)} of the time of np.interp on the same points.

Sqrt computes without a square-root instruction, and
takes {listed(sqrt["s"])} (float) and {listed(sqrt["d"])} (double) times the time of numpy's, which
uses the instruction, at {listed([f"10{size[-1].translate(SUPERSCRIPTS)}" for size in VECTOR_SIZES])}
elements. The weighted median sorts its pairs of values and weights, and with equal weights takes
{over_sizes("weighted median, np.median {}")} times the time of np.median: the plain median is
cheaper from Quantiles. Those take two selections for each order,
{over_sizes("quartiles, np.quantile {}")} times the time of np.quantile for the three quartiles,
from 10,000 to 10,000,000 values. Multinomial draws of 10 trials in 5 equally likely categories take
{over_sizes("MT19937 multinomial {}")} times the time of numpy's.

### Vector functions

{vector_table(runs, held)}

### Random numbers, statistics and fitting

{other_table(runs)}
{basic_section(runs)}
### Cost as the size grows

Every routine here takes its scratch from the core on each call. The core keeps released large
blocks for the next call, so none of them waits on fresh pages. The weighted median sorts, so its
cost for each value grows with the logarithm of their count, which is 1.75 times as large at
10,000,000 as at 10,000. The rest is the caches': 10,000 values fit in the second level, 100,000 do
not. Quartiles copy the values once and select in the copy. Interpolation and integration take
100,000 sites or pairs of limits on a spline of the column's points, whose pieces leave the caches
as it grows.

{flatness_table(runs)}

### Errors on the same points

The largest error in ulps on 2,000 of the points above, against mpmath, where numpy's differs from
our high accuracy by more than 0.05, in the last run that measured them.

{error_table([r for r in main_records if 'errors' in r][-1]['errors'])}
"""
    return wrapped(text), chart(runs)
