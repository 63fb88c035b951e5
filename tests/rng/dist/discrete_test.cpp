// What a test of fit cannot see in the discrete distributions: degenerate parameters, the ends of
// the unit interval and of the range, the cached set-ups, and the raw bits.
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "laws.h"
#include "support/allocations.h"
#include "support/distributions.h"
#include "support/stated_figures.h"
#include "zeb/numeric.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

constexpr double kLargest = INT32_MAX;

TEST(Discrete, ParametersThatLeaveNoChoice) {
  const std::pair<Draw, double> cases[] = {
      {draw_with(_qlxiRngUniform, 0, 1 << 30, (1 << 30) + 1), 1 << 30},
      {draw_with(_qlxiRngBernoulli, 0, 0), 0},
      {draw_with(_qlxiRngBernoulli, 0, 1), 1},
      {draw_with(_qlxiRngGeometric, 0, 1), 0},
      {draw_with(_qlxiRngBinomial, 0, 0, 0.5), 0},
      {draw_with(_qlxiRngBinomial, 0, 100, 0), 0},
      {draw_with(_qlxiRngBinomial, 0, 100, 1), 100},
      {draw_with(_qlxiRngHypergeometric, 0, 10, 4, 0), 0},
      {draw_with(_qlxiRngHypergeometric, 0, 10, 4, 10), 4},
      {draw_with(_qlxiRngHypergeometric, 0, 10, 10, 7), 7},
      {draw_with(_qlxiRngNegbinomial, 0, 3, 1), 0},
      {draw_with(_qlxiRngPoisson, 0, 0), 0},
      {draw_with(_qlxiRngPoisson, 1, -2), 0},
      // No law: a count or a probability outside its range.
      {draw_with(_qlxiRngBinomial, 0, -5, 0.5), 0},
      {draw_with(_qlxiRngBinomial, 0, 1000, NAN), 0},
      {draw_with(_qlxiRngHypergeometric, 0, -2, -2, -2), 0},
      {draw_with(_qlxiRngHypergeometric, 0, 10, 20, 5), 0},
      {draw_with(_qlxiRngHypergeometric, 0, 10, 5, 11), 0},
  };
  for (const auto& [draw, only] : cases) {
    Values values(5);
    EXPECT_EQ(draw_from_script(draw, {0, 1, 0.5, 1 - 0x1p-53, 0.1}, values), QLX_OK);
    EXPECT_EQ(values, Values(5, only));
  }
}

// The negative binomial stops at the largest float below 2^31, so that its large variates all lie
// on the float grid, whether the hat or the gamma mixture draws them.
TEST(Discrete, VariatesBeyondTheRangeSaturate) {
  constexpr double kLargestFloat = 0x1.fffffep30;
  const std::pair<Draw, double> cases[] = {
      {draw_with(_qlxiRngGeometric, 0, 1e-15), kLargest},
      {draw_with(_qlxiRngGeometric, 0, 1e-30), kLargest},
      {draw_with(_qlxiRngPoisson, 0, 3e9), kLargest},
      {draw_with(_qlxiRngPoisson, 0, 1e300), kLargest},
      {draw_with(_qlxiRngPoisson, 1, 3e9), kLargest},
      {draw_with(_qlxiRngPoisson, 1, 1e300), kLargest},
      {draw_with(_qlxiRngNegbinomial, 0, 1000, 1e-7), kLargestFloat},
      {draw_with(_qlxiRngNegbinomial, 0, 50, 1e-30), kLargestFloat},
  };
  for (const auto& [draw, largest] : cases) {
    EXPECT_EQ(sample(draw, Stream(QLX_BRNG_MT19937), 99), Values(99, largest));
  }
  const double means[] = {3e9, 0, -1e6, 1e300, NAN};
  EXPECT_EQ(sample(draw_with(_qlxiRngPoissonV, 0, means), Stream(QLX_BRNG_MT19937), 5),
            (Values{kLargest, 0, 0, kLargest, 0}));
}

