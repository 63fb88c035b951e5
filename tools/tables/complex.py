"""The tables that only the complex exponential and logarithm read."""

import math

import mpmath
from emit import assert_rows, f32, f64, from_bits64, round_to_grid, split, write_table
from mpmath import mpf

sixth = mpf(from_bits64(0x3FC5555556E68764))
rows = [f64(sixth * 2 ** (mpf(j) / 1024)) for j in range(1024)]
assert_rows(rows, {1: 0.1667795225124423, 512: 0.2357022614275671, 1023: 0.33310777729277014})
write_table("cExp_HA_Exp2Table", "double", rows,
            "Entry j is 2^(j/1024) times the leading coefficient, near 1/6, of a cubic for e^r.",
            "exp2_table1024_sixth")


def short_node(j):
    c = float(round_to_grid(mpf(64) / (64 + j), -8))
    return *split(-mpmath.log(c), lambda x: round_to_grid(x, -14, math.floor), f32), c


rows = [short_node(j) for j in range(65)]
assert_rows(rows, {
    0: (0.0, 0.0, 1.0),
    32: (f32(0.403503418), f32(1.04700084e-05), 0.66796875),
    64: (0.693115234375, f32(3.19461833e-05), 0.5),
}, "float")
write_table("cLn_LogTable", "float", rows,
            "Row j is {hi, lo, c}: c is 1 / (1 + j/64) to a multiple of 2^-8, and hi + lo = -ln c "
            "with hi a multiple of 2^-14.", "ln_node_table64_8bit")

rows = [(f64(mpmath.log(1 + mpf(j) / 256)), f64(mpf(256) / (256 + j))) for j in range(257)]
assert_rows(rows, {
    1: (0.003898640415657323, 0.9961089494163424),
    128: (0.4054651081081644, 0.6666666666666666),
    256: (0.6931471805599453, 0.5),
})
write_table("ArqZLnEpLogTable", "double", rows, "Row j is {ln c, 1/c} for c = 1 + j/256.",
            "ln_node_table256")
