"""The tables of Pow, Powr and Powx, of which the float complex logarithm reads one too."""

import math
from fractions import Fraction
from functools import partial

import mpmath
from mpmath import mpf

from emit import (array, assert_rows, f32, f64, from_bits32, from_bits64, hex32, hex64,
                  round_to_bits, round_to_grid, split, write, write_table)

# log2 e cut to 23 bits. Reciprocals carry it as a factor, so that remainders are in units of log2.
LOG2E_HI = Fraction(6051101, 2**22)


def log2(x):
    return mpmath.log(mpf(x.numerator) / x.denominator, 2) if x != 1 else mpf(0)


def powers(n):
    return [mpmath.power(2, mpf(j) / n) for j in range(n)]


def reciprocals(numerator, nodes, bits):
    return [float(round_to_bits(numerator / node, bits)) for node in nodes]


def nodes_from_one(count, step):
    return [1 + Fraction(i, step) for i in range(count)]


def nodes_to_one(count, step):
    return [1 - Fraction(count - 1 - i, step) for i in range(count)]


def logarithms(numerator, factors, head, fold=math.inf):
    """log2(numerator / factor) in two parts; one less from row `fold` on."""
    return [split(log2(numerator / Fraction(factor) / (2 if i >= fold else 1)), head)
            for i, factor in enumerate(factors)]


def definition(name, ctype, rows):
    shape = f"[{len(rows)}]" + ("[2]" if isinstance(rows[0], tuple) else "")
    return array(f"inline constexpr {ctype} zeb_arq_kernel_{name}{shape}", rows,
                 hex32 if ctype == "float" else hex64)


def vector_logarithms():
    factors = reciprocals(LOG2E_HI, nodes_from_one(1025, 1024), 23)
    assert_rows(factors, {1: 0x3FF70F8340000000, 511: 0x3FEECC2BC0000000, 512: 0x3FEEC709C0000000,
                          1023: 0x3FE7182A40000000, 1024: 0x3FE7154740000000})
    rows = logarithms(LOG2E_HI, factors, partial(round_to_bits, bits=21, rounding=math.trunc), 512)
    assert_rows(rows, {
        0: (0, 0),
        1: (0x3F5712E100000000, 0x3E0EE8A22F7C5987),
        511: (0x3FE2B05000000000, 0x3E9970145DF6A281),
        512: (0xBFDA8FF900000000, 0xBE86302155DF0DE3),
        1023: (0xBF47168E00000000, 0xBDF30D6F34EBFA1C),
        1024: (0, 0),
    })
    write("src/vm/tables/pow_log2.h",
          "// Entry i is c / (1 + i/1024) to 23 bits, where c is log2 e cut to 23 bits.\n"
          + definition("dPowLogRcp", "double", factors),
          "// Row i is {hi, lo} with hi + lo = log2(c / entry i), less 1 from row 512 on; hi has 21"
          " bits.\n" + definition("dPowLogTable", "double", rows))

    def row(j):
        rcp = round(Fraction(16384, 64 + j)) / 256
        head = partial(round_to_grid, exponent=-14, rounding=math.floor)
        return (*split(-mpmath.log(rcp), head, f32), rcp)

    rows = [row(j) for j in range(65)]
    assert_rows(rows, {
        0: (0, 0, 1.0),
        1: (0x3C810000, 0x35ACB127, 0x3F7C0000),
        2: (0x3D020000, 0x372EC4F4, 0x3F780000),
        3: (0x3D33C000, 0x38129E5B, 0x3F750000),
        32: (0x3ECE9800, 0x372FA858, 0x3F2B0000),
        63: (0x3F2F7400, 0x35AA8906, 0x3F010000),
        64: (0x3F317000, 0x3805FDF4, 0.5),
    }, "float")
    write("src/vm/tables/ln_node_table64_8bit.h",
          "// In row j, rcp is 1 / (1 + j/64) to a multiple of 2^-8, and log_hi + log_lo = -ln rcp"
          " with\n// log_hi a multiple of 2^-14.\n"
          "struct ArqPowLogRow { float log_hi, log_lo, rcp; };",
          array("inline constexpr ArqPowLogRow zeb_arq_kernel_sPowLogTable[65]", rows, hex32))


