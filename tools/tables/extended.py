"""The tables of the 80-bit routines.

Most rows are a short head, whose products with other short numbers are exact in 64 bits, and the
rest rounded to double.
"""

import math

import mpmath
from emit import array, exact, hex32, round_to_bits, round_to_grid, split, write
from mpmath import mpf, pi


def head_and_rest(value, bits, rounding=round):
    # The grid takes the working precision's noise off values that are exact, such as tan(pi/4).
    return split(round_to_grid(value, -200), lambda x: round_to_bits(x, bits, rounding))


def four_over_pi():
    with mpmath.workprec(31 * 540):
        scaled = int(mpmath.floor(mpmath.ldexp(4 / pi, 31 * 536 - 1)))
    chunks = [(scaled >> 31 * (536 - k)) % 2**31 for k in range(537)]
    assert chunks[:2] == [0, 0x517CC1B7]
    literals = [f"{chunk:#010x}p{218 - 31 * k}L" for k, chunk in enumerate(chunks)]
    write(
        "src/vm/tables/extended_four_over_pi.h",
        "// 2^217 * 4 / pi as a sum of 31-bit pieces, from entry 1 on.\n"
        + array("inline constexpr Float80 TrigReduceExt_FourOverPi[537]", literals, str),
        includes=["platform/types.h"],
    )


def tangent():
    def rows(f):
        return [head_and_rest(f(j * pi / 64) if j else 0, 24) for j in range(-17, 18)]

    inv_sin_cos = rows(lambda c: 1 / (mpmath.sin(c) * mpmath.cos(c)))
    tan = rows(mpmath.tan)
    neg_cot = rows(lambda c: -mpmath.cot(c))
    assert [t[17 + 16] for t in (inv_sin_cos, tan, neg_cot)] == [(2, 0), (1, 0), (-1, 0)]
    for table, head in (inv_sin_cos, 20.4045944), (tan, 0.0491268486), (neg_cot, -20.3554688):
        assert math.isclose(table[17 + 1][0], head, rel_tol=2**-23)
    write(
        "src/vm/tables/extended_tan.h",
        "// Row 17 + j belongs to c = j pi / 64 and holds a 24-bit head and the rest.",
        array("inline constexpr double TanExt_InvSinCos[35][2]", inv_sin_cos),
        array("inline constexpr double TanExt_Tan[35][2]", tan),
        array("inline constexpr double TanExt_NegCot[35][2]", neg_cot),
    )


def arctangent():
    def angle(i):
        if i > 256:
            return pi - angle(512 - i)
        return mpmath.atan(mpf(i) / 128) if i <= 128 else pi / 2 - angle(256 - i)

    rows = [head_and_rest(angle(i), 32) for i in range(513)]
    assert rows[128] == (0.7853981633670628, 3.038550253253096e-11)
    assert rows[256] == (1.5707963267341256, 6.077100506506192e-11)
    assert rows[512] == (3.1415926534682512, 1.2154201013012384e-10)
    write(
        "src/vm/tables/extended_atan.h",
        "// Angles as a 32-bit head and the rest. With t = atan(j / 128), rows j, 256 - j, 256 + j and\n"
        "// 512 - j hold t, pi/2 - t, pi/2 + t and pi - t.\n"
        + array("inline constexpr double AtanExt_AtanTable[513][2]", rows),
    )


def powers_of_two():
    rows = [split(2 ** (mpf(j) / 256), lambda x: round_to_grid(x, -31)) for j in range(-128, 129)]
    assert rows[0] == (0.7071067811921239, -5.576365522251341e-12)
    assert rows[128] == (1, 0)
    assert rows[256] == (1.4142135623842478, -1.1152731044502682e-11)
    write(
        "src/vm/tables/extended_exp2.h",
        "// Row 128 + j holds 2^(j/256) as a multiple of 2^-31 and the rest.\n"
        + array("inline constexpr double ExpExtTable[257][2]", rows),
    )


def reciprocal_roots():
    nodes = [1 + mpf(j) / 256 for j in range(256)] + [2 + mpf(j) / 128 for j in range(257)]
    rows = [float(round_to_grid(1 / mpmath.sqrt(y), -11)) for y in nodes]
    known = {0: 1, 1: 0.998046875, 255: 0.7080078125, 256: 0.70703125, 511: 0.50048828125, 512: 0.5}
    assert all(rows[j] == value for j, value in known.items())
    write(
        "src/vm/tables/rsqrt513.h",
        "// 1 / sqrt(y) to 11 bits, at y = 1 + j/256 up to entry 256 and y = j/128 from there on.\n"
        + array("inline constexpr double SqrtExt_RsqrtTable[513]", rows),
    )


def logarithms():
    reciprocals = [float(round_to_grid(mpf(512) / (513 + 2 * j), -11)) for j in range(256)]
    known = {0: 0.998046875, 1: 0.994140625, 128: 0.666015625, 255: 0.50048828125}
    assert all(reciprocals[j] == value for j, value in known.items())

    logs = [head_and_rest(-mpmath.log(r), 40) for r in reciprocals]
    known = {
        0: (0.0019550348358059466, -2.5960559907968786e-15),
        128: (0.4064421477560245, -3.3501865852984494e-14),
        255: (0.6921710945880477, -1.1578578634213724e-12),
    }
    for j, row in known.items():
        assert abs(sum(map(exact, logs[j])) / sum(map(exact, row)) - 1) < 2**-90

    write(
        "src/vm/tables/extended_log.h",
        "// r_j: 1 / (1 + (j + 1/2) / 256) to 11 bits.\n"
        + array("inline constexpr float LnExt_RcpTable[256]", reciprocals, hex32),
        "// -ln r_j as a 40-bit head and the rest.\n"
        + array("inline constexpr double LnExt_LogTable[256][2]", logs),
    )


four_over_pi()
tangent()
arctangent()
powers_of_two()
reciprocal_roots()
logarithms()
