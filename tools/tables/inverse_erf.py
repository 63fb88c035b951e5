"""Piecewise fits for the inverse error functions and the normal quantile.

Both rest on F(y) = erfcinv(y) / (1 - y), the quantile on sqrt(2) F. A table cuts each binade of y
into equal pieces, and its rows run from y = 1 downward. The far tail has a table of its own.

A row "with heads" is (c0 tail, c1 tail, c2, ..., cn, c0 head, c1 head).
"""

import math
from functools import cache, partial
from statistics import NormalDist

import mpmath
from emit import f32, f64, from_bits32, round_to_bits, split, write_table
from fitting import evaluate, fit_around, interpolate, minimax, out_of_line, relative_error, report
from fitting import round_in_turn

mpmath.mp.prec = 200
ROOT2, ROOT_PI = mpmath.sqrt(2), mpmath.sqrt(mpmath.pi)

# Rows that are stored as they stand, by the number of their piece. An int is a bit pattern.
FIXED_ROWS = {
    "sErfInv_HA_Coeffs": {
        0: [0xB1BD5936, 0x359A2B9F, 0x3D6E593B, 0xBB030D10, 0x3C040D8A, 0xBA061D39, 0x3F62EEA0,
            0xBBEDE000],
        191: [0xB3B4DF7B, 0x357E595F, 0x3D5E9A61, 0xBD09A1CF, 0x3CC1209A, 0xBC909BA8, 0x4074CA1E,
              0xBDF42000],
        1: [0xB2AB17A9, 0x35DC70AD, 0x3D7492EE, 0xBBC9E0BC, 0x3C0ED31F, 0xBAD48325, 0x3F63660F,
            0xBCB3F000],
    },
    "sErfInv_LA_Coeffs": {
        0: [0x3F62EEA0, 0xBBEDD656, 0x3D6E7A3E, 0xBB033D31],
        191: [0x4074CA1D, 0xBDF41F6F, 0x3D5EFAF1, 0xBD0A0CC2],
    },
    "sErfInv_EP_Coeffs": {
        0: [0x3F62E557, 0xBB6DB3B8],
        383: [0x4075087F, 0xBDFB5BD4],
    },
    "dErfInv_HA_Coeffs": {
        0: [2.5137890581822675e-09, 4.916799275721886e-11, 0.05875579589031858,
            -0.004039394265801299, 0.008293601623453061, -0.00104242900202547,
            0.0014660193326892063, -0.00026584531496444283, 0.00029055929841974586,
            -6.778096635098589e-05, 6.186283353845844e-05, -1.7334120581320147e-05,
            1.3844056455575122e-05, -4.5205975460772585e-06, 3.2670847279364366e-06,
            0.8871351778507233, -0.014563386095687747],
        211: [5.568151370187853e-09, -8.950377738715044e-10, 0.032806828335511705,
              -0.019308851188111358, 0.012814985710367596, -0.009082576761420255,
              0.00671005538644702, -0.005101223303538792, 0.003960200161958287,
              -0.0031239628781653496, 0.002495569042399953, -0.0020126882255712096,
              0.0016376783231782633, -0.001398612951718168, 0.001159899219632136, 5.853673100471497,
              -0.07486311346292496],
    },
    "dErfInv_LA_Coeffs": {
        0: [0.8871351803645123, -0.014563386046519754, 0.05875579589031904, -0.004039394265801877,
            0.008293601623110823, -0.0010424290017610736, 0.0014660194260780902,
            -0.00026584536765322537, 0.00029054778489063756, -6.777580081609877e-05,
            6.251631156832607e-05, -1.7579552134666725e-05],
        211: [5.853673106039648, -0.07486311435796261, 0.0328068283355672, -0.01930885118829507,
              0.01281498566898588, -0.00908257667779809, 0.006710066663376899,
              -0.005101239871200273, 0.003958812994708217, -0.003122347677470644,
              0.002573946149439108, -0.002089018353662033],
    },
    "dErfInv_EP_Coeffs": {
        0: [0.8862835760655767, -0.0036261868484023696, 0.058057954459971, -0.000997714689178581],
        847: [5.860996832724438, -0.08156957110578117, 0.0390144192395657, -0.025059345427477734],
    },
    "ArqCdfNormInvFloatHaTable": {
        0: [4.48643611e-08, 6.76843172e-07, 0.082293883, -0.0028279745, 0.011398375,
            -0.000723518548, 1.25363469, -0.0102653503],
        191: [-1.5632456e-07, 3.83711358e-06, 0.0768574774, -0.0475198105, 0.0333402492,
              -0.0249641892, 5.40913534, -0.168579102],
    },
    "ArqCdfNormInvFloatLaTable": {
        0: [1.25363469, -0.0102646686, 0.0823384076, -0.00283203158],
        191: [5.40913534, -0.168575078, 0.0769877136, -0.04766405],
    },
    "ArqCdfNormInvFloatEpTable": {
        0: [1.2534343, -0.00512941647],
        15: [1.3422395, -0.212811574],
        16: [1.35255837, -0.115298703],
        383: [5.41451931, -0.173571721],
    },
    "ArqCdfNormInvHaTable": {
        0: [-1.3823915760862766e-08, 1.375448334377981e-10, 0.08309324341611389,
            -0.0057125661544683085, 0.01172892389680684, -0.0014742172324754702,
            0.00207326442299023, -0.00037596204991606214, 0.000410912900498816,
            -9.585676188431864e-05, 8.748725819691709e-05, -2.451414841791355e-05,
            1.9578452397733137e-05, -6.393090359692991e-06, 4.620355531669722e-06,
            1.254598617553711, -0.02059573819860816],
        211: [-1.9679420357786722e-08, 1.234482047792684e-10, 0.0463958615705266,
              -0.02730683922407093, 0.018123126593219265, -0.012844703237295228,
              0.009489451331788015, -0.007214219180558244, 0.005600568778753537,
              -0.004417950670651526, 0.003529267585600451, -0.002846370985431444,
              0.0023160268954431286, -0.0019779374048304998, 0.0016403452073897361,
              8.278343915939331, -0.10587243176996708],
    },
    "ArqCdfNormInvLaTable": {
        0: [1.2545986037297951, -0.020595738061063327, 0.08309324341611454, -0.0057125661544691255,
            0.011728923896322841, -0.0014742172321015573, 0.0020732645550620562,
            -0.00037596212442925306, 0.00041089661790980026, -9.584945671482438e-05,
            8.841141568946873e-05, -2.4861241049290576e-05],
        211: [8.27834389625991, -0.1058724316465187, 0.04639586157060509, -0.027306839224330737,
              0.018123126534696683, -0.01284470311903563, 0.009489467279775192,
              -0.007214242610769807, 0.0055986070280152084, -0.004415666431923119,
              0.0036401095533547916, -0.002954318087795162],
    },
    "ArqCdfNormInvEpTable": {
        0: [1.2533942533804652, -0.005128202620709582, 0.08210634660093051, -0.0014109816448152064],
        847: [8.288701209864653, -0.11535679373475227, 0.05517472081670363, -0.035439266167731215],
    },
    "ArqCdfNormInvTailPolyTable": {
        4: [-1.4598496363098123e-05, -4.0476434202825417e-07, -1.8018280276575436,
            7.444610575539114, -60.435979038636454, 774.4746274055822, -12380.771811388704,
            226210.77785904336, -4515941.880448212, 95158628.7256756, -1992926565.694476,
            35744032719.42684, -382176653054.3002, 1.41143798828125, -0.15655136108398438],
        31: [-7.746280572340833e-06, -1.7435780210056153e-06, -0.4079292283460392,
             0.8901632481577237, -1.0496998561971822, 1.5363420902454286, -3.2809906640245705,
             8.100739468198194, -21.156891659521957, 58.16394608336559, -167.55710378198233,
             497.3314419184184, -1324.8634448910893, 1.3304443359375, -0.525604248046875],
    },
}


