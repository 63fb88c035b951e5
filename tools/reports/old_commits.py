#!/usr/bin/python3
"""Writes the sections of docs/developers/old-commits.md that runs measure, from their records; with
--check, holds the page to them.

`./dev bench old`, `./dev bench shifted` and `./dev bench aligned` time the vector forms of this
module beside another module in one process (bench/beside_old.cpp), and `./dev bench old` some
statistics routines too (bench/stats_beside_old.cpp), and end their output with lines of JSON: the
settings of the measurement, then each form's medians over the processes of each run, the second
that of the forms timed again, which for a statistics routine give the sizes of its data, its
shapes, as well. Beside an old commit a shape is slower only where both runs put it above its bar,
and each such shape is named on the standard error. With
--record KIND PROGRAM this records that output, on the standard input, in tools/reports/records
(kind "old", beside an old commit; "shifted", beside the module built with code ahead of its own;
"aligned", beside the module built with every file's loops where the compiler puts them), and writes
the page again. Each comparison's section comes from its newest run of the whole list; a run of
some forms is recorded and compared with the page, and moves nothing. After each run, the section
of its own forms is printed, and the figures that it moves on the page. The page's text before the
first of these sections is its developers' own. With --check this writes nothing, and fails where
the page differs from what the records give. With --filter [REGEX] it prints the filter of the
forms of the files whose loops `zeb_loops_aligned_to` sets, which `./dev bench aligned` times, or
where REGEX chooses none of them, names those files and their functions.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

import figures
import records
from figures import geometric_mean, held_tables, moved_figures, wrapped

ROOT = Path(__file__).resolve().parents[2]
PAGE = "docs/developers/old-commits.md"
KINDS = ("aligned", "old", "shifted")  # in the order of their sections on the page
HEADINGS = {"aligned": "## What each file's loop alignment gains",
            "old": "## Beside the module of commit {beside}",
            "shifted": "## Beside the same module with {beside} bytes of code linked ahead of it"}
# What the old commits that the project compares with were.
OLD_COMMITS = {"2d7d5d6": "before the kernels took blocks of their own sizes",
               "218bf43": "before the frame's walk became a plan and its loops",
               "89551fe": "before the padding of groups and the unit tail took a name each"}
# The section of the shifted build lists the forms of which a long call moves by more than this, or
# the short strided call beyond the bar of the run that judged it.
SHOWN_BEYOND = 1.02
ENTRY = re.compile(r"^\s*zeb_loops_aligned_to\(\s*(\d+)((?:\s+[\w./-]+)+)\s*\)", re.M)
TABLE = re.compile(r"^[0-9a-f]+ [DdRr] zeb_arq_kernel_(\w+)_ttab$", re.M)


def parse(log):
    """The settings of the measurement and the forms' medians, from the lines of JSON of a run."""
    method, forms = None, []
    for line in log:
        if line.startswith('{"method"'):
            method = json.loads(line)["method"]
        elif line.startswith('{"form"'):
            forms.append(json.loads(line))
    return method, forms


def given_twice(forms):
    """"sPowr HA in run 1" for each form that the figures give more than once in one run. A run
    gives each form once in each of its runs, so a second is another run's: two runs that wrote
    one log at once leave lines of the one among those of the other."""
    seen, twice = set(), []
    for form in forms:
        key = (form["form"], form["run"])
        if key in seen:
            twice.append(f"{form['form']} in run {form['run']}")
        seen.add(key)
    return twice


def entries(build=ROOT / "build"):
    """Each file that a folder's CMakeLists.txt names in zeb_loops_aligned_to, with its setting and
    the vector functions whose tables it defines, as the object file of the build has them."""
    found = []
    for cmake in sorted((ROOT / "src").rglob("CMakeLists.txt")):
        for setting, files in ENTRY.findall(cmake.read_text()):
            for name in files.split():
                source = (cmake.parent / name).relative_to(ROOT)
                found.append({"file": str(source), "bytes": int(setting),
                              "functions": functions_of(source, build)})
    return found


