"""Sines and cosines of whole degrees in the first quadrant, each as a high and a low part."""

import math

import mpmath
from emit import assert_rows, f32, split, write_table


def sin_cos(degrees):
    half_turns = mpmath.mpf(degrees) / 180
    # Rounding away the last working bits leaves the values 1/2 without a low part.
    return [mpmath.mpf(f(half_turns), prec=200) for f in (mpmath.sinpi, mpmath.cospi)]


whole = [[*split(sin), *split(cos)] for sin, cos in map(sin_cos, range(90))]
assert_rows(whole, {
    0: (0.0, 0.0, 1.0, 0.0),
    1: (0.01745240643728351, 1.1662166393407661e-18, 0.9998476951563913, -3.0420500034710914e-17),
    30: (0.5, 0.0, 0.8660254037844386, 5.0175421109034514e-17),
    45: (0.7071067811865476, -4.833646656726457e-17, 0.7071067811865476, -4.833646656726457e-17),
    60: (0.8660254037844386, 5.0175421109034514e-17, 0.5, 0.0),
    89: (0.9998476951563913, -3.0420500034710914e-17, 0.01745240643728351, 1.1662166393407661e-18),
})

even = [[*split(sin), *split(cos * mpmath.degree, f32)]
        for sin, cos in map(sin_cos, range(0, 91, 2))]
# These two low parts are rounded away from zero.
for j, low in {12: -5.150578879759638e-19, 34: -2.348301235640124e-17}.items():
    assert math.nextafter(low, 0) == even[j][1], j
    even[j][1] = low
assert_rows(even, {
    0: (0.0, 0.0, 0.01745329238474369, 1.3519960527851425e-10),
    15: (0.5, 0.0, 0.01511499471962452, -1.7672703926527213e-11),
    45: (1.0, 0.0, 0.0, 0.0),
})

write_table("WholeDegreeTable", "double", whole,
            "Row k: the sine (high, low) and the cosine (high, low) of k degrees.", "whole_degrees")
write_table("EvenDegreeTable", "double", even,
            "Row j: the sine of 2j degrees (high, low) and its slope per degree (24 bits, rest).",
            "even_degrees")
