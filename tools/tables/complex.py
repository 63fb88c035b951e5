"""The tables that only the complex exponential and logarithm read."""

import mpmath
from emit import assert_rows, f64, from_bits64, write_table
from mpmath import mpf

sixth = mpf(from_bits64(0x3FC5555556E68764))
rows = [f64(sixth * 2 ** (mpf(j) / 1024)) for j in range(1024)]
assert_rows(rows, {1: 0.1667795225124423, 512: 0.2357022614275671, 1023: 0.33310777729277014})
write_table("cExp_HA_Exp2Table", "double", rows,
            "Entry j is 2^(j/1024) times the leading coefficient, near 1/6, of a cubic for e^r.",
            "exp2_table1024_sixth")

rows = [(f64(mpmath.log(1 + mpf(j) / 256)), f64(mpf(256) / (256 + j))) for j in range(257)]
assert_rows(rows, {
    1: (0.003898640415657323, 0.9961089494163424),
    128: (0.4054651081081644, 0.6666666666666666),
    256: (0.6931471805599453, 0.5),
})
write_table("ArqZLnEpLogTable", "double", rows, "Row j is {ln c, 1/c} for c = 1 + j/256.",
            "ln_node_table256")
