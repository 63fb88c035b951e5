"""Polynomials with the least largest relative error, by exchange on a fine grid."""

from itertools import groupby

import mpmath


def grid(a, b, points=200):
    """Points of [a, b], ends included, that crowd at the ends as a fit's extrema do."""
    return [a + (b - a) * mpmath.sinpi(t) ** 2 for t in mpmath.linspace(0, 0.5, points + 1)]


def relative_errors(coefficients, samples):
    """The error at each (x, f(x)) of a polynomial given from its constant term up."""
    return [mpmath.polyval(coefficients[::-1], x) / y - 1 for x, y in samples]


def minimax(f, a, b, degree):
    """The coefficients, constant term first, of the best fit to f, which has no zero in [a, b]."""
    samples = [(x, f(x)) for x in grid(a, b)]
    nodes = [i * (len(samples) - 1) // (degree + 1) for i in range(degree + 2)]
    while True:
        chosen = [samples[i] for i in nodes]
        matrix = [[x**k for k in range(degree + 1)] + [y * (-1) ** i]
                  for i, (x, y) in enumerate(chosen)]
        *coefficients, ripple = mpmath.lu_solve(matrix, [y for _, y in chosen])
        errors = relative_errors(coefficients, samples)
        if max(map(abs, errors)) < abs(ripple) * 1.0001:
            return coefficients
        lobes = groupby(range(len(errors)), key=lambda i: errors[i] > 0)
        nodes = [max(lobe, key=lambda i: abs(errors[i])) for _, lobe in lobes]
        while len(nodes) > degree + 2:
            nodes.pop(0 if abs(errors[nodes[0]]) < abs(errors[nodes[-1]]) else -1)
