// The complex elementary functions against MPC.
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <set>

#include "platform/types.h"
#include "support/vm_accuracy.h"
#include "support/vm_errors.h"
#include "vm/complex/extended_functions.h"
#include "vm/complex/extended_tables.h"
#include "vm/complex/ln_near_one.h"
#include "vm/complex/part_limits.h"
#include "vm/complex/result_cuts.h"
#include "vm/explog/exp_lanes.h"
#include "vm/trig/reduce.h"
#include "vm/trig/reduce_scalar.h"
#include "vm/trig/sincos_lanes.h"

namespace zeb::test {
namespace {

// Two parts that are each rounded once are at most sqrt(1/2) ulp from the truth.
constexpr double kPartsRounded = 0.72;

// Just beyond where a core takes a logarithm of a ratio near 1 in place of log1p of its excess
// (|z|^2 - 1 = 0.03 in Log10, |P/Q - 1| = 0.03 in the real part of Atanh and the imaginary part of
// Atan), the 64 bits of the ratio leave a part up to about 0.525 ulp off before its last rounding:
// the sweep finds double Log10 0.724 ulp off at (0x1.03cc6dd89a325p+0, -0x1.5251f3b709ee6p-7),
// and double Atan 0.721 at (0x1.0000000006a51p-7, -0x1.80cc8b8d17cb1p-7), as Atanh at the same
// element turned a right angle.
constexpr double kLogarithmBeyondItsSeries = 0.73;

// 1 or -1, give or take a distance of any size.
Range around_one(int digits) {
  return either_sign([distance = magnitudes(std::ldexp(1, -digits), 1)](Random& random) {
    return 1 + distance(random);
  });
}

// The two ranges share each point, which the first of them draws.
Region near_unit_circle(int digits) {
  const auto im = std::make_shared<double>();
  const Range re = [im, radius = around_one(digits),
                    angle = linear(0, std::numbers::pi)](Random& random) {
    const double r = radius(random), t = angle(random);
    *im = r * std::sin(t);
    return r * std::cos(t);
  };
  return {re, [im](Random&) { return *im; }};
}

// log z / ln 10, each part rounded once more than MPC's own: within 2^-39 units in the last place
// of the function's own results of the correctly rounded log10 z, far below what errors are
// measured to, in half the time of mpc_log10.
int log10_by_ln(mpc_ptr r, mpc_srcptr z, mpc_rnd_t rounding) {
  struct Scratch : NonCopyable {
    Scratch() {
      mpfr_init2(ln10, 128);
      mpfr_log_ui(ln10, 10, MPFR_RNDN);
      mpc_init2(log, 128);
    }
    ~Scratch() {
      mpfr_clear(ln10);
      mpc_clear(log);
    }
    mpfr_t ln10;
    mpc_t log;
  };
  thread_local Scratch scratch;
  mpc_set_prec(scratch.log, mpfr_get_prec(mpc_realref(r)) + 8);
  mpc_log(scratch.log, z, rounding);
  return mpc_div_fr(r, scratch.log, scratch.ln10, rounding);
}

// The precision at which the rough forms work, before they round to their results'.
constexpr int kRoughFormDigits = 128;

// tan(x + iy) = (sin x cos x + i sinh y cosh y) / (cos^2 x + sinh^2 y), and tanh(x + iy) the same
// with the circular and the hyperbolic functions' roles swapped: products, and a sum of squares
// that never cancels, so that at 128 bits each part is within 2^-124 of the truth, relatively, and
// is rounded once more to the result's own precision. MPC takes the tangents of a large imaginary
// part at thousands of bits; these take the time of four functions of one number.
struct Tangent {
  struct Scratch : NonCopyable {
    Scratch() {
      mpfr_inits2(kRoughFormDigits, sine, cosine, sinh, cosh, denominator, product, nullptr);
    }
    ~Scratch() { mpfr_clears(sine, cosine, sinh, cosh, denominator, product, nullptr); }
    mpfr_t sine, cosine, sinh, cosh, denominator, product;
  };

  // The parts of tan(circular + i hyperbolic).
  static void parts(mpfr_ptr circular_part, mpfr_ptr hyperbolic_part, mpfr_srcptr circular,
                    mpfr_srcptr hyperbolic) {
    thread_local Scratch s;
    mpfr_sin_cos(s.sine, s.cosine, circular, MPFR_RNDN);
    mpfr_sinh_cosh(s.sinh, s.cosh, hyperbolic, MPFR_RNDN);
    mpfr_sqr(s.denominator, s.cosine, MPFR_RNDN);
    mpfr_sqr(s.product, s.sinh, MPFR_RNDN);
    mpfr_add(s.denominator, s.denominator, s.product, MPFR_RNDN);
    mpfr_mul(s.product, s.sine, s.cosine, MPFR_RNDN);
    mpfr_div(circular_part, s.product, s.denominator, MPFR_RNDN);
    mpfr_mul(s.product, s.sinh, s.cosh, MPFR_RNDN);
    mpfr_div(hyperbolic_part, s.product, s.denominator, MPFR_RNDN);
  }

  static int tan(mpc_ptr r, mpc_srcptr z, mpc_rnd_t) {
    parts(mpc_realref(r), mpc_imagref(r), mpc_realref(z), mpc_imagref(z));
    return 0;
  }

  static int tanh(mpc_ptr r, mpc_srcptr z, mpc_rnd_t) {
    parts(mpc_imagref(r), mpc_realref(r), mpc_imagref(z), mpc_realref(z));
    return 0;
  }
};

// e^x cos y + i e^x sin y, each part rounded three times at 128 bits, then once more. MPC is slower
// where a part is much smaller than the other, as near the zeros of the cosine.
int exp_by_parts(mpc_ptr r, mpc_srcptr z, mpc_rnd_t) {
  struct Scratch : NonCopyable {
    Scratch() { mpfr_inits2(kRoughFormDigits, exponential, sine, cosine, nullptr); }
    ~Scratch() { mpfr_clears(exponential, sine, cosine, nullptr); }
    mpfr_t exponential, sine, cosine;
  };
  thread_local Scratch s;
  mpfr_exp(s.exponential, mpc_realref(z), MPFR_RNDN);
  mpfr_sin_cos(s.sine, s.cosine, mpc_imagref(z), MPFR_RNDN);
  mpfr_mul(mpc_realref(r), s.exponential, s.cosine, MPFR_RNDN);
  mpfr_mul(mpc_imagref(r), s.exponential, s.sine, MPFR_RNDN);
  return 0;
}

// Rounded to 64 bits, each part of a rough tangent or exponential lies within 2^-12 units in the
// last place of the double of the modulus, and both together within 2^-11.5, or 2^-10.5 in the
// binade below, where the judge takes that near a power of two; the margin is eleven times that.
constexpr double kRoughPartsMargin = 0x1p-7;

// The ranges of one precision.
struct Ranges {
  int digits;
  Range any;
  double overflow;  // e^x overflows a little below this

  Range moderate = linear(-4, 4), exponent = linear(-overflow, overflow);
  // MPC takes very long over parts of wildly different sizes.
  Range wide = magnitudes(0x1p-70, 0x1p70), small = magnitudes(0x1p-70, 40);