def exponentials():
    rows = [split(x, tail=partial(f64, rounding=math.trunc)) for x in powers(128)]
    assert_rows(rows, {
        1: (0x3FF0163DA9FB3335, 0x3C9B61299AB8CDB7),
        64: (0x3FF6A09E667F3BCD, 0xBC9BDD3413B26455),
        127: (0x3FFFD3C22B8F71F1, 0x3C62EB74966579E7),
    })
    assert sum(row != split(x) for row, x in zip(rows, powers(128))) == 59
    write_table("zeb_arq_kernel_dPowExp2Table", "double", rows,
                "Row j is {hi, lo} with 2^(j/128) = hi + lo, where lo is rounded toward zero.",
                "pow_exp2")

    rows = [split(x, partial(round_to_grid, exponent=-22), f32) for x in powers(128)]
    assert_rows(rows, {1: (0x3F80B1EE, 0xB3B02666), 64: (0x3FB504F4, 0xB3CC0622),
                       127: (0x3FFE9E12, 0xB3A38470)}, "float")
    write_table("zeb_arq_kernel_sPowSpecialExp2", "float", rows,
                "Row j is {hi, lo} with 2^(j/128) = hi + lo, where hi is a multiple of 2^-22.",
                "pow_exp2_f32")

    nodes = [f64(x) for x in powers(2048)]
    nodes[1242] = math.nextafter(nodes[1242], 2)  # 0.0004 ulp from a tie, and taken upward
    rows = [node * from_bits64(0x3FEFFFFFFC27DD9E) for node in nodes]
    assert_rows(rows, {1: 0x3FF00162F1A4047D, 2: 0x3FF002C603F68252, 1024: 0x3FF6A09E63C75876,
                       1242: 0x3FF85C2C5C967FB5, 2047: 0x3FFFFD3A52872E44})
    write_table("zeb_arq_kernel_sPowHAExpTable", "double", rows,
                "Entry j is 2^(j/2048) · (1 - 7.16e-9). The factor lowers the chord between two "
                "entries by half of its greatest height above the curve.", "pow_exp2_chords")


def double_stages():
    one = Fraction(1)
    head = partial(round_to_grid, exponent=-42, rounding=math.trunc)
    rcp1 = reciprocals(one, nodes_from_one(33, 32), 15)
    rcp2 = reciprocals(one, nodes_from_one(15, 512) + nodes_to_one(18, 1024), 15)
    rcp3 = reciprocals(LOG2E_HI, nodes_from_one(61, 32768) + nodes_to_one(68, 65536), 23)
    assert_rows(rcp1, {1: 0x3FEF07C000000000, 16: 0x3FE5554000000000, 32: 0.5})
    assert_rows(rcp2, {1: 0x3FEFF00000000000, 15: 0x3FF0454000000000, 31: 0x3FF0040000000000})
    assert_rows(rcp3, {1: 0x3FF7151900000000, 61: 0x3FF71B5380000000, 127: 0x3FF7155E40000000})

    logs = [logarithms(one, rcp1, head, 16), logarithms(one, rcp2, head),
            logarithms(LOG2E_HI, rcp3, head)]
    assert_rows(logs[0], {1: (0x3FA6BB01A01F0000, 0x3D3C995E7439DB71),
                          16: (0xBFDA8F9D1C354000, 0xBD4604F54F4F9854), 32: (0, 0)})
    assert_rows(logs[1], {1: (0x3F671B0EA4280000, 0x3D497F689876EF47),
                          31: (0xBF57126537400000, 0xBD2FA2A0FD4FCA1D), 32: (0, 0)})
    assert_rows(logs[2], {1: (0x3F07201750000000, 0x3D099925641F4F36), 128: (0, 0)})
    return zip([rcp1, rcp2, rcp3], logs)


