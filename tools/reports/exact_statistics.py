"""The exact values of what the statistics routines compute, and numpy's two passes beside them.

Every value of the data is a binary fraction, and every result below is a rational function of
them, found with Fraction and so exact, but for the square roots of the correlations, the
skewness and the distances, which Decimal takes to ROOT_DIGITS digits. numpy's peers work in the
data's type, as a careful user of numpy computes: the mean by `np.mean`, then the sums of the
deviations' powers by `np.sum`, their products by `d.T @ d`, `np.var` with `ddof=1`, and
`np.quantile`, `np.sort`, `np.min`, `np.max` and `np.median` as they stand.

Results are lists of cells in the order in which the routines write them: a matrix in full storage
row by row, the quantiles of a variable one after another, the values of a variable's order
statistics after those of the one before.
"""

import decimal
import importlib
import math
from fractions import Fraction

ROOT_DIGITS = 60
EPSILON = {"double": 2.0 ** -52, "float": 2.0 ** -23}


def numpy():
    """numpy, loaded only where a peer is computed: the page's check reads the record alone."""
    return importlib.import_module("numpy")


def dtype(precision):
    return {"double": numpy().float64, "float": numpy().float32}[precision]


def number(text):
    """A hexadecimal floating-point string as a float."""
    return float.fromhex(text)


def root(value):
    """√value of a nonnegative Fraction, to ROOT_DIGITS digits."""
    with decimal.localcontext() as context:
        context.prec = ROOT_DIGITS
        quotient = decimal.Decimal(value.numerator) / decimal.Decimal(value.denominator)
        return Fraction(quotient.sqrt())


def columns(data):
    """The data's variables, each a list of Fractions."""
    cells, p = [Fraction(number(cell)) for cell in data["cells"]], data["variables"]
    return [cells[j::p] for j in range(p)]


def matrix(rows):
    return [cell for row in rows for cell in row]


def mean(values):
    return sum(values) / len(values)


def products(x, y, about_x, about_y):
    return sum((a - about_x) * (b - about_y) for a, b in zip(x, y))


def moments(variables):
    """The basic estimates of unweighted data, as the routines define them."""
    n, means = len(variables[0]), [mean(x) for x in variables]
    central = [[sum((v - m) ** k for v in x) for x, m in zip(variables, means)] for k in (2, 3, 4)]
    variance = [c / (n - 1) for c in central[0]]
    third, fourth = ([c / n for c in sums] for sums in central[1:])
    cross = [[products(x, y, mx, my) for y, my in zip(variables, means)]
             for x, mx in zip(variables, means)]
    correlation = [[variance[j] if j == k else cross[j][k] / root(cross[j][j] * cross[k][k])
                    for k in range(len(variables))] for j in range(len(variables))]
    return {"mean": means, "variance": variance, "third central moment": third,
            "fourth central moment": fourth,
            "skewness": [t / (v * root(v)) for t, v in zip(third, variance)],
            "kurtosis": [f / (v * v) - 3 for f, v in zip(fourth, variance)],
            "covariance": matrix([[c / (n - 1) for c in row] for row in cross]),
            "correlation": matrix(correlation), "cross products": matrix(cross)}


def numpy_moments(x):
    """The same by numpy's two passes, x an n by p array."""
    np = numpy()
    n = x.dtype.type(len(x))
    means = np.mean(x, axis=0)
    d = x - means
    central = [np.sum(d ** k, axis=0) for k in (2, 3, 4)]
    variance = central[0] / (n - 1)
    third, fourth = central[1] / n, central[2] / n
    cross = d.T @ d
    correlation = cross / np.sqrt(np.outer(np.diag(cross), np.diag(cross)))
    np.fill_diagonal(correlation, variance)
    return {"mean": means, "variance": variance, "third central moment": third,
            "fourth central moment": fourth, "skewness": third / variance ** x.dtype.type(1.5),
            "kurtosis": fourth / (variance * variance) - 3, "covariance": (cross / (n - 1)).ravel(),
            "correlation": correlation.ravel(), "cross products": cross.ravel()}


def quantile(sorted_values, order):
    """(1 − f) sₖ + f sₖ₊₁ with k + f = q (n − 1), or sₖ where sₖ₊₁ is sₖ."""
    position = order * (len(sorted_values) - 1)
    k = math.floor(position)
    f = position - k
    if f == 0 or sorted_values[k + 1] == sorted_values[k]:
        return sorted_values[k]
    return (1 - f) * sorted_values[k] + f * sorted_values[k + 1]


def median(values):
    return quantile(sorted(values), Fraction(1, 2))


