"""The tables of 2^(j/n) that the exponentials, powers and hyperbolic functions read."""

import math
from functools import partial

import mpmath

from emit import assert_rows, f32, f64, round_to_bits, round_to_grid, split, write_table


def powers(n):
    return [mpmath.power(2, mpmath.mpf(j) / n) for j in range(n)]


def with_relative_rest(x):
    return f64(x), f64(x / f64(x) - 1)


def on_grid(exponent):
    return partial(round_to_grid, exponent=exponent)


rows = [with_relative_rest(x) for x in powers(64)]
assert_rows(rows, {
    1: (0x3FF02C9A3E778061, 0xBC7160139CD8DC5D),
    32: (0x3FF6A09E667F3BCD, 0xBC93B3EFBF5E2228),
    63: (0x3FFFA7C1819E90D8, 0x3C77893B4D91CD9D),
})
write_table("exp2_table64_relative", "double", rows,
            "Row j is {hi, lo} with 2^(j/64) = hi · (1 + lo).")

# Its even rows serve the functions that step by 2^(1/64).
rows = [split(x) for x in powers(128)]
assert_rows(rows, {
    0: (0x3FF0000000000000, 0),
    1: (0x3FF0163DA9FB3335, 0x3C9B61299AB8CDB7),
    2: (0x3FF02C9A3E778061, 0xBC719083535B085D),
    64: (0x3FF6A09E667F3BCD, 0xBC9BDD3413B26456),
    126: (0x3FFFA7C1819E90D8, 0x3C874853F3A5931E),
    127: (0x3FFFD3C22B8F71F1, 0x3C62EB74966579E7),
})
write_table("exp2_table128", "double", rows, "Row j is {hi, lo} with 2^(j/128) = hi + lo.")

rows = [f64(x) for x in powers(1024)]
assert_rows(rows, {1: 0x3FF002C605E2E8CF, 8: 0x3FF0163DA9FB3335})
write_table("exp2_table1024", "double", rows, "Entry j is 2^(j/1024).")

rows = [split(x, on_grid(-25)) for x in powers(128)]
assert_rows(rows, {1: (0x3FF0163DA8000000, 7.3807318984998217e-09)})
write_table("exp2_table128_short", "double", rows,
            "Row j is {hi, lo} with 2^(j/128) = hi + lo, where hi has 26 significant bits.")

rows = [split(x, f32, f32) for x in powers(128)]
assert_rows(rows, {
    1: (0x3F80B1ED, 0x331FB333),
    2: (0x3F8164D2, 0xB1C43FD0),
    32: (0x3F9837F0, 0x33231B71),
    63: (0x3FB40AAF, 0xB33B3569),
    64: (0x3FB504F3, 0x32CFE77A),
    126: (0x3FFD3E0C, 0x31CF486C),
    127: (0x3FFE9E11, 0x3338F71F),
}, "float")
write_table("exp2_table128_f32", "float", rows, "Row j is {hi, lo} with 2^(j/128) = hi + lo.")

rows = [split(x, on_grid(-11), f32) for x in powers(64)]
assert_rows(rows, {1: (0x3F816000, f32(0.000147098559))}, "float")
write_table("exp2_table64_short_f32", "float", rows,
            "Row j is {hi, lo} with 2^(j/64) = hi + lo, where hi has 12 significant bits.")

rows = [split(x, partial(round_to_bits, bits=32, rounding=math.trunc))
        for x in [x / 2 for x in powers(128)[64:]] + powers(128)[:64]]
assert_rows(rows, {
    0: (0.7071067809592932, 2.2725427813161828e-10),
    65: (1.0054299007169902, 3.958125888837326e-10),
    127: (1.4065759936347604, 1.8425506269235997e-10),
})
write_table("ArqExpInt1Exp2Table", "double", rows,
            "Row 64 + j is {hi, lo} with 2^(j/128) = hi + lo for -64 <= j < 64; hi has 32 bits.",
            "exp2_table128_centred")
