"""Fits of the gamma function and its logarithm.

The fits of degree 22 are stored as a factor times eleven monic quadratics, which are evaluated
independently of each other. The factors and some rows are fixed; the rest is fitted around them.
"""

import mpmath
from emit import array, f64, f80, hex80, write
from fitting import evaluate, fit_around, interpolate, relative_error, report

# 80-bit values are written as exponent word : significand, or in decimal.
LOG_GAMMA_FACTORS = """
    3FEE:CC2A7F930856177B 3FEF:81FA4D2B7BD7A82D 3FEF:B27B65560DF7ADA7 3FF0:85A9E11DDDDE67C8
    3FF0:EF889F489D88FD31 3FF1:E2627460064D918D 3FF2:DBFF93ECEBCEF1F3"""
LOG_GAMMA_FIRST_QUADRATICS = """
    -4.9725630323883658395 6.2615941827678794776 -4.6285004515379926824 6.0328954076170617721
    -3.9719360802040684485 5.6039409029780890333 -3.0632130299577441173 5.0259162138372138490
    -1.9861718895439599164 4.3628094706382940181 -0.84089619549181893811 3.6797050781259724526
    0.26470256805339995731 3.0320181647294283198 1.2232590002534955586 2.4576751051948208370
    1.9339576993663557135 1.9723842536526545118 2.2967686006301572775 1.5618772890191701777
    1.2510232395016177224 0.37551102732531134055"""
GAMMA_FACTORS = """
    3FE1:810E496A1AFEC895 4005:D97F0F87EC791954 4054:AACD45931C3FF634 40AC:BD6C0E2477EC12CB
    410B:B7FCAE86E6E10D5A 416F:D9F4B012EDAFEF2F 41D8:A090530D79E32D2E 4244:B8A297A2DC0630DB
    42B3:EBA1A43D34EE61EE 4326:80A0260DCB3EC9AC 439A:C3B693F344B0E6FE 1"""
GAMMA_FIRST_QUADRATICS = """
    3.7352613896882853541 3.9334615525172128250 3.1582207360335335846 3.9658320966337827220
    2.4005135790072970351 4.1934468155271840007 1.4950444232893668594 4.6227884558600488485
    0.45481120025738738569 5.2635775670022843073 -0.71359596462881791682 6.1347296211195115347
    -2.0044786596274683777 7.2621986714785961574 -3.4054925965674644750 8.6722067677288714582
    -4.8781177540043396926 10.365550419580646258 -6.2982777022024889644 12.217250101743120694
    -7.3060241244280350300 13.674386707039330077"""
GAMMA_LAST_SCALE = "3BEC:BA5D5869211696FF"

