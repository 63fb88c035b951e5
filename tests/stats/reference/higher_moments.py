#!/usr/bin/python3
"""Writes higher_moments.h: the skewness and kurtosis of each set of reference_sets.h, of its
decimals and of the decimals rounded to the nearest double and float, in exact rational arithmetic,
to 20 significant digits.

With x̄ the mean, s² = Σ(x - x̄)²/(n - 1), m3 = Σ(x - x̄)³/n and m4 = Σ(x - x̄)⁴/n, the skewness is
m3/s³ and the kurtosis m4/s⁴ - 3, as the statistics routines and GSL define them. The sums are
exact fractions; only the root s³ = (s²)^(3/2) and the last division are rounded, at 40 digits.
The tests check the decimals' values against the same moments found in integers, and those of the
doubles and floats against the moments found in long double. Data without spread has neither: "NaN".
"""
import decimal
import re
import sys
from fractions import Fraction
from pathlib import Path

HERE = Path(__file__).resolve().parent
SETS = HERE / "reference_sets.h"
HEADER = HERE / "higher_moments.h"
DIGITS = 20


def alternating(first, low, high):
    """`first`, then `low` and `high` by turns, 1001 values in all, as reference_sets.h makes them."""
    return [first] + [high if i % 2 else low for i in range(1000)]


def reference_sets():
    """Each set's name and decimals, in the order of reference_sets.h."""
    text = SETS.read_text()
    body = text[text.index("reference_sets()") :]
    sets = []
    made = r'\{"(\w+)",\s*(\{.*?\}|alternating\((.*?)\)|one_digit_each\((.*?)\))'
    for match in re.finditer(made, body, re.S):
        name, values, arguments, digits = match.groups()
        if arguments is not None:
            sets.append((name, alternating(*re.findall(r'"([^"]*)"', arguments))))
        elif digits is not None:
            sets.append((name, list("".join(re.findall(r'"([^"]*)"', digits)))))
        else:
            sets.append((name, re.findall(r'"([^"]*)"', values)))
    if not sets:
        sys.exit(f"{SETS}: no sets found")
    return sets


def nearest(q, digits):
    """The binary number of so many digits nearest to the fraction q, ties to even, for q of the
    normal range: digits 53 for a double, 24 for a float."""
    if q == 0:
        return q
    magnitude = abs(q)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if Fraction(2) ** exponent > magnitude:
        exponent -= 1
    unit = Fraction(2) ** (exponent - digits + 1)
    return round(magnitude / unit) * unit * (1 if q > 0 else -1)


def shape(x):
    """The skewness and the kurtosis of the fractions x, as Decimals of 40 digits."""
    n = len(x)
    mean = sum(x) / n
    central = [sum((v - mean) ** k for v in x) for k in (2, 3, 4)]
    variance = central[0] / (n - 1)
    m3, m4 = central[1] / n, central[2] / n
    if variance == 0:
        return decimal.Decimal("nan"), decimal.Decimal("nan")
    with decimal.localcontext() as context:
        context.prec = 40
        exact = lambda f: decimal.Decimal(f.numerator) / decimal.Decimal(f.denominator)
        skewness = exact(m3) / exact(variance ** 3).sqrt() if m3 else decimal.Decimal(0)
        kurtosis = exact(m4 / variance**2 - 3)
    return skewness, kurtosis


def written():
    rows = []
    for name, values in reference_sets():
        decimals = [Fraction(value) for value in values]
        moments = shape(decimals)
        for digits in (53, 24):
            moments += shape([nearest(x, digits) for x in decimals])
        pairs = [f'"{moments[k]:.{DIGITS}g}", "{moments[k + 1]:.{DIGITS}g}"' for k in (0, 2, 4)]
        rows.append(f'    {{"{name}",\n     ' + ",\n     ".join(pairs) + "},")
    return "\n".join(
        [
            "// Written by tests/stats/reference/higher_moments.py, which says how: the skewness and",
            "// kurtosis of each reference set's decimals, and of the doubles and floats nearest to them,",
            f"// found in exact rational arithmetic, to {DIGITS} digits.",
            "#pragma once",
            "",
            "namespace zeb::test {",
            "",
            "struct HigherMoments {",
            "  const char* set;",
            "  const char* skewness;",
            "  const char* kurtosis;",
            "  const char* double_skewness;",
            "  const char* double_kurtosis;",
            "  const char* float_skewness;",
            "  const char* float_kurtosis;",
            "};",
            "",
            "// Each set's skewness and kurtosis: of the decimals, the doubles and the floats.",
            "// clang-format off",
            "inline constexpr HigherMoments kHigherMoments[] = {",
            *rows,
            "};",
            "// clang-format on",
            "",
            "}  // namespace zeb::test",
            "",
        ]
    )


def main():
    if sys.argv[1:]:
        sys.exit(__doc__)
    HEADER.write_text(written())


if __name__ == "__main__":
    main()