def functions_of(source, build):
    """The vector functions of the tables that the source's object defines: dExp for
    zeb_arq_kernel_dExp_ttab, and not its strided table dExpI."""
    path = build / "src/CMakeFiles/zeb_kernel.dir" / source.relative_to("src")
    path = path.with_name(path.name + ".o")
    if not path.exists():
        sys.exit(f"{path.relative_to(ROOT)} is not built: ./dev build makes it")
    symbols = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True,
                             check=True).stdout
    tables = TABLE.findall(symbols)
    return [name for name in tables if not (name.endswith("I") and name[:-1] in tables)]


def function_of(form):
    """dExp for the form "dExp_huge HA"."""
    return form.split()[0].split("_")[0]


def described_entry(entry):
    """"src/vm/root/inv.cpp (dInv, sInv)": the file and its functions."""
    return f"{entry['file']} ({', '.join(entry['functions'])})"


def chosen_by(only, name):
    """Whether the regular expression `only` of a run chooses the function, None choosing all."""
    return only is None or re.search(only, name)


def entry_filter(only):
    """The regular expression of the forms of the entries' files that `only` also selects, or None
    where it selects none of them."""
    functions = [name for entry in entries() for name in entry["functions"] if chosen_by(only, name)]
    if not functions:
        return None
    chosen = f"^(?:{'|'.join(functions)})(?:_|$)"
    return chosen if only is None else f"(?=.*(?:{only})){chosen}"


def record(kind, program, only, beside, log):
    """Records the run of `program` whose output is the log, and returns the record's path."""
    method, forms = parse(log)
    if method is None or not forms:
        sys.exit(f"the run gave no figures to record, and {PAGE} stays as it was")
    if given_twice(forms):
        sys.exit(f"the log gives {figures.listed(given_twice(forms))} twice, so it holds the lines "
                 f"of another run too; nothing is recorded, and {PAGE} stays as it was")
    measured = {"beside": beside, "load": list(os.getloadavg()), "method": method}
    if kind == "aligned":
        timed = {function_of(form["form"]) for form in forms}
        measured["entries"] = [entry for entry in entries()
                               if timed.intersection(entry["functions"])]
    said = ("ZEB_OLD_PROCESSES", "ZEB_CODE_AHEAD") if kind == "shifted" else ("ZEB_OLD_PROCESSES",)
    settings = {name: os.environ[name] for name in said if name in os.environ}
    environment = {name: os.environ[name] for name in ("ZEB_OLD_MODULE",) if name in os.environ}
    return records.write(kind, program, only, measured | {"forms": forms}, settings, environment)


def comparison(record):
    """What a record compares with: its kind, and for an old module its commit, for the shifted
    build the bytes of code ahead of its own."""
    return record["kind"], record["beside"] if record["kind"] in ("old", "shifted") else None


def newest_whole(all_records):
    """The newest run of the whole list of each comparison, in the order of the page's sections:
    the kinds in turn, the old commits in the order of their first runs."""
    newest = {}
    for record in records.whole(all_records):
        newest[comparison(record)] = record
    return sorted(newest.values(), key=lambda record: KINDS.index(record["kind"]))


def load():
    """Every record of the kinds of the page; fails on one that gives a form twice in a run."""
    every = [record for kind in KINDS for record in records.load(kind)]
    for record in every:
        if given_twice(record["forms"]):
            sys.exit(f"the record {record['kind']}-{record['date']}.json gives "
                     f"{figures.listed(given_twice(record['forms']))} twice, so it holds the "
                     "lines of another run too")
    return every


def forms_of(record, run=1):
    return [form for form in record["forms"] if form["run"] == run]


def figure(value, digits="g"):
    """The value as the page gives it, in the format `digits` (".3f": three decimals), marked as
    written from the record."""
    return figures.held(format(value, digits))


