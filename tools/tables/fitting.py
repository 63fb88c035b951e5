"""Polynomial fits on an interval. Coefficients are mpf values, the constant first."""

import mpmath


def chebyshev_nodes(low, high, count):
    middle, radius = (mpmath.mpf(low) + high) / 2, (mpmath.mpf(high) - low) / 2
    return [middle + radius * mpmath.cospi(mpmath.mpf(i + 0.5) / count) for i in range(count)]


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
