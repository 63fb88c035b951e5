"""The tables with which the scalar tails of the inverse error functions take sqrt(-ln y).

Each set has reciprocals r of the middles of equal cells, the logarithms -ln r for [1, 2), and where
the root is tabulated too, 1 / sqrt r for [1, 4).
"""

import math

import mpmath
from emit import assert_rows, f64, round_to_bits, round_to_grid, split, write_table


def reciprocals(cells):
    return [1 / (1 + mpmath.mpf(2 * j + 1) / (2 * cells)) for j in range(cells)]


def single_precision_tail():
    inverse = [f64(r) for r in reciprocals(16)]
    inverse += [r / 2 for r in inverse]
    for j in (1, 17, 22, 23, 24, 26, 29, 30):
        inverse[j] = math.nextafter(inverse[j], 1)
    assert_rows(inverse, {1: 0x3FED41D41D41D41E, 6: 0x3FE6C16C16C16C17, 22: 0x3FD6C16C16C16C18})
    logs = [f64(-mpmath.log(r)) for r in inverse[:16]]
    roots = [f64(1 / mpmath.sqrt(r)) for r in inverse]
    assert_rows(logs, {0: 0.03077165866675366, 15: 0.6773988235918061})
    assert_rows(roots, {0: 1.015504800579495, 16: 1.4361406616345072, 24: 1.75})
    write_table("sErfcInv_Log", "double", list(zip(inverse, logs)),
                "r and -ln r, for r the reciprocals of the middles of 16 cells of [1, 2).",
                "ln_table16")
    write_table("sErfcInv_Sqrt", "double", list(zip(inverse, roots)),
                "r and 1 / sqrt r, for r the reciprocals of the middles of 16 cells of [1, 2) and "
                "16 of [2, 4).", "sqrt_table32")


def short_logarithm():
    inverse = [float(round_to_grid(r, -11)) for r in reciprocals(256)]
    head = lambda x: round_to_bits(x, 21, math.trunc)
    rows = [(r, *split(-mpmath.log(r), head)) for r in inverse]
    assert_rows(rows, {0: (0.998046875, 0.0019550342112779617, 6.245253888266704e-10),
                       128: (0.666015625, 0.40644192695617676, 2.207998142369515e-07),
                       255: (0.50048828125, 0.6921706199645996, 4.7462229024114625e-07)})
    write_table("ArqCdfNormInvTailLogTable", "double", rows,
                "r, and -ln r as a head of 21 bits and a tail. r is the multiple of 2^-11 nearest "
                "to the reciprocal of the middle of cell j of 256 in [1, 2).", "ln_table256_short")


def double_double_tail():
    head = lambda x: round_to_bits(x, 21)
    inverse = [float(head(r)) for r in reciprocals(256)]
    inverse += [r / 2 for r in inverse]
    logs = [(r, *split(-mpmath.log(r), head)) for r in inverse[:256]]
    roots = [(r, *split(1 / mpmath.sqrt(r), head)) for r in inverse]
    assert_rows(logs, {0: (0.9980506896972656, 0.0019512129947543144, -3.14073134151186e-10),
                       255: (0.5004887580871582, 0.6921701431274414, -1.2840001345695766e-09)})
    assert_rows(roots, {256: (0.4990253448486328, 1.4155941009521484, -1.4961238127293287e-07),
                        511: (0.2502443790435791, 1.9990234375, -2.3760419780943261e-07)})
    write_table("dErfcInvDD_Log", "double", logs,
                "r, and -ln r as a head and a tail. r is the reciprocal of the middle of cell j of "
                "256 in [1, 2). It and the head have 21 bits.", "ln_table256_21bit")
    write_table("dErfcInvDD_Sqrt", "double", roots,
                "r, and 1 / sqrt r as a head and a tail. r is the reciprocal of the middle of one "
                "of 256 cells of [1, 2) and 256 of [2, 4). It and the head have 21 bits.",
                "sqrt_table512_21bit")


single_precision_tail()
short_logarithm()
double_double_tail()