def counted(forms, one, more):
    """"1 takes" or "3 take", "1 form" or "3 forms": how many forms, and the word that agrees."""
    return f"{figure(len(forms))} {one if len(forms) == 1 else more}"


def percent(ratio):
    return figure(100 * (ratio - 1))


def shape_names(method, first=0):
    return [shape[0] for shape in method["shapes"][first:]]


def table(rows, method, first=0, means_of=None, digits=2, name=lambda form: form["form"]):
    """A table of the forms' ratios in each shape from `first` on, headed by the geometric means
    over the forms of `means_of`, if given."""
    names = shape_names(method, first)
    lines = ["| | " + " | ".join(names) + " |", "|---" * (len(names) + 1) + "|"]
    if means_of:
        means = [geometric_mean(form["ratios"][s] for form in means_of)
                 for s in range(first, len(method["shapes"]))]
        lines.append("| geometric mean | " + " | ".join(f"{mean:.3f}" for mean in means) + " |")
    for form in rows:
        lines.append(f"| {name(form)} | " +
                     " | ".join(f"{ratio:.{digits}f}" for ratio in form["ratios"][first:]) + " |")
    return "\n".join(lines)


def source(record):
    """Where the figures of a section come from: the run, its commit, machine and load."""
    commit = f"of commit {record['commit']}, " if record["commit"] else ""
    return (f"Written by `tools/reports/old_commits.py` from {figures.runs_of([record])} on "
            f"{record['date'][:4]}-{record['date'][4:6]}-{record['date'][6:8]}, {commit}on an {records.described(record['machine'])}, "
            f"{records.held([record])}; the load average over the last minute was "
            f"{figure(record['load'][0], '.1f')} as it ended.")


def rounds(method):
    """How each process times a form, as the page tells it."""
    return (f"In each process, a round times every shape of a form once: after a call in each "
            f"module, the two modules' runs take turns, and the round keeps the best of "
            f"{figure(method['best of'])} runs of each on the thread's clock (one run, and no call "
            f"before, for calls over {figure(method['long call ms'])} ms). The runs take "
            f"turns because calls that stream their arrays from memory went slower in the module "
            f"timed first when each module's runs came together. Each two rounds put the arguments "
            f"and the results in the next of {figure(method['places'])} places, "
            f"{figure(method['argument bytes'])} and {figure(method['place bytes'])} bytes apart: a "
            f"load waits for an earlier store whose address has the same low bits, so one placement "
            f"of the arrays could favour either module.{call_sites(method)} Each module goes first in every other "
            f"round, and a process's figure is the median, over each two rounds in which the "
            f"modules went first in turn, of the geometric mean of their ratios of the one time to "
            f"the other. A form takes {figure(method['rounds'])} rounds, or "
            f"{figure(2 * method['rounds'])} if its shapes together take under "
            f"{figure(method['quick round ms'])} ms a round (the cheapest kernels, whose long "
            f"calls go at the speed of memory); then a shape whose median is not yet known to "
            f"within {figure(method['settled %'])} % either way, with 95 % confidence, takes "
            f"two rounds more at a time, up to {figure(method['most rounds'])} rounds and "
            f"{figure(method['more seconds'])} seconds more for the form. Strided calls take "
            f"every second element of each array.")


def call_sites(method):
    """What the page says of the benchmark's call sites, for a record that gives them."""
    if "call sites" not in method:
        return ""
    return (f" The calls of each place come from a call site of its own, {figure(method['call sites'])} "
            f"in all: the branch predictors tell branches apart by the low bits of their addresses, "
            f"so a short call's time can hang on where the caller's call lies against the form's "
            f"own branches, and one call site could favour either module.")


def processes(method):
    return figure(method["processes"])


def routine(form):
    """Whether the form is a statistics routine's, which gives the sizes of its data."""
    return "sizes" in form


def second_run(method):
    """Whether the run kept the second run of the forms that it timed again apart from the first,
    and so calls a shape slower only where both runs say so."""
    return method.get("second run", False)