// The far quantiles lie past the tables, where a test of fit has no variates.
TEST(Discrete, InversionFindsTheQuantile) {
  const std::pair<Draw, std::function<double(u32)>> cases[] = {
      {draw_with(_qlxiRngPoisson, 0, 26), [](u32 k) { return gsl_cdf_poisson_P(k, 26); }},
      {draw_with(_qlxiRngBinomial, 0, 2900, 0.01),
       [](u32 k) { return gsl_cdf_binomial_P(k, 0.01, 2900); }},
      {draw_with(_qlxiRngNegbinomial, 0, 0.7, 0.03),
       [](u32 k) { return gsl_cdf_negative_binomial_P(k, 0.03, 0.7); }},
      {draw_with(_qlxiRngHypergeometric, 0, 5000, 300, 400),
       [](u32 k) { return gsl_cdf_hypergeometric_P(k, 400, 4600, 300); }},
  };
  const Values uniforms = {1e-14, 1e-6, 0.3, 0.7, 1 - 1e-6, 1 - 1e-11};
  for (const auto& [draw, cdf] : cases) {
    Values quantiles;
    for (u32 k = 0; const double u : uniforms) {
      while (cdf(k) <= u) ++k;
      quantiles.push_back(k);
    }
    EXPECT_EQ(sample(draw, Scripted(uniforms), uniforms.size()), quantiles);
  }
}

// Evenly spaced uniform numbers make the counts the exact distribution, to 1 / kPoints. From a
// mean of 16 on, the fitted polynomials are ten times closer, until fixed formulas take over at
// 100.
TEST(Poisson, TheApproximationsHoldInEveryOctave) {
  constexpr size_t kPoints = 20'000;
  std::vector<float> grid;
  for (size_t i = 0; i < kPoints; ++i) grid.push_back((i + 0.5) / kPoints);
  for (double lambda = 0.04; lambda < 20'000; lambda *= 1.19) {
    const Values means(kPoints, lambda);
    for (const Draw& draw : {draw_with(_qlxiRngPoisson, QLX_POISSON_NORMAL, lambda),
                             draw_with(_qlxiRngPoissonV, 0, means.data())}) {
      Values k = sample(draw, Scripted(grid), kPoints);
      std::ranges::sort(k);
      double error = 0;
      for (size_t i = 1; i < kPoints; ++i) {
        if (k[i] == k[i - 1]) continue;
        error = std::max(error, std::abs(gsl_cdf_poisson_P(k[i - 1], lambda) - 1.0 * i / kPoints));
      }
      EXPECT_LT(error, lambda >= 16 && lambda < 100 ? 1e-4 : 1e-3) << "mean " << lambda;
    }
  }
}

TEST(Poisson, IgnoresTheAccurateFlagAndRefusesUnknownMethods) {
  const Stream stream(QLX_BRNG_MT19937);
  i32 k;
  EXPECT_EQ(_qlxiRngPoisson(word_past_methods("Poisson"), stream, 1, &k, 5), QLX_BAD_METHOD);
  EXPECT_EQ(_qlxiRngPoisson(QLX_POISSON_NORMAL | QLX_METHOD_ACCURATE, stream, 1, &k, 5), QLX_OK);
  EXPECT_EQ(__qlxGetNumChunks(stream), 0u);
}

// A uniform number equal to an entry of the table gives the entry's index below the mode, and the
// next index from the mode on. The entries are sums of f(0) = p^a and f(k) = f(k - 1) q (a + k - 1)
// / k, in this order of operations.
TEST(Negbinomial, InvertsItsTableAtItsEntries) {
  for (const auto& [a, p] : {std::pair{3.3, 0.1}, {1.3, 0.3}}) {
    const double q = 1 - p;
    const i32 mode = std::max(0, i32((a - 1) * q / p));
    double term;
    _arqdPowx_HA(1, &p, a, &term);
    Values uniforms = {term}, expected;
    for (i32 k = 1; k < mode + 64; ++k) {
      term = term * q * ((a + k) - 1) / k;
      uniforms.push_back(uniforms.back() + term);
    }
    uniforms.pop_back();  // beyond the last the walk goes on
    for (i32 k = 0; k < i32(uniforms.size()); ++k) expected.push_back(k < mode ? k : k + 1);
    EXPECT_EQ(sample(draw_with(_qlxiRngNegbinomial, 0, a, p), Scripted(uniforms), uniforms.size()),
              expected);
  }
}

