"""The multipliers and moduli of the WH set.

In each member every multiplier is a primitive root of its prime modulus, and the four periods
m - 1 share only the factor 2, which makes the member's period about 2^93. No modulus is used twice.
"""

import itertools
import math

from emit import array, write

MEMBERS = 273
LOWEST, HIGHEST = 16_718_909, 16_776_971
MULTIPLIERS = range(127, 111, -1)

FIXED = {
    0: ((125, 117, 127, 126), (16770647, 16770643, 16770623, 16770617)),
    1: ((127, 126, 125, 123), (16770311, 16770283, 16770263, 16770209)),
    2: ((125, 119, 123, 126), (16769807, 16769771, 16769749, 16769663)),
    3: ((123, 125, 122, 126), (16769591, 16769537, 16769479, 16769387)),
    136: ((126, 127, 125, 124), (16758587, 16758571, 16758563, 16758527)),
    272: ((126, 127, 125, 124), (16766363, 16766359, 16766327, 16766231)),
}


def prime_factors(n):
    factors, p = set(), 2
    while p * p <= n:
        if n % p:
            p += 1
        else:
            factors.add(p)
            n //= p
    return factors | {n}


def is_prime(n):
    return pow(2, n - 1, n) == 1 and prime_factors(n) == {n}


def is_primitive_root(a, m):
    return all(pow(a, (m - 1) // p, m) != 1 for p in prime_factors(m - 1))


def periods_are_independent(moduli):
    return all(math.gcd(m - 1, n - 1) == 2 for m, n in itertools.combinations(moduli, 2))


def next_member(unused):
    """Takes the first four primes of `unused` that go together, with distinct multipliers."""
    multipliers, moduli = [], []
    for m in unused:
        if periods_are_independent(moduli + [m]):
            a = next((a for a in MULTIPLIERS if a not in multipliers and is_primitive_root(a, m)), 0)
            if a:
                multipliers.append(a)
                moduli.append(m)
        if len(moduli) == 4:
            break
    for m in moduli:
        unused.remove(m)
    return multipliers, moduli


taken = {m for _, moduli in FIXED.values() for m in moduli}
primes = [m for m in range(HIGHEST, LOWEST - 1, -2) if m not in taken and is_prime(m)]
members = [FIXED.get(i) or next_member(primes) for i in range(MEMBERS)]

assert len({m for _, moduli in members for m in moduli}) == 4 * MEMBERS
for multipliers, moduli in members:
    assert all(map(is_prime, moduli)) and periods_are_independent(moduli)
    assert all(map(is_primitive_root, multipliers, moduli))

write("src/rng/generators/wh_members.h",
      array(f"inline constexpr u8 WHMultipliers[{MEMBERS}][4]", [a for a, _ in members], str),
      array(f"inline constexpr u32 WHModuli[{MEMBERS}][4]", [m for _, m in members], str),
      includes=["platform/types.h"], namespace="zeb::rng")
