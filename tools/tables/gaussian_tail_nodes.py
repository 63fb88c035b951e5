"""The tails erfc x and Phi(-x), with their densities, at equally spaced nodes.

Values are scaled by a power of two, so that they stay normal until the tail itself underflows.
Every table ends in a row that gives zero, for the arguments beyond that point.
"""

import math

import mpmath
from emit import assert_rows, bits32, bits64, f32, f64, write_table

mpmath.mp.prec = 120


def erfc_tail(x):
    return mpmath.erfc(x), 2 / mpmath.sqrt(mpmath.pi) * mpmath.exp(-x * x)


def normal_tail(x):
    return mpmath.ncdf(-x), mpmath.npdf(x)


def sample(tail, count, per_unit):
    return [tail(mpmath.mpf(j) / per_unit) for j in range(count)]


def plain(samples, scale, rounded, zero_rows):
    rows = [(rounded(value * 2**scale), rounded(density * 2**scale)) for value, density in samples]
    return rows + [(0.0, 0.0)] * zero_rows


def packed(samples, scale, rounded, exponent_offset):
    """The truncated value; then a word with a correction count on top, and below it the density,
    its exponent counted from the value's less `exponent_offset`."""
    bits, fraction_bits, count_unit = (bits32, 23, 29) if rounded is f32 else (bits64, 52, 61)
    density_bits = fraction_bits + 3
    rows = []
    for value, density in samples:
        head, slope = rounded(value * 2**scale, math.trunc), rounded(density * 2**scale)
        count = int(mpmath.nint((value * 2**scale - head) / slope * 2**count_unit))
        relative = bits(slope) - ((bits(head) >> fraction_bits) - exponent_offset << fraction_bits)
        assert 0 <= relative < 2**density_bits and count < (64 if rounded is f32 else 512)
        rows.append((bits(head), count << density_bits | relative))
    return rows + [(exponent_offset << fraction_bits, 0)]


samples = sample(erfc_tail, 644, 64)
erfc_single = plain(samples, 48, f32, 1)
erfc_single_ha = packed(samples[:643], 64, f32, 0)
erfc_double_ha = packed(sample(erfc_tail, 3487, 128), 128, f64, 0)
assert_rows(erfc_single, {0: (0x57800000, 0x57906EBB), 642: (0x0CCB653B, 0x0F00259A)}, "float")
assert_rows(erfc_single_ha, {1: (0x5F7B7CA2, 0x1C9065B4), 642: (0x14CB653A, 0x0680259A)})
assert_rows(erfc_double_ha, {
    0: (0x47F0000000000000, 0x00020DD750429B6D),
    1: (0x47EFB7C9030853B2, 0x71120D8F1975C85D),
    64: (0x47DEB02147CE245B, 0x301C1EFCA49A5011),
    128: (0x47C4226162FBDDD4, 0x451A911F096FBC26),
    1000: (0x4231A6ED66936EE9, 0x0A416098D4B94692),
    3486: (0x04B44AE6C097E3B7, 0x036148391A9B5B70),
})

samples = sample(normal_tail, 907, 64)
normal_single = plain(samples, 48, f32, 2)
normal_single_ha = packed(samples, 64, f32, 1)
assert_rows(normal_single, {1: (0x56FCCF00, 0x56CC3BC8), 906: (0x0C9C14C9, 0x0E8AC715)}, "float")
assert_rows(normal_single_ha, {
    0: (0x5F000000, 0x004C422A),
    1: (0x5EFCCEFF, 0x8CCC3BC8),
    64: (0x5E227685, 0x70F7C72C),
    128: (0x5CBA5E7C, 0x095D25A2),
    906: (0x149C14C8, 0x0A8AC715),
    907: (0x00800000, 0),
})

samples = sample(normal_tail, 4927, 128)
normal_double = plain(samples, 128, f64, 2)
normal_double_ha = packed(samples, 128, f64, 1)
assert_rows(normal_double, {
    1: (1.6908062375342772e38, 1.3574888064955198e38),
    4926: (8.747353764195473e-286, 3.368634328508499e-284),
})
assert_rows(normal_double_ha, {
    0: (0x47E0000000000000, 0x0009884533D43651),
    1: (0x47DFCCEF97A34A16, 0x1A998812237CDF10),
    2: (0x47DF99DFFB865909, 0x29998778F4DB97D3),
    128: (0x47C44ED0BB7CB20B, 0x179EF8E58E331737),
    1000: (0x44E93FD039C0EBC4, 0x14C90C9928499BA1),
    4926: (0x04C0A64913E8D2B9, 0x0564096FF90BC5A0),
    4927: (0x0010000000000000, 0),
})

ERFC = "erfc x and (2 / sqrt pi) exp(-x^2) at x = j / {}, both times 2^{}."
NORMAL = "Phi(-x) and the normal density at x = j / {}, both times 2^{}."
PACKED = " vm/erf/gaussian_tail.h describes the packing."
write_table("sErfc_Nodes", "float", erfc_single, ERFC.format(64, 48), "erfc_nodes_f32")
write_table("sErfc_HA_Nodes", "u32", erfc_single_ha, ERFC.format(64, 64) + PACKED,
            "erfc_packed_nodes_f32")
write_table("dErfc_Nodes", "u64", erfc_double_ha, ERFC.format(128, 128) + PACKED,
            "erfc_packed_nodes")
write_table("ArqSCdfNormNodesLA", "float", normal_single, NORMAL.format(64, 48),
            "cdf_norm_nodes_f32")
write_table("ArqSCdfNormNodesHA", "u32", normal_single_ha, NORMAL.format(64, 64) + PACKED,
            "cdf_norm_packed_nodes_f32")
write_table("ArqDCdfNormNodesLA", "double", normal_double, NORMAL.format(128, 128),
            "cdf_norm_nodes")
write_table("ArqDCdfNormNodesHA", "u64", normal_double_ha, NORMAL.format(128, 128) + PACKED,
            "cdf_norm_packed_nodes")
