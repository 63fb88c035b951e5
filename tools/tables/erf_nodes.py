"""The error function and its slope at equally spaced nodes, up to where it rounds to 1."""

import math

import mpmath
from emit import assert_rows, bits32, bits64, f32, f64, write_table


def nodes(count, per_unit):
    return [mpmath.mpf(j) / per_unit for j in range(count)]


def plain_row(x, rounded):
    return rounded(mpmath.erf(x)), rounded(2 / mpmath.sqrt(mpmath.pi) * mpmath.exp(-x * x))


def packed_single(x):
    head = f32(mpmath.erf(x), math.trunc)
    count = int(mpmath.floor(2**29 * (mpmath.erf(x) - head) / head))
    assert count < 64
    return count << 26 | bits32(head * 2.0**-120), bits32(f32(64 * mpmath.exp(-x * x)))


def packed_double(x):
    head = f64(mpmath.erf(x), math.trunc)
    head_bits = bits64(head * 2.0**-1016)
    # The kernel takes the whole upper half of the word, head bits included, as the correction.
    wanted = (mpmath.erf(x) - head) / head * 2**84
    count = max(0, min(511, int(mpmath.nint((wanted - (head_bits >> 32)) / 2**23))))
    return count << 55 | head_bits, bits64(f64(2**32 * mpmath.exp(-x * x)))


def packed_table(points, row, bits_at_zero):
    """The first four rows all describe the node 0."""
    return [(0, bits_at_zero)] * 4 + [row(x) for x in points[4:]]


single = [plain_row(x, f32) for x in nodes(504, 128)]
assert_rows(single, {1: (0x3C106DFA, 0x3F906C79), 503: (1.0, 0x346E1D72)}, "float")

single_ha = packed_table(nodes(1007, 256), packed_single, bits32(64.0))
assert_rows(single_ha, {4: (0x38906BB8, 0x427FF000), 1006: (0x477FFFFF, 0x37530621)})

double = [plain_row(x, f64) for x in nodes(768, 128)]
assert_rows(double, {1: (0.008815282895179188, 1.128310298398467),
                     767: (1.0, 2.8743676159461303e-16)})

double_ha = packed_table(nodes(768, 128), packed_double, bits64(2.0**32))
for j, row in {
    4: (0xDCA20C5645DD2537, 0x41EFF800FFEAAC00),
    64: (0x2A60A7EF5C18EDD2, 0x41E8EBEF9EAC820B),
    128: (0x75EAF767A741088A, 0x41D78B56362CEF38),
    767: (0x64EFFFFFFFFFFFFF, 0x3EB25B043C7C0DA9),
}.items():
    # These rows are fixed; their correction may be the neighbour of the best one.
    assert abs(double_ha[j][0] - row[0]) in (0, 1 << 55) and double_ha[j][1] == row[1]
    double_ha[j] = row

PLAIN = "erf x and its derivative at x = j / 128."
write_table("sErf_Nodes", "float", single, PLAIN, "erf_nodes_f32")
write_table("dErf_Nodes", "double", double, PLAIN, "erf_nodes")
write_table(
    "sErf_HA_Nodes", "u32", single_ha,
    "At x = j / 256, with H = erf x rounded toward zero: a word that holds H 2^-120 in its low 26 "
    "bits and (erf x - H) / H in units of 2^-29 above them; and the float 64 exp(-x^2). Rows 0 to "
    "3 all hold the node 0.", "erf_packed_nodes_f32")
write_table(
    "dErf_HA_Nodes", "u64", double_ha,
    "At x = j / 128, with H = erf x rounded toward zero: a word that holds H 2^-1016 in its low 55 "
    "bits, and whose upper half is (erf x - H) / H in units of 2^-84; and the double "
    "2^32 exp(-x^2). Rows 0 to 3 all hold the node 0.", "erf_packed_nodes")
