"""agree.py [--exact] LINUX WINDOWS: whether two programs' lines of results agree
(tests/digest/digest.h).

Each file holds the lines that one system's program printed. A line `digest NAME HASH` must be the
same on both; a line `within NAME FIGURE:BOUND TYPE BITS...` must have as many values on both, and
each within BOUND of the other's, in ulps of the largest finite value of the Linux line: the values
are cells of one result, such as a matrix, whose roundings are of the size of its largest cells, so
that a cell near 0 is held to that scale and not to its own. A value that is not finite must be the other's. For each line the
most found is printed, and every departure named.

BOUND is a figure that a page states, and the lines that name one FIGURE are its measurement: the
most found over them, rounded up to two significant digits as the page gives it, must be BOUND
itself, so that a figure stated above what its lines reach fails as one that they exceed.

With --exact, every line must be the same on both, as a digest: the Linux module on the core of
the DLL's own loops gives the DLL's results bit for bit.
"""

import math
import struct
import sys
from decimal import ROUND_CEILING, Decimal

FORMATS = {"float": ("<I", "<f", 24, 2.0**-149), "double": ("<Q", "<d", 53, 2.0**-1074)}


def read(path):
    rows = {}
    with open(path) as lines:
        for line in lines:
            kind, name, *rest = line.split()
            rows[name] = (kind, rest)
    return rows


def value(bits, kind):
    integer, real, _, _ = FORMATS[kind]
    return struct.unpack(real, struct.pack(integer, int(bits, 16)))[0]


# The distance between neighbours of that type at the size of x.
def spacing(x, kind):
    _, _, digits, least = FORMATS[kind]
    return max(least, 2.0 ** (math.frexp(x)[1] - digits)) if x else least


def rounded_up(x):
    """x rounded up to two significant digits."""
    if x == 0:
        return 0.0
    exact = Decimal(x)
    return float(exact.quantize(Decimal(1).scaleb(exact.adjusted() - 1), rounding=ROUND_CEILING))


def departures(name, linux, windows):
    """The faults of a line of values, and the most by which they differ."""
    figure, kind, *ours = linux
    theirs = windows[2:]
    if windows[:2] != [figure, kind] or len(ours) != len(theirs):
        return [f"{name}: Linux gives {len(ours)} values of {kind} within {figure}, the DLL "
                f"{len(theirs)} of {windows[1]} within {windows[0]}"], 0
    bound = figure.partition(":")[2]
    ours = [value(bits, kind) for bits in ours]
    theirs = [value(bits, kind) for bits in theirs]
    largest = max((abs(x) for x in ours if math.isfinite(x)), default=0)
    unit = spacing(largest, kind)
    most, faults = 0, []
    for at, (a, b) in enumerate(zip(ours, theirs)):
        if math.isfinite(a) and math.isfinite(b):
            apart = abs(a - b) / unit
        else:
            apart = 0 if a == b or (math.isnan(a) and math.isnan(b)) else math.inf
        most = max(most, apart)
        if apart > float(bound):
            faults.append(f"{name}[{at}]: Linux {a!r}, the DLL {b!r}, {apart:.3g}"
                          f" ulps apart where {bound} are allowed")
    return faults, most


def unequal(name, linux, windows):
    """The first departure of a line of values that must be the same bit for bit."""
    if linux == windows:
        return []
    if len(linux) != len(windows) or linux[:2] != windows[:2]:
        return [f"{name}: Linux gives {len(linux) - 2} values of {linux[1]}, the DLL "
                f"{len(windows) - 2} of {windows[1]}"]
    kind = linux[1]
    at = next(k for k, (a, b) in enumerate(zip(linux, windows)) if a != b) - 2
    return [f"{name}[{at}]: Linux {value(linux[at + 2], kind)!r}, the DLL "
            f"{value(windows[at + 2], kind)!r}, where they are to be the same"]


def unreached(reached):
    """The faults of the figures that their lines do not reach, having printed each figure."""
    faults = []
    for figure, most in sorted(reached.items()):
        name, _, bound = figure.partition(":")
        stated = float(bound)
        print(f"{name}: {bound} stated, {most:.4g} reached")
        if most <= stated and not math.isclose(rounded_up(most), stated, rel_tol=1e-9):
            faults.append(f"{name}: {bound} is stated, and its lines reach only {most:.4g}: the "
                          f"figure is {rounded_up(most):g}")
    return faults


def main(*arguments):
    exact = arguments[0] == "--exact"
    linux_path, windows_path = arguments[exact:]
    linux, windows = read(linux_path), read(windows_path)
    if not linux:
        print(f"{linux_path} holds no results")
        return 1
    faults = [f"{name}: only {side} prints it"
              for side, these, those in (("Linux", linux, windows), ("the DLL", windows, linux))
              for name in sorted(these.keys() - those.keys())]
    reached = {}
    for name in sorted(linux.keys() & windows.keys()):
        (kind, ours), (their_kind, theirs) = linux[name], windows[name]
        if kind != their_kind:
            faults.append(f"{name}: a {kind} line on Linux, a {their_kind} line from the DLL")
        elif kind == "digest":
            if ours != theirs:
                faults.append(f"{name}: digest {ours[0]} on Linux, {theirs[0]} from the DLL")
        elif exact:
            faults += unequal(name, ours, theirs)
        else:
            departed, most = departures(name, ours, theirs)
            faults += departed
            reached[ours[0]] = max(reached.get(ours[0], 0), most)
            print(f"{name}: at most {most:.3g} of {ours[0]}")
    if not exact:
        faults += unreached(reached)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
