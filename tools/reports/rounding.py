#!/usr/bin/python3
"""Writes the section of docs/accuracy.md on the functions that keep the caller's rounding, measured
under each directed rounding, from the newest record of their runs, and holds the page to it.

With --record, it runs the test `DISABLED_Rounding.<function>` of each function of FUNCTIONS in the
test programs build/bin/test_vm_*, which prints a line of JSON for each directed rounding: the
function's largest error in each form over its accuracy rows, at SAMPLES arguments a region and by a
climb from the worst of each form. It
records them in tools/reports/records as a run of kind "rounding", and writes the section again.
Without it, the section is written from the newest record; with --check nothing is written, and the
check fails where the page differs from what that record gives.

The section gives, for each function and each accuracy in which vm.h says that it keeps the
caller's rounding, the largest error over its unit and strided forms, beside the figure of the
page's own tables, which were measured rounding to nearest; accuracies of the same figures share a
row. tests/vm/frame holds its rows to the forms that give other bits under a directed rounding
than to nearest.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
from pathlib import Path

import accuracy
import figures
import records
import sections

ROOT = Path(__file__).resolve().parents[2]
PAGE = "docs/accuracy.md"
KIND = "rounding"
FIRST_LINE = "<!-- Written by tools/reports/rounding.py from its newest record -->"
LAST_LINE = "<!-- End of what tools/reports/rounding.py writes -->"
SAMPLES = 100_000
ROUNDINGS = ("up", "down", "toward zero")
EVERY = ("HA", "LA", "EP")
# The accuracies in which vm.h says that each function keeps the caller's rounding, with unit
# increments where it has other forms.
FUNCTIONS = {
    "dLn": ("EP",), "dErfcInv": EVERY, "sCdfNormInv": EVERY, "dCdfNormInv": EVERY,
    "zMulByConj": ("HA", "LA"), "cPow": EVERY, "zPow": EVERY, "cPowx": EVERY, "zPowx": EVERY,
    "cSqrt": EVERY, "zSqrt": EVERY, "zExp": ("HA",), "zTan": EVERY, "zTanh": EVERY,
    **{"c" + name: EVERY for name in ("Acos", "Acosh", "Asin", "Asinh", "Atan", "Atanh", "Cos",
                                       "Cosh", "Log10", "Sin", "Sinh", "Tan", "Tanh")},
}


def programs():
    """{function: the test program that holds its rows}."""
    found = {}
    for program in sorted((ROOT / "build/bin").glob("test_vm_*")):
        listed = subprocess.run([program, "--gtest_list_tests", "--gtest_filter=DISABLED_Rounding.*"],
                                capture_output=True, text=True, check=True).stdout
        for line in listed.splitlines():
            if line.startswith("  ") and line.strip() in FUNCTIONS:
                found[line.strip()] = program
    if missing := sorted(set(FUNCTIONS) - set(found)):
        sys.exit(f"no test program in build/bin has the rows of {', '.join(missing)}")
    return found


def run_one(program, function):
    done = subprocess.run(
        [program, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
         f"--gtest_filter=DISABLED_Rounding.{function}"],
        capture_output=True, text=True, env=os.environ | {"ZEB_SAMPLES": str(SAMPLES)})
    lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
    if done.returncode != 0 or len(lines) != len(ROUNDINGS):
        sys.exit(f"{program.name} failed on {function} with status {done.returncode}, and nothing "
                 f"is recorded: {done.stdout[-2000:]}{done.stderr[-2000:]}")
    return [json.loads(line) for line in lines]


def run():
    """The lines that the functions' tests print, in the order of FUNCTIONS."""
    found = programs()
    jobs = int(os.environ.get("ZEB_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = pool.map(lambda function: run_one(found[function], function), FUNCTIONS)
        return [case for cases in runs for case in cases]


def digits(function):
    return 24 if function[0] in "sc" else 53


def nearest(page_rows, function, slot):
    """The page's own figure of the function and accuracy, to nearest."""
    title = accuracy.TABLES[0][0] if function[0] in "sd" else accuracy.TABLES[1][0]
    cells = page_rows.get((title, function[1:]), [""] * 8)
    return cells[(0 if function[0] in "sc" else 4) + EVERY.index(slot)]


def largest(case, slot):
    """The larger error of the accuracy's unit and strided forms; an infinity where one is."""
    errors = [case["forms"][slot]["error"], case["forms"][f"{slot} strided"]["error"]]
    return max(float(error) for error in errors)


def table(record, page_rows):
    by_function = {}
    for case in record["cases"]:
        by_function.setdefault(case["function"], {})[case["rounding"]] = case
    lines = ["| Function | Accuracy | to nearest | " + " | ".join(ROUNDINGS) + " |",
             "|---" * (3 + len(ROUNDINGS)) + "|"]
    for function, slots in FUNCTIONS.items():
        # Accuracies of like figures share a row, as those of one kernel do.
        rows = {}
        for slot in slots:
            cells = (nearest(page_rows, function, slot),) + tuple(
                accuracy.cell(largest(by_function[function][rounding], slot), digits(function))
                for rounding in ROUNDINGS)
            rows.setdefault(cells, []).append(slot)
        for cells, shared in rows.items():
            lines.append(f"| {function} | {', '.join(shared)} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def date(record):
    stamp = record["date"]
    return f"{stamp[:4]}-{stamp[4:6]}-{stamp[6:8]}"


def section(record, page_rows):
    held = figures.held
    commit = f" of commit {record['commit']}" if record["commit"] else ""
    text = f"""{FIRST_LINE}

## Under a directed rounding

The functions that include/zeb/vm.h says keep the caller's rounding, each in the accuracies that
keep it, measured as above but at {held(f"{SAMPLES:,}")} arguments from each region of their tests
and by a climb from the worst of each form under the same rounding, and from the arguments where an
earlier search found a worst, with the caller's MXCSR rounding up, down and toward zero, against the
exact results: the largest error over the unit and strided forms, beside the figure of the tables
above, which were measured rounding to nearest. Accuracies of the same figures share a row, as
those of one kernel do. Where the exact result overflows, a directed rounding may keep a part at the
largest finite number, which counts as the infinity that rounding to nearest gives. An exact
modulus that lies below a power of two by less than 2^-33 of its ulp counts in ulps of that power,
whose binade the judge cannot tell from its own: where a directed rounding takes a part past the
power there, its error is twice what the table counts. So double Tan and Tanh rounding down give a
part of 1 + 2^-52 or -1 - 2^-52, and float Tanh -1 - 2^-23, where the exact modulus may lie below 1
by less than 2^-1476, and the table counts half their error there; float Pow and Powx go so past 2^7
where the modulus lies 2^-108.7 below it, and reach their figure a little farther below. Written by
`tools/reports/rounding.py --record` from a run on {held(date(record))}{held(commit)}.

{table(record, page_rows)}

{LAST_LINE}
"""
    return figures.held_tables(text)


SECTION = sections.Section(PAGE, KIND, "tools/reports/rounding.py",
                           "tools/reports/rounding.py --record", FIRST_LINE, LAST_LINE)


def written(page, record):
    """The page with the section as the record gives it, in place of the one it has or last."""
    return SECTION.placed(page, figures.wrapped(section(record, accuracy.rows_of_page())))


def held():
    """For the prose check: the section that the newest record writes, its figures marked."""
    with figures.marking():
        return {PAGE: [figures.wrapped(section(SECTION.newest(), accuracy.rows_of_page()))]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", action="store_true", help="run the functions' tests, record "
                        "what they print, and write the section again")
    parser.add_argument("--check", action="store_true", help="write nothing; fail where the page "
                        "and the newest record disagree")
    arguments = parser.parse_args()
    if arguments.record:
        records.write(KIND, "tools/reports/rounding.py --record", None, {"cases": run()})
    return SECTION.write_or_check(lambda page: written(page, SECTION.newest()), arguments.check)


if __name__ == "__main__":
    sys.exit(main())
