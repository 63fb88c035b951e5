"""Polynomials that take a normal number z to a Poisson variate, and logarithms of factorials.

The integer part of the y that solves Q(y, mean) = Phi(z) is Poisson, Q being the regularized upper
incomplete gamma function. That curve is fitted by a quartic in z, and the quartic's coefficients
by polynomials in t, the place of the mean in its octave.
"""

import functools

import mpmath
from mpmath import mpf

from emit import array, assert_rows, f64, write
from fitting import evaluate

# Rows from an earlier fit, stored as they stand. The others are fitted here.
FITTED_VARYING = {
    0: (-0.7784668838132114, 0.029461530258082718, -0.06517070906207373, 0.0036449873888969348,
        1.6205362989562542, -0.46699528871421164, 0.23304269836518293, -0.07922767895873659,
        0.5930275870746857, -0.34760651856416375, 0.28535078668918984, -0.09676892212962193,
        -0.01824465021393026, 0.017711836753638327, -0.026868714436064506, 0.008095052737288775,
        0.0006098103914128319, -0.0012341802068427158, 0.0022642616243167724,
        -0.0006192578274675482),
    9: (-0.6672590900502287, 0.0003280275965170059, -0.004837704662299888, 0.0015217233123556283,
        1.0000766077728547, -2.518068905314889e-05, -8.214451021810273e-05, 3.2150130468601636e-05,
        0.029508938710877012, -0.01435330470186687, 0.008358701666619775, -0.002687612484546822,
        -0.00047207302979507455, 0.0004891102990713603, -0.0003811137863084045,
        0.00013973351096317462, 2.3601719928984598e-05, -3.695631479917667e-05,
        3.4847234606457186e-05, -1.3816782150298196e-05),
    17: (-0.6666820010897254, 0, -0.0007703976275531421, 0, 1.0000018477147035, 0, 0, 0,
         0.0005292644082678417, 0, 0, 0, -2.9979684774583143e-07, 0, 0, 0,
         2.0756382616430046e-10, 0, 0, 0),
}
FITTED_FIXED = {
    0: (0.3143729428652824, 1.015123349264915, -0.006246652997537985,
        0.9711065623988068, 0.5117157189089607, -0.11711961214564409, 0.028472158793336155,
        1.0171848839992388, -0.030353770824460752, 0.02797080675500926, -0.010623213385151037,
        0.16893135639046306, -0.07601757634143234, 0.04020720095040557, -0.011961995858650482,
        -0.009520153647901866, 0.0042758382585435725, -0.0012224386934191562,
        -7.947766494845137e-05, 0.0006652999767150992, -0.00021907840343628367,
        -2.1396848865931814e-05, 7.23943669224374e-05, 0),
    6: (63.33302522379214, 64.00028580064881, -0.00016341620657214163,
        7.996634761264932, 3.995914463202816, -0.941568357083261, 0.2869108637799111,
        1.0000061404489988, -2.2339221662951182e-05, -1.2971235215015078e-05, 8.280912251359021e-05,
        0.02085124157127577, -0.010350315108694694, 0.006917997936347151, -0.003027632136445016,
        -0.00021969226545454605, 0.0002372922276763593, -0.0002187917330833385,
        0.00011229279835933101, 9.193627784234833e-06, -1.1242210678989836e-05,
        1.0135485231664079e-05, -5.299027868492783e-06, 0),
}

ln_factorials = [f64(mpmath.log(mpmath.factorial(j))) for j in range(16)]
assert_rows(ln_factorials, {1: 0.0, 15: 27.89927138384089})
write("src/rng/dist/ln_factorials.h",
      "// Entry j is ln j!.\n" +
      array("inline constexpr double LnFactorialTable[16]", ln_factorials),
      namespace="zeb::rng")

mpmath.mp.prec = 80
PLACES = [mpf(i) / 16 for i in range(17)]
NORMALS = [mpf(i) / 2 + 0.25 for i in range(-10, 10)]


def least_squares(points, values, degree, weight=lambda x: 1):
    """The coefficients, the constant first."""
    basis = mpmath.matrix([[weight(x) * x**k for k in range(degree + 1)] for x in points])
    targets = mpmath.matrix([weight(x) * y for x, y in zip(points, values)])
    return list(mpmath.lu_solve(basis, targets))


def upper_gamma(y, mean):
    first = mpmath.exp(y * mpmath.log(mean) - mean - mpmath.loggamma(y + 1))
    return 1 - first * mpmath.mp.hypsum(1, 1, ("Z", "R"), [1, y + 1], mean, maxterms=10**6)


def curve(mean, z):
    """Solved between the logarithm of y and that of the odds, where it is nearly straight."""

    def log_odds(p):
        return mpmath.log(p / (1 - p))

    target = log_odds(mpmath.ncdf(z))
    root = mpmath.sqrt(mean + mpf(1) / 3)
    guess = mpmath.log(max(root * root + z * root + (z * z / 6 if z > -2 * root else 0), 0.1))
    return mpmath.exp(mpmath.findroot(lambda s: log_odds(upper_gamma(mpmath.exp(s), mean)) - target,
                                      (guess, guess + 0.01 / root), tol=1e-14))


def mean_at(octave, t):
    return mpmath.ldexp(1 + t, octave)


@functools.cache
def quartic(mean):
    """A shift of y moves as much probability as there is density at z, hence the weight."""
    values = [curve(mean, z) for z in NORMALS]
    return least_squares(NORMALS, values, 4, lambda z: mpmath.exp(-z * z / 2))


def fit(octave, degree, quantity):
    """quantity(t, mean, quartic) as a polynomial in t."""
    values = [quantity(t, mean_at(octave, t), quartic(mean_at(octave, t))) for t in PLACES]
    return least_squares(PLACES, values, degree)


def shape(octave, scale):
    """The cubics of the quartic's last four coefficients, each over scale(t, mean)."""
    return [c for k in range(1, 5) for c in fit(octave, 3, lambda t, m, q: q[k] / scale(t, m))]


def varying_row(octave):
    centre = fit(octave, 1, lambda t, m, q: q[0] - 1 - m)
    excess = fit(octave, 1, lambda t, m, q: q[1] - mpmath.sqrt(m))
    return centre + excess + shape(octave, lambda t, m: mpmath.sqrt(m) + evaluate(excess, t))


def fixed_row(octave):
    centre = fit(octave, 2, lambda t, m, q: q[0] - 1)
    scale = fit(octave, 3, lambda t, m, q: q[1])
    return centre + scale + shape(octave, lambda t, m: evaluate(scale, t)) + [0]


def table(name, rows, comment):
    declaration = f"inline constexpr double {name}[{len(rows)}][{len(rows[0])}]"
    return comment + "\n" + array(declaration, [[f64(c) for c in row] for row in rows])


LEGEND = """\
// A variate is the integer part of centre + scale z (A0 + A1 z + A2 z² + A3 z³). A row holds these
// six as polynomials in t, the constant first, for the means 2^e (1 + t)."""
VARYING = """\
// Row e + 4: centre - 1 - mean and scale - √mean as lines, then four cubics. The last row serves
// all means from 2^13 on."""
FIXED = "// Row e: centre - 1 as a quadratic, then five cubics."

varying = [FITTED_VARYING.get(k) or varying_row(k - 4) for k in range(18)]
fixed = [FITTED_FIXED.get(k) or fixed_row(k) for k in range(7)]
write("src/rng/dist/poisson_coefficients.h", LEGEND,
      table("__qlxiPoissonVCoefficients", varying, VARYING),
      table("__qlxiPoissonNormCoefficients", fixed, FIXED), namespace="zeb::rng")