// The double set-up of the hat, read at its offsets in the block, against its defining expressions
// evaluated here in the same order of operations. The points at which the ratios to the mode are
// taken all lie beyond the tables, so each ratio comes from the Stirling series. In each case the
// trapezoids' constants move by an ulp when their bases f(kr - 1) and f(kl + 1) are formed in
// another order.
TEST(Negbinomial, BuildsItsHatInTheOrderOfItsFormulas) {
  const auto stirling_remainder = [](double t) {
    return 1 / (12 * t) - 1 / (360 * (t * t * t)) + 1 / (1260 * (t * t * t * t * t));
  };
  for (const auto& [a, p] :
       {std::pair{20.0, 0x1p-23}, {50.5, 1e-6}, {10830.5, 1e-3}, {3e7, 0.01}}) {
    SCOPED_TRACE(testing::Message() << a << ", " << p);
    const Stream stream(QLX_BRNG_MT19937);
    i32 none;
    ASSERT_EQ(_qlxiRngNegbinomial(0, stream, 0, &none, a, p), QLX_OK);
    const auto* setup = static_cast<const double*>(__qlxSearchChunk(stream, 4));  // its set-up
    const double q = 1 - p, mu = (a - 1) * q / p, m = std::trunc(mu);
    const double s = __qlxdSqrt(mu / p + 0.25);
    const double xl = std::trunc(mu - 0.5 - s), xr = std::ceil(mu - 0.5 + s);
    const double cl = xl + 1 + q * (xl + a - 1) / (xl - q * (xl + a - 1));
    const double cr = xr + (xr + 1) / ((xr + 1) - q * (xr + a));
    const double kl = std::trunc(cl), kr = std::trunc(cr);
    const auto ln_weight = [&](double x) {
      return (x + 0.5) * __qlxdLn((a - 1) * q / x + q) + (a - 1) * __qlxdLn(x + a - 1) +
             stirling_remainder(x + a - 1) - stirling_remainder(x);
    };
    const auto ratio = [&](double x) {
      const double ln_ratio = ln_weight(x) - ln_weight(m);
      double r;
      _arqdExp_HA(1, &ln_ratio, &r);
      return r;
    };
    const double rl = ratio(xl), rr = ratio(xr), rkl = ratio(kl), rkr = ratio(kr);
    const double rho_l = q * (kl + a - 1) / kl, rho_r = q * (a + kr) / (kr + 1);
    const double da = rkr * kr / (q * (kr + a - 1)), db = rkl * q * (a + kl) / (kl + 1);
    const double bases[] = {rho_r, rho_l}, exponents[] = {cr - 1 - kr, cl - kl};
    double powers[2];
    _arqdPow_HA(2, bases, exponents, powers);
    const double hr = rkr * powers[0], hl = rkl * powers[1];
    const double areas[] = {xr - xl - 1, (cr - xr) * (rr / 2 + da), (xl + 1 - cl) * (rl / 2 + db),
                            -hr / __qlxdLn(rho_r), hl / __qlxdLn(rho_l)};
    double c[6] = {};
    for (int i = 0; i < 5; ++i) c[i + 1] = c[i] + areas[i];
    for (double& share : c) share /= c[5];
    const double ea = da / rr, eb = db / rl;
    const double a1 = (1 + 2 * ea) / (c[2] - c[1]), a2 = (1 + 2 * eb) / (c[3] - c[2]);
    ASSERT_EQ(setup[16 / 8], m);
    const std::pair<i32, double> fields[] = {{24, c[1]},
                                             {32, c[2]},
                                             {40, c[3]},
                                             {48, c[4]},
                                             {56, c[5]},
                                             {1088, ln_weight(m)},
                                             {1144, a1},
                                             {1152, ea * ea - a1 * c[1]},
                                             {1160, cr + ea * (cr - xr)},
                                             {1176, rr},
                                             {1200, a2},
                                             {1208, eb * eb - a2 * c[2]},
                                             {1216, cl - eb * (xl + 1 - cl)},
                                             {1232, rl},
                                             {1256, 1 / __qlxdLn(rho_r)},
                                             {1264, cr},
                                             {1272, hr / (c[4] - c[3])},
                                             {1280, 1 / __qlxdLn(rho_l)},
                                             {1288, cl},
                                             {1296, hl / (c[5] - c[4])}};
    for (const auto& [offset, expected] : fields) {
      EXPECT_EQ(setup[offset / 8], expected) << "at offset " << offset;
    }
  }
}