# The rows {reciprocal, hi, lo} in single precision. No one rounding gives them all, so they are
# listed, and checked against the logarithms.
FLOAT_STAGES = [
    [
        (0x3F800000, 0x00000000, 0x00000000), (0x3F640000, 0x3E2B1E00, 0x36614FFD),
        (0x3F4C0000, 0x3EA7B700, 0x36DD9676), (0x3F3A0000, 0x3EEBF300, 0x3640ABC3),
        (0x3F2A0000, 0xBED19B00, 0xB6B053FB), (0x3F1E0000, 0xBE9B8900, 0xB599D49A),
        (0x3F120000, 0xBE426000, 0xB6AF40BC), (0x3F080000, 0xBDB31C00, 0xB6EDF592),
        (0x3F000000, 0x00000000, 0x00000000),
    ],
    [
        (0x3F800000, 0x00000000, 0x00000000), (0x3F780000, 0x3D3B9800, 0x3694C9D9),
        (0x3F700000, 0x3DBEB000, 0x3492D9F7), (0x3F8A0000, 0xBDDE4000, 0xB684815B),
        (0x3F880000, 0xBDB31C00, 0xB6EDF592), (0x3F860000, 0xBD875800, 0xB6627E8A),
        (0x3F840000, 0xBD35D000, 0xB6D3758F), (0x3F820000, 0xBCB73000, 0xB6CB42E1),
        (0x3F800000, 0x00000000, 0x00000000),
    ],
    [
        (0x3FB88000, 0x00000000, 0x00000000), (0x3FB7C000, 0x3BC08000, 0x3601B0EA),
        (0x3FB70000, 0x3C40E000, 0x36A82CE1), (0x3FB64000, 0x3C910000, 0x35F27427),
        (0x3FB5C000, 0x3CB17000, 0x36BBF0CC), (0x3FBC8000, 0xBCFD7000, 0xB6DA84F4),
        (0x3FBC4000, 0xBCEDC000, 0xB6E53CD7), (0x3FBBC000, 0xBCCE5000, 0xB6FA51D3),
        (0x3FBB8000, 0xBCBEA000, 0xB4074B50), (0x3FBB0000, 0xBC9F1000, 0xB52D128E),
        (0x3FBAC000, 0xBC8F4000, 0xB5655E44), (0x3FBA4000, 0xBC5F2000, 0xB59903D9),
        (0x3FBA0000, 0xBC3F6000, 0xB5A1551A), (0x3FB98000, 0xBBFF8000, 0xB5979427),
        (0x3FB94000, 0xBBBFC000, 0xB5839E88), (0x3FB8C000, 0xBB000000, 0xB4E32477),
        (0x3FB88000, 0x00000000, 0x00000000),
    ],
]


def float_stages():
    for stage, patterns in enumerate(FLOAT_STAGES):
        rows = [tuple(map(from_bits32, row)) for row in patterns]
        for i, (rcp, hi, lo) in enumerate(rows):
            fold = stage == 0 and i >= 4
            assert abs(mpmath.log(mpf(rows[0][0]) / rcp, 2) - fold - hi - lo) < 3e-13
        yield [row[0] for row in rows], [row[1:] for row in rows]


def scalar_logarithms():
    tables = []
    for letter, ctype, stages in ("d", "double", double_stages()), ("s", "float", float_stages()):
        for n, (factors, logs) in enumerate(stages, 1):
            tables.append(definition(f"{letter}PowSpecialRcp{n}", ctype, factors))
            tables.append(definition(f"{letter}PowSpecialLog{n}", ctype, logs))
    write("src/vm/tables/pow_log2_stages.h",
          "// Three stages of short reciprocals, whose product brings a significand close to entry 0"
          " of the\n// third. Beside each is {hi, lo} with hi + lo = log2(entry 0 / entry), less 1 in"
          " the upper half of\n// the first stage. The later stages hold factors for products above"
          " 1, then for those below.", *tables)


vector_logarithms()
exponentials()
scalar_logarithms()
