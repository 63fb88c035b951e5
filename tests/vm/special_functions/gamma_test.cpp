// LGamma and TGamma.
#include "vm/tables/gamma.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "support/vm_errors.h"
#include "vm/erf/references.h"
#include "vm/special_functions/gamma_limits.h"
#include "vm/special_functions/log_gamma.h"

namespace zeb::test {
namespace {

const auto f = float_from_bits;

// Below this magnitude MPFR's gamma functions take up to 0.1 ms an argument, which a dense sweep
// cannot afford; the series of ln Γ(1 + x) takes a few microseconds.
constexpr double kNearZero = 0x1p-10;

// ln Γ(1 + x) = -γx + Σ (-1)^k ζ(k) x^k / k for |x| < 1. Below 2^-10 the terms from k = 13 on stay
// below 2^-130 of the result of either function.
void log_gamma_of_one_plus(mpfr_ptr sum, mpfr_srcptr x) {
  constexpr int kTerms = 12;
  static const std::vector<Big> coefficients = [] {
    std::vector<Big> c(kTerms + 1);
    mpfr_const_euler(c[1], MPFR_RNDN);
    mpfr_neg(c[1], c[1], MPFR_RNDN);
    for (int k = 2; k <= kTerms; ++k) {
      mpfr_zeta_ui(c[k], k, MPFR_RNDN);
      mpfr_div_si(c[k], c[k], k % 2 ? -k : k, MPFR_RNDN);
    }
    return c;
  }();
  mpfr_set(sum, coefficients[kTerms].value, MPFR_RNDN);
  for (int k = kTerms - 1; k >= 1; --k) {
    mpfr_mul(sum, sum, x, MPFR_RNDN);
    mpfr_add(sum, sum, coefficients[k].value, MPFR_RNDN);
  }
  mpfr_mul(sum, sum, x, MPFR_RNDN);
}

bool is_near_zero(mpfr_srcptr x) { return mpfr_regular_p(x) && mpfr_get_exp(x) <= -10; }

// ln |Γ(x)| = ln Γ(1 + x) - ln |x|.
void exact_log_gamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  if (!is_near_zero(x)) {
    int sign;
    mpfr_lgamma(r, &sign, x, rounding);
    return;
  }
  Big sum, log;
  log_gamma_of_one_plus(sum, x);
  mpfr_abs(log, x, MPFR_RNDN);
  mpfr_log(log, log, MPFR_RNDN);
  mpfr_sub(r, sum, log, rounding);
}

// Γ(x) = Γ(1 + x) / x.
void exact_gamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  if (!is_near_zero(x)) {
    mpfr_gamma(r, x, rounding);
    return;
  }
  Big sum;
  log_gamma_of_one_plus(sum, x);
  mpfr_exp(sum, sum, MPFR_RNDN);
  mpfr_div(r, sum, x, rounding);
}

// Rough forms in long double, the functions of the C library, for the judge's first look: MPFR's
// take tens of microseconds an argument. Long double keeps 11 bits beyond a double's 53 and 40
// beyond a float's 24, and the library loses few of them, near the zeros of ln |Γ| too. Over 2·10^4
// arguments in each region that the double rows draw from, and over every binade, ln |Γ| comes to
// 2.4e-3 ulp of a double (near its zeros, where the result is small) and Γ to 2.3e-3 (for negative
// arguments), and over every region of the float rows both lie within 5e-12 ulp of a float; the
// margins are thirteen times and some hundreds of times those.
void rough_log_gamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) {
  mpfr_set_ld(r, std::lgamma(mpfr_get_ld(x, MPFR_RNDN)), MPFR_RNDN);
}

void rough_gamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) {
  mpfr_set_ld(r, std::tgamma(mpfr_get_ld(x, MPFR_RNDN)), MPFR_RNDN);
}

constexpr double kRoughLogGammaMargin = 0x1p-5, kRoughGammaMargin = 0x1p-5,
                 kRoughFloatGammaMargin = 0x1p-30;

const Reference kLogGamma{exact_log_gamma, rough_log_gamma, kRoughLogGammaMargin};
const Reference kGamma{exact_gamma, rough_gamma, kRoughGammaMargin};
const Reference kFloatLogGammaReference{exact_log_gamma, rough_log_gamma, kRoughFloatGammaMargin};
const Reference kFloatGammaReference{exact_gamma, rough_gamma, kRoughFloatGammaMargin};

