#!/usr/bin/python3
"""Writes the section of docs/statistics.md on what data far from zero lose in each statistics
routine from the newest record of tests/stats/moved's program, and holds the page to it.

With --record PROGRAM it runs the program (build/bin/stats_moved_data), which prints a line of JSON
for each routine, precision and move c: the statuses of the call on the moved data and of the call
on the same values moved back first, and each result's error in units of ε c (outlier detection's:
how many weights differ). It records them in tools/reports/records as a run of kind "moved", and
writes the section again. Without it, the section is written from the newest record; with --check
nothing is written, and the check fails where the page differs from what that record gives.

A routine keeps the loss of the power sums where its error in units of ε c grows with c, by more
than LOSS_GROWTH times from the least c to the largest in either precision, or where the call on the
moved data fails and the one on the values moved back succeeds: the square of the data's digits
that a sum of products about 0 loses grows as c, in those units, where rounding the data loses a
constant. Of the others, the page names those whose error somewhere exceeds ROUNDING ε c, and gives
the largest error of the rest.
"""

import argparse
import json
import math
import subprocess
import sys

import figures
import records
import sections

PAGE = "docs/statistics.md"
KIND = "moved"
FIRST_LINE = "<!-- Written by tools/reports/moved_data.py from its newest record -->"
LAST_LINE = "<!-- End of what tools/reports/moved_data.py writes -->"
LOSS_GROWTH = 10
# Errors that do not grow with c and stay within this many ε c are of the data's own rounding.
ROUNDING = 1000
PRECISIONS = ("double", "float")
POWERS = str.maketrans("0123456789-", "⁰¹²³⁴⁵⁶⁷⁸⁹⁻")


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


def power_of_ten(c):
    """"10⁵" for 100000, "10" for 10."""
    exponent = round(math.log10(c))
    return "10" if exponent == 1 else "10" + str(exponent).translate(POWERS)


def number(value):
    """An error as the table gives it: two digits, with a power of ten from 10,000 on."""
    if isinstance(value, str):
        return "NaN" if value == "NaN" else "∞"
    if not math.isfinite(value):
        return "NaN" if math.isnan(value) else "∞"
    if value == 0:
        return "0"
    if value < 10_000:
        return f"{float(f'{value:.2g}'):g}"
    mantissa, exponent = f"{value:.1e}".split("e")
    return f"{mantissa}·10{str(int(exponent)).translate(POWERS)}"


def worst(case):
    """The largest error of the case's results: a NaN where one is, an infinity where one is not
    finite."""
    values = case["errors"].values()
    if "NaN" in values:
        return math.nan
    return max((value if isinstance(value, (int, float)) else math.inf for value in values),
               default=0)


def cell(case):
    """A case's cell: its status where a call failed, else its largest error."""
    if case["status"] != 0:
        moved_back = f"; moved back {case['back status']}" if case["back status"] != 0 else ""
        return f"status {case['status']}{moved_back}"
    if case["back status"] != 0:
        return f"moved back, status {case['back status']}"
    if "weights" in case["errors"]:
        differ = case["errors"]["weights"]
        return "the same" if differ == 0 else f"{differ:.0f} differ"
    return number(worst(case))


def rows(cases):
    """{routine: {(precision, c): case}}, in the order of the cases."""
    found = {}
    for case in cases:
        found.setdefault(case["routine"], {})[case["precision"], case["moved"]] = case
    return found


def moves(cases, precision):
    return sorted({case["moved"] for case in cases if case["precision"] == precision})


def keeps_the_loss(by_place, cases):
    """Whether a routine's error grows with c as the power sums' does, or its call fails where the
    values moved back succeed."""
    for precision in PRECISIONS:
        mine = [by_place[precision, c] for c in moves(cases, precision)]
        if any(case["status"] != 0 and case["back status"] == 0 for case in mine):
            return True
        if "weights" in mine[0]["errors"]:
            continue
        least, largest = worst(mine[0]), worst(mine[-1])
        if largest > LOSS_GROWTH * least or math.isfinite(least) and not math.isfinite(largest):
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