// As the guide says: below a p of 1e-4 and a mode of 100, and where the hat does not fit, as for a
// shape of 2 or less at any mode and the guide's laws a little less skewed, each block of up to
// 1024 variates is first a gamma mean for each and then a Poisson count of each, so that calls of
// one variate give other counts than one call of many. Rejection beyond them gives what calls of
// one variate give.
TEST(Negbinomial, TheGammaMixtureDrawsItsMeansAndThenTheirCounts) {
  constexpr i32 kCount = 1500, kBlock = 1024;
  const std::vector<double> stated =
      stated_on_page("docs/random.md",
                     "as for a = {} and p = 10⁻³, whose mode is {}; no shape or mode above 2³⁶; "
                     "and some laws a little less skewed, as for a = {} and p = 10⁻²");
  ASSERT_EQ(stated.size(), 3u);
  const struct {
    double a, p;
    bool mixed;
  } laws[] = {{1.0, 1e-5, true},       {0.5, 5e-5, true}, {1.0, 1e-8, true},
              {0.5, 1e-8, true},       {2.0, 1e-3, true}, {stated[0], 1e-3, true},
              {stated[2], 1e-2, true}, {2.0, 1e-5, true}, {3.0, 1e-3, false},
              {2.5, 1e-5, false},      {13.0, 0.1, false}};
  EXPECT_EQ(std::floor((stated[0] - 1) * (1 - 1e-3) / 1e-3), stated[1]) << "the guide's mode";
  for (const auto& [shape, probability, mixed_by_blocks] : laws) {
    const double a = shape, p = probability;
    SCOPED_TRACE(testing::Message() << "a " << a << ", p " << p);
    const Stream start(QLX_BRNG_MT19937, {11});
    // The mixture's counts, `count` of them from `first` on, into `counts`.
    const auto mix = [&](StreamState* stream, i32 first, i32 count, std::vector<i32>& counts) {
      std::vector<double> means(count);
      ASSERT_EQ(_qlxdRngGamma(0, stream, count, means.data(), a, 0, (1 - p) / p), QLX_OK);
      for (i32 k = 0; k < count; ++k) {
        ASSERT_EQ(_qlxiRngPoisson(QLX_POISSON_EXACT, stream, 1, &counts[first + k], means[k]),
                  QLX_OK);
      }
    };
    std::vector<i32> at_once(kCount), mixed(kCount), singly(kCount), mixed_singly(kCount);
    ASSERT_EQ(_qlxiRngNegbinomial(0, Stream(start), kCount, at_once.data(), a, p), QLX_OK);
    Stream by_blocks(start), one_by_one(start), mixing_one_by_one(start);
    mix(by_blocks, 0, kBlock, mixed);
    mix(by_blocks, kBlock, kCount - kBlock, mixed);
    for (i32 k = 0; k < kCount; ++k) {
      ASSERT_EQ(_qlxiRngNegbinomial(0, one_by_one, 1, &singly[k], a, p), QLX_OK);
      mix(mixing_one_by_one, k, 1, mixed_singly);
    }
    if (mixed_by_blocks) {
      EXPECT_EQ(at_once, mixed);
      EXPECT_EQ(singly, mixed_singly);
      EXPECT_NE(singly, at_once);
    } else {
      EXPECT_NE(at_once, mixed);
      EXPECT_EQ(singly, at_once);
    }
  }
}

// The two probabilities of a case are one float. In the first case their methods differ.
TEST(Binomial, NeverUsesTheSetUpOfANearbyProbability) {
  const std::tuple<i32, double, double> cases[] = {{120, 0.25, 0.25 - 1e-12},
                                                   {INT32_MAX, 1 - 2e-8, 1 - 2.9e-8}};
  for (const auto& [ntrial, before, p] : cases) {
    const Stream used(QLX_BRNG_MT19937), fresh(QLX_BRNG_MT19937);
    sample(draw_with(_qlxiRngBinomial, 0, ntrial, before), used, 0);
    const Draw draw = draw_with(_qlxiRngBinomial, 0, ntrial, p);
    EXPECT_EQ(sample(draw, used, 100), sample(draw, fresh, 100));
  }
}

TEST(Distributions, FailCleanlyWithoutMemory) {
  const double p[] = {0.25, 0.75};
  const Draw multinomial = [&](StreamState* stream, Values&) {
    i32 counts[20];
    return _qlxiRngMultinomial(0, stream, 10, counts, 5, 2, p);
  };
  for (const Draw& draw :
       {draw_with(_qlxdRngGaussian, 1, 0, 1), draw_with(_qlxsRngGamma, 0, 2, 0, 1),
        draw_with(_qlxiRngBinomial, 0, 9, 0.5), draw_with(_qlxiRngPoisson, 0, 3),
        draw_with(_qlxiRngNegbinomial, 0, 1.5, 0.001),
        draw_with(_qlxiRngHypergeometric, 0, 9, 4, 3),
        draw_with(_qlxiRngHypergeometric, 0, 900, 400, 300), multinomial}) {
    expect_clean_allocation_failures(QLX_NO_MEMORY, [&] {
      Stream stream;
      Values values(3);
      const QlxStatus status = __qlxNewStreamEx(&stream.handle, QLX_BRNG_MCG59, 0, nullptr);
      return status == QLX_OK ? draw(stream, values) : status;
    });
  }
}

