#!/usr/bin/env python3
"""Holds every figure with a unit in the README and docs/ to the report tool that wrote it, or to the
constants that tools/reports/prose_figures.py names, and shows on a copy of the pages and the
reports that the check fails on a figure that nothing holds, naming its page and line: one added to
a guide's prose or to the developers' record, with a word before its unit, spelled out or as a
constant's figure outside the constant's words; one of a report tool's sentences changed by hand, on
a guide and on that record; and one that a page gives from a header, or states itself, where the
test no longer reads it. A function left out of the sweeps' costs fails it too, its last lines
naming the function and the file.
usage: prose_test.py SOURCE WORK
"""

import re
import shutil
import subprocess
import sys
from pathlib import Path


def check(root):
    """The check's exit status and what it said, on the checkout or copy at root."""
    done = subprocess.run([sys.executable, "-B", root / "tools/reports/prose_figures.py"],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    source, work = map(Path, sys.argv[1:3])
    failures = []
    status, said = check(source)
    if status:
        failures.append(f"figures of the pages are held by nothing:\n{said}")
    shutil.rmtree(work, ignore_errors=True)
    for part in ("README.md", "docs", "include", "tools/reports", "tests"):
        (work / part).parent.mkdir(parents=True, exist_ok=True)
        if (source / part).is_dir():
            shutil.copytree(source / part, work / part, ignore=shutil.ignore_patterns("corpus"))
        else:
            shutil.copyfile(source / part, work / part)
    # Each inserted into a sentence of the fitting guide.
    guide = "docs/fitting.md", "a pair some 256 pieces apart"
    added = [(*guide, (r"a pair some", f"a pair, {figure}, some"), what) for figure, what in (
        ("in 3.5 ms", "a figure added to a guide"),
        ("to 21 good bits", "a figure with a word before its unit"),
        ("four times as far", "a figure spelled out, outside the words of its constant"),
        ("1 ulp apart", "1 ulp outside the words in which it is high accuracy's bound"))]
    others = [
        ("docs/random.md", "with MT19937 and", (r"(\d) ms with MT19937", r"\g<1>9 ms with MT19937"),
         "a report tool's figure changed by hand"),
        ("docs/developers/old-commits.md", "ready for the buffer",
         (r"ready for the buffer", "ready for the buffer, 2 ns sooner"),
         "a figure added to the developers' record"),
        ("docs/developers/old-commits.md", "bytes apart",
         (r"and (\d+) bytes apart", r"and 9\1 bytes apart"),
         "a figure of the developers' record changed by hand")]
    for page, words, change, what in [*added, *others]:
        text = (source / page).read_text()
        line = text[:text.index(words)].count("\n") + 1
        lines = text.split("\n")
        lines[line - 1] = re.sub(*change, lines[line - 1], count=1)
        (work / page).write_text("\n".join(lines))
        status, said = check(work)
        if not status or f"{page}:{line}: " not in said:
            failures.append(f"{what} was not named as {page}:{line}: {said}")
        (work / page).write_text(text)
    for test, page, words, figure in (
            ("tests/vm/basic/linear_frac_test.cpp", "docs/reference.md", "about 34 bits in double",
             "34 bits"),
            ("tests/rng/dist/continuous_test.cpp", "docs/random.md", "about 21 good bits in float",
             "21 good bits"),
            ("tests/stats/reference/reference_sets_test.cpp", "docs/statistics.md",
             "keeps fewer than 3 digits", "3 digits")):
        text = (work / test).read_text()
        (work / test).write_text(re.sub(r"stated_(in_header|on_page)\(", "stated_elsewhere(", text))
        on_page = (work / page).read_text()
        line = on_page[:on_page.index(words)].count("\n") + 1
        status, said = check(work)
        if not status or f"{page}:{line}: {figure}" not in said:
            failures.append(f"a figure that no test reads was not named as {page}:{line}: {said}")
        (work / test).write_text(text)
    costs = work / "tests/vm/sweep_costs"
    kept = costs.read_text()
    left_out = kept.splitlines()[len(kept.splitlines()) // 2].split()[0]
    costs.write_text("".join(line + "\n" for line in kept.splitlines()
                             if line.split()[0] != left_out))
    status, said = check(work)
    named = f"tests/vm/sweep_costs gives no cost of {left_out},"
    if not status or named not in said.splitlines()[-1]:
        failures.append(f"{left_out} left out of the sweeps' costs was not named last: "
                        f"{said[-2000:]}")
    costs.write_text(kept)
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
