"""The arctangents that the low-accuracy Atan of doubles reads."""

import mpmath
from emit import assert_rows, f64, write_table

rows = [f64(mpmath.atan(mpmath.mpf(k) / 4)) for k in range(32)]
assert_rows(rows, {
    0: 0,
    1: 0x3FCF5B75F92C80DD,
    4: 0x3FE921FB54442D18,
    16: 0x3FF5368C951E9CFD,
    31: 0x3FF7145EAC2088A4,
})
write_table("atan_quarters", "double", rows, "atan(k / 4).")