// ---- Multinomial ----

using Counts = std::vector<i32>;

Counts multinomial(StreamState* stream, i32 n, i32 ntrial, const Values& p) {
  Counts r(n * p.size(), -1);
  EXPECT_EQ(_qlxiRngMultinomial(0, stream, n, r.data(), ntrial, p.size(), p.data()), QLX_OK);
  return r;
}

// Probabilities 1, 2, ..., k in proportion, which add up to `sum`.
Values rising_probabilities(i32 k, double sum) {
  Values p;
  for (i32 j = 1; j <= k; ++j) p.push_back(sum * j / (k * (k + 1) / 2));
  return p;
}

// Pearson's statistic of a vector has the mean k - 1 and a known variance. Too much or too little
// spread, wrong means and wrong correlations all move it.
void expect_multinomial_spread(const Counts& r, i32 ntrial, const Values& p, double sum) {
  const i32 k = p.size(), n = r.size() / k;
  double inverses = 0, statistic = 0;
  for (const double share : p) inverses += sum / share;
  for (i32 i = 0; i < n * k; ++i) {
    if (i % k == 0) {
      ASSERT_EQ(std::accumulate(&r[i], &r[i] + k, i64{0}), ntrial);
    }
    const double expected = ntrial * p[i % k] / sum;
    statistic += (r[i] - expected) * (r[i] - expected) / expected;
  }
  const double variance = 2 * (k - 1) + (inverses - k * k - 2 * k + 2) / ntrial;
  EXPECT_NEAR(statistic / n, k - 1, 4 * std::sqrt(variance / n));
}

TEST(Multinomial, PlacesEveryTrialWithTheRightSpread) {
  constexpr i32 kVectors = 20'000;
  const std::tuple<i32, i32, double> cases[] = {
      {2, 32, 1}, {2, 31, 0.9991}, {17, 20, 1}, {500, 6, 1.0009}, {INT32_MAX, 3, 1.0009}};
  for (const auto& [ntrial, k, sum] : cases) {
    SCOPED_TRACE(ntrial);
    const Values p = rising_probabilities(k, sum);
    const i32 n = ntrial < INT32_MAX ? kVectors : 200;
    expect_multinomial_spread(multinomial(Stream(QLX_BRNG_MT19937), n, ntrial, p), ntrial, p, sum);
  }
}

// A twister whose next few float numbers, the ones the Poisson counts are drawn from, are all the
// largest below 1.
thread_local i64 floats_near_one = 0;

QlxStatus first_near_one(StreamState* stream, i32 n, float* r, float a, float b) {
  const i32 stuck = std::min<i64>(n, floats_near_one);
  floats_near_one -= stuck;
  std::fill_n(r, stuck, std::nextafter(b, a));
  return __qlxsBRngMT19937(stream, n - stuck, r + stuck, a, b);
}

// Each vector's Poisson counts come out above ntrial as often as the distribution draws them before
// it gives up on its stream, so that every trial is then placed afresh, as a proper stream would.
// In one call, the vectors after the first are placed afresh at once.
TEST(Multinomial, TrialsPlacedAfterHopelessPoissonCountsKeepTheLaw) {
  constexpr i32 kHopelessDraws = 1000, kVectors = 2000, k = 3;
  BrngProperties row = Stream(QLX_BRNG_MT19937).row();
  row.sBRng = first_near_one;
  static const i32 brng = __qlxRegisterBrng(&row);
  ASSERT_GE(brng, 0);
  const double sum = 1.0009;
  const Values p = rising_probabilities(k, sum);
  for (const i32 ntrial : {1 << 16, (1 << 20) + 1, INT32_MAX}) {
    SCOPED_TRACE(ntrial);
    const i32 n = ntrial > 1 << 16 ? kVectors : 200;
    Stream stream(brng, {5});
    Counts r;
    for (i32 i = 0; i < n; ++i) {
      floats_near_one = kHopelessDraws * k;
      const Counts vector = multinomial(stream, 1, ntrial, p);
      ASSERT_EQ(floats_near_one, 0);
      r.insert(r.end(), vector.begin(), vector.end());
    }
    expect_multinomial_spread(r, ntrial, p, sum);
    floats_near_one = kHopelessDraws * k;
    expect_multinomial_spread(multinomial(stream, n, ntrial, p), ntrial, p, sum);
    EXPECT_EQ(floats_near_one, 0);
  }
}

