"""The tables of the natural, binary and decimal logarithms.

Each belongs to a reduction x = 2^k · m, m · c = 1 + r with a short factor c, and holds -log c.
Where that comes in two parts, the first lies on a grid coarse enough to make its sum with
k · log 2 exact.
"""

import math
from fractions import Fraction

import mpmath

from emit import (assert_rows, exact, f32, f64, from_bits32, from_bits64, round_to_bits,
                  round_to_grid, write_table)


def log(base, ratio):
    ratio = Fraction(ratio)
    if base == 2 and ratio == 2:
        return mpmath.mpf(1)
    return mpmath.log(mpmath.mpf(ratio.numerator) / ratio.denominator) / mpmath.log(base)


def folded_rows(base):
    """log(1024/c) for c = 512 to 1024, less log 2 where that brings it nearer to zero."""
    return [f64(log(base, Fraction(512 if c <= 724 else 1024, c))) for c in range(512, 1025)]


def biased_rows(base, first, grid, bias, log2_hi, log2_lo, rounded):
    """log(2 first / c) - bias · log 2 in two parts, for c = first to 2 first.

    The first row uses the two parts of log 2 as they are, so that they cancel just below x = 1.
    """
    rows = [(rounded(-(bias - 1) * exact(log2_hi)), rounded(-(bias - 1) * exact(log2_lo)))]
    for c in range(first + 1, 2 * first + 1):
        value = log(base, Fraction(2 * first, c))
        head = round_to_grid(value, grid)
        rows.append((float(head - bias * mpmath.mpf(log2_hi)),
                     rounded(value - head - bias * mpmath.mpf(log2_lo))))
    return rows


def node_rows(base, denominator, grid, chosen_heads, rounded, scaled=float):
    """{scaled(c), hi, lo} for c near 1 / (1 + j/64), j = 0 to 64, with hi + lo = -log c.

    Any point of the grid near -log c serves as hi: it is the nearest one unless it is chosen.
    """
    rows = []
    for j in range(65):
        c = Fraction(round(Fraction(64 * denominator, 64 + j)), denominator)
        value = log(base, 1 / c)
        hi = chosen_heads.get(j, float(round_to_grid(value, grid)))
        rows.append((scaled(c), hi, rounded(value - hi)))
    return rows


def write_nodes(name, ctype, rows, known, comment):
    assert_rows(rows, known, ctype)
    write_table(name, ctype, rows, comment)


def heads(known, from_bits):
    return {j: from_bits(row[1]) for j, row in known.items()}


def natural_double():
    rows = [-0.0] + folded_rows(mpmath.e)[1:]
    assert_rows(rows, {0: 1 << 63, 1: 0xBF5FF802A9AB10E6, 88: 0xBFC44D2B6CCB7D1E,
                       212: 0xBFD62C82F2B9C795, 213: 0x3FD61965CDB02C1F, 288: 0x3FCF991C6CB3B379,
                       511: 0x3F50020055655889, 512: 0})
    write_table("ArqDLogTable", "double", rows,
                "Entry c - 512 is ln(512/c) for c = 512 to 724 and ln(1024/c) for c = 725 to "
                "1024.",
                file="ln_table")

    rows = biased_rows(mpmath.e, 512, -40, 1023, from_bits64(0x3FE62E42FEFA0000),
                       from_bits64(0x3D7CF79ABC9E0000), f64)
    assert_rows(rows, {
        0: (0xC086232BDD7A8300, 0xBE1CE91EEF3FB100),
        1: (0xC086232FDC7AD828, 0xBE1CEFCFFDA73B6A),
        212: (0xC08625F16DD8DA28, 0xBE1CF1984236A6E3),
        213: (0xC08625F441808B78, 0xBE1CF19AE74998F9),
        488: (0xC0862886DBEFEFF0, 0xBE1CEF9217633D34),
        511: (0xC08628B56DFA36D0, 0xBE1CF2074D5BA303),
        512: (0xC08628B76E3A4180, 0xBE1CF05CD5EED880),
    })
    write_table("ArqDLogTableHiLo", "double", rows,
                "Row c - 512 is {hi, lo} with hi + lo = ln(1024/c) - 1023 ln 2, for c = 512 to "
                "1024. hi is a multiple of 2^-40, and ln 2 stands for 0x1.62e42fefap-1 + "
                "0x1.cf79abc9ep-40.",
                file="ln_pair_table")

    factors = [float(round_to_bits(Fraction(512, 512 + j), 23)) for j in range(513)]
    rows = [(c, f64(log(mpmath.e, 1 / exact(c if j < 256 else 2 * c))))
            for j, c in enumerate(factors)]
    assert_rows(rows, {
        1: (0x3FEFF00800000000, 0x3F5FF7FAA9AB1166),
        255: (0x3FE55C7440000000, 0x3FD9DDCABCA6E76E),
        256: (0x3FE5555540000000, 0xBFD26961D134DB72),
        511: (0x3FE0040100000000, 0xBF5001FF55655887),
        512: (0x3FE0000000000000, 0),
    })
    write_table("ln_node_table512", "double", rows,
                "Row j is {c, l}: c is 1 / (1 + j/512) to 23 bits; l is -ln c, less ln 2 from j "
                "= 256.")

    known = {
        1: (0x3FEF800000000000, 0x3F90205658A00000, 0xBD894F716C1B8BDF),
        2: (0x3FEF080000000000, 0x3F9F7A9B16800000, 0xBD7F5EA936C720C1),
        32: (0x3FE5540000000000, 0x3FD9F7240CC0E000, 0x3D4B6291B174879D),
        63: (0x3FE0200000000000, 0x3FE5EE82AA241800, 0x3D2202380CDA46BE),
        64: (0x3FE0000000000000, 0x3FE62E42FEFA3800, 0x3D2EF35793C76730),
    }
    # Each halving of -ln c doubles the step of the grid on which its high part lies.
    values = [hi + lo for _, hi, lo in node_rows(mpmath.e, 2048, -42, {}, mpmath.mpf)]
    coarse = {j: float(round_to_grid(x, -42 - mpmath.frexp(x)[1])) for j, x in enumerate(values)}
    rows = node_rows(mpmath.e, 2048, -42, coarse, f64)
    write_nodes("ln_node_table64", "double", rows, known,
                "Row j is {c, hi, lo}: c is 1 / (1 + j/64) to a multiple of 2^-11, and hi + lo "
                "= -ln c with hi a multiple of 2^-42.")