  std::vector<Region> exp() const {
    return {moderate, {exponent, linear(-2e4, 2e4)}, {small, any}, {exponent, small}};
  }
  std::vector<Region> ln() const { return {moderate, any, wide, near_unit_circle(digits)}; }
  std::vector<Region> hyperbolic() const { return {moderate, {exponent, wide}, small}; }
  std::vector<Region> circular() const { return {moderate, {wide, exponent}, small}; }
  std::vector<Region> inverse() const {
    return {moderate,
            wide,
            {around_one(digits), small},
            {small, around_one(digits)},
            near_unit_circle(digits)};
  }
};

const Ranges kFloat{24, any_finite_float(), 110}, kDouble{53, any_finite_double(), 760};

// The enhanced performance of double Ln takes ln |z|^2 from a table of 257 rows, picked by the
// leading eight bits of the fraction of |z|^2 rounded by the ninth, so that its rows meet at
// 1 + (2j - 1)/512. The dense sweep cuts the significand of |z|^2 there, in every binade that the
// regions draw from, by moving an element along its ray (which may leave |z|^2 a few units in the
// last place off the value asked for).
std::vector<double> significands_where_norm_rows_meet() {
  std::vector<double> edges = {1};
  for (int j = 1; j <= 256; ++j) edges.push_back(1 + (2 * j - 1) / 512.0);
  edges.push_back(2);
  return edges;
}

double norm(const Numbers& z) { return z[0] * z[0] + z[1] * z[1]; }

const SweepCut kNormRows = {
    .of =
        [](const Numbers& z) {
          return has_binade(norm(z)) ? std::ldexp(norm(z), -std::ilogb(norm(z))) : kNan;
        },
    .give =
        [](Numbers& z, double significand) {
          if (!has_binade(norm(z))) return;
          const double scale = std::sqrt(significand / std::ldexp(norm(z), -std::ilogb(norm(z))));
          z[0] *= scale;
          z[1] *= scale;
        },
    .edges = significands_where_norm_rows_meet};

// The 80-bit cores (of Log10, and of Ln's special elements) and the double one of Ln's strided
// special routine read further tables by intermediates of an element: the logarithm's rows by
// |z|^2, which kNormRows and the binades of the parts already reach, its paths and the pieces of
// log1p by |z|^2 - 1, and the arctangents' rows by the ratio of the parts.
// Of Ln's special elements, only those with a part below 2^-500 reach log1p. The excess is then
// that of the other part alone, k 2^-51 or -k 2^-52 give or take the square of the tiny part, or,
// where the other part is 1, that square (a tiny part above 2^-537 keeps it above the least
// double): below 2^-51 in magnitude only that square, which is positive, is met.
SweepCut excess_beside_a_tiny_part() {
  const Range tiny = magnitudes(0x1p-530, 0x1p-501), near_one = around_one(60);
  std::vector<double> edges = excesses_where_log1p_pieces_meet(0x1p-1060);
  edges[1] = 0x1p-51;
  return norm_excess_cut(edges, {{near_one, tiny}, {tiny, near_one}});
}

// In q = |y/x| the 80-bit arctangent's rows meet at (j + 1/2)/128 below 1 and at 128/(j + 1/2)
// above, while the exponents of the parts lie within 12 of each other.
std::vector<double> ratios_where_extended_atan_rows_meet() {
  std::vector<double> edges = {extended_atan::kLeastRatio, 1, 1 / extended_atan::kLeastRatio};
  for (const double ratio : extended_atan::ratios_where_rows_meet()) {
    edges.push_back(ratio);
    edges.push_back(1 / ratio);
  }
  std::ranges::sort(edges);
  return edges;
}

// The double arctangent of the strided special routine reads the row of the half binade of its
// quotient q, from 1/8 up to where the parts' exponent fields lie 54 apart.
std::vector<double> ratios_where_atan_half_binades_meet() {
  std::vector<double> edges;
  for (int e = -3; e < 54; ++e) {
    for (const double m : {1.0, 1.5}) edges.push_back(std::ldexp(m, e));
  }
  edges.push_back(0x1p54);
  return edges;
}

// q = |y/x| with the sign of x, which picks the table's half. An element is landed by q as the 80-
// bit arctangent sees it, and by the double quotient. On an edge below 1 the nearest node is a tie,
// which the kernel takes to the even one: the element is landed just above it.
SweepCut ratio_of_parts(std::vector<double> edges, std::vector<Region> regions) {
  const auto position_of = [edges](const Numbers& z) {
    const long wide = position(edges, std::abs(static_cast<long double>(z[1]) / z[0]));
    return wide % 2 ? wide : position(edges, std::abs(z[1] / z[0]));
  };
  return {.of = [](const Numbers& z) { return std::copysign(std::abs(z[1] / z[0]), z[0]); },
          .give =
              [edges, position_of](Numbers& z, double q) {
                z[0] = std::copysign(z[0], q);
                z[1] = std::copysign(std::abs(z[0] * q), z[1]);
                land(z, 1, edges, std::abs(q), position_of);
              },
          .edges = [edges] { return edges; },
          .regions = std::move(regions)};
}

// Ln's special elements with a large or a tiny part; and those whose real part is a power of two,
// which put the whole last half binade of the double arctangent in its last row (beside other real
// parts, about half its quotients come from parts whose exponents lie 54 apart, which read none).
const std::vector<Region> kSpecialForLn = {{magnitudes(0x1p500, 0x1p960), kDouble.any},
                                           {magnitudes(0x1p-1000, 0x1p-560), kDouble.any}};
const Range kLargePowersOfTwo = either_sign(
    [](Random& random) { return std::ldexp(1.0, 500 + static_cast<int>(random() % 460)); });
const std::vector<SweepCut> kLnCuts = {
    kNormRows, excess_beside_a_tiny_part(),
    ratio_of_parts(joined_edges({ratios_where_extended_atan_rows_meet(),
                                 ratios_where_atan_half_binades_meet()}),
                   kSpecialForLn),
    ratio_of_parts({0x1.8p53, 0x1p54}, {{kLargePowersOfTwo, kDouble.any}})};
const std::vector<SweepCut> kLog10Cuts = {
    norm_excess_cut(excesses_where_log1p_pieces_meet(0x1p-100), {near_unit_norm()}),
    ratio_of_parts(ratios_where_extended_atan_rows_meet(),
                   {kDouble.moderate, {magnitudes(0x1p-1000, 0x1p960), kDouble.any}})};

// Exp's tables repeat every period of a part. Of the real part, every vector path reads row j of
// 2^(j/64) for the integer nearest to x·64/ln 2, and the 80-bit exponentials of the special
// elements (|x| from 512 in high accuracy, from 708.396 in the others, and every element of the
// strided high accuracy) row j of 2^(j/256) for the integer nearest to x·256/ln 2; both repeat
// every ln 2. Of the imaginary part, low accuracy and enhanced performance read row j of 512 sines
// and cosines of j·pi/256 for the integer nearest to |y|·256/pi, by their own reduction up to
// 65536.00349206588 and by the reduction of a full turn beyond, and the vector path of high
// accuracy (|y| below 512) row k of 64 of k·pi/32. The dense sweep cuts each part at the rows by
// its place within their period, over each range where the rows are read, up to 2^40 (the rows
// beyond are met thousands of times by the binades of y).
constexpr double kLargestReducedAngle = vm::kNodeReductionLimit,
                 kFastExpLimit = past_top_word(vm::kExpLastTopWord<f64x2>),
                 kHighExpLimit = vm::kDoubleExpHAPartLimit;
constexpr long double kExpPeriods = 1 / std::numbers::ln2_v<long double>,
                      kSinePeriods = 1 / (2 * std::numbers::pi_v<long double>);

// The integer nearest to x·steps, as a shifter of 1.5·2^52 rounds it in double precision, and as
// one of 1.5·2^63 rounds x·256/ln 2 in 80 bits. Both round a negative x as its magnitude, negated,
// so that a cut of the magnitude meets the rows of either sign.
long long shifted_steps(double x, double steps) {
  return std::bit_cast<long long>(x * steps + 0x1.8p52) - std::bit_cast<long long>(0x1.8p52);
}

long long extended_exp_steps(double x) {
  return static_cast<long long>((x * 0x1.71547652B82FEp8L + 0x1.8p63L) - 0x1.8p63L);
}

const PeriodicTable kExtendedExpTable = {256, extended_exp_steps},
                    kVectorExpTable = {64,
                                       [](double x) {
                                         return shifted_steps(x, 0x1.71547652B82FEp6);
                                       }},
                    kSineTable = multiples_of_pi(256, kLargestReducedAngle),
                    kVectorSineTable = {
                        64, [](double y) { return shifted_steps(y, 0x1.45F306DC9C883p3); }};

PeriodicRows real_rows(double least, double most, bool by_magnitude, std::vector<Region> regions) {
  return {.tables = {kExtendedExpTable, kVectorExpTable},
          .periods_per_unit = kExpPeriods,
          .least = least,
          .most = most,
          .by_magnitude = by_magnitude,
          .regions = std::move(regions)};
}

PeriodicRows imaginary_rows(std::vector<PeriodicTable> tables, double least, double most,
                            Range imaginary) {
  return {.tables = std::move(tables),
          .periods_per_unit = kSinePeriods,
          .least = least,
          .most = most,
          .k = 1,
          .by_magnitude = true,
          .regions = {{linear(-kHighExpLimit, kHighExpLimit), imaginary}}};
}

// The real part's rows: where every accuracy takes the vector path, where high accuracy does not,
// and where no accuracy does and the results are neither infinite nor zero, from the whole periods
// above the vector paths' limit (which falls within row 0 of its period) to where e^x overflows,
// and below their negatives to where it vanishes; a place in the last period that would overflow
// moves a period inward. The imaginary part's rows where high accuracy takes the vector path, in
// the rest of the first reduction and beyond it.
constexpr long double kExpSteps = 256 / std::numbers::ln2_v<long double>;
const double kAboveFastExp = (256 * 1023 - 0.5L) / kExpSteps,
             kExpOverflows = (256 * 1024 - 0.5L) / kExpSteps;
const std::vector<PeriodicRows> kExpRows = {
    real_rows(-kHighExpLimit, kHighExpLimit, false,
              {{linear(-kHighExpLimit, kHighExpLimit), kDouble.small}}),
    real_rows(kHighExpLimit, kFastExpLimit, true,
              {{either_sign(linear(kHighExpLimit, kFastExpLimit)), kDouble.small}}),
    real_rows(-745.14, kExpOverflows, false,
              {{linear(kAboveFastExp, kExpOverflows), kDouble.small},
               {linear(-745.14, -kAboveFastExp), kDouble.small}}),
    imaginary_rows({kSineTable, kVectorSineTable}, 0, kHighExpLimit,
                   linear(-kHighExpLimit, kHighExpLimit)),
    imaginary_rows({kSineTable}, kHighExpLimit, kLargestReducedAngle,
                   either_sign(linear(kHighExpLimit, kLargestReducedAngle))),
    imaginary_rows({kSineTable}, kLargestReducedAngle, 0x1p40,
                   either_sign(logarithmic(kLargestReducedAngle, 0x1p40))),
};

// Numbers beside the multiples of a step below `most` in magnitude, where the nearest multiple
// changes between a number and the next: a multiple, the doubles next to it, or one a relative
// distance of up to 2^-30 away.
Range beside_multiples(long double step, double most) {
  return [=, distance = either_sign(logarithmic(0x1p-60, 0x1p-30))](Random& random) {
    const long count = std::lround(most / step);
    const auto n = static_cast<long>(random() % (2 * count + 1)) - count;
    const double at = static_cast<double>(n * step), moved = at * (1 + distance(random));
    const double choices[] = {std::nextafter(at, -kInf), at, std::nextafter(at, kInf), moved};
    const double x = choices[random() % 4];
    return std::abs(x) < most ? x : at;
  };
}

// High accuracy picks the rows of 2^(j/64) and of the sines of k·pi/32 by the integers nearest to
// x·64/ln 2 and y·32/pi, which a directed rounding of the shifts would take to a neighbour, and
// with it a tiny sine from another row: parts beside the odd multiples of half the step, and tiny
// and subnormal imaginary parts.
const std::vector<Region> kExpRowsUnderDirectedRounding = {
    {linear(-kHighExpLimit, kHighExpLimit),
     beside_multiples(std::numbers::pi_v<long double> / 64, kHighExpLimit)},
    {beside_multiples(std::numbers::ln2_v<long double> / 128, kHighExpLimit), kDouble.moderate},
    {linear(-kHighExpLimit, kHighExpLimit), either_sign(logarithmic(DBL_TRUE_MIN, 0x1p-20))}};

// A result of Exp errs the most where its modulus e^x lies just below a power of two and both parts
// lie in the binade below it, which the modulus's ulp spans: the angle y within 15 degrees of a
// diagonal, where each of cos y and sin y is at least 1/2 in size. Beside the binades of the parts,
// the dense sweep cuts the modulus at every power of two with the angle so, and each part of the
// result at every power of two.
Range beside_the_diagonals(double most) {
  const Range turn = linear(-std::numbers::pi / 12, std::numbers::pi / 12);
  const long long diagonals = static_cast<long long>(most / (std::numbers::pi / 2));
  return either_sign([=](Random& random) {
    const long long j = static_cast<long long>(random() % diagonals);
    return (2 * j + 1) * (std::numbers::pi / 4) + turn(random);
  });
}

std::vector<SweepCut> exp_results(const Ranges& r, double least, double most, double angles) {
  const auto within = [=](SweepCut cut) {
    cut.least = least;
    cut.most = most;
    return cut;
  };
  const auto part = [&](int k) {
    return within(result_cut(0, [k](const Numbers& z) {
      const long double modulus = std::exp(static_cast<long double>(z[0]));
      return static_cast<double>(modulus * (k ? std::sin(z[1]) : std::cos(z[1])));
    }));
  };
  SweepCut modulus = within(result_cut(0, [](const Numbers& z) { return std::exp(z[0]); }));
  modulus.regions = {{r.exponent, beside_the_diagonals(angles)}};
  return {modulus, part(0), part(1)};
}

// Float Exp: LA and EP take e^x from the 128 rows of 2^(j/128) for the integer j nearest to
// x·128/ln 2, up to 87.336 in size; high accuracy from the 1024 of 2^(j/1024) by x·1024/ln 2 in
// double. Every accuracy reduces |y| by the nearest multiple of pi, up to 10000, where the special
// routine takes over. The dense sweep cuts the real part's place within ln 2 at both tables' rows,
// with the angle beside the diagonals, and the imaginary part's place within a full turn where the
// multiple changes, with the modulus beside a power of two. LA and EP round the product x·128/ln 2,
// and |y|/pi, to float, which moves an edge by less than a float's spacing from where the cut puts
// it, in double: the draws beside each end of a piece, rounded to floats, meet both sides of it.
constexpr float kFloatExpLimit = std::bit_cast<float>(vm::kExpLastTopWord<f32x4>),
                kFloatAngleLimit = vm::kSinCosPolynomialLimit<f32x4>;
// The angles beside the diagonals as far as the row draws them, on both sides of that limit.
constexpr double kFloatAngles = 2e4;

const PeriodicTable kFloatExpTable = {128,
                                      [](double x) { return shifted_steps(x, 0x1.715476p+7); }},
                    kFloatHighExpTable = {1024,
                                          [](double x) {
                                            return shifted_steps(x, 0x1.71547652b82fep+10);
                                          }},
                    kFloatHalfTurns = {2, [](double y) { return shifted_steps(y, 0x1.45f306p-2); }};

Range beside_powers_of_two_in_exponent(double least, double most) {
  return [beside = beside_powers_of_two(least, most)](Random& random) {
    return std::log(beside(random));
  };
}

// Each table's period is that of the constant by which its kernel scales the part.
const Region kRealPartsBesideTheDiagonals = {linear(-kFloatExpLimit, kFloatExpLimit),
                                             beside_the_diagonals(kFloatAngles)};
const std::vector<PeriodicRows> kFloatExpRows = {
    {.tables = {kFloatExpTable},
     .periods_per_unit = 0x1.715476p+0L,
     .least = -kFloatExpLimit,
     .most = kFloatExpLimit,
     .regions = {kRealPartsBesideTheDiagonals}},
    {.tables = {kFloatHighExpTable},
     .periods_per_unit = kExpPeriods,
     .least = -kFloatExpLimit,
     .most = kFloatExpLimit,
     .regions = {kRealPartsBesideTheDiagonals}},
    {.tables = {kFloatHalfTurns},
     .periods_per_unit = 0x1.45f306p-2L / 2,
     .least = 0,
     .most = kFloatAngleLimit,
     .k = 1,
     .by_magnitude = true,
     .regions = {{beside_powers_of_two_in_exponent(0x1p-120, 0x1p120),
                  either_sign(linear(0, kFloatAngleLimit))}}},
};

template <class T>
std::vector<T> operator+(std::vector<T> list, const std::vector<T>& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

std::vector<SweepCut> cuts_of(const std::vector<PeriodicRows>& periodic_rows) {
  std::vector<SweepCut> cuts;
  for (const PeriodicRows& rows : periodic_rows) cuts.push_back(rows.cut());
  return cuts;
}

// The modulus of ln z beside each power of two: |ln z|^2 = ln^2 |z| + t^2 for the angle t of z,
// which an element given a modulus keeps, with ln |z| of its sign.
SweepCut ln_modulus() {
  const auto parts = [](const Numbers& z) {
    return std::array{std::log(modulus_of(z)), std::atan2(static_cast<long double>(z[1]), z[0])};
  };
  return modulus_cut(
      [parts](const Numbers& z) {
        const auto [ln_modulus, angle] = parts(z);
        return static_cast<double>(std::hypot(ln_modulus, angle));
      },
      [parts](Numbers& z, double m) {
        const auto [ln_modulus, angle] = parts(z);
        if (!std::isfinite(ln_modulus) || !(m > std::abs(angle))) return;
        const long double r = std::exp(
            std::copysign(std::sqrt((m - std::abs(angle)) * (m + std::abs(angle))), ln_modulus));
        z[0] = static_cast<double>(r * std::cos(angle));
        z[1] = static_cast<double>(r * std::sin(angle));
      });
}

// |z|^2 - 1 on both sides of a switch near the unit circle, in a piece of each binade beside it.
SweepCut excess_beside(double at) {
  return norm_excess_cut({at / 2, at, 2 * at}, {near_unit_norm(magnitudes(at / 2, 2 * at))});
}

// The quantity of the last of a row's cuts, as its switches count them.
int last_cut(const Function& f, const std::vector<SweepCut>& cuts) {
  return f.argument_numbers() + int(cuts.size()) - 1;
}

// Beside each number's binades, the modulus of the result beside each power of two and the ratio of
// the parts; the double rows also at the rows and paths of their tables. Each row aims at the
// magnitudes of the parts where its kernels leave the vector path, and the logarithms at |z|^2 - 1
// where they change path near the unit circle.
std::vector<AccuracyRow> vector_rows() {
  const auto sqrt = [](const Ranges& r) { return std::vector<Region>{r.moderate, r.any, r.wide}; };
  const SweepCut sqrt_modulus =
      result_cut(0, [](const Numbers& z) { return std::sqrt(std::hypot(z[0], z[1])); });
  const SweepCut exp_modulus = result_cut(0, [](const Numbers& z) { return std::exp(z[0]); });
  const std::vector<SweepCut> float_ln_cuts = {ln_modulus(), ratio_cut(1, 0),
                                               excess_beside(vm::kNearOne)};
  const std::vector<SweepCut> double_ln_cuts =
      kLnCuts + std::vector{ln_modulus(), ratio_cut(1, 0), excess_beside(vm::kSeriesNearOne)};
  // Of Ln's special elements, those beside a tiny part reach the core's log1p: kLnCuts' second
  // cut, past the two parts.
  constexpr int kExcessBesideATinyPart = 2 + 1;
  // Where an aimed search found the worst of float Sqrt's low accuracy and enhanced performance,
  // and where the searches under the caller's rounding up and down found theirs, of the unit form
  // and of the strided one.
  std::vector<ClimbStart> float_sqrt_starts;
  for (const Numbers& worst :
       {Numbers{-0x1.f600b4p-109, 0x1.929950p-111}, Numbers{-0x1.f224b6p-1, 0x1.db2ad8p-5},
        Numbers{-0x1.f21f34p-1, 0x1.789e82p-5}, Numbers{-0x1.f504ecp-109, 0x1.78425cp-111}}) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_EP}) float_sqrt_starts.push_back({slot, worst});
  }
  return {
      {VM(cConj), mpc_conj, {kFloat.any}, kExact},
      {.function = VM(zConj),
       .reference = mpc_conj,
       .regions = {kDouble.any},
       .bounds = kExact,
       .sweep_sixteenths = false},
      {.function = VM(cSqrt),
       .reference = mpc_sqrt,
       .regions = sqrt(kFloat),
       .bounds = {3.5, 0.75, 3.5},
       .sweep_sixteenths = false,
       .sweep_cuts = {sqrt_modulus, ratio_cut(1, 0)},
       .path_switches = switches_on(
           {0, 1},
           {std::bit_cast<float>(vm::kFloatSqrtAboveSmallestNormal), vm::kFloatSqrtLALargestPart}),
       .climbs_from = float_sqrt_starts},
      {.function = VM(zSqrt),
       .reference = mpc_sqrt,
       .regions = sqrt(kDouble),
       .bounds = all_slots(kPartsRounded),
       .sweep_sixteenths = false,
       .sweep_cuts = {sqrt_modulus, ratio_cut(1, 0)},
       .path_switches = switches_on({0, 1}, {vm::kDoubleSqrtLiftedBelow})},
      {.function = VM(cExp),
       .reference = mpc_exp,
       .regions = kFloat.exp(),
       .bounds = {2, 0.85, 2},
       .cost = 2,
       .sweep_sixteenths = false,
       .sweep_cuts = std::vector{exp_modulus} + cuts_of(kFloatExpRows) +
                     exp_results(kFloat, FLT_TRUE_MIN, FLT_MAX, kFloatAngles),
       .path_switches = {{kFloatExpLimit, 0},
                         {vm::kFloatExpHALargestExponent, 0},
                         {kFloatAngleLimit, 1},
                         {vm::kScalarReductionStart, 1}}},
      {.function = VM(zExp),
       .reference = {mpc_exp, exp_by_parts, kRoughPartsMargin},
       .regions = kDouble.exp(),
       .bounds = {2, 0.73, 2},  // parts within about 0.51 ulp each
       .cost = 2,
       .sweep_sixteenths = false,
       .sweep_cuts = cuts_of(kExpRows) + std::vector{exp_modulus} +
                     exp_results(kDouble, DBL_TRUE_MIN, DBL_MAX, kLargestReducedAngle),
       .path_switches =
           {{kFastExpLimit, 0}, {kHighExpLimit, 0}, {kHighExpLimit, 1}, {kLargestReducedAngle, 1}},
       .directed_rounding_regions = kExpRowsUnderDirectedRounding},
      {.function = VM(cLn),
       .reference = mpc_log,
       .regions = kFloat.ln(),
       .bounds = {4, 0.95, 0x1p12},
       .cost = 2,
       .sweep_sixteenths = false,
       .sweep_cuts = float_ln_cuts,
       .path_switches = switches_on({0, 1}, {vm::kFloatLnSmallestPart, vm::kFloatLnPartLimit}) +
                        std::vector<PathSwitch>{{vm::kNearOne, last_cut(VM(cLn), float_ln_cuts)}},
       // Where a search found high accuracy's worst.
       .climbs_from = {{ARQ_SLOT_HA, {0x1.34381p+0, -0x1.d0a1e8p-2}}}},
      {.function = VM(zLn),
       .reference = mpc_log,
       .regions = kDouble.ln(),
       .bounds = {0.9, 0.9, 0x1p25},
       .cost = 2,
       .sweep_sixteenths = false,
       .sweep_cuts = double_ln_cuts,
       .path_switches =
           switches_on({0, 1}, {vm::kDoubleLnSmallestPart, vm::kDoubleLnPartLimit,
                                vm::kSeriesLargerPartAbove, vm::kSeriesLargerPartTo}) +
           std::vector<PathSwitch>{{vm::kSeriesNearOne, last_cut(VM(zLn), double_ln_cuts)},
                                   {vm::kNearOne, kExcessBesideATinyPart}}},
  };
}