def beyond_rounding(cases):
    """The routines that keep no loss of the power sums, yet whose error somewhere exceeds
    ROUNDING ε c, and the largest error of the others, in units of ε c. Outlier detection, whose
    cells count weights, is of neither."""
    errors = {}
    for name, by_place in rows(cases).items():
        mine = list(by_place.values())
        if not keeps_the_loss(by_place, cases) and "weights" not in mine[0]["errors"]:
            errors[name] = max(map(worst, mine))
    beyond = [name for name, error in errors.items() if error > ROUNDING]
    return beyond, max(error for name, error in errors.items() if name not in beyond)


def named(routines):
    """"a; b and c": the rows' names, which may hold commas."""
    return "; ".join(routines[:-1]) + " and " + routines[-1] if len(routines) > 1 else \
        (routines or ["none"])[0]


def date(record):
    stamp = record["date"]
    return f"{stamp[:4]}-{stamp[4:6]}-{stamp[6:8]}"


def section(record):
    """The section as the record gives it, its figures marked where the prose check asks."""
    cases = record["cases"]
    losing = [name for name, by_place in rows(cases).items() if keeps_the_loss(by_place, cases)]
    held = figures.held
    beyond, rounding = beyond_rounding(cases)
    but = f" but {held(named(beyond))}" if beyond else ""
    commit = f" of commit {record['commit']}" if record["commit"] else ""
    text = f"""{FIRST_LINE}

## Data far from zero

Values with a large mean beside their spread, as times, positions and readings in fixed units
are, lose digits in every sum about 0. The table gives what each routine that takes data loses on
{held(200)} observations of {held(3)} standard normal variables, ten of them moved {held(6)} in
every variable, moved by c and rounded, against the same routine on the same rounded values moved
back by c first, which is exact. A result of a location, a mean, a quantile or an imputed value,
is moved back by c after the call; the others stand. A cell is the largest error of the routine's
results: the largest difference of a cell over the largest cell moved back, in units of ε c, ε
being 2⁻⁵² in double and 2⁻²³ in float; data rounded at c hold errors of about ε c themselves.
Outlier detection gives weights of 0 and 1, and its cell says how many of them differ. Where a
call fails, its status is the cell. On one thread, written by `tools/reports/moved_data.py
--record build/bin/stats_moved_data` from a run on {held(date(record))}{held(commit)}.

{table(cases)}

The routines whose error grows with c, by more than {held(LOSS_GROWTH)} times from the least c to
the largest in either precision, or that fail or give no number on moved data, keep the loss of the
power sums, whose products about 0 lose the square of the data's digits: {held(named(losing))}. The
basic
estimates' `POWER_SUMS` and `GIVEN_MEAN` are the caller's choice, and `RUNNING` is there for such
data. The errors of the others do not grow with c, and those of every row{but} stay within
{held(number(rounding))} ε c, about what the data's own rounding loses (a mean near 0 is small beside
the error of data at c). EM from the default start, zero means, starts as far from moved data as
they lie from zero, and stops elsewhere within its tolerance.

{LAST_LINE}
"""
    return figures.held_tables(text)


SECTION = sections.Section(PAGE, KIND, "tools/reports/moved_data.py",
                           "tools/reports/moved_data.py --record build/bin/stats_moved_data",
                           FIRST_LINE, LAST_LINE)


def written(page, record):
    """The page with the section as the record gives it: in place of the one it has, or before
    the whole program, where it has none."""
    return SECTION.placed(page, figures.wrapped(section(record)), before="## A whole program")


def held():
    """For the prose check: the section that the newest record writes, its figures marked."""
    with figures.marking():
        return {PAGE: [figures.wrapped(section(SECTION.newest()))]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", metavar="PROGRAM", help="run the program, record what it "
                        "prints, and write the section again")
    parser.add_argument("--check", action="store_true", help="write nothing; fail where the page "
                        "and the newest record disagree")
    arguments = parser.parse_args()
    if arguments.record:
        cases = run(arguments.record)
        records.write(KIND, f"tools/reports/moved_data.py --record {arguments.record}", None,
                      {"cases": cases})
    return SECTION.write_or_check(lambda page: written(page, SECTION.newest()), arguments.check)


if __name__ == "__main__":
    sys.exit(main())