def bar_of(form, shape, method):
    """The bar of a shape: the short strided call's for shape 0 of a vector function's form, the
    long calls' for the others and for every size of a statistics routine."""
    return method["short slower"] if shape == 0 and not routine(form) else method["long slower"]


def slower_shapes(record):
    """(form, shape) of each shape of a run beside an old commit above its bar, in both runs where
    the run kept them apart: a form timed once, or slower in one run alone, is slower nowhere."""
    method = record["method"]
    again = {form["form"]: form for form in forms_of(record, 2)}
    found = []
    for form in forms_of(record):
        for shape, ratio in enumerate(form["ratios"]):
            bar = bar_of(form, shape, method)
            if ratio > bar and (not second_run(method) or
                                form["form"] in again and again[form["form"]]["ratios"][shape] > bar):
                found.append((form["form"], shape))
    return found


def shape_name(form, shape, method):
    return form["sizes"][shape][0] if routine(form) else shape_names(method)[shape]


def both_runs(method):
    return " in both runs" if second_run(method) else ""


def slower_said(record):
    """"Slower than the old module in both runs: dExp HA at 10^6 (1.08, again 1.07)", or that
    no shape was."""
    method = record["method"]
    again = {form["form"]: form for form in forms_of(record, 2)}
    forms = {form["form"]: form for form in forms_of(record)}
    shapes = [f"{name} at {shape_name(forms[name], shape, method)} "
              f"({forms[name]['ratios'][shape]:.3f}, again {again[name]['ratios'][shape]:.3f})"
              for name, shape in slower_shapes(record)]
    return (f"Slower than the old module in both runs: {figures.listed(shapes)}" if shapes else
            "No shape was slower than the old module in both runs.")


def routines_part(forms, method, slower, again):
    """What the section says of the statistics routines' forms: each size's ratio, with the lowest
    and highest of the processes' ratios and, where the run kept it apart, the second run's ratio,
    and how many take more than the long calls' bar."""
    if not forms:
        return ""
    bar = method["long slower"]
    slower = [form for form in forms if any(name == form["form"] for name, _ in slower)]
    apart = second_run(method)
    lines = ["| routine | size | ratio | lowest | highest |" + (" again |" if apart else ""),
             "|---" * (6 if apart else 5) + "|"]
    for form in sorted(forms, key=lambda form: form["form"]):
        for s, (size, _) in enumerate(form["sizes"]):
            second = f" {again[form['form']]['ratios'][s]:.3f} |" if form["form"] in again else " |"
            lines.append(f"| {form['form']} | {size} | {form['ratios'][s]:.3f} | "
                         f"{form['lowest'][s]:.3f} | {form['highest'][s]:.3f} |" +
                         (second if apart else ""))
    table = "\n".join(lines)
    return f"""
The statistics routines of `bench/stats_beside_old.cpp` are timed in the same processes, each row
on normal data of the sizes that it gives (p variables of n observations), a size a shape, through
each module's own exports and on a task that each module makes, with its own core's threading table
held to one thread. A size is a long call, held to the same bar: of the
{counted(forms, 'routine', 'routines')}, {counted(slower, 'takes', 'take')} more than
{figure(bar)} times the old time at some size{both_runs(method)}.

{table}
"""


def run_name(form):
    """A form's name in a table, a second run's row marked so."""
    return form["form"] + (", again" if form["run"] == 2 else "")


def timed_again(method):
    """What the page says of the forms that the first processes call slower."""
    if not second_run(method):
        return ("A form that those processes call slower is timed again in as many more, with new "
                "copies. A figure is the median of all the processes' figures for it")
    return ("A form that those processes call slower is timed again in as many more, with new "
            "copies, a second run, its row marked \"again\", and a shape is called slower only "
            "where both runs' medians lie above the bar. A figure is the median of a run's "
            "processes' figures for it")