// The 80-bit hyperbolic functions that the cores of Cos, Sin, Tan, Cosh, Sinh and Tanh take of
// part k read row j of 2^(j/256) for the integer j nearest to its magnitude·256/ln 2, from 0.5 up:
// with two exponentials below 26.166015625 and with one above, up to where results overflow or,
// for the tangents, are ±1. The dense sweep cuts the part's place within their period at every row
// over each of the two ranges, with the other part drawn from `other`.
std::vector<PeriodicRows> hyperbolic_rows(int k, double most, Range other = kDouble.small) {
  const auto rows = [k, other](double low, double high) {
    Region region = {other, other};
    region[k] = either_sign(linear(low, high));
    return PeriodicRows{.tables = {kExtendedExpTable},
                        .periods_per_unit = kExpPeriods,
                        .least = low,
                        .most = high,
                        .k = k,
                        .by_magnitude = true,
                        .regions = {region}};
  };
  return {rows(0.5, 26.166015625), rows(26.166015625, most)};
}

constexpr double kCoshOverflows = 710.48, kTanhIsOne = vm::kTanhLimit;

// Where one part is exactly ±0, the cores take an 80-bit function of the other part alone, which
// nothing else reads: cosh z the hyperbolic cosine of x + 0i and the cosine of 0 + iy, sinh z the
// hyperbolic sine and the sine, tanh z the tangent of 0 + iy, and cos z, sin z and tan z the same
// of iz. (tanh z of x + 0i takes the path of every other finite x.) The dense sweep cuts the other
// part where these functions change path or row, with a zero of either sign beside it.
const Range kSignedZero = [](Random& random) { return random() % 2 ? -0.0 : 0.0; };

Region beside_zero(int k, Range part) {
  Region region = {kSignedZero, kSignedZero};
  region[k] = std::move(part);
  return region;
}

// Part k in binades from 2^-80 to 2^highest, where the 80-bit functions' paths meet, and in one
// piece each for the subnormals, the normal numbers below and each span between `more` edges above.
// An odd function, whose paths serve both signs alike, may have the part's magnitude cut instead.
SweepCut binades_beside_zero(int k, int highest, const std::vector<double>& more = {},
                             bool by_magnitude = false) {
  std::vector<double> edges = {DBL_TRUE_MIN, DBL_MIN, kInf};
  for (int e = -80; e <= highest; ++e) edges.push_back(std::ldexp(1, e));
  edges.insert(edges.end(), more.begin(), more.end());
  return {
      .of = [k, by_magnitude](const Numbers& z) { return by_magnitude ? std::abs(z[k]) : z[k]; },
      .give = [k, by_magnitude](
                  Numbers& z,
                  double part) { z[k] = by_magnitude ? std::copysign(part, z[k]) : part; },
      .edges = [edges] { return joined_edges({edges}); },
      .regions = {beside_zero(k, magnitudes(DBL_TRUE_MIN, DBL_MIN)), beside_zero(k, kDouble.any)}};
}

// The 80-bit sine, cosine and tangent reduce a magnitude a from the least with a · (4/pi) >= 1 (the
// double nearest 4/pi, the product in 80 bits): below 2^30 by the integer part j of that product,
// by the nearest even multiple 2N of pi/4 with N = (j + 1)/2, in three pieces of pi/4 below 2^17
// and five above; beyond, by a table of 4/pi whose eight columns move on at the exponents
// 34 + 31i and 34 + 31i + 17. The binades meet these up to 2^64, and pieces between the columns'
// edges beyond.
constexpr long double kFourOverPi = 0x1.45F306DC9C883p0;

// The least magnitude whose octant is `octant`.
double least_in_octant(long long octant) {
  auto a = static_cast<double>(octant / kFourOverPi);
  while (a * kFourOverPi >= octant) a = std::nextafter(a, 0.0);
  while (a * kFourOverPi < octant) a = std::nextafter(a, kInf);
  return a;
}

std::vector<double> circular_paths_beyond_binades() {
  std::vector<double> edges = {least_in_octant(1)};
  for (int e = 34; e < DBL_MAX_EXP; e += 31) {
    for (const int column : {e, e + 17}) {
      if (column > 64 && column < DBL_MAX_EXP) edges.push_back(std::ldexp(1, column));
    }
  }
  return edges;
}