@cache
def erfcinv(y):
    """Newton's method on ln erfc, which stays well scaled however small y is."""
    z = mpmath.mpf(-NormalDist().inv_cdf(max(float(y), 1e-300) / 2)) / ROOT2
    while True:
        value = mpmath.erfc(z)
        step = mpmath.log(value / y) * value * mpmath.exp(z * z) * ROOT_PI / 2
        z += step
        if abs(step) < 2.0**-45:
            return z


def target(piece, per_binade, scale=1):
    """scale F in the offset from the middle of the piece, measured in units of its binade."""
    binade, place = divmod(piece, per_binade)
    radius = mpmath.mpf(0.5) / per_binade

    def f(t):
        y = mpmath.ldexp(2 - (2 * place + 1) * radius + t, -1 - binade)
        return scale * erfcinv(y) / (1 - y)

    return f


@cache
def fit_piece(piece, per_binade, degree):
    radius = mpmath.mpf(0.5) / per_binade
    return interpolate(target(piece, per_binade), -radius, radius, degree)


def stored(polynomial, rounded, head_bits):
    if not head_bits:
        return [rounded(c) for c in polynomial]
    (hi0, lo0), (hi1, lo1) = (
        split(c, lambda x: round_to_bits(x, bits, math.trunc), rounded)
        for c, bits in zip(polynomial, head_bits)
    )
    return [lo0, lo1, *map(rounded, polynomial[2:]), hi0, hi1]