def old_section(record):
    method, every = record["method"], forms_of(record)
    forms = [form for form in every if not routine(form)]
    again = {form["form"]: form for form in forms_of(record, 2)}
    commit = record["beside"]
    what = f", {OLD_COMMITS[commit]}," if commit in OLD_COMMITS else ""
    slower = slower_shapes(record)

    def slower_in(calls):
        return [form for form in forms
                if any(name == form["form"] and calls(shape) for name, shape in slower)]
    long_slower, short_slower = slower_in(lambda shape: shape > 0), slower_in(lambda shape: shape == 0)
    rows = [row for form in sorted(forms, key=lambda form: -max(form["ratios"]))
            for row in [form] + ([again[form["form"]]] if form["form"] in again else [])]
    vector_part = f"""
Of the {counted(forms, 'form', 'forms')}, {counted(long_slower, 'takes', 'take')} more than
{figure(method['long slower'])} times the old time in some call of 4096 or 10^6
elements{both_runs(method)}, and {figure(len(short_slower))} more than
{figure(method['short slower'])} times on strided calls of 63 elements.

{table(rows, method, means_of=forms, name=run_name)}
""" if forms or len(forms) == len(every) else ""
    return f"""{HEADINGS['old'].format(beside=commit)}

{source(record)} Each form of the vector benchmarks is timed in this module and in the one of commit
{commit}{what} which is built apart, in the tree that ZEB_OLD_TREE names or the build that
ZEB_OLD_MODULE names, and loaded into the same process. The list runs in
{processes(method)} processes at once, each from a different point of it, so that they time a form at
different moments, and each loads copies of both modules' files made for it alone: the speed of a
long call can move with where a module's file lies in memory, so that two byte-identical copies of
one file read apart. {timed_again(method)}, each a ratio of our time to the old one measured within
one process, lower being faster. A form timed again straight after
itself, in one process on the same arrays, reads further apart than a module beside a copy of
itself; which processors run a module's code slower changes within minutes, and on a virtual machine
a processor may share its core with work that cannot be seen from within, which slows the two
modules' code unequally. The log shows each process's figures, and the lowest and highest of them.
{rounds(method)}
{vector_part}{routines_part([form for form in every if routine(form)], method, slower, again)}"""


def beyond(ratio, bar):
    return ratio > bar or ratio * bar < 1


def moved(form, method):
    """Whether a long call of the form takes more than the threshold times the other's time, or less
    than its inverse, or the short strided call so beyond its own, where the run judged it."""
    return (any(beyond(ratio, method["long slower"]) for ratio in form["ratios"][1:])
            or method.get("short moves", False) and beyond(form["ratios"][0], method["short slower"]))


def judged(method):
    """The moves for which a run times a form again, as the page tells them."""
    short = (f", or by more than {percent(method['short slower'])} % in a strided call of 63,"
             if method.get("short moves") else "")
    return f"by more than {percent(method['long slower'])} % in a call of 4096 or 10^6 elements{short}"


def farthest(form):
    return max(max(ratio, 1 / ratio) for ratio in form["ratios"][1:])


def moved_twice(record):
    """The forms that moved in both runs."""
    return [form["form"] for form in forms_of(record, 2) if moved(form, record["method"])]


def extremes(forms, method):
    """The least and greatest ratios of the long calls, each with its form and shape."""
    names = shape_names(method)
    cells = [(form["ratios"][s], form["form"], names[s]) for form in forms
             for s in range(1, len(names))]
    (least, least_form, least_shape), (most, most_form, most_shape) = min(cells), max(cells)
    return (f"The least ratio in those calls is {figure(least, '.3f')}, of {least_form} at "
            f"{least_shape}; the greatest {figure(most, '.3f')}, of {most_form} at {most_shape}.")