// The quadrant N decides the signs of the sine and the cosine and which polynomial gives each: rows
// that repeat every 2 pi. Beyond 2^30 the table of 4/pi gives N exactly.
long long extended_quadrant(double a) {
  if (a >= 0x1p30) return nearest_multiple_of_pi(a, 2);
  return (static_cast<long long>(a * kFourOverPi) + 1) / 2;
}

// The tangent takes the reduced r = a - 2N · pi/4 in its quadrant, as tan r or as -cot r where N is
// odd, and reads row J of its three tables of 35 at the integer part J of 64 r/pi, taken toward
// zero (none for J = 0). Counted as the integer part of 64 a/pi, a table of 64 steps of pi/64 in
// each period pi: step m of a period is the tangent in rows 0 to 15 (m below 16) and -15 to 0 (m
// from 48), and the cotangent in rows -15 to 0 (m from 16) and 0 to 15 (m from 32). Row -16 is
// read only at the ends of quadrants (below); row 16 would need r of pi/4 or more, which the
// reduction gives, if ever, only within its last bits of an odd multiple of pi/4, and rows ±17
// are never read.
struct TangentRow {
  bool cotangent;
  int j;
  auto operator<=>(const TangentRow&) const = default;
};

TangentRow tangent_row_of_step(long long step) {
  const int m = int(step & 63);
  if (m < 16) return {false, m};
  if (m < 32) return {true, m - 31};
  if (m < 48) return {true, m - 32};
  return {false, m - 63};
}

// The row as the tangent itself finds it, from its own quadrant and the exact r.
TangentRow tangent_row(double a) {
  const long long quadrant = extended_quadrant(a);
  mpfr_t w;
  mpfr_init2(w, 256);
  mpfr_const_pi(w, MPFR_RNDN);
  mpfr_ui_div(w, 64, w, MPFR_RNDN);
  mpfr_mul_d(w, w, a, MPFR_RNDN);
  // 64 r/pi, as a double: 32 N is exact in one, and a long holds only 32 bits on Windows.
  mpfr_sub_d(w, w, static_cast<double>(32 * quadrant), MPFR_RNDN);
  mpfr_trunc(w, w);
  const int j = static_cast<int>(mpfr_get_si(w, MPFR_RNDN));
  mpfr_clear(w);
  return {quadrant % 2 == 1, j};
}

// The double nearest 4/pi exceeds it, so that below 2^30 the octant reaches an odd 2N + 1 a little
// before a reaches (2N + 1) pi/4, and r there lies just below -pi/4, in row -16 of the tables. At
// many of the ends the least double of the odd octant lies so; an element given a part takes the
// first such end from there up, with the part's sign. Each binade from 2^14 holds thousands.
double end_of_quadrant_from(double part) {
  const long long first = static_cast<long long>(std::abs(part) * kFourOverPi) | 1;
  for (long long octant = first, step = 2;; octant += step) {
    const double a = least_in_octant(octant);
    if (a >= 0x1p30) {  // the table of 4/pi takes over there: look below instead
      octant = first;
      step = -2;
    } else if (tangent_row(a).j == -16) {
      return std::copysign(a, part);
    }
  }
}

SweepCut ends_of_quadrants_beside_zero(int k) {
  std::vector<double> edges;
  for (int e = 14; e <= 30; ++e) edges.push_back(std::ldexp(1, e));
  return {.of = [k](const Numbers& z) { return z[k]; },
          .give = [k](Numbers& z, double part) { z[k] = end_of_quadrant_from(part); },
          .edges = [edges] { return edges; },
          .regions = {beside_zero(k, either_sign(logarithmic(0x1p14, 0x1p30)))}};
}

const PeriodicTable kExtendedQuadrants = {4, extended_quadrant},
                    kExtendedTangentSteps = {
                        64, [](double a) { return multiple_of_pi_below(a, 64); }, true};

// The rows of part k from `from`, in ranges that end at 2^17 and 2^30, where the reduction changes,
// and 2^46, beyond which neighbouring doubles lie too far apart in a period to meet every row.
std::vector<PeriodicRows> rows_beside_zero(int k, const PeriodicTable& table, long double periods,
                                           double from) {
  std::vector<PeriodicRows> rows;
  double least = from;
  for (const double most : {0x1p17, 0x1p30, 0x1p46}) {
    rows.push_back({.tables = {table},
                    .periods_per_unit = periods,
                    .least = least,
                    .most = most,
                    .k = k,
                    .by_magnitude = true,
                    .regions = {beside_zero(k, either_sign(linear(least, most)))}});
    least = most;
  }
  return rows;
}

std::vector<PeriodicRows> quadrants_beside_zero(int k) {
  return rows_beside_zero(k, kExtendedQuadrants, kSinePeriods, 0x1p-5);
}

std::vector<PeriodicRows> tangent_rows_beside_zero(int k) {
  return rows_beside_zero(k, kExtendedTangentSteps, 1 / std::numbers::pi_v<long double>, 0x1p-10);
}

// Part k where the other is ±0, for the cosine or the sine of it, for its tangent, and for its
// hyperbolic cosine or sine, whose rows are those of every other element's.
std::vector<SweepCut> circular_beside_zero(int k) {
  std::vector<SweepCut> cuts = cuts_of(quadrants_beside_zero(k));
  cuts.push_back(binades_beside_zero(k, 64, circular_paths_beyond_binades()));
  return cuts;
}

std::vector<SweepCut> tangent_beside_zero(int k) {
  std::vector<SweepCut> cuts = cuts_of(tangent_rows_beside_zero(k));
  cuts.push_back(ends_of_quadrants_beside_zero(k));
  cuts.push_back(binades_beside_zero(k, 64, circular_paths_beyond_binades()));
  return cuts;
}

std::vector<SweepCut> hyperbolic_beside_zero(int k) {
  std::vector<SweepCut> cuts = cuts_of(hyperbolic_rows(k, kCoshOverflows, kSignedZero));
  cuts.push_back(binades_beside_zero(k, 10));
  return cuts;
}

// Where a part is exactly ±0 the inverse cores too take an 80-bit real function of the other part
// alone. acos z and acosh z take the arccosine of x + 0i for |x| below 1 and the inverse hyperbolic
// cosine of |x| from 1, and the inverse hyperbolic sine of 0 + iy; asinh z the arcsine of 0 + iy
// for |y| below 1 and the inverse hyperbolic cosine of |y| from 1, and the inverse hyperbolic sine
// of x + 0i; atanh z the arctangent of 0 + iy, and of x + 0i the inverse hyperbolic tangent for |x|
// below 1 and, beyond, the real part's rule of every other element; asin z and atan z the same of
// iz. The dense sweep cuts the other part where these change path, and the tables that they read
// at their rows by their own rules, with a zero of either sign beside it.
//
// The inverse hyperbolic functions take the logarithm of an intermediate y and read the row of
// their tables of 256 given by the leading eight bits of its fraction: y = x + sqrt(x^2 - 1) for
// the cosine from 1.25 and |x| + sqrt(x^2 + 1) for the sine from 1/2, each seen as 2|x| from 2^34
// and 2^38 (whose significand is that of |x|), and (1 + |x|)/(1 - |x|) for the tangent from 1/4.
// The first two maps give y/2, which has the significand of y and stays finite.
const MappedNumber kExtendedAcoshArgument = {
    .to =
        [](double x) { return static_cast<double>((x + std::sqrt((x + 1.0L) * (x - 1.0L))) / 2); },
    .from = [](double half_y) { return half_y + 0.25 / half_y; },
    .odd = true};

const MappedNumber kExtendedAsinhArgument = {
    .to =
        [](double x) {
          return static_cast<double>((x + std::sqrt(x * static_cast<long double>(x) + 1)) / 2);
        },
    .from = [](double half_y) { return half_y - 0.25 / half_y; },
    .odd = true};

const MappedNumber kExtendedAtanhArgument = {
    .to = [](double x) { return static_cast<double>((1 + static_cast<long double>(x)) / (1 - x)); },
    .from = [](double y) { return (y - 1) / (y + 1); },
    .odd = true};

// Beyond 1 the real part of atanh(x + 0i) is ln(P/Q)/4, P/Q = ((1 + x)/(x - 1))^2, while the
// atanh threshold t times Q stays below |P - Q| = 4|x|: |x| below about 131.3 for a negative x and
// 135.3 for a positive one. The natural logarithm reads its table by the leading eight bits of the
// fraction of P/Q, except by a series from 0.96875 to 1.062530517578125 (|x| from 126 and from
// 65.95); x = (r + 1)/(r - 1) of either sign, r the root of P/Q.
const MappedNumber kRealPartRatio = {.to =
                                         [](double x) {
                                           const long double ratio =
                                               (1 + static_cast<long double>(x)) / (x - 1);
                                           return static_cast<double>(ratio * ratio);
                                         },
                                     .from =
                                         [](double pq) {
                                           const double r = std::sqrt(pq);
                                           return (r + 1) / (r - 1);
                                         }};

constexpr long double kAtanhThreshold = vm::kAtanhThreshold;

// The magnitudes where the real part's rule changes path: where t Q meets 4|x| on either side of
// zero and P/Q leaves the logarithm's series, and, beyond, where the argument 2|x|/(1 + x^2) of the
// inverse hyperbolic tangent crosses its thresholds 2^-7, 2^-12, 2^-18 and 2^-75.
std::vector<double> real_part_rule_edges() {
  constexpr long double t = kAtanhThreshold;
  const auto root = [](long double b) { return (b + std::sqrt(b * b - 4 * t * t)) / (2 * t); };
  std::vector<double> edges = {static_cast<double>(root(4 + 2 * t)),
                               static_cast<double>(root(4 - 2 * t))};
  for (const long double ratio : {1.062530517578125L, 0.96875L}) {
    const long double r = std::sqrt(ratio);
    edges.push_back(static_cast<double>(std::abs((r + 1) / (r - 1))));
  }
  for (const int e : {7, 12, 18, 75}) {
    const long double s = std::ldexp(1.0L, -e);
    edges.push_back(static_cast<double>((1 + std::sqrt(1 - s * s)) / s));
  }
  return edges;
}

// The arctangent reads row j of its table at j = round(128 |x|) from 2^-7 below 1, and row
// 256 - j at j = round(128/|x|) from 1 to 2048.
std::vector<double> extended_atan_rows_edges() {
  std::vector<double> edges = {0x1p-7, 1, 2048};
  for (int j = 1; j < 128; ++j) edges.push_back((j + 0.5) / 128);
  for (int j = 0; j < 128; ++j) edges.push_back(128 / (j + 0.5));
  return edges;
}

int one_argument_atan_row(long double magnitude) {
  if (magnitude < 1) return static_cast<int>(std::nearbyint(128 * magnitude));
  return 256 - static_cast<int>(std::nearbyint(128 * (1 / magnitude)));
}

// The row of a logarithm's table that an argument y reads, by the leading eight bits of its
// fraction.
int leading_bits_row(long double y) {
  return static_cast<int>(std::ldexp(y, -std::ilogb(y)) * 256) - 256;
}

SweepCut logarithm_rows_beside_zero(int k, MappedNumber map, Range part) {
  SweepCut cut =
      significand_cut(k, std::move(map), [] { return significands_where_leading_bits_change(8); });
  cut.regions = {beside_zero(k, std::move(part))};
  return cut;
}

// 1 + side · d, d from `least` to `most` even in its exponent, or its negative.
Range beside_one(double least, double most, double side) {
  return either_sign([distance = logarithmic(least, most), side](Random& random) {
    return 1 + side * distance(random);
  });
}

// The region of each row cut draws intermediates from 2 up (P/Q of a negative x below 1/2), whose
// every significand in their binade lands on the path that reads the rows; near the poles of the
// tangent, where neighbouring doubles of x lie ever fewer to a row, only as far as 2^-30 and 2^-26
// from ±1.
const Range kFromAcoshRows = magnitudes(1.25, DBL_MAX), kFromAsinhRows = magnitudes(0.75, DBL_MAX),
            kNearAtanhPole = beside_one(0x1p-30, 1.0 / 3, -1),
            kBesideRealPartPole = beside_one(0x1p-26, 4.5, 1);

