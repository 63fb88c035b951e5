"""Tables of the square and cube roots and of the powers 2/3 and 3/2."""

from mpmath import mpf, sqrt

from emit import array, round_to_grid, write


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


inverse_root_nodes()
