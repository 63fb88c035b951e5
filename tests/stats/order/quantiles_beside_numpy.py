#!/usr/bin/env python3
"""Holds the exact quantiles to numpy's default method, "linear", which the statistics guide names
as theirs: on ties, on one, two, three, six and 10007 values and at every order, the double
quantile is numpy's where the two order statistics about its position are equal or the position
falls on one of them, and within 2 ulps of the larger of the two elsewhere, as the two ways of
interpolating round. The float quantile weighs in float, and is held to numpy only within that.
usage: quantiles_beside_numpy.py MODULE CORE
"""

import ctypes
import sys

import numpy as np

BY_VARIABLE, QUANTS, METHOD_DEFAULT = 0x10000, 0x10000, 0x1
ORDERS = np.concatenate([np.linspace(0, 1, 201), [1 / 3, 2 / 3, 0.9, 0.999, 1e-9, 1 - 1e-12]])


class Module:
    def __init__(self, path, core):
        self.library = ctypes.CDLL(path)
        table = ctypes.CDLL(core).zeb_core_threading_table
        table.restype = ctypes.c_void_p
        self.threads = ctypes.c_void_p(table())

    def quantiles(self, values, kind):
        """The quantiles of ORDERS of one variable, by _qlxdSSQuantiles or _qlxsSSQuantiles."""
        real = ctypes.c_double if kind == "d" else ctypes.c_float
        p, n, layout, m = (ctypes.c_int32(v) for v in (1, len(values), BY_VARIABLE, len(ORDERS)))
        data, orders = (real * len(values))(*values), (real * len(ORDERS))(*ORDERS)
        out = (real * len(ORDERS))()
        task = ctypes.c_void_p()
        call = getattr(self.library, f"_qlx{kind}SSQuantiles")
        call.argtypes = [ctypes.c_void_p, ctypes.c_uint64, ctypes.c_uint64, ctypes.c_void_p]
        assert getattr(self.library, f"__qlx{kind}SSNewTask")(
            ctypes.byref(task), *map(ctypes.byref, (p, n, layout)), data, None, None, 0) == 0
        assert getattr(self.library, f"__qlx{kind}SSEditQuantiles")(
            task, ctypes.byref(m), orders, out, None, None) == 0
        assert call(task, QUANTS, METHOD_DEFAULT, self.threads) == 0
        getattr(self.library, "__qlxSSDeleteTask")(ctypes.byref(task))  # a class mangles __ names
        return np.array(out[:], dtype=np.float64 if kind == "d" else np.float32)


def cases():
    rng = np.random.default_rng(77)
    yield "seven equal", [0.1] * 7
    yield "six with ties", [0.3, 0.1, 0.3, 0.7, 0.1, 0.3]
    yield "one", [0.7]
    yield "two", [3.0, -1.0]
    yield "three", [2.5, -0.1, 1e10]
    yield "six", list(rng.normal(size=6))
    yield "10007 with ties", list(np.round(rng.normal(size=10007), 2))


def departures(ours, values, dtype):
    """The orders at which `ours` is not numpy's quantile of the values, as above."""
    x, orders = np.array(values, dtype=dtype), ORDERS.astype(dtype).astype(np.float64)
    theirs = np.quantile(x, orders, method="linear")
    below, above = (np.quantile(x, orders, method=m) for m in ("lower", "higher"))
    exact = below == above
    weight = 0
    if dtype == np.float64:
        exact |= theirs == below
    else:
        # The float position q (n - 1) is off by up to half its ulp, and so the weight.
        weight = np.spacing(np.float32(orders) * np.float32(len(values) - 1)) / 2
    larger = np.maximum(np.abs(below), np.abs(above))
    allowed = np.where(exact, 0, weight * (above - below) + 2 * np.spacing(larger))
    return [(q, o, t) for q, o, t, a in zip(orders, ours, theirs, allowed) if abs(o - t) > a]


def main():
    module = Module(*sys.argv[1:3])
    failures = []
    for name, values in cases():
        for kind, dtype in (("d", np.float64), ("s", np.float32)):
            ours = module.quantiles(values, kind)
            for order, mine, numpy in departures(ours, values, dtype):
                failures.append(f"{name}, {kind}: order {order!r} gives {mine!r}, numpy {numpy!r}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