def shifted_section(record):
    method, forms = record["method"], forms_of(record)
    first_moved = [form for form in forms if moved(form, method)]
    in_both = moved_twice(record)
    both = ": " + figures.listed(in_both) if in_both else ""
    short_bar = method["short slower"] if method.get("short moves") else None
    rows = sorted((form for form in forms
                   if any(beyond(r, SHOWN_BEYOND) for r in form["ratios"][1:])
                   or short_bar and beyond(form["ratios"][0], short_bar)),
                  key=lambda form: -farthest(form))
    short_shown = (f", or whose strided call of 63 moves by more than {percent(short_bar)} %"
                   if short_bar else "")
    ahead = f" of {figure(record['beside'])} bytes" if record["beside"] else ""
    return f"""{HEADINGS['shifted'].format(beside=figure(record['beside']))}

{source(record)} Each form of the vector benchmarks is timed in this module and in the same module
built again with code{ahead} linked ahead of all of its own, as `./dev bench old` times the modules
of old commits, in {processes(method)} processes at once. The forms that move {judged(method)} are
timed again, a second run, in as many more, and the check fails on a form that moves in both. A
figure is the median of the first run's processes' figures for it, this build's time over the
shifted one's; the table shows the forms of which some call of 4096 or 10^6 elements moves by more
than {percent(SHOWN_BEYOND)} %{short_shown}. {rounds(method)}

Of the {counted(forms, 'form', 'forms')}, {counted(first_moved, 'moves', 'move')} so in the first
run, and of those {"these" if in_both else "none"} in the second as well{both}.
{extremes(forms, method)}

{table(rows, method, means_of=forms)}
"""


def setting(entry):
    if entry["bytes"] == 1:
        return "its loops where its code puts them"
    return f"its loops on multiples of {figure(entry['bytes'])} bytes"


def entry_part(entry, record):
    """The forms of one entry's file: each one's time without its setting over its time with it, in
    the first run and, for the forms that moved, in the second."""
    method = record["method"]
    mine = [form for form in record["forms"] if function_of(form["form"]) in entry["functions"]]
    without_over_with = [form | {"ratios": [1 / ratio for ratio in form["ratios"]]}
                         for form in mine]
    first = [form for form in without_over_with if form["run"] == 1]
    rows = sorted(without_over_with, key=lambda form: (form["form"], form["run"]))
    named = table(rows, method, first=1, means_of=first,
                  name=lambda form: form["form"] + (", again" if form["run"] == 2 else ""))
    timed = {function_of(form["form"]) for form in mine}
    untimed = [name for name in entry["functions"]
               if name not in timed and chosen_by(record["only"], name)]
    unbenched = f"\n\nNo benchmark times {figures.listed(untimed)}." if untimed else ""
    return f"### `{entry['file']}`, {setting(entry)}{unbenched}\n\n{named}\n"


def aligned_section(record):
    method = record["method"]
    parts = "\n".join(entry_part(entry, record) for entry in record["entries"])
    return f"""{HEADINGS['aligned']}

{source(record)} A folder's `CMakeLists.txt` starts the loops of some of its files elsewhere than
the compiler's own alignment puts them, each file with `zeb_loops_aligned_to(BYTES file...)`: on a
multiple of BYTES, or where its code puts them for 1. `./dev bench aligned` builds the module once
more with every such file's loops where the compiler puts them (`ZEB_COMPILER_LOOPS`, in
build-compiler-loops), and nothing else changed, and times each form of those files in both builds,
as `./dev bench old` times the modules of old commits, in {processes(method)} processes at once. The
forms that move {judged(method)} are timed again, a second run, in as many more. A figure is the median of a run's
processes' figures for a form, its time without its file's setting over its time with it: above 1
the setting gains. {rounds(method)}

{parts}"""


SECTIONS = {"aligned": aligned_section, "old": old_section, "shifted": shifted_section}


def developers_part(page):
    """The page up to the first of the sections that the records write."""
    starts = [page.find(f"\n{heading.split('{')[0]}") for heading in HEADINGS.values()]
    starts = [start for start in starts if start >= 0]
    return page[:min(starts) + 1] if starts else page.rstrip("\n") + "\n\n"