TEST(Multinomial, GivesTheEndsOfTheUnitIntervalToPossibleCategories) {
  Values p(32);
  p[3] = p[20] = 0.4996;
  Counts expected(32);
  expected[3] = expected[20] = 1;
  EXPECT_EQ(multinomial(Scripted<double>({0, 1}), 1, 2, p), expected);
}

TEST(Multinomial, ChecksItsProbabilitiesAndPassesOnFailures) {
  const Scripted<float> empty({}, 0);
  i32 r[2];
  for (const Values& p : {Values{}, {-0.1, 1.1}, {NAN, 1}, {0.5, 0.498}, {0.5, 0.502}}) {
    EXPECT_EQ(_qlxiRngMultinomial(0, empty, 1, r, 5, p.size(), p.data()), QLX_BAD_PROBABILITIES);
  }
  EXPECT_EQ(multinomial(empty, 2, 0, {7, -1}), Counts(4, 0));
  EXPECT_EQ(multinomial(empty, 2, 9, {0.999}), Counts(2, 9));
  EXPECT_EQ(_qlxiRngMultinomial(0, empty, 1, r, 5, 2, Values(2, 0.5).data()), QLX_EMPTY_REFILL);
}

// ---- Bits ----

TEST(UniformBits, FullWordsComeFromTheGeneratorsThatHaveThem) {
  constexpr i32 kWords = 4100;
  const struct {
    i32 brng;
    bool has_full_words;
  } generators[] = {
      {QLX_BRNG_MCG31M1, false},  {QLX_BRNG_R250, false},   {QLX_BRNG_MRG32K3A, false},
      {QLX_BRNG_MCG59, true},     {QLX_BRNG_WH, false},     {QLX_BRNG_SOBOL, false},
      {QLX_BRNG_NIEDERR, false},  {QLX_BRNG_MT19937, true}, {QLX_BRNG_MT2203, true},
      {QLX_BRNG_SFMT19937, true}, {QLX_BRNG_ARS5, true},    {QLX_BRNG_PHILOX4X32X10, true}};
  for (Stream& stream : reproducible_streams()) {
    const BrngProperties row = stream.row();
    const BuiltInGenerator& generator = generator_of(stream.handle->brng);
    SCOPED_TRACE(generator.name);
    Words expected = Stream(stream).integers(kWords), raw(expected.size()), words(kWords);
    std::vector<u64> doubled(kWords / 2);
    EXPECT_EQ(_qlxiRngUniformBits(0, Stream(stream), kWords, raw.data()), QLX_OK);
    EXPECT_EQ(raw, expected);

    const auto entries = entries_for(generator, generators, "the generators with full words");
    if (entries.empty()) continue;
    const QlxStatus status = entries[0]->has_full_words ? QLX_OK : QLX_NO_FULL_WORDS;
    EXPECT_EQ(_qlxiRngUniformBits32(0, Stream(stream), kWords, words.data()), status);
    EXPECT_EQ(_qlxiRngUniformBits64(0, stream, kWords / 2, doubled.data()), status);
    if (status != QLX_OK) continue;
    if (row.BitCount == 59) {
      for (i32 i = 0; i < kWords; ++i) expected[i] = raw[2 * i] >> 27 | raw[2 * i + 1] << 5;
      expected.resize(kWords);
    }
    EXPECT_EQ(words, expected);
    EXPECT_EQ(std::memcmp(doubled.data(), expected.data(), kWords * sizeof(u32)), 0);
  }
}

TEST(UniformBits, ARegisteredGeneratorHasNoFullWords) {
  const BrngProperties row = Stream(QLX_BRNG_MT19937).row();
  u32 word;
  EXPECT_EQ(_qlxiRngUniformBits32(0, Stream(__qlxRegisterBrng(&row)), 1, &word), QLX_NO_FULL_WORDS);
}

}  // namespace
}  // namespace zeb::test
