"""The recorded runs of zeb_bench, line by line."""

import re

from figures import geometric_mean

SLEEF_FORMS = ["SLEEF SSE2", "SLEEF SSE4", "SLEEF AVX2", "SLEEF AVX-512"]
FORM_NAMES = {"SLEEF SSE2": "SSE2", "SLEEF SSE4": "SSE4.1", "SLEEF AVX2": "AVX2 with FMA",
              "SLEEF AVX-512": "AVX-512F"}
BASICS = re.compile(r".(Abs|Ceil|Round|Modf|Fmax|NextAfter|Fmod|Remainder|Logb)$")
# The parts of zeb_bench whose speed a change of the module moved, each a section or the name of a
# benchmark, with the time of the change, UTC, as a record gives its date: once a run after it has
# timed the part again, the lines of that part in the runs before it, which time code that is gone,
# are left out of the pages. A line belongs to the longest part that names it or its section. The
# statistics: the RUNNING method holds its mean where an observation equals it (commit 5a1c7853);
# the variance and covariance, whose running kernels take several groups of variables side by side,
# and outlier detection and the robust covariance, which copy the data less an origin in one sweep.
# The pooled covariance: it sums about an origin, and reads its labels at their own width. A part
# under threads/ holds the lines timed on several threads alone: the statistics share the power
# sums' products of the whole data and the robust start's work otherwise, and merge the threads'
# sums at a scale of their own. Beside numpy (part_of_case): the basic estimates, whose weights one
# look plans, whose calls that go on keep the count, whose running and summing kernels take their
# groups of variables and registers anew, and whose mean alone of data by observation is summed in
# registers; and the weighted median, which sorts its pairs by value and then by weight.
OUTDATED_BEFORE = {"stats": "20270101T204227", "stats/variance": "20270102T163500",
                   "stats/covariance": "20270102T163500", "stats/outliers": "20270102T163500",
                   "stats/robust": "20270102T163500", "stats/pooled, groups": "20270102T061226",
                   "threads/stats": "20270102T163500", "basic": "20270103T062614",
                   "stats/weighted median": "20270102T203849"}


def part_of(line):
    """The part of OUTDATED_BEFORE that the line belongs to, whether timed on one thread or on
    several, or None."""
    names = {line["name"], line["name"].removeprefix("threads/")}
    parts = [part for part in OUTDATED_BEFORE for name in names
             if name == part or name.startswith(part + "/")]
    return max(parts, key=len, default=None)


def part_of_case(case):
    """The part of OUTDATED_BEFORE that a case of tools/reports/beside_numpy.py belongs to, or None:
    the longest that is its section, or its section and the words that its name starts with, as
    "stats/quartiles" names "quartiles, np.quantile 1e+04" of the section "stats"."""
    name = f"{case['section']}/{case['name']}"
    parts = [part for part in OUTDATED_BEFORE if part == case["section"] or
             part.startswith(case["section"] + "/") and re.match(re.escape(part) + r"\b", name)]
    return max(parts, key=len, default=None)


def current(runs):
    """The records, each without the lines of a part that a later run has timed again since a
    change outdated them."""
    def outdated(record, line):
        return record["date"] < OUTDATED_BEFORE.get(part_of(line), "")

    retimed = {part_of(line) for record in runs for line in record["lines"]
               if part_of(line) and not outdated(record, line)}
    return [record | {"lines": [line for line in record["lines"]
                                if part_of(line) not in retimed or not outdated(record, line)]}
            for record in runs]


class BenchRuns:
    """Each line of zeb_bench in every run that has it."""

    def __init__(self, bench_records):
        self.records = current(bench_records)
        self.lines = {}
        for record in self.records:
            for line in record["lines"]:
                self.lines.setdefault(line["name"], []).append(line)

    def ratios(self, name, label):
        """How many times faster than this baseline, in each run that timed it."""
        return [line["baselines"][label][1] for line in self.lines.get(name, [])
                if label in line["baselines"]]

    def each_run(self, *names):
        """For each run that has all these lines, its lines by name."""
        for record in self.records:
            lines = {line["name"]: line for line in record["lines"]}
            if all(name in lines for name in names):
                yield lines

    def least(self, name, label):
        return min(line["ours"][label] for line in self.lines[name])

    def section(self, section):
        return [name for name in self.lines if name.split("/")[0] == section]

    def records_of(self, section):
        return [r for r in self.records if any(line["name"].startswith(section + "/")
                                               for line in r["lines"])]

    def against_sleef(self, form):
        """For each run that timed them all, the ratios of the transcendental functions and roots
        beside a form."""
        per_run = []
        for record in self.records_of("vm"):
            lines = {line["name"].split("/", 1)[1]: line for line in record["lines"]
                     if line["name"].startswith("vm/")}
            ratios = {name: line["baselines"][form][1] for name, line in lines.items()
                      if form in line["baselines"] and not BASICS.match(name)}
            if ratios:
                per_run.append(ratios)
        widest = max(map(len, per_run), default=0)
        return [ratios for ratios in per_run if len(ratios) == widest]


def sleef_means(runs):
    """Each form's geometric mean over the lines of the chart, in each run, by precision, and the
    number of functions in each precision; Sin is timed on ordinary and on huge arguments."""
    means = {}
    for form in SLEEF_FORMS:
        per_run = runs.against_sleef(form)
        if per_run:
            means[form] = {letter: [geometric_mean(v for k, v in ratios.items() if k[0] == letter)
                                    for ratios in per_run] for letter in "sd"}
            means[form]["count"] = len({name[1:].split("_")[0] for name in per_run[0]})
    return means