# (low end, zero, high end) around the two zeros of ln |Gamma| in (-3, -2), (-4, -3) ... (-15, -14).
WINDOWS = [
    (-2.7886826467274126, -2.7476826467274127, -2.7066826467274128),
    (-2.5070247382208004, -2.4570247382208006, -2.4070247382208008),
    (-3.9612942848585977, -3.955294284858598, -3.949294284858598),
    (-3.16358088834998, -3.14358088834998, -3.12358088834998),
    (-4.992794640560048, -4.991544640560048, -4.990294640560048),
    (-4.044361839740537, -4.039361839740537, -4.034361839740537),
    (-5.998807480080876, -5.998607480080875, -5.998407480080875),
    (-5.009218168322594, -5.0082181683225935, -5.007218168322593),
    (-6.9998290078906376, -6.999801507890638, -6.999774007890638),
    (-6.001585294453156, -6.001385294453155, -6.001185294453155),
    (-7.999978197095821, -7.999975197095821, -7.99997219709582),
    (-7.000225833407325, -7.000198333407325, -7.000170833407325),
    (-8.999997644250977, -8.999997244250977, -8.999996844250978),
    (-8.000028300270682, -8.000024800270682, -8.000021300270681),
    (-9.99999975442663, -9.99999972442663, -9.999999694426629),
    (-9.000003130714823, -9.000002755714823, -9.000002380714822),
    (-10.99999997844789, -10.99999997494789, -10.99999997144789),
    (-10.000000312573013, -10.000000275573013, -10.000000238573014),
    (-11.999999998137325, -11.999999997912324, -11.999999997687324),
    (-11.000000028552106, -11.000000025052106, -11.000000021552106),
    (-12.99999999985941, -12.99999999983941, -12.99999999981941),
    (-12.000000002362675, -12.000000002087676, -12.000000001812676),
    (-13.99999999998928, -13.99999999998853, -13.99999999998778),
    (-13.00000000018059, -13.00000000016059, -13.00000000014059),
    (-14.999999999999286, -14.999999999999236, -14.999999999999186),
    (-14.00000000001247, -14.00000000001147, -14.00000000001047),
]
FIRST_WINDOWS = [
    ("""3FCA:C7DC2985D3B44557 BFFF:F5096D48258CA0AD 4002:9933F9E132D2A5DB C003:A0C2D6186460FF9D
        4004:FA8256664F99E2AA""",
     [-194.7661553016833, 646.9059996912332, -2193.112784849415, 7610.39806075514,
      -26804.55893616802, 95617.31650079321, -344522.18136645027, 1251707.944060026,
      -4561592.168760415, 16767155.860103361, -68482622.68785845, 257674438.87142313]),
    ("""3FC9:8191DB68FF4366A1 3FFF:C1FF4B357A9B0383 4001:9B775D8017AAE668 3FFF:B4A5302C53C2F2D8""",
     [8.721782583815187, 5.80041456659876, 24.82494212258241, 24.038823065538004, 82.22915551809426,
      100.6481188782813, 296.4376902639538, 425.1835176764306, 1129.7919697953014,
      1809.5968578561922, 4663.383594866787, 8143.545177370174]),
]

SINGLE_FIRST_ROW = [
    1.791759468828126, 5.024470795515474, 2.2705776960018977, -0.8536457627078061,
    0.47750117759900934, -0.3140620298318915, 0.21523363143372876, -0.13530593290365034,
    0.06715375218380705, -0.021906899705320417, 0.0033854665548958885,
]
SINGLE_LAST_ROW_START = [29970.330294393978, 34069.07027719684, 2048.2464552498313]


def extended(text):
    def value(word):
        if ":" not in word:
            return f80(mpmath.mpf(word))
        top, significand = (int(part, 16) for part in word.split(":"))
        return (-1) ** (top >> 15) * mpmath.ldexp(significand, (top & 0x7FFF) - 16383 - 63)

    return [value(word) for word in text.split()]


def pairs(values):
    return list(zip(values[::2], values[1::2]))


def log_gamma(x):
    return mpmath.log(abs(mpmath.gamma(x)))


def on_binade(j):
    return lambda t: log_gamma(2 ** (j + 2) * (1 + t))


def fit_quadratics(f, factor, descending):
    """The (b, a) with f(t) ~ factor * prod(t^2 + b t + a) on [0, 1], in the order of b."""
    monic = interpolate(lambda t: f(t) / factor - t**22, 0, 1, 21) + [1]
    roots = mpmath.polyroots(monic[::-1], maxsteps=200, extraprec=200)
    quadratics = [(-2 * z.real, abs(z) ** 2) for z in roots if z.imag > 0]
    quadratics.sort(reverse=descending)
    quadratics += [(-(p + q), p * q) for p, q in pairs([z.real for z in roots if z.imag == 0])]
    return [(f80(b), f80(a)) for b, a in quadratics]


def report_errors(name, errors, digits):
    report(name, [float(e) * 2**digits for e in errors], [0] * len(errors), f"2^-{digits} relative")