// Around the zeros of ln |Γ| in the first `intervals` below -2, in widths of their windows.
Range around_zeros(int intervals, double widths) {
  std::vector<Range> ranges;
  for (int k = 0; k < intervals; ++k) {
    for (const vm::LogGammaWindow& window : vm::kLogGammaWindows[k]) {
      const double reach = widths * (window.high - window.zero);
      ranges.push_back(linear(window.zero - reach, window.zero + reach));
    }
  }
  return in_turn(ranges);
}

// Below 0.875 and from where Stirling's series starts, ln Γ takes ln |x| in 80 bits from a table of
// 256 rows, picked by the fraction's leading eight bits. Negative arguments take it of other
// numbers too: above -17 of the product x (x + 1) ... of the factors that shift x up past 1, and
// from -17 down of the distance f from -x to the nearest integer, which the reflection's sine sees.
std::vector<double> log_rows() { return significands_where_leading_bits_change(8); }

// |x (x + 1) ... (x + n - 1)| for a negative x, the factors running up to the last below 1.
double shifted_product(double x) {
  long double product = 1;
  for (long double factor = x; factor < 1; factor += 1) product *= factor;
  return double(std::abs(product));
}

// The product vanishes at both ends of each interval between integers, and is greatest where its
// logarithmic derivative, the sum of 1 / (x + i), which falls across the interval, changes sign.
std::array<double, 2> piece_of_the_product(double x) {
  const double above = std::ceil(x), below = above - 1;
  const double low = std::nextafter(below, 0), high = std::nextafter(above, below);
  const auto slope = [](double v) {
    double sum = 0;
    for (double factor = v; factor < 1; factor += 1) sum += 1 / factor;
    return sum;
  };
  const double peak = bisect_doubles(slope, low, high, 0);
  return x < peak ? std::array{low, peak} : std::array{peak, high};
}

const PiecewiseMappedNumber kShiftedProduct = {.to = shifted_product,
                                               .piece = piece_of_the_product};

// |f| rises from the integer nearest to -x out to the half-integers on either side.
const PiecewiseMappedNumber kReflectedFraction = {
    .to = [](double x) { return std::abs(-x - std::nearbyint(-x)); },
    .piece =
        [](double x) {
          const double nearest = -std::nearbyint(-x);
          const double integer = std::nextafter(nearest, x);
          return x < nearest ? std::array{nearest - 0.5, integer}
                             : std::array{integer, nearest + 0.5};
        }};

// x = -n ± d near the integers, where the product or the fraction is small: for each n that the
// recurrence meets, d from 2^-44 to 1/2 (only below n = 0); and for an n from 17 to 2^40 that the
// reflection meets, d from 2^-40, or the least that n's ulps leave, to 1/2.
double beside_an_integer(Random& random, double n, double least, bool either_side) {
  const double d = std::exp2(std::uniform_real_distribution(std::log2(least), -1.0)(random));
  return -n + (!either_side || random() % 2 ? -d : d);
}
const Range kBesideTheRecurrencesIntegers = [](Random& random) {
  const double n = double(random() % 17);
  return beside_an_integer(random, n, 0x1p-44, n > 0);
};
const Range kBesideTheReflectionsIntegers = [](Random& random) {
  const double n = std::round(logarithmic(17, 0x1p40)(random));
  return beside_an_integer(random, n, std::max(0x1p-40, n * 0x1p-48), true);
};

SweepCut recurrence_rows() {
  SweepCut cut = significand_cut(0, kShiftedProduct, log_rows);
  cut.regions = {linear(-17, 0), kBesideTheRecurrencesIntegers};
  return cut;
}

SweepCut reflection_rows() {
  SweepCut cut = significand_cut(0, kReflectedFraction, log_rows);
  cut.regions = {linear(-2000, -17), kBesideTheReflectionsIntegers};
  return cut;
}

