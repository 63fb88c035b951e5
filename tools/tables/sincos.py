"""Sines and cosines at equally spaced nodes over one turn.

The cosine is split into a signed power of two, whose products are exact, and the rest.
"""

import math

import mpmath
from emit import array, bits32, bits64, f32, f64, hex32, round_to_bits, write


def nodes(count):
    """(sin, cos) at each node; both are exact at the quarter turns."""
    half_turns = (mpmath.mpf(2 * j) / count for j in range(count))
    return [(mpmath.sinpi(t), mpmath.cospi(t)) for t in half_turns]


def nearest_power_by_ratio(x):
    """The signed power of two nearest to x on a logarithmic scale; 2^(-1/2) goes up to 1."""
    if x == 0:
        return 0.0
    return math.copysign(2.0 ** int(mpmath.floor(mpmath.log(abs(x), 2) + 0.5 + 2**-40)), x)


def single_row(sin, cos):
    lead = nearest_power_by_ratio(cos)
    return f32(cos - lead), f32(sin), f32(sin - f32(sin)), lead


def fine_row(sin, cos):
    lead = float(round_to_bits(cos, 1))
    return f64(cos - lead), lead, f64(sin), f32(sin - f64(sin), math.trunc)


def coarse_row(sin, cos):
    lead = float(round_to_bits(cos, 1))
    return f64(cos - lead), f64(sin), f32(sin - f64(sin)), lead


def check(rows, bits, known):
    for j, row in known.items():
        assert tuple(map(bits, rows[j])) == row, j


single = [single_row(*node) for node in nodes(256)]
assert single[::64] == [(0, 0, 0, 1), (0, 1, 0, 0), (0, 0, 0, -1), (0, -1, 0, 0)]
assert [single[j][3] for j in (31, 32, 33, 63, 96, 160, 224)] == [1, 1, 0.5, 2**-5, -1, -1, 1]
check(single, bits32, {
    1: (0xB99DE7DF, 0x3CC90AB0, 0xB005C998, 0x3F800000),
    33: (0x3E4216EB, 0x3F396842, 0xB2810007, 0x3F000000),
    100: (0x3E686FF3, 0x3F226799, 0x322123BB, 0xBF800000),
    200: (0xBD60E8F8, 0xBF7B14BE, 0xB2FF75CB, 0x3E800000),
})

fine = [fine_row(*node) for node in nodes(512)]
assert fine[::128] == [(0, 1, 0, 0), (0, 0, 1, 0), (0, -1, 0, 0), (0, 0, -1, 0)]
assert fine[64] == (0.20710678118654752, 0.5, 0.70710678118654757, -4.8336464530658683e-17)
assert fine[129] == (0.0033534617142800737, -0.015625, 0.9999247018391445, 3.793108167266833e-17)
check(fine, bits64, {
    1: (0xBF13BD2C8DA49511, 0x3FF0000000000000, 0x3F8921D1FCDEC784, 0x3C29878EA0000000),
    100: (0x3FB63E69D6AC7F74, 0x3FD0000000000000, 0x3FEE212104F686E5, 0xBC8014C760000000),
    300: (0x3FC235F2EB9A470A, 0xBFF0000000000000, 0xBFE073879922FFEE, 0x3C8A5A0140000000),
})

coarse = [coarse_row(*node) for node in nodes(64)]
coarse[16], coarse[48] = (0.0, 1.0, 0.0, -0.0), (-0.0, -1.0, 0.0, -0.0)
assert coarse[::32] == [(0, 0, 0, 1), (0, 0, 0, -1)]
check(coarse, bits64, {
    1: (0xBF73B92E176D6D31, 0x3FB917A6BC29B42C, 0xBC3E2718E0000000, 0x3FF0000000000000),
    8: (0x3FCA827999FCEF32, 0x3FE6A09E667F3BCD, 0xBC8BDD3420000000, 0x3FE0000000000000),
    13: (0x3FA4A03176ACF82D, 0x3FEE9F4156C62DDA, 0x3C8760B1E0000000, 0x3FD0000000000000),
    33: (0x3F73B92E176D6D31, 0xBFB917A6BC29B42C, 0x3C3E2718E0000000, 0xBFF0000000000000),
})

SINGLE = "const ArqSinCosRowF32 zeb_arq_kernel_sSinCosTable[256]"
FINE = "const ArqSinCosRow zeb_arq_kernel_dSinCos_Table512[512]"
COARSE = "const ArqSinCosEPRow zeb_arq_kernel_dSinCos_Table64[64]"

write(
    "src/vm/tables/sincos.h",
    """\
// A row holds sin T = sin_hi + sin_lo and cos T = cos_lead + cos_tail at its node T. cos_lead is
// zero or a signed power of two, so that products with it are exact.
struct alignas(16) ArqSinCosRowF32 { float cos_tail, sin_hi, sin_lo, cos_lead; };
struct alignas(32) ArqSinCosRow { double cos_tail, cos_lead, sin_hi, sin_lo; };
struct alignas(32) ArqSinCosEPRow { double cos_tail, sin_hi, sin_lo, cos_lead; };""",
    f"""\
extern {SINGLE};  // T = j pi / 128
extern {FINE};  // T = j pi / 256
extern {COARSE};  // T = j pi / 32""",
)
write(
    "src/vm/tables/sincos.cpp",
    array(SINGLE, single, hex32),
    array(FINE, fine),
    array(COARSE, coarse),
    includes=["vm/tables/sincos.h"],
)