def natural_float():
    rows = biased_rows(mpmath.e, 128, -14, 127, from_bits32(0x3F317200), from_bits32(0x35BFBE00),
                       f32)
    assert_rows(rows, {
        0: (0xC2AEAC38, 0xB93CBF08), 1: (0xC2AEB034, 0xB93CE972), 2: (0xC2AEB424, 0xB95E1069),
        3: (0xC2AEB814, 0xB9412B26), 64: (0xC2AF7BD4, 0xB925BA37), 126: (0xC2B00B14, 0xB95E1399),
        127: (0xC2B00D1C, 0xB936392B), 128: (0xC2B00F1C, 0xB93E3E84),
    }, "float")
    write_table("ArqSLogTableHiLo", "float", rows,
                "Row c - 128 is {hi, lo} with hi + lo = ln(256/c) - 127 ln 2, for c = 128 to "
                "256. hi is a multiple of 2^-15, and ln 2 stands for 0x1.62e4p-1 + "
                "0x1.7f7cp-20.",
                file="ln_pair_table_f32")

    known = {
        1: (0x3F7C0000, 0x3C810000, 0x35ACB127), 2: (0x3F780000, 0x3D020000, 0x372EC4F4),
        3: (0x3F740000, 0x3D44C000, 0xB7D57AD8), 32: (0x3F2A0000, 0x3ED19A00, 0x3580449F),
        63: (0x3F020000, 0x3F2D7A00, 0x34386C94), 64: (0x3F000000, 0x3F317200, 0x35BFBE8E),
    }
    rows = node_rows(mpmath.e, 128, -18, heads(known, from_bits32), f32)
    write_nodes("ln_node_table64_f32", "float", rows, known,
                "Row j is {c, hi, lo}: c is 1 / (1 + j/64) to a multiple of 2^-7, and hi + lo = "
                "-ln c with hi a multiple of 2^-18.")


def binary_double():
    rows = folded_rows(2)[:-1] + [-0.0]
    assert_rows(rows, {0: 0, 1: 0xBF670F83FF0A7565, 212: 0xBFDFFD799A83FF9B,
                       213: 0x3FDFE1E649BB6335, 511: 0x3F57182A894B69C6})
    write_table("log2_table", "double", rows,
                "Entry c - 512 is log2(512/c) for c = 512 to 724 and log2(1024/c) up to c = "
                "1024.")

    rows = biased_rows(2, 369, -40, 1023, 1, 0, f64)[:-1] + [(-1023.0, -0.0)]
    assert_rows(rows, {0: (0xC08FF00000000000, 0), 1: (0xC08FF007FF0F0190, 0xBD59B2CEDC63C895),
                       143: (0xC08FF3C7BA22ACA0, 0xBD3F77628AA1AED8)})
    write_table("log2_pair_table", "double", rows,
                "Row c - 369 is {hi, lo} with hi + lo = log2(738/c) - 1023, for c = 369 to 738. "
                "hi is a multiple of 2^-40.")

    rows = []
    for j in range(256):
        c = Fraction(round(Fraction(2**20, 513 + 2 * j)), 2048)
        hi = round_to_bits(log(2, 1 / c), 21, math.trunc)
        rows.append((float(c), float(hi), f64(log(2, 1 / c) - hi)))
    assert rows[128][0] == 0.666015625
    assert_rows(rows, {0: (0.998046875, 0x3F671B0E00000000, 0x3E1485CBFB44C3B7),
                       255: (0.50048828125, 0x3FEFF47600000000, 0x3E99AC8BC0BABE05)})
    write_table("log2_node_table256", "double", rows,
                "Row j is {c, hi, lo}: c is 1 / (1 + (j + 1/2)/256) to a multiple of 2^-11, and "
                "hi + lo = -log2 c with 21 significant bits in hi.")