// Where ln |Γ| changes path: where it overflows, Stirling's series starts and the recurrence,
// windows and reflection of negative arguments take over, at the ends of its fits, and where x + 1
// reaches the ends of the fits that it takes.
std::vector<PathSwitch> log_gamma_switches() {
  std::vector<PathSwitch> switches = {vm::kLogGammaOverflowsAbove, vm::kLogGammaShiftedBelow,
                                      vm::kUpToFourFrom,           -vm::kWindowsFrom,
                                      -vm::kCarefulShiftFrom,      -vm::kReflectedFrom};
  for (const double from : {vm::kAroundMinimumFrom, vm::kAroundTwoFrom}) {
    switches.push_back(from);
    switches.push_back(from - 1);
  }
  for (int binade = vm::kLogGammaBinadesFrom; binade <= vm::kLogGammaStirlingFrom; binade *= 2)
    switches.push_back(binade);
  return switches;
}

// The ends of the windows around the zeros, where the fits of the windows give way to the
// recurrence.
std::vector<PathSwitch> window_ends() {
  std::vector<PathSwitch> ends;
  for (const auto& windows : vm::kLogGammaWindows) {
    for (const vm::LogGammaWindow& window : windows) {
      ends.push_back(-double(window.low));
      ends.push_back(-double(window.high));
    }
  }
  return ends;
}

// Where Γ changes path: where it overflows and vanishes, at the ends of its fits and of their
// pieces, where x + 1 reaches the ends of the pieces, and at each base.
std::vector<PathSwitch> gamma_switches() {
  using Limits = vm::GammaLimits<double>;
  std::vector<PathSwitch> switches = {Limits::kTinyOverflowsUpTo, Limits::kOverflowsFrom,
                                      -Limits::kVanishesBelow, vm::kGammaFitsFrom,
                                      vm::kGammaFirstBase};
  for (const double from : {Limits::kSecondPieceFrom, Limits::kThirdPieceFrom}) {
    switches.push_back(from);
    switches.push_back(from - 1);
  }
  for (size_t row = 1; row < std::size(vm::kGammaBases); ++row)
    switches.push_back(double(row * Limits::kBaseStep));
  return switches;
}

const std::vector<Region> kFloatLogGammaRegions = {
    linear(-10, 5), either_sign(logarithmic(4, 20000)), any_finite_float()};
const std::vector<Region> kFloatLogGammaNearZeros = {
    around_zeros(2, 0.005), linear(1 - 1e-5, 1 + 1e-5), linear(2 - 1e-5, 2 + 1e-5)};
const std::vector<Region> kFloatGammaRegions = {linear(-44, 36), linear(-3, 3),
                                                either_sign(logarithmic(FLT_TRUE_MIN, 1))};

const bool registered = register_accuracy({
    {VM(sLGamma), kFloatLogGammaReference, kFloatLogGammaRegions, all_slots(0.51)},
    {VM(sLGamma), kFloatLogGammaReference, kFloatLogGammaNearZeros, all_slots(0.51)},
    {.function = VM(dLGamma),
     .reference = kLogGamma,
     .regions = {linear(-18, 5), either_sign(logarithmic(4, 2000)), any_finite_double()},
     .bounds = all_slots(0.55),
     .sweep_cuts = {significand_cut(0, log_rows), recurrence_rows(), reflection_rows()},
     .path_switches = log_gamma_switches()},
    {.function = VM(dLGamma),
     .reference = kLogGamma,
     .regions = {around_zeros(13, 1.5), around_zeros(13, 1e-6)},
     .bounds = all_slots(0.55),
     .path_switches = window_ends()},
    {VM(sTGamma), kFloatGammaReference, kFloatGammaRegions, all_slots(0.51)},
    {.function = VM(dTGamma),
     .reference = kGamma,
     .regions = {linear(-186, 172), linear(-3, 3), either_sign(logarithmic(DBL_TRUE_MIN, 1))},
     .bounds = all_slots(0.55),
     .path_switches = gamma_switches()},
});

// Every region of the double rows, and every binade.
TEST(LGamma, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(
      VM(dLGamma), kLogGamma, "lgamma",
      {{"(-18, 5)", linear(-18, 5)},
       {"4 to 2000", either_sign(logarithmic(4, 2000))},
       {"any finite", any_finite_double()},
       {"any magnitude", either_sign(logarithmic(DBL_TRUE_MIN, DBL_MAX))},
       {"around the zeros", around_zeros(13, 1.5)},
       {"at the zeros", around_zeros(13, 1e-6)},
       {"near 1 and 2", in_turn({linear(1 - 1e-5, 1 + 1e-5), linear(2 - 1e-5, 2 + 1e-5)})}});
}