def polynomial_of(row, has_heads):
    row = [mpmath.mpf(c) for c in row]
    return [row[0] + row[-2], row[1] + row[-1], *row[2:-2]] if has_heads else row


def write_pieces(name, file, scale, ctype, per_binade, degree, head_bits, tolerance):
    rounded, binades = (f32, 24) if ctype == "float" else (f64, 53)
    pieces, radius = range(binades * per_binade), mpmath.mpf(0.5) / per_binade
    fits = [[scale * c for c in fit_piece(j, per_binade, degree)] for j in pieces]
    rows = [stored(fit, rounded, head_bits) for fit in fits]
    for j, row in FIXED_ROWS[name].items():
        rows[j] = [from_bits32(c) if isinstance(c, int) else rounded(c) for c in row]
        fixed = polynomial_of(rows[j], head_bits)
        gap = relative_error(partial(evaluate, fixed), partial(evaluate, fits[j]), -radius, radius)
        assert len(fixed) == degree + 1 and gap < tolerance, (name, j)

    def error(polynomial, j):
        f = target(j, per_binade, scale)
        return float(relative_error(partial(evaluate, polynomial), f, -radius, radius, 61) * 2**binades)

    # A row cannot do better at the middle of its piece than g there, rounded, unless it has heads.
    # One out of line with its neighbours is fitted again: as a minimax polynomial, rounded, or
    # with its coefficients rounded in turn, from the constant term or from g at the middle. The
    # best is kept if it does better, which may put a neighbour out of line in its turn.
    errors = [error(polynomial_of(row, head_bits), j) for j, row in enumerate(rows)]
    middles = [target(j, per_binade, scale)(0) for j in pieces]
    floors = [0 if head_bits else float(abs(rounded(g) / g - 1) * 2**binades) for g in middles]
    tried = set(pieces) if head_bits else set(FIXED_ROWS[name])
    while untried := [j for j in out_of_line(errors, floors) if j not in tried]:
        for j in untried:
            f = target(j, per_binade, scale)
            candidates = [[rounded(c) for c in minimax(f, -radius, radius, degree)]]
            for start in ({}, {0: rounded(middles[j])}):
                candidates.append(round_in_turn(f, -radius, radius, degree, rounded, start))
            for row in candidates:
                row = [float(c) for c in row]
                if error(row, j) < errors[j]:
                    rows[j], errors[j] = row, error(row, j)
        tried.update(untried)
    report(name, errors, floors, f"2^-{binades} relative", first=1)

    at_one = stored([scale * ROOT_PI / 2] + [0] * degree, rounded, head_bits)
    comment = (
        f"{'erfcinv(y)' if scale == 1 else 'sqrt(2) erfcinv(y)'} / (1 - y), to degree {degree} on "
        f"{per_binade} pieces of each binade, laid out as vm/erf/inverse_pieces.h describes."
    )
    write_table(name, ctype, [at_one] + rows, comment, file)


def tail(t):
    return t * erfcinv(mpmath.exp(-1 / t**2))