// The 80-bit square root reads row j + 256 p of its 513 at an argument v, p the parity of v's
// exponent and j the leading eight bits of its fraction rounded by the next: the rows 0 to 256
// meet in the binades of even exponent, 256 to 512 in those of odd. Beside a zero part the real
// functions take it of v = (1 - |x|)/2 (the arccosine and arcsine from 1/2 to 1), 2(|x| - 1) (the
// inverse hyperbolic cosine below 1 + 2^-9 and below 1.25), x^2 - 1 (below 32 and below 2048) and
// x^2 + 1 (the inverse hyperbolic sine from 1/2, below 32 and below 2048); beyond 2048 both see
// 2|x|.
int extended_root_row(long double v) {
  const int e = std::ilogb(v);
  const long double fraction = std::ldexp(v, -e) - 1;
  return static_cast<int>(std::nearbyint(256 * fraction)) + 256 * (e & 1);
}

// A form of v: the map from the magnitude of the part to v, and the binades of v, whole and all
// within the paths that take that form, that the cut draws.
struct RootPath {
  MappedNumber map;
  double least, most;
};

const std::vector<RootPath> kHalfAngleRoots = {{{.to = [](double x) { return (1 - x) / 2; },
                                                 .from = [](double v) { return 1 - 2 * v; },
                                                 .odd = true},
                                                0x1p-32,
                                                0x1p-2}};

const MappedNumber kTwiceTheExcess = {.to = [](double x) { return 2 * (x - 1); },
                                      .from = [](double v) { return 1 + v / 2; },
                                      .odd = true};
const MappedNumber kSquareLessOne = {
    .to = [](double x) { return static_cast<double>(x * static_cast<long double>(x) - 1); },
    .from = [](double v) { return static_cast<double>(std::sqrt(v + 1.0L)); },
    .odd = true};
const MappedNumber kSquarePlusOne = {
    .to = [](double x) { return static_cast<double>(x * static_cast<long double>(x) + 1); },
    .from = [](double v) { return static_cast<double>(std::sqrt(v - 1.0L)); },
    .odd = true};

// Each form of v is cut once over the paths that share it, from both sides of 1 + 2^-9 and 32.
const std::vector<RootPath> kAcoshRoots = {{kTwiceTheExcess, 0x1p-32, 0x1p-1},
                                           {kSquareLessOne, 1, 0x1p21}};
const std::vector<RootPath> kAsinhRoots = {{kSquarePlusOne, 2, 0x1p22}};

// Parts of either sign whose v lies in the form's binades of one parity, even in its logarithm.
Range by_root_argument(const RootPath& path, int parity) {
  return either_sign([path, parity, v = logarithmic(path.least, path.most)](Random& random) {
    double drawn = v(random);
    if ((std::ilogb(drawn) & 1) != parity) drawn *= drawn * 2 < path.most ? 2 : 0.5;
    return path.map.from(drawn);
  });
}

// Where the root's rows meet in the significand of v: halfway between multiples of 2^-8, where
// an exact v rounds to the even multiple, so that an odd row starts just above its halfway point.
std::vector<double> significands_where_root_rows_meet() {
  std::vector<double> edges = significands_where_rounded_bits_change(8);
  for (size_t row = 1; row + 1 < edges.size(); row += 2)
    edges[row] = std::nextafter(edges[row], 2.0);
  return edges;
}

// Each form of v cut at the root's rows, once for its binades of each parity.
std::vector<SweepCut> root_rows_beside_zero(int k, const std::vector<RootPath>& paths) {
  std::vector<SweepCut> cuts;
  for (const RootPath& path : paths) {
    for (const int parity : {0, 1}) {
      SweepCut cut = significand_cut(k, path.map, significands_where_root_rows_meet);
      cut.regions = {beside_zero(k, by_root_argument(path, parity))};
      cuts.push_back(std::move(cut));
    }
  }
  return cuts;
}

// The arccosine of part k below 1 and the inverse hyperbolic cosine of its magnitude from 1, or
// the arcsine, which is odd as the arccosine is not.
std::vector<SweepCut> inverse_cosine_beside_zero(int k, bool arcsine) {
  return std::vector<SweepCut>{
             binades_beside_zero(k, 34, {0.875, 1 + 0x1p-9, 1.25}, arcsine),
             logarithm_rows_beside_zero(k, kExtendedAcoshArgument, kFromAcoshRows)} +
         root_rows_beside_zero(k, kHalfAngleRoots) + root_rows_beside_zero(k, kAcoshRoots);
}

std::vector<SweepCut> inverse_sine_beside_zero(int k) {
  return std::vector<SweepCut>{
             binades_beside_zero(k, 38, {}, true),
             logarithm_rows_beside_zero(k, kExtendedAsinhArgument, kFromAsinhRows)} +
         root_rows_beside_zero(k, kAsinhRoots);
}

std::vector<SweepCut> arctangent_beside_zero(int k) {
  return {binades_beside_zero(k, 65, extended_atan_rows_edges(), true)};
}

std::vector<SweepCut> inverse_tangent_beside_zero(int k) {
  return {binades_beside_zero(k, 80, real_part_rule_edges()),
          logarithm_rows_beside_zero(k, kExtendedAtanhArgument, kNearAtanhPole),
          logarithm_rows_beside_zero(k, kRealPartRatio, kBesideRealPartPole)};
}

// The cores of Acos, Acosh, Asin and Asinh see x + iy (x and y the magnitudes of two parts) on the
// ellipse with foci ±1 through it: A, the mean of its distances from the foci, and the angle t
// whose cosine is x/A, so that x = A cos t and y = sqrt(A^2 - 1) sin t. Worked out in 80 bits as
// the cores work them out, A - 1 without cancellation.
class Ellipse {
 public:
  Ellipse(long double x, long double y)
      : x_(x),
        y_(y),
        far_(std::sqrt((1 + x) * (1 + x) + y * y)),
        near_(std::sqrt(y * y + (x - 1) * (x - 1))) {}

  long double mean() const { return (far_ + near_) * 0.5L; }                       // A
  long double semi_minor() const { return std::sqrt(excess() * (2 + excess())); }  // sqrt(A^2 - 1)

  // The other leg sqrt(A^2 - x^2), as the cores form it where x/A is large.
  long double other_leg() const {
    const long double sum = x_ + mean();
    if (x_ <= 1) return std::sqrt((sum * 0.5L) * (far_excess() + (near_ - (x_ - 1))));
    return y_ * std::sqrt((sum / ((x_ - 1) + near_) + sum / ((1 + x_) + far_)) * 0.5L);
  }

  // The point of the same ellipse at angle t, or none where the ellipse has shrunk to the segment
  // between the foci.
  std::optional<std::array<double, 2>> at(long double t) const {
    if (excess() == 0 || !std::isfinite(semi_minor())) return {};
    return {{static_cast<double>(mean() * std::cos(t)),
             static_cast<double>(semi_minor() * std::sin(t))}};
  }

 private:
  long double far_excess() const {
    return y_ * y_ / (far_ + (1 + x_));
  }                             // the distance from -1, less 1 + x
  long double excess() const {  // A - 1
    return ((x_ < 1 ? y_ * y_ / (near_ - (x_ - 1)) : near_ + (x_ - 1)) + far_excess()) * 0.5L;
  }

  long double x_, y_;
  long double far_, near_;  // the distances from -1 and 1
};

// Where x/A is at least a crossover (0.6417 in Acos and Acosh, above 0.9 in Asin and Asinh), the
// cores take t as the 80-bit arctangent of the other leg over x, which reads rows 0 to 256 of its
// table by tan t from 2^-12 up to the crossover's, and cuts tan t where those rows meet.
struct LegRatioRows {
  int along;              // the number of the element that is x; the other is y
  long double crossover;  // of x/A
  bool leg_first;  // the leg is the arctangent's ordinate (Acos, Acosh), or x is (Asin, Asinh)

  long double most() const { return std::sqrt(1 - crossover * crossover) / crossover; }

  // The crossover as a switch of a row that cuts these rows as its quantity.
  PathSwitch crossover_switch(int quantity) const {
    return {static_cast<double>(most()), quantity};
  }

  std::vector<double> edges() const {
    const std::vector<double> ratios = extended_atan::ratios_where_rows_meet();
    std::vector<double> edges = {extended_atan::kLeastRatio};
    for (const double ratio : ratios) {
      if (ratio < most()) edges.push_back(ratio);
    }
    for (auto ratio = ratios.rbegin(); ratio != ratios.rend() && *ratio * most() > 1; ++ratio) {
      edges.push_back(1 / *ratio);
    }
    edges.push_back(static_cast<double>(most()));
    return edges;
  }

  // The row of the arctangent's table that the element reaches, by the cores' own rounding, or -1
  // where it takes no row.
  int row(const Numbers& z) const {
    const long double x = std::abs(z[along]);
    const Ellipse ellipse(x, std::abs(z[1 - along]));
    if (!(x >= crossover * ellipse.mean())) return -1;
    const long double leg = ellipse.other_leg();
    return leg_first ? extended_atan::row_of(x, leg) : extended_atan::row_of(leg, x);
  }

  // Turns the element along its ellipse to the angle of a ratio, keeping the signs of its parts.
  SweepCut cut() const {
    const int k = along;
    return {.of =
                [k](const Numbers& z) {
                  const long double x = std::abs(z[k]);
                  return static_cast<double>(Ellipse(x, std::abs(z[1 - k])).other_leg() / x);
                },
            .give =
                [k](Numbers& z, double ratio) {
                  const Ellipse ellipse(std::abs(z[k]), std::abs(z[1 - k]));
                  const auto point = ellipse.at(std::atan(static_cast<long double>(ratio)));
                  if (!point) return;
                  z[k] = std::copysign((*point)[0], z[k]);
                  z[1 - k] = std::copysign((*point)[1], z[1 - k]);
                },
            .edges = [rows = *this] { return rows.edges(); }};
  }
};

const LegRatioRows kAcosLegRows = {0, vm::kAcosCrossover, true},
                   kAsinLegRows = {0, vm::kAsinCrossover, false},
                   kAsinhLegRows = {1, vm::kAsinCrossover, false};

// The core of Atanh sees a + ib through w = (1 + z)/(1 - z), whose modulus squared is the ratio
// P/Q = |1 + z|^2 / |1 - z|^2 of its real part's logarithm and whose argument is atan2(2b, D),
// D = 1 - a^2 - b^2, its imaginary part's arctangent (Atan's core sees -b + ia). Away from the
// unit circle (|D| from 0.03) it reads the 80-bit arctangent's 513 rows by (D, 2b), from an
// argument of 2^-12 to pi - 2^-12. Away from 1 (|P/Q - 1| above 0.03) it
// reads the logarithm's 256 rows by the leading eight bits of the fraction of P/Q. The dense sweep
// cuts the magnitude of the argument of w at the arctangent's rows, keeping |w| and the sign of b
// (the rows serve both), and the significand of |w|^2 at the logarithm's, keeping the argument.
// Both move an element along a circle through ±1 or about one of them.
struct Bipolar {
  bool rotated;  // the element is Atan's

  long double excess, argument;  // |w|^2 - 1, and the argument of w

  Bipolar(bool rotated, const Numbers& z) : rotated(rotated) {
    const long double a = rotated ? -z[1] : z[0], b = rotated ? z[0] : z[1];
    excess = 4 * a / (b * b + (a - 1) * (a - 1));  // P - Q = 4a, without cancellation
    argument = std::atan2(2 * b, (1 - a * a) - b * b);
  }

  long double modulus_squared() const { return 1 + excess; }

  // |w + 1|^2 = |2 / (1 - z)|^2.
  long double across() const {
    return modulus_squared() + 2 * std::sqrt(modulus_squared()) * std::cos(argument) + 1;
  }

  long double d() const { return 4 * std::sqrt(modulus_squared()) * std::cos(argument) / across(); }