TEST(TGamma, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(dTGamma), kGamma, "tgamma",
                             {{"(-186, 172)", linear(-186, 172)},
                              {"(-3, 3)", linear(-3, 3)},
                              {"up to 1", either_sign(logarithmic(DBL_TRUE_MIN, 1))},
                              {"any magnitude", either_sign(logarithmic(DBL_TRUE_MIN, 256))}});
}

TEST(LGamma, TheSeriesNearZeroAgreeWithMpfr) {
  Random random(3);
  const Range near_zero =
      in_turn({linear(-kNearZero, kNearZero), either_sign(logarithmic(DBL_TRUE_MIN, kNearZero))});
  Big x, series, mpfr, difference;
  for (int i = 0; i < 400; ++i) {
    mpfr_set_d(x, near_zero(random), MPFR_RNDN);
    for (const bool logarithm : {true, false}) {
      if (logarithm) {
        exact_log_gamma(series, x, MPFR_RNDN);
        int sign;
        mpfr_lgamma(mpfr, &sign, x, MPFR_RNDN);
      } else {
        exact_gamma(series, x, MPFR_RNDN);
        mpfr_gamma(mpfr, x, MPFR_RNDN);
      }
      mpfr_sub(difference, series, mpfr, MPFR_RNDN);
      mpfr_div(difference, difference, mpfr, MPFR_RNDN);
      EXPECT_LT(std::abs(mpfr_get_d(difference, MPFR_RNDN)), 0x1p-105)
          << (logarithm ? "ln Γ" : "Γ") << " of " << mpfr_get_d(x, MPFR_RNDN);
    }
  }
}

TEST(LGamma, TheRoughReferenceForFloatsIsWithinItsMargin) {
  expect_rough_within_margin(VM(sLGamma), kFloatLogGammaReference, "ln Γ", kFloatLogGammaRegions);
  expect_rough_within_margin(VM(sLGamma), kFloatLogGammaReference, "ln Γ near its zeros",
                             kFloatLogGammaNearZeros);
}

TEST(TGamma, TheRoughReferenceForFloatsIsWithinItsMargin) {
  expect_rough_within_margin(VM(sTGamma), kFloatGammaReference, "Γ", kFloatGammaRegions);
}

