"""The characteristic polynomials of MT19937 and SFMT19937, as lists of exponents.

The Berlekamp-Massey algorithm finds the shortest recurrence of one bit of the sequence. When its
order is the dimension of the state, it is the characteristic polynomial of the step.
"""

import random

from emit import array, write

LENGTH = 40_000
WORD = 2**32 - 1


def lanes(*words):
    return sum(word << 32 * i for i, word in enumerate(words))


def mt19937(x):
    y = x[-624] & 0x80000000 | x[-623] & 0x7FFFFFFF
    return x[397 - 624] ^ y >> 1 ^ (0x9908B0DF if y & 1 else 0)


def sfmt19937(z):
    mask = lanes(0xDFFFFFEF, 0xDDFECB7F, 0xBFFAFFFF, 0xBFFFFFF6) & lanes(*[WORD >> 11] * 4)
    last = z[-1] << 18 & lanes(*[WORD << 18 & WORD] * 4)
    return (z[-156] ^ z[-156] << 8 ^ z[122 - 156] >> 11 & mask ^ z[-2] >> 8 ^ last) % 2**128


def lowest_bits(step, size, width, seed):
    source = random.Random(seed)
    sequence = [source.getrandbits(width) for _ in range(size)]
    for _ in range(LENGTH):
        sequence.append(step(sequence))
    return [element & 1 for element in sequence[size:]]


def minimal_polynomial(bits):
    connection, previous, order, gap, history = 1, 1, 0, 1, 0
    for n, bit in enumerate(bits):
        history = history << 1 | bit
        if (connection & history).bit_count() % 2:
            corrected = connection ^ previous << gap
            if 2 * order <= n:
                previous, order, gap = connection, n + 1 - order, 0
            connection = corrected
        gap += 1
    return [e for e in range(order + 1) if connection >> (order - e) & 1]


mt = minimal_polynomial(lowest_bits(mt19937, 624, 32, seed=1))
assert len(mt) == 135 and mt[:4] == [0, 1189, 1416, 1585] and mt[-3:] == [19087, 19314, 19937]

sfmt = minimal_polynomial(lowest_bits(sfmt19937, 156, 128, seed=1))
assert len(sfmt) == 6711 and sfmt[-4:] == [19380, 19393, 19437, 19968]
assert sfmt[:12] == [0, 1041, 1195, 1197, 1232, 1260, 1349, 1351, 1414, 1416, 1505, 1507]

write("src/rng/generators/twister_polynomials.h",
      array(f"inline constexpr u32 kMt19937Exponents[{len(mt)}]", mt, str),
      array(f"inline constexpr u32 kSfmt19937Exponents[{len(sfmt)}]", sfmt, str),
      includes=["platform/types.h"], namespace="zeb::rng")
