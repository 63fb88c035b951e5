#!/usr/bin/python3
"""Writes the figures of docs/statistics.md on large samples from the newest record of
tests/stats/large's program, and holds the page to it.

With --record PROGRAM it runs the program (build/bin/stats_large_samples), which prints the errors
of the basic estimates against the exact values of the very numbers given, on one thread: a stream
of floats at each count, by `RUNNING` and `POWER_SUMS`, in one call and in chunks that go on; the
sums of weights of each family, the divisor W − W₂/W formed from them and the variance by
`RUNNING`, in each precision; and the variances of `RUNNING`, and of `GIVEN_MEAN` about the mean
that it found, on data far from zero at each count. It records them in tools/reports/records as a
run of kind "large", and writes the three sections again. Without it, the sections are written from
the newest record; with --check nothing is written, and the check fails where the page differs from
what that record gives, or where the record does not bear out what the page says of it.
"""

import argparse
import json
import math
import subprocess
import sys

import figures
import records
import sections
from moved_data import date, number, power_of_ten

PAGE = "docs/statistics.md"
KIND = "large"
PROGRAM = "build/bin/stats_large_samples"
COMMAND = f"tools/reports/large_samples.py --record {PROGRAM}"
WRITER = "tools/reports/large_samples.py"
EPSILON = {"double": 2.0 ** -52, "float": 2.0 ** -23}
MINUS = str.maketrans("-", "−")


def marks(part):
    return (f"<!-- Written by {WRITER} from its newest record: {part} -->",
            f"<!-- End of what {WRITER} writes of {part} -->")


STREAM = sections.Section(PAGE, KIND, WRITER, COMMAND, *marks("the float stream"))
DIVISOR = sections.Section(PAGE, KIND, WRITER, COMMAND, *marks("the sums of weights"))
SECOND_PASS = sections.Section(PAGE, KIND, WRITER, COMMAND, *marks("the second pass"))