TEST(LGamma, PolesAndZeros) {
  for (const Function& log_gamma : {VM(sLGamma), VM(dLGamma)}) {
    expect_cases(log_gamma, {{1, 0.0},
                             {2, 0.0},
                             {0.5, 0.5723649429247001},
                             {-0.5, 1.2655121234846454},
                             {0.0, kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                             {-0.0, kInf, ARQ_SINGULARITY},
                             {-1, kInf, ARQ_SINGULARITY},
                             {-0x1p52, kInf, ARQ_SINGULARITY},
                             {kInf, kInf},
                             {-kInf, kInf},
                             {f(0xFF800123), f(0xFFC00123)}});
  }
}

TEST(LGamma, EndsOfTheRange) {
  expect_cases(VM(sLGamma), {{f(1), 103.27893},
                             {-f(1), 103.27893},
                             {f(0x7C44AF8D), f(0x7F7FFFFE)},
                             {f(0x7C44AF8E), kInf, ARQ_OVERFLOW, kOverflowFlag}});
  expect_cases(VM(sLGamma), {{f(1), kInf, ARQ_SINGULARITY}, {-f(1), kInf, ARQ_SINGULARITY}},
               kFlushing);
  expect_cases(VM(dLGamma),
               {{2.5599833278516383e305, DBL_MAX}, {2.5599833278516387e305, kInf, ARQ_OVERFLOW}});
  expect_cases(VM(dLGamma), {{5e-324, 744.4400719213812}, {-5e-324, 744.4400719213812}}, kFlushing);
}

// A given element keeps its piece, and meets the significand wherever the piece reaches it in the
// binade: between two integers, the product may not reach the top of its greatest binade.
TEST(Sweep, ElementsMeetTheRowsOfLGammasProductAndReflection) {
  const struct {
    PiecewiseMappedNumber map;
    SweepCut cut;
    std::vector<double> arguments;
  } cuts[] = {
      {kShiftedProduct,
       recurrence_rows(),
       {-0.3, -0.7, -1e-9, -1 + 1e-5, -1.5, -3.2, -7.9, -14.99, -15.5, -16.2}},
      {kReflectedFraction, reflection_rows(), {-17.3, -20.7, -123.4, -1000.03, -1e3 + 1e-3}},
  };
  for (const auto& [map, cut, arguments] : cuts) {
    for (const double x : arguments) {
      const auto [low, high] = map.piece(x);
      const double z = map.to(x), scale = std::ldexp(1, std::ilogb(z));
      const double reach = std::max(map.to(low), map.to(high)) / scale;
      for (const double m : {1.0, 1.1, 1.25, 1.7, 1.99}) {
        Numbers element = {x};
        cut.give(element, m);
        EXPECT_NEAR(map.to(element[0]) / scale, std::min(m, reach), 1e-9) << x << " given " << m;
        EXPECT_TRUE(low <= element[0] && element[0] <= high) << x << " given " << m;
      }
    }
  }
}

TEST(TGamma, PolesAndExactValues) {
  for (const Function& gamma : {VM(sTGamma), VM(dTGamma)}) {
    expect_cases(gamma, {{1, 1},
                         {2, 1},
                         {3, 2},
                         {11, 3628800},
                         {0.5, 1.7724538509055161},
                         {-0.5, -3.5449077018110322},
                         {0.0, kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                         {-0.0, -kInf, ARQ_SINGULARITY},
                         {-1, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                         {-0x1p52, kDefaultNan, ARQ_DOMAIN_ERROR},
                         {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                         {kInf, kInf},
                         {f(0xFF800123), f(0xFFC00123)}});
  }
}

// The test for the smallest arguments reads bits: a comparison with a subnormal bound would raise
// the denormal flag for every argument.
TEST(TGamma, OrdinaryArgumentsRaiseNoFlagButInexact) {
  for (const Function& gamma : {VM(sTGamma), VM(dTGamma)}) {
    for (const Form form : kAllForms) {
      const unsigned flags = observe(gamma, {1, 2, 0.5, 3.5, -2.5, 20}, form).flags;
      EXPECT_EQ(flags & ~kInexactFlag, 0u) << gamma.name << form.text();
    }
  }
}

TEST(TGamma, EndsOfTheRange) {
  expect_cases(VM(sTGamma), {{-0x1p-128, -kInf, ARQ_OVERFLOW, kOverflowFlag},
                             {f(0x00200001), 3.4028220e38},
                             {f(0x420C290F), 3.4027979e38},
                             {f(0x420C2910), kInf, ARQ_OVERFLOW},
                             {-38.5, -f(1)},
                             {-39.5, 0.0},
                             {-43.000004, 0.0, ARQ_UNDERFLOW, kUnderflowFlag},
                             {-44.5, -0.0, ARQ_UNDERFLOW}});
  expect_cases(VM(sTGamma), {{-38.5, -0.0}, {-f(0x00400000), -kInf, ARQ_SINGULARITY}}, kFlushing);

  expect_cases(VM(dTGamma), {{0x1p-1024, kInf, ARQ_OVERFLOW},
                             {0x1p-1024 + 5e-324, 1.7976931348623143e308},
                             {171.6243769563027, 1.7976931348622299e308},
                             {171.62437695630274, kInf, ARQ_OVERFLOW},
                             {-178.5, -0.0},
                             {-185.00000000000003, 0.0, ARQ_UNDERFLOW},
                             {-0x1p51 - 0.5, -0.0, ARQ_UNDERFLOW}});
  expect_cases(VM(dTGamma), {{0x1p-1023, kInf, ARQ_SINGULARITY}}, kFlushing);
}

// A short unit tail fills its spare lanes with 0.75 and computes them as it computes the elements,
// so a call raises the flags of its elements and those of 0.75. The strided form has no filler.
TEST(Filler, AShortTailRaisesTheFlagsOfItsFiller) {
  for (const Function& f :
       {VM(sLGamma), VM(dLGamma), VM(sTGamma), VM(dTGamma), VM(sExpInt1), VM(dExpInt1)}) {
    for (const Form form : kAllForms) {
      const unsigned filler = form.strided ? 0 : observe(f, Numbers(32, 0.75), form).flags;
      for (const double x : {1.0, 2.0, kInf, kNan, 0.0, -1.0}) {
        EXPECT_EQ(observe(f, {x}, form).flags, observe(f, Numbers(32, x), form).flags | filler)
            << f.name << form.text() << " of " << x;
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
