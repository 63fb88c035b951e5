"""The tangent around equally spaced nodes T over one period.

With p = pi/2 - T, tan(T + r) = w / (p - r) + g(r). The weight w is 1 for pi/4 <= T < 3 pi/4 and 0
elsewhere, which leaves a smooth g for a short polynomial. A few rows come from a minimax fit and
are stored as they stand; the others are computed here, and agree with them to the rounding.
"""

import mpmath
from emit import array, f32, f64, from_bits32, hex32, round_to_bits, split, write
from fitting import relative_error, report

FITTED_SINGLE = {
    0: "3FC90FDB B33BBD2E 0 0 0 3F800000 0 0 3EAAACDD 0",
    1: "3FC5EB9B 32DE638C 0 3CC91A31 2F8E8D1A 3F800000 3A1DFA00 3CC9392D 3EAB1889 3C885D3B",
    31: "3F4F5859 32EE64E8 0 3F73BB75 32FC908D 40000000 BDBF94B0 3FE8550F 40174F67 4036C608",
    32: "3F490FDB B2BBBD2E 3F800000 BE8BE60E 320D8D84 3F000000 BDF817B1 BD8345EB 3D1DFDAC BC52CF6F",
    63: "3CC90FDB B03BBD2E 3F800000 BC060BF3 2FE251AE 3E800000 3DAABFB9 BAD67C60 3CB64CA5 BACDE881",
    64: "0 0 3F800000 0 0 3E800000 3DAAAAAB 0 3CB5E28B 0",
    96: "BF490FDB 32BBBD2E 0 BF800000 2B410000 40000000 B3000000 C0000000 402AB7C8 C05561DB",
}
FITTED_SINGLE_QUARTIC = {61: 0x3843C2F3, 67: 0xB843C2F2}

FITTED_DOUBLE = {
    0: (1.5707963267948966, 6.123233995736766e-17, 0, 0, 0, 1, 0, 0, 0.33333333333333354, 0,
        0.13333333329957756, 0, 0.053969822841774005),
    1: (1.5585244804918115, 1.9120598878007353e-17, 0, 0.012272462379566276,
        -3.5440691863268951e-19, 1, 0.00015061333285787404, 0.012274310776027423,
        0.33353417379416228, 0.0081847225334271967, 0.13350410436825297, 0.004639432392276455,
        0.053676102064190545),
    63: (0.79767000970053348, -3.8294391404471519e-17, 0, 0.97575264993237654,
         -4.563748655964172e-18, 2, -0.047906766149945046, 1.9047601458443562, 2.5092725044083282,
         3.0833493305887276, 3.8883903675212697, 4.8647953531251256, 6.1019997657478955),
    64: (0.78539816339744828, 3.061616997868383e-17, 1, -0.27323954473516271,
         2.3203535712732553e-17, 0.5, -0.12113893827740434, -0.064098203724767308,
         0.03857520946653395, -0.012856637152844774, 0.0061653148958709641,
         -0.0024166626756291789, 0.00048283642032612053),
    127: (0.01227184630308513, 4.783776559169348e-19, 1, -0.004090656504242037,
          -1.294591502972968e-19, 0.25, 0.0833433734541156, -0.0008181622017201847,
          0.022225409654195057, -0.00012987449392276479, 0.0021170613972824096,
          -1.8242417157014318e-05, 0.0003478736612064763),
    128: (0, 0, 1, 0, 0, 0.25, 0.083333333333333329, 0, 0.022222222222957992, 0,
          0.002116368680154209, 0, 0.00067123484540492721),
    192: (-0.78539816339744828, -3.061616997868383e-17, 0, -1, 1.3940820876527176e-19, 2, 0,
          -2.0000000000001181, 2.6666666666667513, -3.3333333176832753, 4.2666666508622368,
          -5.4228858287701867, 6.9087136745559841),
    255: (-1.5585244804918115, -1.9120598878007353e-17, 0, -0.012272462379566276,
          3.5440691940629637e-19, 1, 0.00015061333285787404, -0.012274310776027423,
          0.33353417379416228, -0.0081847225334272002, 0.13350410436825327, -0.0046394323921965554,
          0.053676102055367665),
}