  // Makes z the element of this w.
  void give(Numbers& z) const {
    const double a = static_cast<double>(excess / across());
    const double b =
        static_cast<double>(2 * std::sqrt(modulus_squared()) * std::sin(argument) / across());
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    z = rotated ? Numbers{b, -a} : Numbers{a, b};
  }

  // The rows' regions but the one near ±1 (near ±i for Atan), where |w|^2 is so far from 1 that
  // the nearest doubles to a z of a given |w|^2 lie rows apart.
  static std::vector<Region> away_from_one(bool rotated) {
    const Range one = around_one(kDouble.digits), small = kDouble.small;
    return {kDouble.moderate, kDouble.wide, rotated ? Region{one, small} : Region{small, one},
            near_unit_circle(kDouble.digits)};
  }

  static std::vector<double> argument_edges() {
    const std::vector<double> ratios = extended_atan::ratios_where_rows_meet();
    std::vector<double> edges = {0x1p-12};
    constexpr long double kPi = std::numbers::pi_v<long double>;
    for (const long double ratio : ratios) edges.push_back(static_cast<double>(std::atan(ratio)));
    for (auto ratio = ratios.rbegin(); ratio != ratios.rend(); ++ratio) {
      edges.push_back(static_cast<double>(kPi / 2 - std::atan(static_cast<long double>(*ratio))));
    }
    // Beyond a right angle the octants run the other way.
    std::vector<double> right(edges.rbegin(), edges.rend());
    for (double& edge : right) edge = static_cast<double>(kPi - edge);
    edges.insert(edges.end(), right.begin(), right.end());
    return edges;
  }

  // The row that the element reaches away from the unit circle, or -1 where it takes none.
  static int argument_row(bool rotated, const Numbers& z) {
    const long double a = rotated ? -z[1] : z[0], b = rotated ? z[0] : z[1];
    const long double d = (1 - a * a) - b * b;
    return std::abs(d) < kAtanhThreshold ? -1 : extended_atan::row_of(d, 2 * b);
  }

  // The row of the arctangent of b over 1 + a that the element reaches beside the unit circle.
  static int right_angle_row(bool rotated, const Numbers& z) {
    const long double a = rotated ? -z[1] : z[0], b = rotated ? z[0] : z[1];
    return std::abs((1 - a * a) - b * b) < kAtanhThreshold ? extended_atan::row_of(1 + a, b) : -1;
  }

  // The logarithm's row that the element reaches, or -1 where it takes none.
  static int ratio_row(bool rotated, const Numbers& z) {
    const long double a = rotated ? -z[1] : z[0], b = rotated ? z[0] : z[1];
    const long double p = (1 + a) * (1 + a) + b * b, q = b * b + (a - 1) * (a - 1), y = p / q;
    if (!(kAtanhThreshold * q < std::abs(p - q)) || (0.96875L <= y && y < 1.062530517578125L))
      return -1;
    return static_cast<int>(std::ldexp(y, -std::ilogb(y)) * 256) - 256;
  }

  static SweepCut argument_cut(bool rotated) {
    return {.of =
                [rotated](const Numbers& z) {
                  return static_cast<double>(std::abs(Bipolar(rotated, z).argument));
                },
            .give =
                [rotated](Numbers& z, double t) {
                  Bipolar w(rotated, z);
                  w.argument = std::copysign(static_cast<long double>(t), w.argument);
                  // A w far from the unit circle (z near ±1) would make |D| too small for the
                  // arctangent of w's argument: it takes |w|^2 = 4 or 1/4, on its side of 1.
                  if (std::abs(w.d()) < kAtanhThreshold && std::abs(w.excess) > 3) w.excess = 3;
                  if (std::abs(w.d()) < kAtanhThreshold && w.excess < -0.75L) w.excess = -0.75L;
                  w.give(z);
                },
            .edges = argument_edges};
  }

  // Beside the unit circle the core takes the arctangents of b over 1 + a and of -b over 1 - a in
  // place of w's argument, and there only elements near -1 and 1 meet rows 253 to 259, about a
  // right angle. The dense sweep cuts the argument of 1 + z at rows 252 to 260 over elements near
  // the unit circle, keeping their distance from it.
  static SweepCut right_angle_cut(bool rotated) {
    const auto core = [rotated](const Numbers& z) {
      return std::array<long double, 2>{rotated ? -z[1] : z[0], rotated ? z[0] : z[1]};
    };
    return {
        .of =
            [core](const Numbers& z) {
              const auto [a, b] = core(z);
              return static_cast<double>(std::atan2(std::abs(b), 1 + a));
            },
        .give =
            [core, rotated](Numbers& z, double t) {
              const auto [a, b] = core(z);
              const long double sine = std::sin(t), cosine = std::cos(t);
              // On the circle of radius |z| about 1, 1 + z takes every angle only where |z| is
              // at least 1, and beyond a right angle it lies within about |z| - 1 of 0, which a
              // z beside -1 keeps only from some distance up: an element inside the unit
              // circle takes its reflection in it, and one nearer to it than 2^-21 that distance.
              const long double r2 = std::max({a * a + b * b, 1 / (a * a + b * b), 1 + 0x1p-20L});
              // 1 + z = s e^(it), at distance |z| from 1.
              const long double s = cosine + std::sqrt(r2 - sine * sine);
              const double re = static_cast<double>(s * cosine - 1),
                           im = static_cast<double>(std::copysign(s * sine, b));
              z = rotated ? Numbers{im, -re} : Numbers{re, im};
            },
        .edges =
            [] {
              const std::vector<double> edges = argument_edges();
              return std::vector<double>(edges.begin() + 252, edges.begin() + 262);
            },
        .regions = {near_unit_circle(kDouble.digits)}};
  }

  static SweepCut ratio_cut(bool rotated) {
    return {
        .of =
            [rotated](const Numbers& z) {
              const double m = static_cast<double>(Bipolar(rotated, z).modulus_squared());
              return has_binade(m) ? std::ldexp(m, -std::ilogb(m)) : kNan;
            },
        .give =
            [rotated](Numbers& z, double significand) {
              Bipolar w(rotated, z);
              const double m = static_cast<double>(w.modulus_squared());
              if (!has_binade(m)) return;
              // Within a factor 2 of 1, |w|^2 takes the next binade out, on its side of 1,
              // where every significand takes the table.
              const int binade = std::ilogb(m), outward = binade == 0 ? 1 : binade == -1 ? -2 : 0;
              w.excess = std::ldexp(static_cast<long double>(significand), binade + outward) - 1;
              w.give(z);
            },
        .edges = [] { return significands_where_leading_bits_change(8); },
        .regions = away_from_one(rotated)};
  }
};

// The functions that go through one 80-bit core in both precisions, whose binades no table cuts.
// The double rows cut the quantities that the cores read tables by, and aim at `switches` of them.
std::vector<AccuracyRow> core_rows() {
  std::vector<AccuracyRow> rows;
  const auto add = [&](Function c, Function z, Reference reference, auto regions, int cost,
                       std::vector<SweepCut> cuts = {}, std::vector<PathSwitch> switches = {},
                       double double_bound = kPartsRounded) {
    for (const auto& [function, ranges] : {std::pair{c, &kFloat}, {z, &kDouble}}) {
      rows.push_back({.function = function,
                      .reference = reference,
                      .regions = (ranges->*regions)(),
                      .bounds = all_slots(function.is_float ? kPartsRounded : double_bound),
                      .cost = cost,
                      .sweep_sixteenths = false,
                      .sweep_cuts = function.is_float ? std::vector<SweepCut>{} : cuts,
                      .path_switches = function.is_float ? std::vector<PathSwitch>{} : switches});
    }
  };
  // Each cut of these rows is quantity 2 + its place; the first cuts of Log10 and of the inverse
  // functions reach where the cores change path.
  constexpr int kFirstCut = 2;
  add(VM(cLog10), VM(zLog10), log10_by_ln, &Ranges::ln, 8, kLog10Cuts, {{vm::kNearOne, kFirstCut}},
      kLogarithmBeyondItsSeries);
  // The double rows' climbs start where an aimed search found their worst.
  const auto climb_from = [&](Numbers element) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP})
      rows.back().climbs_from.push_back({slot, element});
  };
  climb_from({0x1.03cc6ddcdfd23p+0, -0x1.5251f3b709ee6p-7});
  // cos z and sin z of x + 0i take the cosine and the sine of x, of 0 + iy the hyperbolic cosine
  // and sine of y, and tan z of x + 0i the tangent of x; the hyperbolic functions the same of iz.
  const auto with_a_zero_part = [](int circular) {
    return circular_beside_zero(circular) + hyperbolic_beside_zero(1 - circular);
  };
  add(VM(cCos), VM(zCos), mpc_cos, &Ranges::circular, 4,
      cuts_of(hyperbolic_rows(1, kCoshOverflows)) + with_a_zero_part(0));
  add(VM(cSin), VM(zSin), mpc_sin, &Ranges::circular, 4,
      cuts_of(hyperbolic_rows(1, kCoshOverflows)) + with_a_zero_part(0));
  add(VM(cTan), VM(zTan), {mpc_tan, Tangent::tan, kRoughPartsMargin}, &Ranges::circular, 8,
      cuts_of(hyperbolic_rows(1, kTanhIsOne)) + tangent_beside_zero(0));
  add(VM(cCosh), VM(zCosh), mpc_cosh, &Ranges::hyperbolic, 4,
      cuts_of(hyperbolic_rows(0, kCoshOverflows)) + with_a_zero_part(1));
  add(VM(cSinh), VM(zSinh), mpc_sinh, &Ranges::hyperbolic, 4,
      cuts_of(hyperbolic_rows(0, kCoshOverflows)) + with_a_zero_part(1));
  add(VM(cTanh), VM(zTanh), {mpc_tanh, Tangent::tanh, kRoughPartsMargin}, &Ranges::hyperbolic, 8,
      cuts_of(hyperbolic_rows(0, kTanhIsOne)) + tangent_beside_zero(1));
  // The inverse functions' functions of one part beside a zero one, as above.
  const std::vector<SweepCut> acos_beside_zero =
      inverse_cosine_beside_zero(0, false) + inverse_sine_beside_zero(1);
  add(VM(cAcos), VM(zAcos), mpc_acos, &Ranges::inverse, 16,
      std::vector<SweepCut>{kAcosLegRows.cut()} + acos_beside_zero,
      {kAcosLegRows.crossover_switch(kFirstCut)});
  add(VM(cAsin), VM(zAsin), mpc_asin, &Ranges::inverse, 16,
      std::vector<SweepCut>{kAsinLegRows.cut()} + inverse_cosine_beside_zero(0, true) +
          inverse_sine_beside_zero(1),
      {kAsinLegRows.crossover_switch(kFirstCut)});
  add(VM(cAtan), VM(zAtan), mpc_atan, &Ranges::inverse, 16,
      std::vector<SweepCut>{Bipolar::argument_cut(true), Bipolar::right_angle_cut(true),
                            Bipolar::ratio_cut(true)} +
          arctangent_beside_zero(0) + inverse_tangent_beside_zero(1),
      {}, kLogarithmBeyondItsSeries);
  climb_from({0x1.0000000006a51p-7, -0x1.80cc8b8d17cb1p-7});
  add(VM(cAcosh), VM(zAcosh), mpc_acosh, &Ranges::inverse, 16,
      std::vector<SweepCut>{kAcosLegRows.cut()} + acos_beside_zero,
      {kAcosLegRows.crossover_switch(kFirstCut)});
  add(VM(cAsinh), VM(zAsinh), mpc_asinh, &Ranges::inverse, 16,
      std::vector<SweepCut>{kAsinhLegRows.cut()} + inverse_sine_beside_zero(0) +
          inverse_cosine_beside_zero(1, true),
      {kAsinhLegRows.crossover_switch(kFirstCut)});
  add(VM(cAtanh), VM(zAtanh), mpc_atanh, &Ranges::inverse, 16,
      std::vector<SweepCut>{Bipolar::argument_cut(false), Bipolar::right_angle_cut(false),
                            Bipolar::ratio_cut(false)} +
          arctangent_beside_zero(1) + inverse_tangent_beside_zero(0),
      {}, kLogarithmBeyondItsSeries);
  climb_from({0x1.80cc8b8d17cb1p-7, 0x1.0000000006a51p-7});
  return rows;
}

