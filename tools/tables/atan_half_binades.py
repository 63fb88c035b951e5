"""The arctangents that the scalar two-argument arctangent reads."""

import mpmath
from emit import assert_rows, round_to_bits, split, write_table

nodes = [mpmath.ldexp(middle, e) for e in range(-3, 54) for middle in (1.25, 1.75)]
rows = [split(mpmath.atan(c), lambda x: round_to_bits(x, 26)) for c in nodes]
assert_rows(rows, {
    0: (0x3FC3D6EEE8000000, 0x3DF8CC4D8B0D1D86),
    1: (0x3FCB90D750000000, 0x3E1493051022F622),
    2: (0x3FD3627738000000, 0xBE0F02868658E951),
    7: (0x3FF0D38F30000000, 0xBE4D22FB0B7A1B84),
    112: (0x3FF921FB58000000, 0xBE4DDE9740FE6E6D),
    113: (0x3FF921FB58000000, 0xBE4DDE9740145FCC),
})
write_table("atan_half_binades", "double", rows,
            "atan c as a head of 26 bits and a tail, for c = 1.25 · 2^e and 1.75 · 2^e from e = -3 "
            "to 53.")