def weighted_quantile(values, weights, order):
    """The weighted quantile by the routine's rule, every step exact."""
    pairs = sorted(zip(values, weights))
    n, total = len(pairs), sum(weights)
    target, reached, k = total * order, pairs[0][1], 0
    while not reached >= target and k < n - 1:
        k += 1
        reached += pairs[k][1]
    value, weight = pairs[k]
    if reached > target:
        before = reached - weight
        previous = max((i for i in range(k) if pairs[i][1] > 0), default=-1)
        if before <= 0 or previous < 0 or (n % 2 and before == (total - weight) * order):
            return value
        lower = pairs[previous][0]
        return lower + (target - before) / (reached - before) * (value - lower)
    if n % 2 or k == n - 1:
        return value
    following = next((i for i in range(k + 1, n - 1) if pairs[i][1] > 0), n - 1)
    return (value + pairs[following][0]) / 2


def distances(variables, inverse):
    """√((x − x₀)ᵀ S (x − x₀)) of every observation from the first."""
    p, rows = len(variables), list(zip(*variables))
    found = []
    for row in rows:
        d = [a - b for a, b in zip(row, rows[0])]
        found.append(root(sum(d[k] * inverse[k * p + l] * d[l] for k in range(p)
                              for l in range(p))))
    return found


def group_sums(variables, groups):
    """Each group's means and sums of products about them, the observations taking the labels in
    turn."""
    found = []
    for g in range(groups):
        members = [x[g::groups] for x in variables]
        means = [mean(x) for x in members]
        found.append((len(members[0]), means, [[products(x, y, mx, my) for y, my in
                                                zip(members, means)] for x, mx in
                                               zip(members, means)]))
    return found


def pooled(variables, groups):
    sums, n = group_sums(variables, groups), len(variables[0])
    p = len(variables)
    pooled_sums = [[sum(s[2][j][k] for s in sums) for k in range(p)] for j in range(p)]
    return {"pooled mean": [mean(x) for x in variables],
            "pooled covariance": [c / (n - groups) for c in matrix(pooled_sums)],
            "group means": [m for s in sums for m in s[1]],
            "group covariances": [c / (s[0] - 1) for s in sums for c in matrix(s[2])]}


def partial(covariance, p):
    """The first p − 1 variables given the last: Σxx − Σxy Σyy⁻¹ Σyx, and its correlation."""
    given = covariance[p * p - 1]
    rows = [[covariance[j * p + k] - covariance[j * p + p - 1] * covariance[(p - 1) * p + k] /
             given for k in range(p - 1)] for j in range(p - 1)]
    correlation = [[rows[j][k] if j == k else rows[j][k] / root(rows[j][j] * rows[k][k])
                    for k in range(p - 1)] for j in range(p - 1)]
    return {"partial covariance": matrix(rows), "partial correlation": matrix(correlation)}


def unit_diagonal(correlation, p):
    return [1 if k % (p + 1) == 0 else c for k, c in enumerate(correlation)]


def exact(routine, data):
    """The exact results of a routine on the data, by their names."""
    variables, p = columns(data), data["variables"]
    orders = [Fraction(number(q)) for q in data["orders"]]
    found = moments(variables)
    if routine.startswith("basic estimates"):
        return found
    ordered = [cell for x in variables for cell in sorted(x)]
    absolute = [[abs(v - m) for v in x] for x, m in zip(variables, found["mean"])]
    medians = [median(x) for x in variables]
    weights = [Fraction(number(w)) for w in data["median weights"]]
    return {"quantiles": {"quantiles": [quantile(sorted(x), q) for x in variables for q in orders]},
            "order statistics": {"order statistics": ordered},
            "sort": {"sorted values": ordered},
            "extremes": {"minima": [min(x) for x in variables],
                         "maxima": [max(x) for x in variables]},
            "median absolute deviation": {"deviation": [median([abs(v - m) for v in x]) for x, m
                                                        in zip(variables, medians)]},
            "mean absolute deviation": {"deviation": [mean(a) for a in absolute]},
            "weighted median": {"quantiles": [weighted_quantile(x, weights, Fraction(1, 2))
                                              for x in variables]},
            "distances from the first observation": {
                "distances": distances(variables, [Fraction(number(s)) for s in data["inverse"]])},
            "pooled and group covariance": pooled(variables, data["groups"]),
            "partial covariance of the covariance by `RUNNING`": partial(found["covariance"], p),
            "repair of the correlation by `RUNNING`": {
                "correlation": unit_diagonal(found["correlation"], p)},
            }.get(routine)


