"""The tables of the hyperbolic cosine and sine, at multiples of ln 2 / n."""

import mpmath

from emit import assert_rows, f32, f64, from_bits32, split, write_table
from fitting import evaluate, interpolate, relative_error, report

# Rows from a minimax fit, stored as they stand. The others are interpolated here.
FITTED_COSH = {
    0: (0x384CFFEC, 0x33E35AA1, 0x3EFFFCCC, 0x3AEC9983),
    1: (0xB82404A3, 0x3D31804E, 0x3F002009, 0x3BEC9E23),
    16: (0xB84D018A, 0x3F400000, 0x3F20019A, 0x3E000080),
    128: (0xBBA4013B, 0x42FFFF00, 0x428001C8, 0x41AAAAAB),
    240: (0xBF24003B, 0x46800000, 0x46000148, 0x452AAAB5),
    255: (0xBF9CFBA1, 0x46F5257D, 0x467527F1, 0x45A37219),
}
FITTED_SINH = {
    0: (0x00000000, 0x2900542E, 0xADC1203E, 0x3E2AAB2E),
    1: (0x37635DB6, 0x3A760862, 0x3CB181AA, 0x3E2ACD5A),
    16: (0x3D68DE80, 0x3E800000, 0x3EC00250, 0x3E55566F),
    31: (0x3EE22676, 0x3F85DAD6, 0x3F6470AB, 0x3EAE7CC9),
    32: (0xB899C128, 0x40080000, 0x3F700267, 0x3EB5560B),
    128: (0xBBA4013B, 0x43000080, 0x428000C8, 0x41AAAC00),
    240: (0xBF24023B, 0x46800000, 0x46000148, 0x452AABF5),
    255: (0xBF9CFC27, 0x46F5257D, 0x467527F1, 0x45A3726D),
}


def half_power(j, n):
    return mpmath.power(2, mpmath.mpf(j) / n) / 2


def cubic(f, k):
    """f(k ln 2 / 16 + r) for |r| <= ln 2 / 32, constant term first."""
    centre, radius = k * mpmath.ln2 / 16, mpmath.ln2 / 32
    return interpolate(lambda r: f(centre + r), -radius, radius, 3)


def row_led_by_t2(f, k):
    """The constant term is nearly twice the quadratic one, so t0 holds only the difference."""
    c0, c1, c2, c3 = cubic(f, k)
    return f32(c0 - 2 * f32(c2)), f32(c1), f32(c2), f32(c3)


def sinh_row(k):
    if k < 32:
        return tuple(map(f32, cubic(lambda y: mpmath.sinh(y) - y, k)))
    return row_led_by_t2(mpmath.sinh, k)


def with_fitted(rows, fitted):
    return [tuple(map(from_bits32, fitted[k])) if k in fitted else rows[k] for k in range(256)]


def report_rows(name, f, rows, lead):
    """lead(k, y, row) is the part of the value that the row leaves out of its cubic."""
    errors = []
    for k, (t0, t1, t2, t3) in enumerate(rows):
        centre, radius = k * mpmath.ln2 / 16, mpmath.ln2 / 32
        value = lambda r: lead(k, centre + r, t2) + evaluate([t0, t1, t2, t3], r)
        exact = lambda r: f(centre + r)
        errors.append(float(relative_error(value, exact, -radius, radius, 60)) * 2**24)
    report(name, errors, [0] * len(errors), "2^-24 relative")


rows = with_fitted([row_led_by_t2(mpmath.cosh, k) for k in range(256)], FITTED_COSH)
report_rows("sCoshHATable", mpmath.cosh, rows, lambda k, y, t2: 2 * t2)
write_table("sCoshHATable", "float", rows,
            "Row k is {t0, t1, t2, t3}: cosh(k ln 2 / 16 + r) = (2 t2 + t0) + t1 r + "
            "t2 r² + t3 r³.", file="cosh_table_f32")

rows = with_fitted([sinh_row(k) for k in range(256)], FITTED_SINH)
report_rows("sSinhHATable", mpmath.sinh, rows, lambda k, y, t2: y if k < 32 else 2 * t2)
write_table("sSinhHATable", "float", rows,
            "Row k is {t0, t1, t2, t3}: for y = k ln 2 / 16 + r, sinh y = (lead + t0) + t1 r + "
            "t2 r² + t3 r³, where lead is y below row 32 and 2 t2 from there on.",
            file="sinh_table_f32")

rows = [(*split(half_power(j, 128)), f64(half_power(-j, 128))) for j in range(128)]
assert_rows(rows, {
    1: (0x3FE0163DA9FB3335, 0x3C8B61299AB8CDB7, 0x3FDFD3C22B8F71F1),
    64: (0x3FE6A09E667F3BCD, 0xBC8BDD3413B26456, 0x3FD6A09E667F3BCD),
    127: (0x3FEFD3C22B8F71F1, 0x3C52EB74966579E7, 0x3FD0163DA9FB3335),
})
write_table("ArqCoshHATable", "double", rows,
            "Row j is 2^(j/128) / 2 in two parts, then 2^(-j/128) / 2.", file="cosh_table128")

rows = [f64(half_power(j, 256)) for j in range(257)]
assert_rows(rows, {1: 0x3FE00B1AFA5ABCBF, 128: 0x3FE6A09E667F3BCD, 255: 0x3FEFE9D96B2A23D9})
write_table("ArqCoshLATable", "double", rows, "Entry j is 2^(j/256) / 2.", file="cosh_table256")

rows = [(*split(half_power(j, 16)), *split(half_power(-j, 16))) for j in range(16)]
assert_rows(rows, {
    1: (0x3FE0B5586CF9890F, 0x3C88A62E4ADC610B, 0x3FDEA4AFA2A490DA, 0xBC7E9C23179C2893),
    8: (0x3FE6A09E667F3BCD, 0xBC8BDD3413B26456, 0x3FD6A09E667F3BCD, 0xBC7BDD3413B26456),
    15: (0x3FEEA4AFA2A490DA, 0xBC8E9C23179C2893, 0x3FD0B5586CF9890F, 0x3C78A62E4ADC610B),
})
write_table("ArqSinhHATable", "double", rows,
            "Row j is 2^(j/16) / 2 and 2^(-j/16) / 2, each in two parts.", file="sinh_table16")

rows = [(f64(half_power(j, 128) - half_power(-j, 128)), f64(half_power(-j, 128)))
        for j in range(128)]
assert_rows(rows, {
    1: (0x3F762E4A19BD1E74, 0x3FDFD3C22B8F71F1),
    64: (0x3FD6A09E667F3BCD, 0x3FD6A09E667F3BCD),
    127: (0x3FE7C8A35691D856, 0x3FD0163DA9FB3335),
})
write_table("ArqSinhLATable", "double", rows, "Row j is {sinh(j ln 2 / 128), 2^(-j/128) / 2}.",
            file="sinh_table128")