def tail_row(k, scale, c0=None, c1=None, higher=None):
    """c0 and c1 as (head, tail), and higher coefficients {power: value}, are stored as given."""
    f = lambda d: scale * tail(mpmath.mpf(k) / 128 + d)
    if c0:
        fit = fit_around(f, 0, 1 / 128, 12, {0: mpmath.fsum(c0), 1: mpmath.fsum(c1), **higher})
        row = [c0[1], c1[1], *map(f64, fit[2:]), c0[0], c1[0]]
    else:
        fit = interpolate(f, 0, 1 / 128, 12)
        row = stored(fit, f64, (17, 17))
    assert relative_error(partial(evaluate, fit), f, 0, 1 / 128, 20) < 1e-19, k
    return row


def write_tails():
    fixed = {16: ((1.384765625, -1.3199529045709524e-05),
                  (-0.38446044921875, 5.825745527361755e-06), {2: -0.847778840355318})}
    quantile = {k: tail_row(k, ROOT2, *fixed.get(k, ())) for k in range(5, 31)}
    quantile.update(FIXED_ROWS["ArqCdfNormInvTailPolyTable"])

    fixed = {
        4: ((-0.9980316162109375, 4.5661687403011195e-06),
            (0.11069869995117188, 1.1528690828660196e-07),
            {2: 1.2740848168886312, 3: -5.264134621256794, 12: 270239702985.8741}),
        21: ((-0.96771240234375, 7.929918033608523e-06),
             (0.31339263916015625, 7.623832954168015e-07),
             {2: 0.4701152255844349, 12: 42612.82405571987}),
    }
    inverse = [tail_row(k, -1, *fixed.get(k, ())) for k in range(4, 22)]

    def report_tail(name, rows, first, scale):
        errors = []
        for k, row in enumerate(rows, first):
            f = lambda d: scale * tail(mpmath.mpf(k) / 128 + d)
            polynomial = polynomial_of(row, True)
            errors.append(float(relative_error(partial(evaluate, polynomial), f, 0, 1 / 128, 61)))
        report(name, [e * 2**53 for e in errors], [0] * len(errors), "2^-53 relative", first)

    report_tail("ArqCdfNormInvTailPolyTable", [quantile[k] for k in range(4, 32)], 4, ROOT2)
    report_tail("dErfcInv_TailCoeffs", inverse, 4, -1)
    comment = (
        "{} t erfcinv(exp(-1 / t^2)) to degree 12 in d = t - k / 128, for 0 <= d < 1 / 128 and "
        "k = 4, 5, ... A row is (c0 tail, c1 tail, c2, ..., c12, c0 head, c1 head), with "
        "heads of 17 bits."
    )
    write_table("ArqCdfNormInvTailPolyTable", "double", [quantile[k] for k in range(4, 32)],
                comment.format("sqrt(2)"), "cdf_norm_inv_tail")
    write_table("dErfcInv_TailCoeffs", "double", inverse, comment.format("Minus"), "erfc_inv_tail")


# The names for F and sqrt(2) F; the file suffix, type, pieces in a binade, degree and bits of the
# two heads; and how closely a fixed row must agree with our own fit.
for erf_name, quantile_name, suffix, *shape in [
    ("sErfInv_HA_Coeffs", "ArqCdfNormInvFloatHaTable", "ha_f32", "float", 8, 5, (24, 12), 1e-10),
    ("sErfInv_LA_Coeffs", "ArqCdfNormInvFloatLaTable", "la_f32", "float", 8, 3, None, 1e-7),
    ("sErfInv_EP_Coeffs", "ArqCdfNormInvFloatEpTable", "ep_f32", "float", 16, 1, None, 1e-6),
    ("dErfInv_HA_Coeffs", "ArqCdfNormInvHaTable", "ha", "double", 4, 14, (26, 26), 1e-18),
    ("dErfInv_LA_Coeffs", "ArqCdfNormInvLaTable", "la", "double", 4, 11, None, 2e-16),
    ("dErfInv_EP_Coeffs", "ArqCdfNormInvEpTable", "ep", "double", 16, 3, None, 1e-9),
]:
    write_pieces(erf_name, f"erf_inv_{suffix}", 1, *shape)
    write_pieces(quantile_name, f"cdf_norm_inv_{suffix}", ROOT2, *shape)
write_tails()
