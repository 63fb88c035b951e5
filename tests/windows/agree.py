"""agree.py LINUX WINDOWS: whether two programs' lines of results agree (tests/digest/digest.h).

Each file holds the lines that one system's program printed. A line `digest NAME HASH` must be the
same on both; a line `within NAME ULPS TYPE BITS...` must have as many values on both, and each
within ULPS of the other's, in ulps of the largest finite value of the Linux line: the values are
cells of one result, such as a matrix, whose roundings are of the size of its largest cells, so
that a cell near 0 is held to that scale and not to its own. A value that is not finite must be
the other's. For each line the most ulps found is printed, and every departure named.
"""

import math
import struct
import sys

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


def departures(name, linux, windows):
    """The faults of a line of values, and the most ulps by which they differ."""
    ulps, kind, *ours = linux
    theirs = windows[2:]
    if windows[:2] != [ulps, kind] or len(ours) != len(theirs):
        return [f"{name}: Linux gives {len(ours)} values of {kind} within {ulps} ulps, the DLL "
                f"{len(theirs)} of {windows[1]} within {windows[0]}"], 0
    ours = [value(bits, kind) for bits in ours]
    theirs = [value(bits, kind) for bits in theirs]
    unit = spacing(max((abs(x) for x in ours if math.isfinite(x)), default=0), kind)
    most, faults = 0, []
    for at, (a, b) in enumerate(zip(ours, theirs)):
        if math.isfinite(a) and math.isfinite(b):
            apart = abs(a - b) / unit
        else:
            apart = 0 if a == b or (math.isnan(a) and math.isnan(b)) else math.inf
        most = max(most, apart)
        if apart > float(ulps):
            faults.append(f"{name}[{at}]: Linux {a!r}, the DLL {b!r}, {apart:.3g} ulps where "
                          f"{ulps} are allowed")
    return faults, most


def main(linux_path, windows_path):
    linux, windows = read(linux_path), read(windows_path)
    if not linux:
        print(f"{linux_path} holds no results")
        return 1
    faults = [f"{name}: only {side} prints it"
              for side, these, those in (("Linux", linux, windows), ("the DLL", windows, linux))
              for name in sorted(these.keys() - those.keys())]
    for name in sorted(linux.keys() & windows.keys()):
        (kind, ours), (their_kind, theirs) = linux[name], windows[name]
        if kind != their_kind:
            faults.append(f"{name}: a {kind} line on Linux, a {their_kind} line from the DLL")
        elif kind == "digest":
            if ours != theirs:
                faults.append(f"{name}: digest {ours[0]} on Linux, {theirs[0]} from the DLL")
        else:
            departed, most = departures(name, ours, theirs)
            faults += departed
            print(f"{name}: at most {most:.2f} of {ours[0]} ulps")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
