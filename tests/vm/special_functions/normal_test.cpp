// CdfNorm and CdfNormInv.
#include <cfloat>

#include "support/stated_figures.h"
#include "vm/erf/references.h"
#include "vm/erf/tail_limits.h"
#include "vm/special_functions/cdf_norm_inv_limits.h"

namespace zeb::test {
namespace {

const auto f = float_from_bits;
constexpr Scope kUnit{.strided = false};

// The square of a long double as the sum of two, exactly: each factor split into halves of 32 bits.
std::pair<long double, long double> exact_square(long double z) {
  const long double scaled = z * 4294967297.0L, high = scaled - (scaled - z), low = z - high;
  const long double square = z * z;
  return {square, ((high * high - square) + 2 * high * low) + low * low};
}

// ½ erfc(z) for z = -x/√2, in long double. The quotient is off by up to about a unit of long
// double, which erfc would magnify by about 2z², up to 1,500, all of it through the factor
// e^(-z²); the rest of erfc changes by about the quotient's own relative error. So where z > 0
// erfcl's result is multiplied by e^(z̃² - x²/2), z̃ the rounded quotient, both squares formed
// exactly: their difference is tiny, and exact by Sterbenz's lemma before the last two terms.
void rough_cdf(mpfr_ptr p, mpfr_srcptr argument, mpfr_rnd_t) {
  const double x = mpfr_get_d(argument, MPFR_RNDN);
  const long double z = -x * 0.707106781186547524401L;
  long double complement = std::erfc(z);
  // x² overflows beyond 2^511, where erfcl gives 0 already.
  if (z > 0 && x > -0x1p500) {
    const auto [high, low] = exact_square(z);
    const double x_high = x * x, x_low = std::fma(x, x, -x_high);
    complement *= std::exp(((high - x_high / 2.0L) - x_low / 2.0L) + low);
  }
  mpfr_set_ld(p, complement / 2, MPFR_RNDN);
}

const Reference kCdfReference{exact_cdf, rough_cdf, kRoughErfcMargin};

// The rough form's margin is that of erfc⁻¹ and the product's rounding at 64 bits.
const Reference kQuantileReference{quantile<exact_erfc_inv>, quantile<rough_erfc_inv>,
                                   kRoughErfInvMargin};

double half(double y) { return y / 2; }

const bool registered = register_accuracy({
    {VM(sCdfNorm), exact_cdf, {linear(-14.3, 6), any_finite_float()}, {2, 1, float_ulps(0x1p-16)}},
    // HA and LA read the row of the node j/128 nearest the magnitude, up to 4927/128, EP that of
    // j/64, whose rows end at the middles of those. Beyond 8.5 a result is 1.
    {.function = VM(dCdfNorm),
     .reference = kCdfReference,
     .regions = {linear(-38.6, 9), linear(-2, 1), any_finite_double()},
     .bounds = {2, 1, double_ulps(4e-10)},
     .sweep_nodes = {0x1p-7, {8.5, 4927 / 128.0}},
     .path_switches = {vm::kCdfNormLimit<double>}},
    {VM(sCdfNormInv),
     kQuantileReference,
     {linear(0, 1), mapped(every_piece(24), half)},
     {3.5, 0.51, float_ulps(7e-5)}},
    // The dense sweep's aimed search finds LA at 2.71 near 0.0273, where the result is high in its
    // binade.
    {.function = VM(dCdfNormInv),
     .reference = kQuantileReference,
     .regions = {linear(0, 1), mapped(every_piece(53), half)},
     .bounds = {2.8, 0.51, double_ulps(7.4e-9)},
     .path_switches = {at_top_word(vm::kCdfNormInvLowestWord<double>),
                       at_top_word(vm::kStridedCdfNormInvLowestWord<double>)}},
    {VM(sCdfNormInv),
     kQuantileReference,
     {mapped(far_tail(2 * FLT_TRUE_MIN, 0x1.fffp-25), half)},
     all_slots(0.501)},
    {.function = VM(dCdfNormInv),
     .reference = kQuantileReference,
     .regions = {mapped(far_tail(2 * DBL_TRUE_MIN, 0x1p-53), half)},
     .bounds = all_slots(0.501),
     .sweep_cuts = {square_root_rows(2, DBL_TRUE_MIN, 0x1p-54)}},
});

TEST(CdfNormInv, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(dCdfNormInv), kQuantileReference, "quantile",
                             {{"(0, 1)", linear(0, 1)},
                              {"binades below 0.5", mapped(every_piece(53), half)},
                              {"far tail", mapped(far_tail(2 * DBL_TRUE_MIN, 0x1p-53), half)}});
}

TEST(CdfNorm, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(dCdfNorm), kCdfReference, "cdf",
                             {{"[-38.6, 9]", linear(-38.6, 9)},
                              {"[-2, 1]", linear(-2, 1)},
                              {"[-23, -4]", linear(-23, -4)},
                              {"subnormal results", linear(-38.5, -37.5)},
                              {"binades", either_sign(logarithmic(0x1p-60, 256))}});
}