class Node:
    def __init__(self, j, count):
        self.pole = mpmath.pi * (count // 2 - j) / count
        self.weight = 1.0 if count // 4 <= j < 3 * count // 4 else 0.0
        self.radius = mpmath.pi / (2 * count)

    def smooth(self, r):
        return mpmath.cot(self.pole - r) - self.weight / (self.pole - r)

    def value_and_slope(self):
        if self.pole == 0:  # 1/r - cot r
            return [0, 1 / mpmath.mpf(3)]
        return mpmath.taylor(self.smooth, 0, 1)

    def interpolant(self, degree, exact_terms):
        """Taylor's first one or two terms; the rest is interpolated at Chebyshev nodes."""
        leading = self.value_and_slope()[:exact_terms]
        rest = mpmath.chebyfit(
            lambda r: (self.smooth(r) - mpmath.polyval(leading[::-1], r)) / r**exact_terms,
            [-self.radius, self.radius],
            degree + 1 - exact_terms,
        )
        return [*leading, *reversed(rest)]

    def row(self, coefficients, rounded):
        a0, a1, *higher = coefficients
        return [
            *split(self.pole, rounded, rounded),
            self.weight,
            *split(a0, rounded, rounded),
            *split(a1, lambda x: round_to_bits(x, 1), rounded),
            *map(rounded, higher),
        ]


def mirrored(row):
    """The row of -T: the pole distance and the even coefficients change sign."""
    negated = (0, 1, 3, 4, 7, 9, 11)
    return [-x if column in negated else x for column, x in enumerate(row)]


def table(count, compute, fitted):
    rows = [compute(Node(j, count)) for j in range(count)]
    for j, row in fitted.items():
        assert all(rows[j][column] == row[column] for column in (0, 1, 2, 3, 5)), j
        rows[j] = list(row)
        # The rows at pi/4 and 3 pi/4 differ in their pole term.
        if j % (count // 4) and count - j not in fitted:
            rows[count - j] = mirrored(row)
    return rows


single = table(
    128,
    lambda node: node.row(node.interpolant(4, 1), f32),
    {j: [from_bits32(int(word, 16)) for word in row.split()] for j, row in FITTED_SINGLE.items()},
)
for j, bits in FITTED_SINGLE_QUARTIC.items():
    single[j][9] = from_bits32(bits)
assert [row[5] for row in single] == (
    [1] * 26 + [2] * 6 + [0.5] * 2 + [0.25] * 61 + [0.5] + [2] * 7 + [1] * 25)
assert single[127][3:5] == [from_bits32(0xBCC91A31), from_bits32(0xAF8E8D1A)]

double = table(256, lambda node: node.row(node.interpolant(7, 2), f64), FITTED_DOUBLE)

def report_rows(name, rows, digits):
    """The error of w / (p - r) + a0 + a1 r + ... against the tangent, where the table is read."""
    errors = []
    for j, row in enumerate(rows):
        node = Node(j, len(rows))
        p_hi, p_lo, weight, a0_hi, a0_lo, a1_hi, a1_lo, *higher = map(mpmath.mpf, row)
        coefficients = [a0_hi + a0_lo, a1_hi + a1_lo, *higher]
        value = lambda r: weight / (p_hi + p_lo - r) + mpmath.polyval(coefficients[::-1], r)
        exact = lambda r: mpmath.tan(mpmath.pi / 2 - node.pole + r)
        errors.append(float(relative_error(value, exact, -node.radius, node.radius, 60)) * 2**digits)
    report(name, errors, [0] * len(errors), f"2^-{digits} relative")


report_rows("zeb_arq_kernel_sTanTable", single, 24)
report_rows("zeb_arq_kernel_dTan_Table256", double, 53)

SINGLE = "const float zeb_arq_kernel_sTanTable[128][10]"
DOUBLE = "const double zeb_arq_kernel_dTan_Table256[256][13]"

write(
    "src/vm/tables/tan.h",
    f"""\
// Around its node T a row gives tan(T + r) = w / (p - r) + a0 + a1 r + a2 r^2 + ..., where
// p = pi/2 - T and the weight w is 1 for pi/4 <= T < 3 pi/4, else 0. The columns are
//   p (high, low), w, a0 (high, low), a1 (a power of two, the rest), a2, a3, ...
extern {SINGLE};  // T = j pi / 128, degree 4
extern {DOUBLE};  // T = j pi / 256, degree 7""",
)
write(
    "src/vm/tables/tan.cpp",
    array(SINGLE, single, hex32),
    array(DOUBLE, double),
    includes=["vm/tables/tan.h"],
)
