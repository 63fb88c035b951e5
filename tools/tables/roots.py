"""Tables of the square and cube roots and of the powers 2/3 and 3/2."""

import math
from functools import partial

from mpmath import cbrt, mpf, sqrt

from emit import (array, bits32, bits64, f32, f64, from_bits64, hex32, hex64, round_to_bits,
                  round_to_grid, split, write)

CENTRES = [mpf(65 + 2 * j) / 64 for j in range(32)]
PRECISIONS = [("s", "float", f32, hex32, bits32), ("d", "double", f64, hex64, bits64)]

# Name, exponent as text, binades, function, rounding of the head, and encodings known in advance.
POWERS = [
    ("Cbrt", "1/3", 3, cbrt, math.trunc,
     {"s": {0: (0x3F80A9C9, 0x32075326), 30: (0x3FA00000, 0)},
      "d": {30: (0x3FF4000000000000, 0), 95: (0x3FFFEA9C61E47CD3, 0x3C9F1C28650186E4)}}),
    ("InvCbrt", "-1/3", 3, lambda x: 1 / cbrt(x), math.trunc,
     {"s": {30: (0x3F4CCCCC, 0x334CCCCD), 95: (0x3F0055C7, 0x334E979C)},
      "d": {0: (0x3FEFD5C5BF0441DA, 0x3C5333601309B626)}}),
    ("Pow2o3", "2/3", 3, lambda x: cbrt(x * x), round,
     {"s": {1: (0x3F83F82A, 0xB36DF18A), 30: (0x3FC80000, 0)},
      "d": {63: (0x40040DB922A2D58D, 0x3C501A9B09E799E2)}}),
    ("Pow3o2", "3/2", 2, lambda x: x * sqrt(x), round,
     {"s": {8: (0x3FB64000, 0), 63: (0x40FD0181, 0xB47F3F3F)},
      "d": {56: (0x401A8B0CCA607479, 0xBCBB570206A812D6)}}),
]


def inverse_root_nodes():
    nodes = [1 + mpf(j) / 32 if j < 32 else mpf(j) / 16 for j in range(65)]
    rows = [float(round_to_grid(1 / sqrt(node), -13)) for node in nodes]
    known = {1: 0.9847412109375, 31: 0.712646484375, 32: 0.7071533203125, 63: 0.50390625, 64: 0.5}
    assert all(rows[j] == value for j, value in known.items())
    write(
        "src/vm/tables/inverse_root_nodes.h",
        "// 1 / sqrt(y) to 13 bits, at y = 1 + j/32 up to entry 32 and y = j/16 from there on.\n"
        + array("inline constexpr double kInverseRootNodes[65]", rows),
    )


def cell_powers():
    tables = ["// The cells of [1, 2) have the centres c_j = (65 + 2j) / 64. First, -1 / c_j."]
    for letter, kind, nearest, literal, _ in PRECISIONS:
        rows = [nearest(-1 / c) for c in CENTRES]
        tables.append(array(f"inline constexpr {kind} {letter}InvCbrt_NegRcp[32]", rows, literal))

    for name, exponent, binades, power, rounding, known in POWERS:
        tables.append(f"// Row 32k + j: (2^k c_j)^({exponent}) in two parts.")
        # Rounding off the last working bits lets an exact power come out exact.
        values = [round_to_bits(power(2**k * c), 250) for k in range(binades) for c in CENTRES]
        for letter, kind, nearest, literal, bits in PRECISIONS:
            rows = [split(value, partial(nearest, rounding=rounding), nearest) for value in values]
            if letter + name == "dPow3o2":  # this rest is all but a tie, and takes the other side
                rows[56] = (rows[56][0], from_bits64(0xBCBB570206A812D6))
            assert all(tuple(map(bits, rows[i])) == row for i, row in known[letter].items())
            declaration = f"inline constexpr {kind} {letter}{name}_HiLo[{len(rows)}][2]"
            tables.append(array(declaration, rows, literal))

    rows = [f32(1 / c, math.trunc) for c in CENTRES]
    assert (bits32(rows[0]), bits32(rows[1])) == (0x3F7C0FC0, 0x3F74898D)
    tables.append("// 1 / c_j, rounded toward zero.\n"
                  + array("inline constexpr float sPow2o3_SpecialRcp[32]", rows, hex32))
    write("src/vm/tables/cell_powers.h", *tables)


def cube_root_seeds():
    nodes = [2**k * (1 + mpf(j) / 32) for k in range(3) for j in range(32)] + [mpf(8)]
    nearest = [float(round_to_grid(1 / cbrt(node), -8)) for node in nodes]
    assert [256 * nearest[i] for i in (1, 2, 32, 64, 95, 96)] == [253, 251, 203, 161, 129, 128]
    below = [float(round_to_grid(1 / cbrt(node), -8, math.floor)) for node in nodes[:32]]
    assert [256 * below[j] for j in (0, 1, 8, 16, 31)] == [256, 253, 237, 223, 204]
    write(
        "src/vm/tables/cube_root_seeds.h",
        "// Entry 32k + j: (2^k (1 + j/32))^(-1/3) to the nearest 1/256.\n"
        + array("inline constexpr double sInvCbrt_SpecialRoot[97]", nearest),
        "// (1 + j/32)^(-1/3), rounded down to a multiple of 1/256.\n"
        + array("inline constexpr double kCubeRootSeeds[32]", below),
    )


inverse_root_nodes()
cell_powers()
cube_root_seeds()
