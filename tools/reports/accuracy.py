"""Turns the output of a whole sweep into docs/accuracy.md."""

import math
import re
import sys

HEAD = """# Accuracy

Written by `./dev sweep` on an {processor}.

The largest error of each function against MPFR or MPC, over its plain and strided forms, in units in
the last place of the exact result. Large errors are given as correct bits. For a complex result the
error is the distance, in ulps of the modulus. A mark ● says that every one of the 2^32 floats was tried;
the other figures come from up to 200,000 arguments in each of several regions, which the tests name.

Kernels that start from the processor's reciprocal estimates differ a little between processors.
LinearFrac has no fixed error, since its sums may cancel; Pack and Unpack do no arithmetic.
"""


def processor():
    return re.search(r"model name\s*: (.*)", open("/proc/cpuinfo").read())[1]


def cell(ulps, digits):
    if ulps == 0:
        return "exact"
    if ulps < 100:
        return f"{math.ceil(round(ulps * 100, 1)) / 100:.2f}"
    return f"{digits - 1 - math.log2(ulps):.1f} bits"


def table(title, errors, single, double):
    lines = [f"\n## {title}\n", "| | float HA | LA | EP | | double HA | LA | EP |", "|---" * 8 + "|"]
    for name in sorted({name[1:] for name in errors if name[0] in (single, double)}, key=str.lower):
        (floats, mark), (doubles, _) = errors[single + name], errors[double + name]
        cells = [cell(e, 24) for e in floats] + [mark] + [cell(e, 53) for e in doubles]
        lines.append(f"| {name} | {' | '.join(cells)} |")
    return "\n".join(lines)


def main():
    errors = {}
    for line in sys.stdin:
        if " ulp: " in line:
            found = [float(x) for x in re.findall(r"(?:LA|HA|EP) (\S+)", line)]
            la, ha, ep = map(max, found[:3], found[3:])
            errors[line.split()[0]] = (ha, la, ep), "●" if "every float" in line else ""
    print(HEAD.format(processor=processor()), end="")
    print(table("Real functions", errors, "s", "d"))
    print(table("Complex functions", errors, "c", "z"))


if __name__ == "__main__":
    main()