const bool registered = register_accuracy(vector_rows()) && register_accuracy(core_rows());

// The error of each part of one result, in units of that part's own last place.
double worst_part_error(const Reference& reference, const Numbers& argument,
                        const Numbers& result) {
  mpc_t z[2], exact[2];
  mpc_init2(z[0], 53);
  mpc_init2(exact[0], 64);
  mpc_set_d_d(z[0], argument[0], argument[1], MPC_RNDNN);
  reference(exact, z);
  double worst = 0;
  for (const int part : {0, 1}) {
    const long double value =
        mpfr_get_ld(part ? mpc_imagref(exact[0]) : mpc_realref(exact[0]), MPFR_RNDN);
    if (result[part] == static_cast<double>(value)) continue;
    const long double ulp = std::ldexp(1.0L, std::max(std::ilogb(value), -1022) - 52);
    worst = std::max<double>(worst, std::fabs(result[part] - value) / ulp);
  }
  mpc_clear(z[0]);
  mpc_clear(exact[0]);
  return worst;
}

// A bound relative to the modulus says nothing about a part that is much smaller than the other.
TEST(ComplexFunctions, SmallPartsAreAccurateToo) {
  const struct {
    Function function;
    Reference reference;
    std::vector<Region> regions;
    double bound = 0.52;
  } rows[] = {
      {VM(zSqrt), mpc_sqrt, {kDouble.any, {kDouble.small, magnitudes(5e-324, 1e-300)}}},
      {VM(zExp), mpc_exp, kDouble.exp(), 0.75},  // just above the subnormals a tail is rounded too
      {VM(zLn), mpc_log, kDouble.ln(), 1},
      {VM(zCosh), mpc_cosh, kDouble.hyperbolic()},
      {VM(zTanh), mpc_tanh, kDouble.hyperbolic()},
      {VM(zAcos), mpc_acos, kDouble.inverse()},
      {VM(zAsinh), mpc_asinh, kDouble.inverse()},
      {VM(zAtanh), mpc_atanh, kDouble.inverse(), 0.55},
  };
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  Random random;
  for (const auto& [function, reference, regions, bound] : rows) {
    for (const Region& region : regions) {
      for (int i = 0; i < 200; ++i) {
        const Numbers z = {region.front()(random), region.back()(random)};
        const Numbers result = evaluate(function, z, {.strided = i % 2 == 1});
        EXPECT_LE(worst_part_error(reference, z, result), bound) << function.name << to_text(z);
      }
    }
  }
}

// Elements given any place reach its row of every table, by each table's own rounding, over each
// range of each part.
TEST(Sweep, PartsMeetTheRowsOfExpAndTheHyperbolicFunctions) {
  std::vector<PeriodicRows> all = kExpRows;
  all.insert(all.end(), kFloatExpRows.begin(), kFloatExpRows.end());
  for (const int k : {0, 1}) {
    for (const double most : {kCoshOverflows, kTanhIsOne}) {
      for (const PeriodicRows& rows : hyperbolic_rows(k, most)) all.push_back(rows);
    }
  }
  for (const PeriodicRows& rows : all) {
    SCOPED_TRACE(testing::Message() << "part " << rows.k << " from " << rows.least);
    expect_rows_met(rows);
  }
}

// Elements beside a zero part meet the rows of the 80-bit real functions over each range, the
// tangent's steps give every row of its tables by the tangent's own rule, and the ends of its
// quadrants row -16 in either quadrant.
TEST(Sweep, PartsBesideAZeroMeetTheRowsOfTheRealFunctions) {
  for (const int k : {0, 1}) {
    std::vector<PeriodicRows> all = hyperbolic_rows(k, kCoshOverflows, kSignedZero);
    for (const PeriodicRows& rows : quadrants_beside_zero(k)) all.push_back(rows);
    for (const PeriodicRows& rows : tangent_rows_beside_zero(k)) all.push_back(rows);
    for (const PeriodicRows& rows : all) {
      SCOPED_TRACE(testing::Message() << "part " << k << " from " << rows.least);
      expect_rows_met(rows);
    }
  }
  Random random(7);
  const Range within_a_step = linear(0.01, 0.99);
  for (const PeriodicRows& rows : tangent_rows_beside_zero(1)) {
    const SweepCut cut = rows.cut();
    const Range part = either_sign(linear(rows.least, rows.most));
    std::set<TangentRow> met;
    for (int i = 0; i < 2000; ++i) {
      const long long step = i % 64;
      Numbers z = {0.0, part(random)};
      cut.give(z, 1 + (step + within_a_step(random)) / 64);
      const TangentRow row = tangent_row(std::abs(z[1]));
      EXPECT_EQ(row, tangent_row_of_step(step)) << z[1] << " from " << rows.least;
      met.insert(row);
    }
    EXPECT_EQ(met.size(), 62u) << "from " << rows.least;  // J from -15 to 15, in either quadrant
  }
  const SweepCut ends = ends_of_quadrants_beside_zero(1);
  const Range part = either_sign(logarithmic(0x1p14, 0x1p30));
  std::set<TangentRow> met;
  for (int i = 0; i < 1000; ++i) {
    Numbers z = {0.0, 0.0};
    const double drawn = part(random);
    ends.give(z, drawn);
    EXPECT_EQ(tangent_row(std::abs(z[1])).j, -16) << drawn << " gives " << z[1];
    EXPECT_EQ(std::signbit(z[1]), std::signbit(drawn)) << drawn;
    EXPECT_LT(std::abs(std::abs(z[1]) - std::abs(drawn)), 100) << drawn;
    EXPECT_LT(std::abs(z[1]), 0x1p30) << drawn;
    met.insert(tangent_row(std::abs(z[1])));
  }
  EXPECT_EQ(met.size(), 2u);  // in either quadrant
}

// Whether the real part of atanh(x + 0i), |x| above 1, takes ln(P/Q)/4.
bool takes_the_ratios_logarithm(long double x) {
  const long double p = (1 + x) * (1 + x), q = (x - 1) * (x - 1);
  return !(kAtanhThreshold * q >= std::abs(p - q));
}

// Elements beside a zero part given a significand of a logarithm's argument within a row reach that
// row of the inverse hyperbolic functions' tables, by the argument that each forms, on the path
// that reads it; the pieces of the arctangent meet each of its rows 1 to 256 in turn; and the real
// part's rule of atanh changes path at its edges.
TEST(Sweep, InverseCoresBesideAZeroMeetTheRowsOfTheRealFunctions) {
  struct LogarithmRows {
    const char* name;
    SweepCut cut;
    std::function<long double(long double)> argument;  // of the magnitude, or NaN off the path
  };
  const auto beyond = [](long double least, long double from, auto y) {
    return [=](long double x) { return x < least ? kNan : x >= from ? 2 * x : y(x); };
  };
  const std::vector<LogarithmRows> all = {
      {"acosh", inverse_cosine_beside_zero(0, false)[1],
       beyond(1.25, 0x1p34, [](long double x) { return x + std::sqrt(x * x - 1); })},
      {"asinh", inverse_sine_beside_zero(1)[1],
       beyond(0.5, 0x1p38, [](long double x) { return x + std::sqrt(x * x + 1); })},
      {"atanh", inverse_tangent_beside_zero(0)[1],
       [](long double x) { return x >= 0.25L && x < 1 ? (1 + x) / (1 - x) : kNan; }},
  };
  Random random(11);
  const Range within = linear(0x1p-10, 1 - 0x1p-10);
  for (const auto& [name, cut, argument] : all) {
    const int k = name == std::string("asinh") ? 1 : 0;
    for (int row = 0; row < 256; ++row) {
      for (int n = 0; n < 40; ++n) {
        const Region& region = cut.regions.front();
        Numbers z = {region.front()(random), region.back()(random)};
        const Numbers drawn = z;
        cut.give(z, 1 + (row + within(random)) / 256);
        const long double y = argument(std::abs(static_cast<long double>(z[k])));
        EXPECT_EQ(leading_bits_row(y), row) << name << to_text(drawn) << " gives " << z[k];
        EXPECT_EQ(std::signbit(z[k]), std::signbit(drawn[k])) << name << to_text(drawn);
        EXPECT_EQ(std::bit_cast<u64>(z[1 - k]), std::bit_cast<u64>(drawn[1 - k])) << name;
      }
    }
  }
  // The real part's rule beyond 1, of either sign, reads ln's table where it takes the logarithm.
  const SweepCut ratios = inverse_tangent_beside_zero(1)[2];
  for (int row = 0; row < 256; ++row) {
    for (int n = 0; n < 40; ++n) {
      Numbers z = {ratios.regions.front().front()(random), ratios.regions.front().back()(random)};
      const Numbers drawn = z;
      ratios.give(z, 1 + (row + within(random)) / 256);
      const long double x = z[1];
      const long double pq = (1 + x) * (1 + x) / ((x - 1) * (x - 1));
      EXPECT_TRUE(takes_the_ratios_logarithm(x)) << to_text(drawn) << " gives " << z[1];
      EXPECT_FALSE(0.96875L <= pq && pq < 1.062530517578125L) << z[1];
      EXPECT_EQ(leading_bits_row(pq), row) << to_text(drawn) << " gives " << z[1];
      EXPECT_EQ(std::signbit(z[1]), std::signbit(drawn[1])) << to_text(drawn);
    }
  }
  const std::vector<double> edges = arctangent_beside_zero(0).front().edges();
  int last_row = 0;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    if (edges[i] < 0x1p-7 || edges[i] >= 2048) continue;
    const int row = one_argument_atan_row(edges[i] + (edges[i + 1] - edges[i]) * within(random));
    for (int n = 0; n < 20; ++n) {
      const double x = edges[i] + (edges[i + 1] - edges[i]) * within(random);
      EXPECT_EQ(one_argument_atan_row(x), row) << x;
    }
    // Row 128 is read on either side of 1; a binade may split a row.
    EXPECT_TRUE(row == last_row + 1 ||
                (row == last_row && (row == 128 || edges[i] == std::exp2(std::ilogb(edges[i])))))
        << "from " << edges[i] << " row " << row << " after " << last_row;
    last_row = row;
  }
  EXPECT_EQ(last_row, 256);
  const std::vector<double> rule = real_part_rule_edges();
  for (const double sign : {1, -1}) {
    const long double edge = sign > 0 ? rule[0] : rule[1];
    EXPECT_TRUE(takes_the_ratios_logarithm(sign * edge * (1 - 1e-12L))) << edge;
    EXPECT_FALSE(takes_the_ratios_logarithm(sign * edge * (1 + 1e-12L))) << edge;
  }
}

// The argument of the 80-bit square root that the real functions beside a zero part take of a
// magnitude, as they form it, or NaN where they take none: the arccosine's (or arcsine's) and the
// inverse hyperbolic cosine's, or the inverse hyperbolic sine's.
long double root_argument(long double a, bool hyperbolic_sine) {
  const auto square_and = [a](long double unit) {
    const long double hi = std::nearbyint(a * 2048) / 2048, lo = a - hi;
    return (a + hi) * lo + (hi * hi + unit);
  };
  if (hyperbolic_sine) return a < 0.5L || a >= 2048 ? kNan : a < 32 ? square_and(1) : a * a + 1;
  if (a >= 0.5L && a < 1) return (1 - a) * 0.5L;
  if (a > 1 && a < 1.25L) return 2 * (a - 1);
  if (a >= 1.25L && a < 32) return square_and(-1);
  return a >= 32 && a < 2048 ? (a + 1) * (a - 1) : kNan;
}

