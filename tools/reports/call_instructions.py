"""Counts under callgrind the instructions of one short call of a high-accuracy vector form, and of
the C library's function beside it, from the benchmarks' program:

    call_instructions.py build/bin/zeb_bench dExp

The count of a call is the difference between runs of 2 * CALLS and CALLS calls, so that what the
program does once falls out. The module's own functions are listed with their shares. The frame's
own instructions are those of the one-element call less what the same form spends on one register
of a long call, the arithmetic that a one-element call cannot do without."""

import re
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

CALLS = 2000
LONG = 1024  # elements of the long calls, whose cost per element is the arithmetic's
LINE = re.compile(r"^\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?(.*?)(?: \[(.*)\])?$")


def short_name(name):
    """A function's name without its template arguments and parameters."""
    while True:
        shorter = re.sub(r"<[^<>]*>|\([^()]*\)", "", name)
        if shorter == name:
            return name
        name = shorter


def instructions(program, function, side, n, calls):
    """The instructions in each function of each object, over a run of `calls` calls."""
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "callgrind.out"
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        program, "--repeat", function, side, str(n), str(calls)],
                       check=True, capture_output=True)
        text = subprocess.run(["callgrind_annotate", "--threshold=100", "--show-percs=no",
                               "--auto=no", str(out)],
                              check=True, capture_output=True, text=True).stdout
    counts = Counter()
    for line in text.splitlines():
        match = LINE.match(line)
        if match and match.group(3):
            name = short_name(match.group(2).split(":", 1)[-1])
            counts[(Path(match.group(3)).name, name)] += int(match.group(1).replace(",", ""))
    return counts


def per_call(program, function, side, n):
    """The instructions of one call in each function of each object."""
    once = instructions(program, function, side, n, CALLS)
    twice = instructions(program, function, side, n, 2 * CALLS)
    return {key: (twice[key] - once[key]) / CALLS for key in twice
            if (twice[key] - once[key]) / CALLS >= 0.5}


def outside(counts, program):
    """The instructions outside the program: in the module, or the C library, and what they call."""
    return sum(count for (obj, _), count in counts.items() if obj != Path(program).name)


def main():
    program, function = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "dExp"
    lanes = 4 if function.startswith("s") else 2
    ours = per_call(program, function, "ours", 1)
    module = outside(ours, program)
    long_call = outside(per_call(program, function, "ours", LONG), program)
    arithmetic = lanes * long_call / LONG
    theirs = per_call(program, function, "libm", 1)
    print(f"{function} HA on one element: {module:.0f} instructions in the module and what it calls")
    for (obj, name), count in sorted(ours.items(), key=lambda item: -item[1]):
        if obj != Path(program).name:
            print(f"  {count:6.0f}  {name} ({obj})")
    print(f"one register of a call of {LONG} elements: {arithmetic:.0f}")
    print(f"the frame's own: {module - arithmetic:.0f}")
    print(f"the C library's function on one element: {outside(theirs, program):.0f}")


if __name__ == "__main__":
    main()