TEST(CdfNorm, Floats) {
  expect_cases(VM(sCdfNorm), {{0.0, 0.5},
                              {-0.0, 0.5},
                              {-f(1), 0.5},
                              {f(0x40AD7081), 1},
                              {kInf, 1},
                              {-kInf, 0.0},
                              {f(0xFF800123), f(0xFFC00123)},
                              {f(0xC162B914), f(1)},
                              {f(0xC162B915), 0.0, ARQ_UNDERFLOW, kUnderflowFlag}});
  expect_cases(VM(sCdfNorm), {{-14, 0.0}, {f(0xC162B914), 0.0}}, kFlushing);

  // LA and HA reach their row of zeros before the limit, and do not report it.
  expect_cases(VM(sCdfNorm), {{-14.165, 0.0}, {f(0x40AD7080), 1 - 0x1p-24}}, {.ep = false});
  expect_cases(VM(sCdfNorm), {{-14.165, f(1)}, {f(0x40AD7080), 1}}, kOnlyEP);
}

// Above the float limit HA and LA reach their row of zeros, below the float that vm.h states,
// where the rounded Φ is still 2^-149, and report none of its +0; so does double EP next to its
// limit.
TEST(CdfNorm, QuietZerosAboveTheLimits) {
  const Numbers limits = stated_in_header("vm.h", "A finite a below -{} (float) or -{} (double)");
  const Numbers ends = stated_in_header("vm.h", "give +0 below -{}, and double EP at -{}, without");
  const float limit = -limits[0];
  ASSERT_EQ(limit, -limits[0]);
  const Numbers zeros = {std::nextafter(limit, 0.0f),
                         std::nextafter(static_cast<float>(-ends[0]), -INFINITY)};
  for (const bool strided : {false, true}) {
    EXPECT_EQ(quiet_zeros(VM(sCdfNorm), {ARQ_SLOT_HA, strided}, limit, -14), zeros);
    EXPECT_EQ(quiet_zeros(VM(sCdfNorm), {ARQ_SLOT_LA, strided}, limit, -14), zeros);
    EXPECT_EQ(quiet_zeros(VM(sCdfNorm), {ARQ_SLOT_EP, strided}, limit, -14), Numbers{});
  }
  for (const double x : zeros) EXPECT_EQ(rounded_float(exact_cdf, x), 0x1p-149);
  expect_cases(VM(sCdfNorm), {{std::nextafter(limit, -INFINITY), 0.0, ARQ_UNDERFLOW}});

  const double double_limit = -limits[1];
  ASSERT_EQ(-ends[1], std::nextafter(double_limit, 0));
  expect_cases(VM(dCdfNorm), {{-ends[1], 0.0}}, kOnlyEP);
  expect_cases(VM(dCdfNorm), {{-ends[1], 5e-324}}, {.ep = false});
  expect_cases(VM(dCdfNorm),
               {{double_limit, 5e-324}, {std::nextafter(double_limit, -kInf), 0.0, ARQ_UNDERFLOW}});
}

