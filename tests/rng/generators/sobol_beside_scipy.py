#!/usr/bin/env python3
"""Holds what the random-number guide says of the built-in Sobol tables beside SciPy's unscrambled
Sobol points: the first two coordinates are the same, each coordinate from the third on differs by
the point that the guide names at the latest, and SciPy's own direction numbers, given as the
caller's tables, give SciPy's points.
usage: sobol_beside_scipy.py MODULE GUIDE
"""

import ctypes
import re
import sys
import warnings

import numpy as np
from scipy.stats import qmc

SOBOL, USER_PARAMETERS, DIRECTION_NUMBERS = 0x600000, 1, 4
POINTS = 1024


class Module:
    def __init__(self, path):
        library = ctypes.CDLL(path)  # by strings, which a class does not mangle
        self.new, self.draw, self.delete = (getattr(library, f"__qlx{name}") for name in
                                            ("NewStreamEx", "iBRngSobol", "DeleteStream"))

    def points(self, seeds, dimension):
        """The first POINTS points of a Sobol stream made with these seeds, as reals in [0, 1)."""
        stream = ctypes.c_void_p()
        words = (ctypes.c_uint32 * len(seeds))(*seeds)
        assert self.new(ctypes.byref(stream), SOBOL, len(seeds), words) == 0
        out = (ctypes.c_uint32 * (POINTS * dimension))()
        assert self.draw(stream, POINTS * dimension, out) == 0
        self.delete(ctypes.byref(stream))
        return np.frombuffer(out, dtype=np.uint32).reshape(POINTS, dimension) / 2.0**32


def scipy_sampler(dimension):
    """SciPy's unscrambled Sobol points in 32 bits, its first point, the origin, drawn."""
    sampler = qmc.Sobol(dimension, scramble=False, bits=32)
    sampler.random(1)
    return sampler


def main():
    module, guide = Module(sys.argv[1]), open(sys.argv[2]).read()
    latest = int(re.search(r"differs by point (\d+) at the latest", " ".join(guide.split()))[1])
    failures = []
    for dimension in range(1, 41):
        sampler = scipy_sampler(dimension)
        theirs = sampler.random(POINTS)
        ours = module.points([dimension], dimension)
        same = [j for j in range(dimension) if np.array_equal(ours[:, j], theirs[:, j])]
        if same != list(range(min(dimension, 2))):
            failures.append(f"{dimension} dimensions: the coordinates {same} are SciPy's")
        for j in range(2, dimension):
            first = int(np.argmax(ours[:, j] != theirs[:, j])) + 1
            if first > latest:
                failures.append(f"{dimension} dimensions: coordinate {j} differs from point {first}")
        directions = [int(v) for v in np.asarray(sampler._sv).reshape(-1)]
        given = module.points([dimension, USER_PARAMETERS, DIRECTION_NUMBERS, *directions],
                              dimension)
        if not np.array_equal(given, theirs):
            failures.append(f"{dimension} dimensions: SciPy's direction numbers give other points")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    warnings.simplefilter("ignore")  # SciPy's warning on counts that are not powers of 2
    sys.exit(main())