def run(program):
    """The lines that the program prints, one a case."""
    done = subprocess.run([program], capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.strip():
        sys.exit(f"{program} failed with status {done.returncode}, and nothing is recorded: "
                 f"{done.stderr[-2000:]}")
    return [json.loads(line) for line in done.stdout.splitlines()]


def sorted_out(lines):
    """The record's three lists: the stream, the weights and the data far from zero."""
    return {"stream": [line for line in lines if "stream" in line],
            "weights": [line for line in lines if "weights" in line],
            "far from zero": [line for line in lines if "far from zero" in line],
            "beyond the count": [line for line in lines if "beyond the count" in line]}


def relative(value):
    """A relative error as the float table gives it: "1.8e−7", "0" where it is none."""
    if value == 0:
        return "0"
    if not math.isfinite(value):
        return "∞" if value == value else "NaN"
    mantissa, exponent = f"{value:.1e}".split("e")
    return mantissa if int(exponent) == 0 else f"{mantissa}e{int(exponent)}".translate(MINUS)


def in_epsilon(value, precision):
    return number(value / EPSILON[precision])


def counted(n):
    """"10⁴" for 10,000, "200" for 200."""
    return power_of_ten(n) if n >= 1000 and math.log10(n) == round(math.log10(n)) else f"{n:,}"


def commit_words(record):
    commit = f" of commit {record['commit']}" if record["commit"] else ""
    return figures.held(f"{date(record)}{commit}")


def stream_table(stream):
    def cells(n, method):
        found = {line["chunk"]: line for line in stream
                 if line["count"] == n and line["method"] == method}
        return [relative(found[chunk][error]) for chunk in sorted(found)
                for error in ("mean error", "variance error")]
    heads = ["`RUNNING` mean", "variance", "in chunks: mean", "variance",
             "`POWER_SUMS` mean", "variance", "in chunks: mean", "variance"]
    lines = ["| n | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
    for n in sorted({line["count"] for line in stream}):
        row = cells(n, "running") + cells(n, "power sums")
        lines.append(f"| {counted(n)} | " + " | ".join(row) + " |")
    return "\n".join(lines)


def beyond_the_count(record):
    """What a float stream twice as long as the count of `RUNNING` goes gives each method."""
    held = figures.held
    by_method = {line["method"]: line for line in record["beyond the count"]}
    running, sums = by_method["running"], by_method["power sums"]

    def errors(line):
        return (f"{held(relative(line['mean error']))} and "
                f"{held(relative(line['variance error']))}")
    count, chunk = f"{running['count']:,}", f"{running['chunk']:,}"
    pairs = [f"{line['pair']:.0f}" for line in (running, sums)]
    return (f"fed {held(count)} normal values of mean 10 and spread 3 in chunks of {held(chunk)}, "
            f"`RUNNING` left {held(pairs[0])} in the pair, and its mean and variance lay "
            f"{errors(running)} from the exact ones; `POWER_SUMS` left {held(pairs[1])}, and "
            f"{errors(sums)}.")


def chunk_of(stream):
    return max(line["chunk"] for line in stream)


def stream_section(record):
    stream, held = record["stream"], figures.held
    text = f"""{STREAM.first}

**Floats.** The float routines keep every sum, the running mean among them, in float, so their
errors grow with n, and sooner for the running mean than for plain sums. A sum stops growing at 2²⁴
times its terms, but for those beside a weight that outweighs the rest (above), which keep what
their additions round off. So does the count of `RUNNING`, which adds each observation's weight in
turn: in float 2²⁴ + 1 rounds back to 2²⁴, so by `RUNNING` `accumWeights` of a stream of floats
without weights holds 16777216 however many observations follow, and the estimates of a longer
stream are not those of all its observations. In the pair of `POWER_SUMS` and `GIVEN_MEAN` the count
goes on as float rounds it, but their sums stop as any sum does:
{beyond_the_count(record)} Such streams want double. On one sample of normal data with mean 10 and
spread 3, on one thread, in one call and in chunks of {held(f"{chunk_of(stream):,}")} that go on,
the relative errors against the exact mean and variance of those floats were:

{stream_table(stream)}

The same data in double were within 10⁻¹¹ by either method. With several threads each sums a share
of the observations, and the errors change with the shares. Beyond some 10⁵ observations, where
errors of that size matter, take double. Written by `{COMMAND}` from a run on
{commit_words(record)}.

{STREAM.last}
"""
    return figures.held_tables(text)


def weights_row(lines):
    by_precision = {line["precision"]: line for line in lines}
    first = by_precision["double"]
    cells = [f"{counted(first['count'])}", f"{first['cancellation']:.2f}"]
    for precision in ("double", "float"):
        line = by_precision[precision]
        cells += [in_epsilon(line[key], precision) for key in
                  ("total error", "squares error", "divisor error", "variance error")]
    return f"| {first['weights']} | " + " | ".join(cells) + " |"


def divisor_section(record):
    weights = record["weights"]
    heads = ["n", "n W₂ / (W² − W₂)", "double W", "W₂", "W − W₂/W", "variance", "float W", "W₂",
             "W − W₂/W", "variance"]
    lines = ["| Weights | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
    for name in dict.fromkeys(line["weights"] for line in weights):
        lines.append(weights_row([line for line in weights if line["weights"] == name]))
    table = "\n".join(lines)
    text = f"""{DIVISOR.first}

By `RUNNING` in one call, on one thread, with normal values of spread 1, the pair that
`accumWeights` returned, W − W₂/W formed from it as written, and the variance lay this far from their exact
values, in ε of the type, where the exact sums rounded once lie within half an ε. Written by
`{COMMAND}` from a run on {commit_words(record)}.

{table}

{DIVISOR.last}
"""
    return figures.held_tables(text)


def far_lines(record, c):
    return sorted((line for line in record["far from zero"] if line["far from zero"] == c),
                  key=lambda line: line["count"])


def second_pass_section(record):
    far = record["far from zero"]
    places = sorted({line["far from zero"] for line in far})
    counts = [line["count"] for line in far_lines(record, places[0])]
    heads = [f"n = {counted(counts[0])}"] + [counted(n) for n in counts[1:]]
    lines = ["| Variance, about | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
    for c in places:
        for method, key in (("`GIVEN_MEAN` about `RUNNING`'s mean", "given mean variance error"),
                            ("`RUNNING`", "running variance error")):
            row = [in_epsilon(line[key], "double") for line in far_lines(record, c)]
            lines.append(f"| {method}, {power_of_ten(c)} | " + " | ".join(row) + " |")
    table = "\n".join(lines)
    text = f"""{SECOND_PASS.first}

**A second pass, as n grows.** A second pass by `GIVEN_MEAN` about the mean that `RUNNING` found
keeps fewer of the variance's digits as the count grows, and so does `RUNNING` itself. On normal
values of spread 1 about c, in double, on one thread, their variances lay this far from the exact
ones, in ε, and `RUNNING`'s means {held_ulps(far)}. Written by
`{COMMAND}` from a run on {commit_words(record)}.

{table}

{SECOND_PASS.last}
"""
    return figures.held_tables(text)


def held_ulps(far):
    most = max(line["running mean error"] for line in far)
    return "were the exact means rounded to double" if most == 0 else \
        f"within {figures.held(number(most))} ulps of c of the exact ones"


def written(page, record):
    page = STREAM.placed(page, figures.wrapped(stream_section(record)))
    page = DIVISOR.placed(page, figures.wrapped(divisor_section(record)))
    return SECOND_PASS.placed(page, figures.wrapped(second_pass_section(record)))


def falsehoods(record):
    """What the page says of the record and the record does not bear out."""
    said = []
    if any(line["count error"] != 0 for line in record["stream"]):
        said.append("the float stream's pair holds its count, in one call and in chunks")
    for line in record["beyond the count"]:
        if line["pair"] != (2 ** 24 if line["method"] == "running" else line["count"]):
            said.append("the count of a float stream stops at 2^24 by `RUNNING`, and goes on by "
                        "`POWER_SUMS`")
    if any(line["total error"] != 0 for line in record["weights"]
           if line["weights"] == "ones"):
        said.append("ones sum exactly")
    return said


def held():
    """For the prose check: the sections that the newest record writes, their figures marked."""
    with figures.marking():
        record = STREAM.newest()
        return {PAGE: [figures.wrapped(stream_section(record)),
                       figures.wrapped(divisor_section(record)),
                       figures.wrapped(second_pass_section(record))]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", metavar="PROGRAM", help="run the program, record what it "
                        "prints, and write the sections again")
    parser.add_argument("--check", action="store_true", help="write nothing; fail where the page "
                        "and the newest record disagree")
    arguments = parser.parse_args()
    if arguments.record:
        records.write(KIND, COMMAND.replace(PROGRAM, arguments.record), None,
                      sorted_out(run(arguments.record)))
    return STREAM.hold(written, falsehoods, arguments.check)


if __name__ == "__main__":
    sys.exit(main())