TEST(CdfNorm, Doubles) {
  expect_cases(VM(dCdfNorm), {{-0.0, 0.5},
                              {5e-324, 0.5},
                              {8.2924, 1},
                              {38.49, 1},
                              {38.495, 1},
                              {kInf, 1},
                              {-kInf, 0.0},
                              {kNan, kNan},
                              {1, 0.8413447460685429},
                              {-5, 2.866515718791939e-07},
                              {-37, 5.725571222524577e-300},
                              {-38.484375, 5e-324},
                              {-38.485408335567335, 5e-324},
                              {-38.48540833556734, 0.0, ARQ_UNDERFLOW, kUnderflowFlag}});
  expect_cases(VM(dCdfNorm), {{-38, 0.0}, {-38.485408335567335, 0.0}}, kFlushing);
  expect_cases(
      VM(dCdfNorm),
      {{-0x1p-53, 0.49999999999999994}, {8.292361075813595, 1 - 0x1p-53}, {-38, 2.88542835e-316}},
      kOnlyHA);
  expect_cases(VM(dCdfNorm), {{-2.8864251583258778, 0.0019482270285152714}}, kOnlyLA);
  expect_cases(VM(dCdfNorm), {{-36.58586525236853, 2.3996380443709282e-293}}, kOnlyEP);
}

TEST(CdfNormInv, MiddleAndEndsOfTheDomain) {
  const std::vector<Case> cases = {{0.5, 0.0},
                                   {0.0, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                                   {-0.0, -kInf, ARQ_SINGULARITY},
                                   {1, kInf, ARQ_SINGULARITY},
                                   {1.5, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                                   {-f(1), kDefaultNan, ARQ_DOMAIN_ERROR},
                                   {kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                                   {f(0xFF800123), f(0xFFC00123)}};
  for (const Function& quantile : {VM(sCdfNormInv), VM(dCdfNormInv)}) {
    const std::string strided_name = "v" + quantile.name + "I";
    expect_cases(quantile, cases, kUnit);
    expect_cases(quantile, cases, {.unit = false, .reported_name = strided_name.c_str()});
    expect_callers_rounding_in_unit_form(quantile, 0.875);
  }
}

TEST(CdfNormInv, Floats) {
  expect_cases(VM(sCdfNormInv),
               {{f(0x32FFFFFF), f(0xC0AD7081)}, {1e-10, f(0xC0CB901B)}, {f(1), f(0xC161F15D)}});
  expect_cases(
      VM(sCdfNormInv),
      {{0.50000006, 1.49406688e-07}, {0.49999997, -7.4703344e-08}, {1 - 0x1p-24, 5.29470396}},
      kOnlyHA);

  // The strided form leaves the vector path a binade earlier.
  expect_cases(VM(sCdfNormInv), {{0x1p-25, -5.41994286}},
               {.la = false, .ha = false, .strided = false});
  expect_cases(VM(sCdfNormInv), {{0x1p-25, f(0xC0AD7081)}, {0x1p-24, f(0xC0A96E37)}},
               {.unit = false});
}

TEST(CdfNormInv, Doubles) {
  expect_cases(
      VM(dCdfNormInv),
      {{5e-324, -38.467405617144344}, {DBL_MIN, -37.519379347144501}, {1e-20, -9.262340089798407}});
  expect_cases(VM(dCdfNormInv), {{0.25, -0.6744897501960817}, {0.75, 0.6744897501960817}}, kOnlyHA);
  expect_cases(VM(dCdfNormInv), {{0x1p-53, -8.209536151601387}, {0x1p-54, -8.292361075813595}},
               {.unit = false});
}

TEST(CdfNormInv, OnlyTheStridedFormFlushesSubnormals) {
  expect_cases(VM(sCdfNormInv), {{f(1), -kInf, ARQ_SINGULARITY}},
               {.unit = false, .mode = ARQ_FLUSH_ON, .reported_name = "vsCdfNormInvI"});
  expect_cases(VM(dCdfNormInv), {{5e-324, -kInf, ARQ_SINGULARITY}},
               {.unit = false, .mode = ARQ_FLUSH_ON, .reported_name = "vdCdfNormInvI"});

  float single = FLT_TRUE_MIN;
  double twice = DBL_TRUE_MIN;
  {
    const SseGuard flushing_caller(kSseFlushing);
    _arqsCdfNormInv(1, &single, &single);
    _arqdCdfNormInv(1, &twice, &twice);
  }
  EXPECT_EQ(single, f(0xC161F15D));
  EXPECT_EQ(twice, -38.467405617144344);
}

}  // namespace
}  // namespace zeb::test
