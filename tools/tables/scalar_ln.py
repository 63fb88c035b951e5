"""The table of the scalar logarithm in src/numeric/elementary.cpp."""

from fractions import Fraction

import mpmath

from emit import array, round_to_grid, split, write


def row(j):
    steps = round(Fraction(2**18, 64 + j))
    logarithm = mpmath.log(mpmath.mpf(2**12) / steps)
    return (steps / 2**12, *split(logarithm, head=lambda x: round_to_grid(x, -43)))


rows = [row(j) for j in range(65)]
assert rows[0] == (1, 0, 0) and rows[64] == (0.5, 0.6931471805598903, 5.497923018708371e-14)

write("src/numeric/ln_nodes.h",
      "// r is 1 / (1 + j/64) to a multiple of 2^-12, and hi + lo = -ln r with hi a multiple of\n"
      "// 2^-43, which makes its sum with the head of k ln 2 exact.\n"
      "struct LnNode { double r, hi, lo; };",
      array("inline constexpr LnNode kLnNodes[65]", rows), namespace="zeb::numeric")
