"""The bits of 1/pi, cut up for the three reductions of large trigonometric arguments."""

import math

import mpmath
from emit import array, bits64, write

mpmath.mp.prec = 1400


def turn_bits(scale):
    """The integer part of 2^scale / (2 pi)."""
    return int(mpmath.floor(mpmath.ldexp(1 / (2 * mpmath.pi), scale)))


def windows(rows, unit_exponent, word_bits):
    """Three words for each biased exponent; at `unit_exponent` they begin at the binary point."""
    return [
        tuple(
            turn_bits(e - unit_exponent + word * word_bits) % 2**word_bits for word in (1, 2, 3)
        )
        for e in range(rows)
    ]


def four_over_pi_piece(i):
    """The i-th group of 25 bits of 2^200 * 4 / pi, at its own weight."""
    return math.ldexp(turn_bits(25 * i + 2) % 2**25, 201 - 25 * i)


single = windows(256, 150, 32)
assert single[56] == (0, 0, 0) and single[57] == (0, 0, 1)
assert single[128] == (0x000000A2, 0xF9836E4E, 0x441529FC)
assert single[140] == (0x000A2F98, 0x36E4E441, 0x529FC275)
assert single[150] == (0x28BE60DB, 0x9391054A, 0x7F09D5F4)
assert single[247] == (0xFA9A6EE0, 0x6DB14ACC, 0x9E21C820)
assert single[255] == (0x9A6EE06D, 0xB14ACC9E, 0x21C820FF)

double = windows(2048, 1075, 64)
assert double[885] == (0, 0, 0) and double[886] == (0, 0, 1) and double[900] == (0, 0, 0x517C)
assert double[1023] == (0x000000000000028B, 0xE60DB9391054A7F0, 0x9D5F47D4D377036D)
assert double[1075] == (0x28BE60DB9391054A, 0x7F09D5F47D4D3770, 0x36D8A5664F10E410)
assert double[2047] == (0x9EEB1FAF97C5ECF4, 0x1CE7DE294A4BA9AF, 0xED7EC47E35742158)

pieces = [0.0] + [four_over_pi_piece(i) for i in range(1, 50)] + [0.0, 0.0]
assert [bits64(pieces[i]) >> 28 for i in (1, 2, 3, 9, 47, 49)] == [
    0x4C745F306, 0x4AEB93910, 0x494529FC2, 0x3FE458EAE, 0x046580CC0, 0x016AEAFC2]

SINGLE = "const u32 zeb_arq_kernel_sTwoOverPiBits[256][3]"
DOUBLE = "const u64 zeb_arq_kernel_dTrig_InvTwoPiBits[2048][3]"
PIECES = "const double zeb_arq_kernel_dTrigReduceLarge_Table[52]"

write(
    "src/vm/tables/trig_reduction.h",
    f"""\
// Row e is floor(2^(e - 54) / 2 pi) mod 2^96, most significant word first. Its product with the
// significand of a float of biased exponent e is 2^96 times the fraction of a turn, modulo 2^96.
extern {SINGLE};""",
    f"""\
// The same for doubles: row e is floor(2^(e - 883) / 2 pi) mod 2^192.
extern {DOUBLE};""",
    f"""\
// 2^200 * 4 / pi as a sum of 25-bit pieces, from entry 1 on. The scale keeps every piece normal.
extern {PIECES};""",
    includes=["platform/types.h"],
)
write(
    "src/vm/tables/trig_reduction.cpp",
    array(SINGLE, single, "0x{:08X}".format),
    array(DOUBLE, double, lambda word: f"0x{word:016X}" if word else "0"),
    array(PIECES, pieces),
    includes=["vm/tables/trig_reduction.h"],
)
