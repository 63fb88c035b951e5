"""Polynomial fits on an interval. Coefficients are mpf values, the constant first."""

from itertools import groupby

import mpmath


def chebyshev_nodes(low, high, count):
    middle, radius = (mpmath.mpf(low) + high) / 2, (mpmath.mpf(high) - low) / 2
    return [middle + radius * mpmath.cospi(mpmath.mpf(i + 0.5) / count) for i in range(count)]


def grid(low, high, points=200):
    """Points of the interval, ends included, that crowd at the ends as a fit's extrema do."""
    steps = mpmath.linspace(0, 0.5, points + 1)
    return [low + (high - low) * mpmath.sinpi(t) ** 2 for t in steps]


def interpolate(f, low, high, degree):
    """The polynomial that meets f at the Chebyshev nodes, which is close to the best one."""
    nodes = chebyshev_nodes(low, high, degree + 1)
    differences = [f(t) for t in nodes]
    for order in range(1, degree + 1):
        for i in range(degree, order - 1, -1):
            differences[i] = (differences[i] - differences[i - 1]) / (nodes[i] - nodes[i - order])
    polynomial = []
    for node, difference in zip(nodes[::-1], differences[::-1]):
        polynomial = [a - node * b for a, b in zip([difference] + polynomial, polynomial + [0])]
    return polynomial


def minimax(f, low, high, degree):
    """The polynomial with the least largest relative error, by exchange. f must have no zero."""
    samples = [(t, f(t)) for t in grid(low, high)]
    nodes = [i * (len(samples) - 1) // (degree + 1) for i in range(degree + 2)]
    while True:
        chosen = [samples[i] for i in nodes]
        matrix = [[t**k for k in range(degree + 1)] + [y * (-1) ** i]
                  for i, (t, y) in enumerate(chosen)]
        *polynomial, ripple = mpmath.lu_solve(matrix, [y for _, y in chosen])
        errors = [evaluate(polynomial, t) / y - 1 for t, y in samples]
        if max(map(abs, errors)) < abs(ripple) * 1.0001:
            return polynomial
        lobes = groupby(range(len(errors)), key=lambda i: errors[i] > 0)
        nodes = [max(lobe, key=lambda i: abs(errors[i])) for _, lobe in lobes]
        while len(nodes) > degree + 2:
            nodes.pop(0 if abs(errors[nodes[0]]) < abs(errors[nodes[-1]]) else -1)


def fit_around(f, low, high, degree, fixed, weight=lambda t: 1):
    """The weighted least-squares polynomial whose coefficients {power: value} are `fixed`."""
    free = [k for k in range(degree + 1) if k not in fixed]
    scale = mpmath.mpf(max(abs(low), abs(high)))
    nodes = chebyshev_nodes(low, high, 2 * (degree + 1))
    basis = mpmath.matrix([[weight(t) * (t / scale) ** k for k in free] for t in nodes])
    rest = [weight(t) * (f(t) - sum(c * t**k for k, c in fixed.items())) for t in nodes]
    solution = mpmath.lu_solve(basis, mpmath.matrix(rest))
    fitted = {k: c / scale**k for k, c in zip(free, solution)}
    return [mpmath.mpf({**fixed, **fitted}[k]) for k in range(degree + 1)]


def evaluate(polynomial, t):
    return mpmath.polyval(polynomial[::-1], t)


def relative_error(approximation, f, low, high, samples=40):
    return max(abs(approximation(t) / f(t) - 1) for t in chebyshev_nodes(low, high, samples))


def out_of_line(errors, floors):
    """The rows whose error passes both neighbours' by a quarter, and the least that the row could
    lose, its floor, by a quarter of the unit, among the tenth of the rows that lose most."""
    bar = sorted(errors)[len(errors) * 9 // 10]
    return [
        j for j, e in enumerate(errors)
        if e >= bar and e > floors[j] + 0.25
        and all(e > 1.25 * errors[k] for k in (j - 1, j + 1) if 0 <= k < len(errors))
    ]


def report(table, errors, floors, unit, first=0):
    """Prints the error of each row, in units of `unit`, and marks the rows out of line with `!`."""
    marked = set(out_of_line(errors, floors))
    lines = [f"{table}: fit error of each row, in units of {unit}", ""]
    for j, e in enumerate(errors):
        text = f" {first + j}:{e:.3g}{'!' * (j in marked)}"
        if len(lines[-1]) + len(text) > 100:
            lines.append("")
        lines[-1] += text
    print("\n".join(lines), flush=True)


def round_in_turn(f, low, high, degree, rounded, fixed=()):
    """A fit whose coefficients are rounded one at a time, the others fitted again around them.

    The rounding of the leading coefficients costs less than when all are rounded at once."""
    chosen = {k: mpmath.mpf(c) for k, c in dict(fixed).items()}
    for k in range(degree + 1):
        if k not in chosen:
            chosen[k] = mpmath.mpf(rounded(fit_around(f, low, high, degree, chosen)[k]))
    return [chosen[k] for k in range(degree + 1)]