def written(page, all_records):
    """The page as the records give it."""
    sections = [SECTIONS[record["kind"]](record) for record in newest_whole(all_records)]
    return developers_part(page) + wrapped("\n".join(sections)).rstrip("\n") + "\n"


def held():
    """For the prose check: the sections that the records write, their figures marked."""
    with figures.marking():
        sections = [SECTIONS[record["kind"]](record) for record in newest_whole(load())]
        return {PAGE: [held_tables(wrapped(section)) for section in sections]}


def merged(record, part):
    """The whole run's record with the forms that a run of some of them timed in their place."""
    timed = {form["form"] for form in part["forms"]}
    return record | {"forms": [form for form in record["forms"] if form["form"] not in timed]
                     + part["forms"]}


def report(path):
    """Prints the section of the run at the path, of its own forms alone, and each figure of the page
    that it moves: for a run of some forms, those of the whole run's section with its forms in their
    place."""
    new = json.loads(path.read_text())
    before = [record for record in load() if record != new]
    print(wrapped(SECTIONS[new["kind"]](new)))
    wholes = [record for record in newest_whole(before) if comparison(record) == comparison(new)]
    if not wholes:
        print("This run writes the section of its comparison anew." if new["only"] is None else
              f"No whole run of this comparison is recorded to set this run of {new['only']} "
              "beside, and it moves no page.")
        return
    if new["only"] is None:
        after = before + [new]
    else:
        after = [merged(record, new) if record is wholes[0] else record for record in before]
    page = (ROOT / PAGE).read_text()
    figures.print_moved(new, moved_figures(PAGE, written(page, before), written(page, after)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", nargs=2, metavar=("KIND", "PROGRAM"),
                        help="record the output of PROGRAM, a run of this kind, on the standard "
                        "input, and write the page again")
    parser.add_argument("--only", metavar="REGEX", help="with --record: the forms were those that "
                        "the regular expression chose, not the whole list")
    parser.add_argument("--beside", help="with --record: the old module's commit, or the bytes of "
                        "code ahead of the shifted build's own")
    parser.add_argument("--check", action="store_true", help="write nothing; fail where the page "
                        "and the records disagree")
    parser.add_argument("--filter", nargs="?", const=".", metavar="REGEX", help="print the filter "
                        "of the forms of the files that zeb_loops_aligned_to names that REGEX "
                        "selects too; fail where it selects none")
    arguments = parser.parse_args()
    if arguments.filter is not None:
        only = None if arguments.filter == "." else arguments.filter
        chosen = entry_filter(only)
        print(chosen or f"no form of a file that zeb_loops_aligned_to names matches {only}; it "
              f"takes the forms of {figures.listed(map(described_entry, entries()))}")
        sys.exit(0 if chosen else 1)
    status = 0
    if arguments.record:
        kind, program = arguments.record
        if kind not in KINDS:
            parser.error(f"the kinds are {', '.join(KINDS)}")
        beside = int(arguments.beside) if kind == "shifted" and arguments.beside else \
            arguments.beside
        path = record(kind, program, arguments.only, beside, sys.stdin)
        report(path)
        new = json.loads(path.read_text())
        if kind == "old" and second_run(new["method"]):
            print(slower_said(new), file=sys.stderr)
        if kind == "shifted" and moved_twice(new):
            print(f"Moved {judged(new['method'])} in both runs: "
                  f"{figures.listed(moved_twice(new))}", file=sys.stderr)
            status = 1
    page = (ROOT / PAGE).read_text()
    text = written(page, load())
    if arguments.check:
        sys.exit(1 if figures.differs(PAGE, page, text, "the records",
                                      "tools/reports/old_commits.py") else 0)
    if text != page:
        (ROOT / PAGE).write_text(text)
    sys.exit(status)


if __name__ == "__main__":
    main()