def binary_float():
    rows = biased_rows(2, 92, -14, 127, 1, 0, f32)[:-1] + [(-127.0, -0.0)]
    assert_rows(rows, {0: (0xC2FC0000, 0), 36: (0xC2FCF3F0, 0x36201AC7)}, "float")
    write_table("log2_pair_table_f32", "float", rows,
                "Row c - 92 is {hi, lo} with hi + lo = log2(184/c) - 127, for c = 92 to 184. hi "
                "is a multiple of 2^-14.")

    def scaled(c):  # Ties go away from zero.
        return f32(c * exact(from_bits32(0x43B8AA40)), lambda x: math.floor(x + Fraction(1, 2)))

    known = {
        1: (0x43B5C797, 0x3CBA0000, 0x377BA188), 2: (0x43B31319, 0x3D358000, 0x3821C52F),
        6: (0x43A8CB9F, 0x3E04C000, 0xB66398D0), 64: (0x4338AA40, 0x3F800000, 0),
    }
    rows = node_rows(2, 2048, -16, heads(known, from_bits32), f32, scaled)
    write_nodes("log2_node_table64_f32", "float", rows, known,
                "Row j is {s · c, hi, lo}: s is near 256 / ln 2, c is 1 / (1 + j/64) to a "
                "multiple of 2^-11, and hi + lo = -log2 c with hi a multiple of 2^-16.")


def decimal_double():
    rows = folded_rows(10)
    assert_rows(rows, {1: 0xBF4BC48A867884B7, 212: 0xBFC3428E2540096D, 213: 0x3FC331F403985097,
                       511: 0x3F3BCEF518E29612})
    write_table("log10_table", "double", rows,
                "Entry c - 512 is log10(512/c) for c = 512 to 724 and log10(1024/c) up to c = "
                "1024.")

    rows = biased_rows(10, 222, -40, 1023, from_bits64(0x3FD34413509F0000),
                       from_bits64(0x3D7E7FBCC47C0000), f64)
    assert_rows(rows, {
        0: (0xC0733A7146F6B080, 0xBE1E707CE619C200),
        1: (0xC0733A7945AACB70, 0xBE1E78E225FAD29C),
        34: (0xC0733B6EC42D4D20, 0xBE1E785C9C4620D4),
        222: (0xC0733F424BCAD840, 0xBE1E781CD54AE100),
    })
    write_table("log10_pair_table", "double", rows,
                "Row c - 222 is {hi, lo} with hi + lo = log10(444/c) - 1023 log10 2, for c = "
                "222 to 444. hi is a multiple of 2^-40, and log10 2 stands for 0x1.34413509fp-2 "
                "+ 0x1.e7fbcc47cp-40.")

    known = {
        1: (0x3FDB510000000000, 0x3F7C03A80B000000, 0xBD7A1FAC7D2AE08E),
        64: (0x3FCBC00000000000, 0x3FD34413509F8000, 0xBD380433B83B532A),
    }
    rows = node_rows(10, 128, -42, heads(known, from_bits64), f64, lambda c: float(c * 111 / 256))
    write_nodes("log10_node_table64", "double", rows, known,
                "Row j is {c · 111/256, hi, lo}: c is 1 / (1 + j/64) to a multiple of 2^-7, and "
                "hi + lo = -log10 c with hi a multiple of 2^-42.")


def decimal_float():
    log2_hi, log2_lo = from_bits32(0x3E9A2100), from_bits32(0xB64AF600)
    rows = biased_rows(10, 111, -14, 127, log2_hi, log2_lo, f32)
    assert_rows(rows, {0: (0xC217B87C, 0x39C7CA28), 17: (0xC217F7DE, 0x39CD2EDA),
                       111: (0xC218ECBE, 0x39C96014)}, "float")
    write_table("log10_pair_table_f32", "float", rows,
                "Row c - 111 is {hi, lo} with hi + lo = log10(222/c) - 127 log10 2, for c = 111 "
                "to 222. hi is a multiple of 2^-17, and log10 2 stands for 0x1.3442p-2 - "
                "0x1.95ecp-19.")

    known = {
        1: (0x42DAE290, 0x3BE00000, 0x366A02B9), 2: (0x42D76920, 0x3C620000, 0xB6BDF222),
        64: (0x425E5C00, 0x3E9A2080, 0x355427DE),
    }
    rows = node_rows(10, 128, -18, heads(known, from_bits32), f32,
                     lambda c: float(c * exact(from_bits32(0x42DE5C00))))
    write_nodes("log10_node_table64_f32", "float", rows, known,
                "Row j is {s · c, hi, lo}: s is near 256 / ln 10, c is 1 / (1 + j/64) to a "
                "multiple of 2^-7, and hi + lo = -log10 c with hi a multiple of 2^-18.")


natural_double()
natural_float()
binary_double()
binary_float()
decimal_double()
decimal_float()