// Elements given a significand within a row of the square root reach that row by the root's own
// rule, on the path whose binades of one parity drew them.
TEST(Sweep, ZeroPartsMeetTheRowsOfTheSquareRoot) {
  struct RootRows {
    int k;
    std::vector<RootPath> paths;
    bool hyperbolic_sine;
  };
  const std::vector<RootRows> all = {
      {0, kHalfAngleRoots, false}, {1, kAcoshRoots, false}, {0, kAsinhRoots, true}};
  const std::vector<double> edges = significands_where_root_rows_meet();
  const Range within = linear(0x1p-10, 1 - 0x1p-10);
  Random random(13);
  for (const auto& [k, paths, hyperbolic_sine] : all) {
    const std::vector<SweepCut> cuts = root_rows_beside_zero(k, paths);
    ASSERT_EQ(cuts.size(), 2 * paths.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
      const int parity = static_cast<int>(i % 2);
      const RootPath& path = paths[i / 2];
      for (int piece = 0; piece + 1 < std::ssize(edges); ++piece) {
        for (int n = 0; n < 10; ++n) {
          const Region& region = cuts[i].regions.front();
          Numbers z = {region.front()(random), region.back()(random)};
          const Numbers drawn = z;
          cuts[i].give(z, edges[piece] + (edges[piece + 1] - edges[piece]) * within(random));
          const long double v =
              root_argument(std::abs(static_cast<long double>(z[k])), hyperbolic_sine);
          ASSERT_FALSE(std::isnan(v)) << to_text(drawn) << " gives " << z[k];
          EXPECT_EQ(extended_root_row(v), piece + 256 * parity)
              << to_text(drawn) << " gives " << z[k];
          EXPECT_GE(v, path.least) << z[k];
          EXPECT_LT(v, path.most) << z[k];
          EXPECT_EQ(std::signbit(z[k]), std::signbit(drawn[k])) << to_text(drawn);
          EXPECT_EQ(std::bit_cast<u64>(z[1 - k]), std::bit_cast<u64>(drawn[1 - k]));
        }
        // A piece's ends, where the map keeps them exactly, lie in its row too.
        for (const double end : {edges[piece], std::nextafter(edges[piece + 1], 1.0)}) {
          Numbers z = {cuts[i].regions.front().front()(random),
                       cuts[i].regions.front().back()(random)};
          cuts[i].give(z, end);
          const long double v =
              root_argument(std::abs(static_cast<long double>(z[k])), hyperbolic_sine);
          if (std::ldexp(v, -std::ilogb(v)) != end) continue;
          EXPECT_EQ(extended_root_row(v), piece + 256 * parity) << "end " << end << " of " << z[k];
        }
      }
    }
  }
}

// Elements given a ratio within a row of the inverse cores' arctangent reach that row by the cores'
// own rounding, from each region of the rows; only a ratio at an edge may take the row beside it.
TEST(Sweep, InverseCoresMeetTheRowsOfTheirArctangent) {
  Random random(7);
  const std::vector<Region> regions = kDouble.inverse();
  const Range within = linear(0x1p-10, 1 - 0x1p-10);
  for (const LegRatioRows& rows : {kAcosLegRows, kAsinLegRows, kAsinhLegRows}) {
    const SweepCut cut = rows.cut();
    const std::vector<double> edges = rows.edges();
    for (int piece = 0; piece + 1 < std::ssize(edges); ++piece) {
      // Between edges i and i + 1 Acos and Acosh take row i, Asin and Asinh row 256 - i.
      const int row = rows.leg_first ? piece : 256 - piece;
      for (int n = 0; n < 50; ++n) {
        const Region& region = regions[n % regions.size()];
        Numbers z = {region.front()(random), region.back()(random)};
        const Numbers drawn = z;
        const double ratio = edges[piece] + (edges[piece + 1] - edges[piece]) * within(random);
        cut.give(z, ratio);
        EXPECT_EQ(rows.row(z), row) << to_text(drawn) << " given " << ratio;
        // Rounded to doubles, a point beside the foci turns by up to about 10^-10.
        EXPECT_NEAR(cut.of(z) / ratio, 1, 1e-9) << to_text(drawn) << " given " << ratio;
        for (const int k : {0, 1}) EXPECT_EQ(std::signbit(z[k]), std::signbit(drawn[k]));
      }
    }
  }
}

// Elements given an argument of w within a row of the Atanh core's arctangent reach that row by
// the core's own rounding where they take it, and most of them take it: all but a few beside the
// unit circle, whose |D| is below 0.03. Within about 0.015 of a right angle every |D| is, so rows
// 255 to 257 are met only beside the unit circle, where the core takes two arctangents instead.
TEST(Sweep, AtanhCoresMeetTheRowsOfTheirArctangent) {
  Random random(8);
  const Range within = linear(0x1p-10, 1 - 0x1p-10);
  constexpr int kDraws = 48;
  for (const bool rotated : {false, true}) {
    const SweepCut cut = Bipolar::argument_cut(rotated);
    const std::vector<double> edges = cut.edges();
    const std::vector<Region> regions = kDouble.inverse();
    ASSERT_EQ(edges.size(), 514u);
    for (int row = 0; row < 513; ++row) {
      int taken = 0;
      for (int n = 0; n < kDraws; ++n) {
        const Region& region = regions[n % regions.size()];
        Numbers z = {region.front()(random), region.back()(random)};
        const Numbers drawn = z;
        const double t = edges[row] + (edges[row + 1] - edges[row]) * within(random);
        cut.give(z, t);
        EXPECT_NEAR(cut.of(z) / t, 1, 1e-9) << to_text(drawn) << " given " << t;
        const int reached = Bipolar::argument_row(rotated, z);
        if (reached < 0) continue;
        ++taken;
        EXPECT_EQ(reached, row) << to_text(drawn) << " given " << t;
      }
      if (std::abs(row - 256) > 2) {
        EXPECT_GE(taken, kDraws * 3 / 4) << "row " << row;
      }
    }
  }
}

// Elements near the unit circle given an argument of 1 + z within a row about a right angle reach
// that row where they take it, as most do.
TEST(Sweep, AtanhCoresMeetTheRowsAboutARightAngle) {
  Random random(10);
  const Range within = linear(0x1p-10, 1 - 0x1p-10);
  for (const bool rotated : {false, true}) {
    const SweepCut cut = Bipolar::right_angle_cut(rotated);
    const std::vector<double> edges = cut.edges();
    ASSERT_EQ(edges.size(), 10u);
    for (int piece = 0; piece < 9; ++piece) {
      int taken = 0;
      for (int n = 0; n < 100; ++n) {
        const Region& region = cut.regions.front();
        Numbers z = {region.front()(random), region.back()(random)};
        const Numbers drawn = z;
        const double t = edges[piece] + (edges[piece + 1] - edges[piece]) * within(random);
        cut.give(z, t);
        const int reached = Bipolar::right_angle_row(rotated, z);
        if (reached < 0) continue;
        ++taken;
        EXPECT_EQ(reached, 252 + piece) << to_text(drawn) << " given " << t;
      }
      EXPECT_GE(taken, 40) << "row " << 252 + piece;
    }
  }
}

// Elements given a significand of |w|^2 within a row of the Atanh core's logarithm reach that row.
TEST(Sweep, AtanhCoresMeetTheRowsOfTheirLogarithm) {
  Random random(9);
  const Range within = linear(0x1p-10, 1 - 0x1p-10);
  for (const bool rotated : {false, true}) {
    const SweepCut cut = Bipolar::ratio_cut(rotated);
    const std::vector<Region>& regions = cut.regions;
    for (int row = 0; row < 256; ++row) {
      int taken = 0;
      for (int n = 0; n < 50; ++n) {
        const Region& region = regions[n % regions.size()];
        Numbers z = {region.front()(random), region.back()(random)};
        const Numbers drawn = z;
        const double m = 1 + (row + within(random)) / 256;
        cut.give(z, m);
        const int reached = Bipolar::ratio_row(rotated, z);
        if (reached < 0) continue;
        ++taken;
        EXPECT_EQ(reached, row) << to_text(drawn) << " given " << m;
      }
      EXPECT_EQ(taken, 50) << "row " << row;
    }
  }
}

// The row of the 80-bit arctangent's table that an element reaches, as the cores find it, or where
// it takes none, the row of the axis beside it, whose node would be the nearest; and that of the
// double arctangent's, or -1 where that takes no row.
int extended_atan_row(const Numbers& z) {
  const int row = extended_atan::row_of(z[0], z[1]);
  return row < 0 ? extended_atan::octant_of(z[0], z[1]).axis() : row;
}

int half_binade_row(const Numbers& z) {
  const double y = std::abs(z[1]), x = std::abs(z[0]), q = y / x;
  const auto field = [](double v) { return static_cast<int>(std::bit_cast<u64>(v) >> 52); };
  if (std::abs(field(y) - field(x)) >= 54 || q < 0.125) return -1;
  const auto half_binade = [](double v) { return std::bit_cast<u64>(v) >> 51; };
  return static_cast<int>(std::min<u64>(half_binade(q) - half_binade(0.125), 113));
}

// Elements given a ratio of their parts between two edges all reach one row of each arctangent,
// which differs from the next piece's in at least one; elements given |z|^2 - 1 land in its
// piece, and those with a tiny part keep it.
TEST(Sweep, PartsMeetTheRowsOfTheLogarithmsCores) {
  Random random(7);
  const auto draw = [&](const Region& region) {
    return Numbers{region.front()(random), region.back()(random)};
  };
  // Ln's cuts meet the rows of both arctangents, Log10's those of the 80-bit one. From 2^53 up, the
  // parts of Ln's special elements may lie 54 binades apart, which only its last cut rules out. The
  // edge at 1, where the 80-bit arctangent turns to the other axis, has one row on either side.
  for (const auto& [cut, both] :
       {std::pair{kLnCuts[2], true}, {kLnCuts[3], true}, {kLog10Cuts[1], false}}) {
    const std::vector<double> edges = cut.edges();
    std::pair<int, int> previous = {-2, -2};
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      const double a = edges[i], b = edges[i + 1];
      if (a >= 0x1p53 && edges.size() > 2) continue;
      for (const double sign : {1, -1}) {
        std::pair<int, int> rows = {-2, -2};
        for (const double q : {a, std::sqrt(a * b), std::nextafter(b, 0.0)}) {
          for (const Region& region : cut.regions) {
            Numbers z = draw(region);
            cut.give(z, sign * q);
            const std::pair<int, int> reached = {extended_atan_row(z),
                                                 both ? half_binade_row(z) : 0};
            if (rows.first == -2) rows = reached;
            EXPECT_EQ(reached, rows) << "ratio " << sign * q << to_text(z);
          }
        }
        if (sign < 0) continue;
        if (a != 1) {
          EXPECT_NE(rows, previous) << "ratio " << a;
        }
        previous = rows;
      }
    }
  }
  for (const SweepCut& cut : {kLnCuts[1], kLog10Cuts[0]}) {
    const std::vector<double> edges = cut.edges();
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      if (edges[i] < 0x1p-100 || (cut.regions.size() == 2 && edges[i] < 0x1p-53)) continue;
      const double d = std::sqrt(edges[i] * edges[i + 1]);
      for (const double sign : {1, -1}) {
        for (const Region& region : cut.regions) {
          Numbers z = draw(region);
          const bool tiny = std::min(std::abs(z[0]), std::abs(z[1])) < 0x1p-500;
          cut.give(z, sign * d);
          const double landed = norm_excess(z);
          EXPECT_TRUE(edges[i] <= sign * landed && sign * landed < edges[i + 1])
              << sign * d << " landed at " << landed << to_text(z);
          EXPECT_EQ(std::min(std::abs(z[0]), std::abs(z[1])) < 0x1p-500, tiny) << to_text(z);
        }
      }
    }
  }
}

// The rough forms at 64 bits lie within their margins of MPC's results at 93 over a few thousand
// arguments of each region. ZEB_ROUGH_SAMPLES in the environment sets their number, and prints the
// farthest distances.
TEST(ComplexFunctions, TheRoughFormsAreWithinTheirMargins) {
  expect_rough_forms_within_margins(vector_rows());
  expect_rough_forms_within_margins(core_rows());
}

}  // namespace
}  // namespace zeb::test