def product_rows(name, functions, factors, first_quadratics, descending):
    rows, errors = [], []
    for f, factor in zip(functions, extended(factors)):
        row = fit_quadratics(f, factor, descending) if rows else pairs(extended(first_quadratics))
        product = lambda t: factor * mpmath.fprod(t * t + b * t + a for b, a in row)
        errors.append(relative_error(product, f, 0, 1))
        assert len(row) == 11 and errors[-1] < 4e-19
        rows.append((factor, row))
    report_errors(name, errors, 53)
    return rows


def window_row(index):
    low, zero, high = WINDOWS[index]
    f = lambda t: log_gamma(zero + t)
    if index < len(FIRST_WINDOWS):
        polynomial = extended(FIRST_WINDOWS[index][0]) + FIRST_WINDOWS[index][1]
    else:
        fixed = {0: f80(log_gamma(zero)), 1: f80(mpmath.digamma(zero))}
        fit = fit_around(f, low - zero, high - zero, 15, fixed, lambda t: 1 / t)
        long_terms = 5 - index % 2
        polynomial = [*map(f80, fit[:long_terms]), *map(f64, fit[long_terms:])]
    error = relative_error(lambda t: evaluate(polynomial, t), f, low - zero, high - zero)
    assert error < 4e-18, (index, error)
    return low, zero, high, polynomial, error


def single_row(j):
    fixed = dict(enumerate(SINGLE_LAST_ROW_START if j == 10 else [log_gamma(2 ** (j + 2))]))
    row = [f64(c) for c in fit_around(on_binade(j), 0, 1, 10, fixed)] if j else SINGLE_FIRST_ROW
    SINGLE_ERRORS.append(relative_error(lambda t: evaluate(row, t), on_binade(j), 0, 1))
    assert SINGLE_ERRORS[-1] < 3e-10, j
    return row


def gamma_from(m):
    scale = extended(GAMMA_LAST_SCALE)[0] if m == 11 else 1
    return lambda z: scale * mpmath.gamma((16 * m or 2) + z)


binades = product_rows("kLogGammaBinades", map(on_binade, range(7)), LOG_GAMMA_FACTORS,
                       LOG_GAMMA_FIRST_QUADRATICS, descending=False)
bases = product_rows("kGammaBases", map(gamma_from, range(12)), GAMMA_FACTORS,
                     GAMMA_FIRST_QUADRATICS, descending=True)
windows = [window_row(index) for index in range(len(WINDOWS))]
report_errors("kLogGammaWindows", [window[-1] for window in windows], 53)
windows = pairs([window[:-1] for window in windows])
SINGLE_ERRORS = []
single_rows = [single_row(j) for j in range(11)]
report_errors("kLogGammaBinadesF32", SINGLE_ERRORS, 24)

write(
    "src/vm/tables/gamma.h",
    """// factor * prod(t^2 + b t + a)
template <class T, int kCount>
struct QuadraticProduct {
  struct Quadratic { T b, a; };
  T factor;
  Quadratic quadratics[kCount];
};""",
    """// Between low and high, ln |Gamma(zero + t)| = c[0] + c[1] t + ...
struct LogGammaWindow { Float80 low, zero, high, c[17]; };""",
    "// ln Gamma(2^(j+2) (1 + t)) for 0 <= t < 1, to 3e-10, the constant first.\n"
    + array("inline constexpr double kLogGammaBinadesF32[11][11]", single_rows),
    "// The same to 4e-19.\n"
    + array("inline constexpr QuadraticProduct<Float80, 11> kLogGammaBinades[7]", binades, hex80),
    "// The windows around the two zeros of ln |Gamma| in (-k - 3, -k - 2).\n"
    + array("inline constexpr LogGammaWindow kLogGammaWindows[13][2]", windows, hex80),
    "// Gamma(base + t) for 0 <= t < 1 and the bases 2, 16, 32 ... 176. The last row is scaled.\n"
    + array("inline constexpr QuadraticProduct<Float80, 11> kGammaBases[12]", bases, hex80),
    f"inline constexpr Float80 kGammaLastBaseScale = {hex80(extended(GAMMA_LAST_SCALE)[0])};",
    includes=["platform/types.h"],
)
