// Special values, statuses and known results of Ln, Log2, Log10, Log1p and Logb.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

// Checks the five logarithms against fixed results, statuses and flags, mostly through
// expect_cases with a Scope that picks the accuracies and forms a table applies to. Separate
// tables are needed where accuracies differ in their last bits. The unit-increment EP form of dLn
// stands apart: it raises no flags for its errors and ignores the flush mode, so it has tests of
// its own, some of which call _arqdLn_26 directly under a chosen SSE setting.
constexpr auto f = float_from_bits;
constexpr auto d = double_from_bits;

constexpr Scope kNotEP{.ep = false};
constexpr Scope kUnitEP{.la = false, .ha = false, .strided = false};
// The strided form reports its errors under another name than the unit form, so the expected name
// is part of the scope.
constexpr Scope kStridedEP{.la = false, .ha = false, .unit = false, .reported_name = "vdLnI"};

// Zero of either sign is a pole and gives a singularity, while anything below zero, down to the
// smallest subnormal, is a domain error.
void expect_logarithm(const Function& log, Scope scope = {}) {
  const double subnormal = log.is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN;
  expect_cases(log,
               {{1, 0.0},
                {kInf, kInf},
                {kNan, kNan},
                {f(0xFFA00001), f(0xFFE00001)},
                {0.0, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                {-0.0, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                {-1, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                {-subnormal, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                {-kInf, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag}},
               scope);
  // Flushing turns both subnormals into zeros, so the negative one changes from a domain error to
  // a singularity. scope is a copy, so the caller's mode stays as it was.
  scope.mode = ARQ_FLUSH_ON;
  expect_cases(log, {{subnormal, -kInf, ARQ_SINGULARITY}, {-subnormal, -kInf, ARQ_SINGULARITY}},
               scope);
}

TEST(Logarithms, SpecialValues) {
  for (const Function& log : {VM(sLn), VM(sLog2), VM(dLog2), VM(sLog10), VM(dLog10)})
    expect_logarithm(log);
  // Two calls cover dLn in everything but the unit EP form, which would fail the flag checks and
  // the flushed cases.
  expect_logarithm(VM(dLn), kNotEP);
  expect_logarithm(VM(dLn), kStridedEP);
}

TEST(Ln, KnownResultsInFloat) {
  // The largest subnormal, 0x007FFFFF, shares its result with FLT_MIN: their logarithms differ by
  // about 1.2e-7, while floats near 87 are 7.6e-6 apart.
  expect_cases(VM(sLn), {{2, f(0x3F317218)},
                         {0.5, f(0xBF317218)},
                         {FLT_MAX, f(0x42B17218)},
                         {FLT_MIN, f(0xC2AEAC50)},
                         {f(0x007FFFFF), f(0xC2AEAC50)},
                         {FLT_TRUE_MIN, f(0xC2CE8ED0)}});
  // As a float M_E falls 8.3e-8 short of e, so its logarithm is 1 - 3.04e-8, almost midway between
  // 1 - 2^-24 and 1. LA lands on the one and HA on the other; EP is 110 ulps above 1.
  expect_cases(VM(sLn), {{M_E, f(0x3F7FFFFF)}, {10, f(0x40135D8E)}}, kOnlyLA);
  expect_cases(VM(sLn), {{M_E, 1}, {10, f(0x40135D8E)}}, kOnlyHA);
  expect_cases(VM(sLn), {{M_E, f(0x3F80006E)}, {10, f(0x40135D32)}}, kOnlyEP);
}

TEST(Ln, KnownResultsInDouble) {
  const std::vector<Case> ends = {{2, M_LN2},
                                  {0.5, -M_LN2},
                                  {DBL_MAX, d(0x40862E42FEFA39EF)},
                                  {DBL_MIN, d(0xC086232BDD7ABCD2)},
                                  {d(0x000FFFFFFFFFFFFF), d(0xC086232BDD7ABCD2)},
                                  {DBL_TRUE_MIN, d(0xC0874385446D71C3)}};
  expect_cases(VM(dLn), ends, kNotEP);
  expect_cases(VM(dLn), ends, kStridedEP);
  expect_cases(VM(dLn), {{M_E, 1}, {0.1, d(0xC0026BB1BBB55515)}}, kNotEP);
  // The logarithm of 10 lies 0.49 ulp below the double ending in 516, so LA and HA can settle on
  // different neighbours with nearly the same error.
  expect_cases(VM(dLn), {{10, d(0x40026BB1BBB55515)}, {3, d(0x3FF193EA7AAD030A)}}, kOnlyLA);
  expect_cases(VM(dLn), {{10, d(0x40026BB1BBB55516)}, {3, d(0x3FF193EA7AAD030B)}}, kOnlyHA);
}

TEST(LnUnitEP, KnownResultsWhateverTheMode) {
  for (const ArqMode flush : {ARQ_FLUSH_OFF, ARQ_FLUSH_ON}) {
    Scope scope = kUnitEP;
    scope.mode = flush;
    // These bits are the routine's own, not the nearest doubles: for 2 it falls 495 ulps short of
    // M_LN2, and for DBL_MAX it gives exactly 1024 times its result for 2. The subnormals keep
    // finite results in both modes.
    expect_cases(VM(dLn),
                 {{1, 0.0},
                  {2, d(0x3FE62E42FEFA3800)},
                  {10, d(0x40026BB1BBB553A2)},
                  {3, d(0x3FF193EA7AAD011C)},
                  {M_E, d(0x3FF0000000001CFB)},
                  {1e-300, d(0xC085963447F87D5E)},
                  {DBL_MAX, d(0x40862E42FEFA3800)},
                  {DBL_MIN, d(0xC086232BDD7ABAE4)},
                  {d(0x000FFFFFFFFFFFFF), d(0xC086232BDD7ABAFD)},
                  {DBL_TRUE_MIN, d(0xC0874385446D6FD5)},
                  {kInf, kInf},
                  {-kNan, -kNan},
                  {-0.0, -kInf, ARQ_SINGULARITY},
                  {-DBL_TRUE_MIN, -kNan, ARQ_DOMAIN_ERROR},
                  {-kInf, -kNan, ARQ_DOMAIN_ERROR}},
                 scope);
  }
}

TEST(LnUnitEP, ErrorsRaiseNoFlagsAndServeUnitIncrementsToo) {
  for (const bool strided : {false, true}) {
    // Elements 1, 2 and 4 are errors, hence three reports. Element 3 sits between them and must
    // still have the bits that 2 gets elsewhere, so an error may not disturb its neighbours. Even
    // the strided call reports vdLn when both increments are 1.
    const Outcome outcome = observe(VM(dLn), {2, 0, -1, 2, 0}, {ARQ_SLOT_EP, strided, 1, 1});
    EXPECT_EQ(outcome.flags & (kInvalidFlag | kDivideByZeroFlag), 0u);
    EXPECT_EQ(outcome.results[3], d(0x3FE62E42FEFA3800));
    ASSERT_EQ(outcome.reports.size(), 3u);
    EXPECT_STREQ(outcome.reports[2].name, "vdLn");
  }
}

double unit_ep_under(SseSetting setting, double x) {
  const SseGuard guard(setting);
  // The call works in place on the by-value copy of x, with the guard already constructed so that
  // the setting is in force.
  _arqdLn_26(1, &x, &x);
  return x;
}

TEST(LnUnitEP, KeepsTheCallersRounding) {
  // 0x6000 selects the rounding field of the SSE control register, where 0x2000 means down and
  // 0x4000 up. Were the routine to set a rounding of its own, both calls would return the same
  // number and the strict comparison would fail.
  constexpr SseSetting kDown{0x6000, 0x2000}, kUp{0x6000, 0x4000};
  EXPECT_LT(unit_ep_under(kDown, 3), unit_ep_under(kUp, 3));
}

TEST(LnUnitEP, SeesSubnormalsThatTheCallerOrTheModeFlushes) {
  for (const double x : {DBL_TRUE_MIN, 1e-310}) {
    // The baseline is taken before either kind of flushing is switched on. Flushed, x would be
    // zero and the result -Inf. The caller's setting and the library's mode are tried one after
    // the other, so a failure shows which one leaked in.
    const double unflushed = unit_ep_under(kSseNearest, x);
    EXPECT_EQ(unit_ep_under(kSseFlushing, x), unflushed);
    const ScopedMode flushing(ARQ_FLUSH_ON);
    EXPECT_EQ(unit_ep_under(kSseNearest, x), unflushed);
  }
}

TEST(Log2, PowersOfTwoAreExactAsInLogb) {
  for (const auto& [log, low, high] : {std::tuple{VM(sLog2), -149, 127},
                                       {VM(dLog2), -1074, 1023},
                                       {VM(sLogb), -149, 127},
                                       {VM(dLogb), -1074, 1023}}) {
    Numbers powers, exponents;
    // Both ranges begin at the smallest subnormal, and equality is required in every form, EP
    // included, so a power of two may not pick up any error from the fraction's part of the
    // result.
    for (int k = low; k <= high; ++k) {
      powers.push_back(std::ldexp(1.0, k));
      exponents.push_back(k);
    }
    for (const Form form : kAllForms)
      EXPECT_EQ(evaluate(log, powers, form), exponents) << log.name << form.text();
  }
}

TEST(Log2, KnownResults) {
  // The logarithm of FLT_MAX is 128 - 8.6e-8 and floats just below 128 are 7.6e-6 apart, so 128 is
  // the nearest result although the argument is below 2^128.
  expect_cases(VM(sLog2), {{FLT_MAX, 128}, {f(0x007FFFFF), -126}});
  expect_cases(VM(sLog2), {{10, f(0x40549A78)}, {3, f(0x3FCAE00D)}}, kNotEP);
  expect_cases(VM(sLog2), {{10, f(0x40549A2E)}, {3, f(0x3FCADF96)}}, kOnlyEP);
  expect_cases(VM(dLog2), {{DBL_MAX, 1024}, {d(0x000FFFFFFFFFFFFF), -1022}});
}

TEST(Log10, KnownResults) {
  expect_cases(VM(sLog10), {{2, f(0x3E9A209B)},
                            {FLT_MAX, f(0x421A209B)},
                            {f(0x007FFFFF), f(0xC217B818)},
                            {FLT_TRUE_MIN, f(0xC23369F4)}});
  // Each power of ten here is exact in float, even 1e10, since 5^10 fits in 24 bits; whole results
  // can therefore be demanded. EP misses them slightly, giving 1 - 89 · 2^-24 for 10.
  expect_cases(VM(sLog10), {{10, 1}, {100, 2}, {1000, 3}, {1e10, 10}, {FLT_MIN, f(0xC217B818)}},
               kNotEP);
  expect_cases(
      VM(sLog10),
      {{10, f(0x3F7FFFA7)}, {100, f(0x3FFFFFFA)}, {1000, f(0x40400001)}, {FLT_MIN, f(0xC217B819)}},
      kOnlyEP);

  expect_cases(VM(dLog10), {{10, 1},
                            {100, 2},
                            {1000, 3},
                            {2, d(0x3FD34413509F79FF)},
                            {3, d(0x3FDE8927964FD5FD)},
                            {M_E, M_LOG10E},
                            {DBL_MAX, d(0x40734413509F79FF)},
                            {DBL_MIN, d(0xC0733A7146F72A42)},
                            {d(0x000FFFFFFFFFFFFF), d(0xC0733A7146F72A42)},
                            {DBL_TRUE_MIN, d(0xC07434E6420F4374)}});
  // The double 0.1 is a little above a tenth, but its logarithm still rounds to -1. HA must
  // deliver that, while LA and EP stop one ulp away.
  expect_cases(VM(dLog10), {{0.1, -1}, {1e-300, -300}}, kOnlyHA);
  expect_cases(VM(dLog10), {{0.1, d(0xBFEFFFFFFFFFFFFF)}, {1e-300, d(0xC072C00000000001)}},
               {.ha = false});
}

TEST(Log1p, SpecialValues) {
  for (const auto& [log1p, tiny] : {std::pair{VM(sLog1p), 0x1p-140}, {VM(dLog1p), 0x1p-1060}}) {
    expect_cases(log1p, {{0.0, 0.0},
                         {-0.0, -0.0},
                         {tiny, tiny},
                         {-tiny, -tiny},
                         {kInf, kInf},
                         {f(0x7FA00000), f(0x7FE00000)},
                         {-1, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                         {-2, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                         {-kInf, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag}});
    // Flushing yields a zero with the argument's sign and no error, unlike Ln, where a flushed
    // argument meets the pole.
    expect_cases(log1p, {{tiny, 0.0}, {-tiny, -0.0}}, {.mode = ARQ_FLUSH_ON});
  }
}

TEST(Log1p, KnownResults) {
  // The float just above -1 makes 1 + x equal to 2^-24, so the result is -24 ln 2, about -16.6355.
  // The pairs around 2^118 and 2^127 are neighbouring floats that must share a result.
  expect_cases(VM(sLog1p), {{1, f(0x3F317218)},
                            {-0.5, f(0xBF317218)},
                            {f(0xBF7FFFFF), f(0xC1851592)},
                            {0x1p118, f(0x42A3952E)},
                            {f(0x7A800001), f(0x42A3952E)},
                            {f(0x7EFFFFFF), f(0x42B00F34)},
                            {0x1p127, f(0x42B00F34)},
                            {FLT_MAX, f(0x42B17218)}});
  expect_cases(VM(sLog1p), {{0.5, f(0x3ECF9920)}, {10, f(0x4019771E)}, {0x1p-24, 0x1p-24}},
               kOnlyLA);
  // The exact result for 2^-24 is about 2^-24 - 2^-49, almost midway between 2^-24 and the float
  // below it, so LA and HA fall on different sides.
  expect_cases(VM(sLog1p), {{0.5, f(0x3ECF991F)}, {10, f(0x4019771E)}, {0x1p-24, f(0x337FFFFF)}},
               kOnlyHA);
  expect_cases(VM(sLog1p),
               {{0.5, f(0x3ECF955C)}, {10, f(0x40197721)}, {f(0x3FDBF0A9), f(0x3F80006E)}},
               kOnlyEP);
  // Here 1 + x is exactly 2^-53 and 2^-52, giving -53 ln 2 and -52 ln 2.
  expect_cases(VM(dLog1p), {{-1 + 0x1p-53, -36.7368005696771},
                            {-1 + 0x1p-52, -36.04365338911715},
                            {DBL_MAX, 709.782712893384}});
}

TEST(Logb, SpecialValues) {
  for (const auto& [logb, exponent] : {std::pair{VM(sLogb), -140.0}, {VM(dLogb), -1060.0}}) {
    // With a significand of 1.75, between 1 and 2, the expected result is the exponent itself,
    // although the number is subnormal.
    const double subnormal = std::ldexp(1.75, exponent);
    // The sign is ignored, so -Inf gives +Inf and a NaN loses its sign bit as well as turning
    // quiet. The exponent is rounded down: 0.75 is 1.5 · 2^-1 and gives -1. Zero reports a domain
    // error here, not the singularity of the other logarithms, though the flag is still
    // divide-by-zero.
    expect_cases(logb, {{-1.5, 0.0},
                        {0.75, -1},
                        {-8, 3},
                        {-subnormal, exponent},
                        {kInf, kInf},
                        {-kInf, kInf},
                        {f(0xFFA00001), f(0x7FE00001)},
                        {0.0, -kInf, ARQ_DOMAIN_ERROR, kDivideByZeroFlag},
                        {-0.0, -kInf, ARQ_DOMAIN_ERROR}});
    expect_cases(logb, {{subnormal, -kInf, ARQ_DOMAIN_ERROR}}, {.mode = ARQ_FLUSH_ON});
  }
}

}  // namespace
}  // namespace zeb::test