def numpy_peer(routine, data, precision):
    """numpy's results of a routine on the data, where numpy has the routine, else None."""
    np, kind = numpy(), dtype(precision)
    p = data["variables"]
    x = np.array([number(cell) for cell in data["cells"]], dtype=kind).reshape(-1, p)
    orders = np.array([number(q) for q in data["orders"]], dtype=kind)
    found = numpy_moments(x)
    if routine.startswith("basic estimates"):
        return found
    ordered = np.sort(x, axis=0).T.ravel()
    medians = np.median(x, axis=0)
    inverse = np.array([number(s) for s in data["inverse"]], dtype=kind).reshape(p, p)
    d = x - x[0]
    groups = data["groups"]
    members = [x[g::groups] for g in range(groups)]
    group_means = [np.mean(m, axis=0) for m in members]
    group_sums = [(m - gm).T @ (m - gm) for m, gm in zip(members, group_means)]
    covariance = found["covariance"].reshape(p, p)
    given = covariance[:-1, -1:]
    partial_rows = covariance[:-1, :-1] - given @ given.T / covariance[-1, -1]
    partial_correlation = partial_rows / np.sqrt(np.outer(np.diag(partial_rows),
                                                          np.diag(partial_rows)))
    np.fill_diagonal(partial_correlation, np.diag(partial_rows))
    correlation = found["correlation"].reshape(p, p).copy()
    np.fill_diagonal(correlation, 1)
    peers = {"quantiles": {"quantiles": np.quantile(x, orders, axis=0).T.ravel()},
            "order statistics": {"order statistics": ordered},
            "sort": {"sorted values": ordered},
            "extremes": {"minima": np.min(x, axis=0), "maxima": np.max(x, axis=0)},
            "median absolute deviation": {
                "deviation": np.median(np.abs(x - medians), axis=0)},
            "mean absolute deviation": {"deviation": np.mean(np.abs(x - found["mean"]), axis=0)},
            "distances from the first observation": {
                "distances": np.sqrt(np.einsum("ij,jk,ik->i", d, inverse, d))},
            "pooled and group covariance": {
                "pooled mean": found["mean"],
                "pooled covariance": (sum(group_sums) / kind(len(x) - groups)).ravel(),
                "group means": np.concatenate(group_means),
                "group covariances": np.concatenate([(s / kind(len(m) - 1)).ravel() for s, m in
                                                     zip(group_sums, members)])},
            "partial covariance of the covariance by `RUNNING`": {
                "partial covariance": partial_rows.ravel(),
                "partial correlation": partial_correlation.ravel()},
            "repair of the correlation by `RUNNING`": {"correlation": correlation.ravel()},
            }.get(routine)
    # In the data's type, as a user keeps them.
    return None if peers is None else {name: np.asarray(cells, dtype=kind)
                                       for name, cells in peers.items()}


def error(found, exact_cells, precision):
    """The largest difference of a cell from its exact value over the largest exact cell, in ε;
    NaN where a cell is not a number and its exact value is."""
    if any(not math.isfinite(float(cell)) for cell in found):
        return math.nan
    largest = max(abs(cell) for cell in exact_cells)
    difference = max(abs(Fraction(float(cell)) - e) for cell, e in zip(found, exact_cells))
    if largest == 0:
        return 0.0 if difference == 0 else math.inf
    return float(difference / largest) / EPSILON[precision]


def variance(values):
    """The exact unbiased variance."""
    m = mean(values)
    return sum((v - m) ** 2 for v in values) / (len(values) - 1)


def numpy_mean_and_variance(values, precision):
    np = numpy()
    x = np.array(values, dtype=dtype(precision))
    return float(np.mean(x)), float(np.var(x, ddof=1))


def digits(found, exact_value):
    """How many digits of the exact value a result keeps: −log₁₀ of its relative error, None where
    it is exact, NaN where it is not a number, and none of a value of 0 that it misses."""
    if not math.isfinite(found):
        return math.nan
    difference = abs(Fraction(found) - exact_value)
    if difference == 0:
        return None
    if exact_value == 0:
        return 0.0
    relative = difference / abs(exact_value)
    return max(0.0, -math.log10(relative))


def weighted_covariance(variables, weights):
    """Σ w (x − m)(x − m)ᵀ / (W − W₂/W) about the weighted means m, in full storage."""
    total, squares = sum(weights), sum(w * w for w in weights)
    means = [sum(w * v for w, v in zip(weights, x)) / total for x in variables]
    divisor = total - squares / total
    return [sum(w * (a - mx) * (b - my) for w, a, b in zip(weights, x, y)) / divisor
            for x, mx in zip(variables, means) for y, my in zip(variables, means)]


def relative_error(found, exact_cells, precision):
    """The largest relative error of a cell, in ε."""
    if any(not math.isfinite(cell) for cell in found):
        return math.nan
    return max(float(abs(Fraction(cell) - e) / abs(e)) if e else
               (0.0 if cell == 0 else math.inf) for cell, e in zip(found, exact_cells)) / \
        EPSILON[precision]
