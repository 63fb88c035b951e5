// Multiple imputation: its EM estimate, its draws of values and its draws of parameters.
#include <algorithm>
#include <optional>

#include "simd/lanes.h"
#include "stats/covariance/matrix.h"
#include "support/stated_figures.h"
#include "zeb/rng.h"

namespace zeb::test {
namespace {

constexpr Routine kMissing = {_qlxsSSMissingValues, _qlxdSSMissingValues};

template <class T>
constexpr T kMark = -std::numeric_limits<T>::quiet_NaN();

template <class T>
Sample<T> with_gaps(Sample<T> sample, auto is_missing) {
  for (i64 k = 0; k < sample.n * sample.p; ++k) {
    if (is_missing(k / sample.p, k % sample.p)) sample.cells[k] = kMark<T>;
  }
  return sample;
}

// Observations miss nothing, everything, one variable, about half of them, or two thirds.
bool in_five_patterns(i64 i, i64 j) {
  const bool missing[] = {false, i % 50 == 1, j == 0, j % 2 == 1, j % 3 != 2};
  return missing[i % 5];
}

// The means, then the upper triangle by rows.
Vector as_estimate(const Normal& normal) {
  Vector values = normal.mean;
  for (const Float80 value : normal.covariance.stored(kUpper)) values.push_back(value);
  return values;
}

template <class T>
struct Imputation : Task<T> {
  Imputation(const Sample<T>& sample, i64 imputations, i64 steps, i64 layout = kByObservation)
      : Task<T>(sample, layout, layout == kByVariable) {
    ask_imputations(*this, sample, imputations, steps);
  }

  void start_at(const Normal& normal) {
    const Vector start = as_estimate(normal);
    this->set_integers(QLX_SS_ID_MISSING_START_SIZE, {std::ssize(start)});
    this->set_reals(QLX_SS_ID_MISSING_START, {start.begin(), start.end()});
  }

  void set_prior(const std::vector<T>& prior) {
    this->set_integers(QLX_SS_ID_MISSING_PRIOR_SIZE, {std::ssize(prior)});
    this->set_reals(QLX_SS_ID_MISSING_PRIOR, prior);
  }

  std::vector<T>& parameters() { return (*this)[QLX_SS_ID_MISSING_PARAMS]; }
  std::vector<T>& values() { return (*this)[QLX_SS_ID_MISSING_VALUES]; }
  std::vector<T>& estimates() { return (*this)[QLX_SS_ID_MISSING_ESTIMATES]; }
  QlxStatus run() { return this->compute(kMissing, 0, QLX_SS_METHOD_IMPUTATION); }

  // A prior with a negative scale stops the chain at once, and the result of EM stays in view.
  std::vector<T> em_estimate(i64 p) {
    set_prior(std::vector<T>(p * (p + 3) / 2 + 2, -1e9));
    EXPECT_EQ(run(), QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE);
    return estimates();
  }
};

// One iteration, with the missing values of each observation conditioned on its others in turn.
template <class T>
Normal em_step(Sample<T> sample, const Normal& start) {
  const i64 p = sample.p;
  Vector uncertainty(p * p);
  for (i64 i = 0; i < sample.n; ++i) {
    Normal rest = start;
    for (i64 j = 0; j < p; ++j) {
      if (!std::isnan(sample(i, j))) rest.observe(j, sample(i, j));
    }
    for (i64 j = 0; j < p; ++j) sample(i, j) = T(rest.mean[j]);
    for (i64 k = 0; k < p * p; ++k) uncertainty[k] += rest.covariance.cells[k];
  }
  const Moments moments(sample, [](i64) { return 1; });
  return {moments.mean, Matrix::of(p, [&](i64 j, i64 k) {
            return (moments.scatter(j, k) + uncertainty[j * p + k]) / sample.n;
          })};
}

template <class T>
class Missing : public testing::Test {};
TYPED_TEST_SUITE(Missing, Reals);

// From 11 variables on some products go through BLAS, and from 65 on a mask has two words.
TYPED_TEST(Missing, OneEmIteration) {
  using T = TypeParam;
  for (const i64 p : {1, 4, 13, 66}) {
    SCOPED_TRACE(p);
    const auto gaps = [](i64 i, i64 j) { return in_five_patterns(i, j) || (i == 5 && j == 65); };
    const Sample<T> sample = with_gaps(normal_sample<T>(p, 80), gaps);
    Imputation<T> task(sample, 1, 1, kLayouts[p % 2]);
    task.start_at(Normal::example(p));
    task.parameters()[0] = 1;
    expect_near(task.em_estimate(p), as_estimate(em_step(sample, Normal::example(p))),
                200 * kEpsilon<T>);
  }
}

// With the first variable complete, the likelihood factors into its own and that of a regression
// over the complete pairs. There are enough of each pattern for several blocks.
TEST(Missing, EmReachesTheMaximumOfTheLikelihood) {
  const Sample<double> full = normal_sample<double>(2, 280'000);
  const auto lost = [&](i64 i) { return full(i, 0) > 0; };
  const Moments all(full, [](i64) { return 1; }), pairs(full, [&](i64 i) { return !lost(i); });
  const Float80 variance = all.scatter(0, 0) / all.total,
                slope = pairs.scatter(0, 1) / pairs.scatter(0, 0);
  const Vector expected = {all.mean[0], pairs.mean[1] + slope * (all.mean[0] - pairs.mean[0]),
                           variance, slope * variance,
                           pairs.scatter.given(0)(1, 1) / pairs.total + slope * slope * variance};

  Imputation<double> task(with_gaps(full, [&](i64 i, i64 j) { return j == 1 && lost(i); }), 1, 1);
  task.parameters()[0] = 1000;
  task.parameters()[2] = 1e-7;
  expect_near(task.em_estimate(2), expected, 1e-5);
  const Sample<double> completed = {2, full.n, task[QLX_SS_ID_DATA], {}};
  expect_near(Moments(completed, [](i64) { return 1; }).scatter_over(full.n).stored(kUpper),
              Vector(expected.begin() + 2, expected.end()), 0.03);
}

// From 21 variables on some products go through BLAS, and from 42 on the regression can.
TYPED_TEST(Missing, RecoversKnownMoments) {
  using T = TypeParam;
  for (const i64 p : {1, 3, 44}) {
    SCOPED_TRACE(p);
    const Sample<T> sample = with_gaps(normal_sample<T>(p, 6000), in_five_patterns);
    Imputation<T> task(sample, 1, 2);
    ASSERT_EQ(task.run(), QLX_SS_OK);
    const Moments moments(Sample<T>{p, sample.n, task[QLX_SS_ID_DATA], {}}, [](i64) { return 1; });
    const Vector truth = as_estimate(Normal::example(p));
    const Vector completed = as_estimate({moments.mean, moments.scatter_over(sample.n)});
    expect_near(completed, truth, 0.35);
    expect_near(task.estimates(), completed, 0.25, truth.size());
  }
}

// The noise is that of MCG59 from the seed 2^50 + 1, and a draw of one variance is a sum of squares
// over a chi-square variate.
TEST(Missing, TheChainFeedsEachPosteriorBack) {
  constexpr i64 n = 4;
  Imputation<double> task(Sample<double>::of({1, kMark<double>, 2, 6}), 2, 2);
  task.start_at({{3}, {1, {14.0L / 3}}});
  task.set_prior({10, 2, 5.9, 3});
  ASSERT_EQ(task.run(), QLX_SS_OK);

  const u32 seed[] = {1, 0x40000};
  StreamState* stream;
  ASSERT_EQ(__qlxNewStreamEx(&stream, QLX_BRNG_MCG59, 2, seed), QLX_SS_OK);
  const auto normal = [&] {
    double z;
    _qlxdRngGaussian(QLX_GAUSSIAN_INVERSE, stream, 1, &z, 0, 1);
    return z;
  };
  double mean = 3, variance = 14.0 / 3, mu = 10, kappa = 2, nu = 5, lambda = 3;
  for (int step = 0; step < 4; ++step) {
    const double x = mean + std::sqrt(variance) * normal(), average = (9 + x) / n;
    lambda +=
        41 + x * x - n * average * average + std::pow(average - mu, 2) * kappa * n / (kappa + n);
    mu = (kappa * mu + n * average) / (kappa + n);
    kappa += n;
    nu += n;
    double chi_square = 0;
    for (int k = 0; k < nu; ++k) chi_square += std::pow(normal(), 2);
    variance = lambda / chi_square;
    mean = mu + std::sqrt(variance / kappa) * normal();
    expect_near(task.estimates(), Vector{mean, variance}, 1e-11, 2 * step);
    if (step % 2 == 1) expect_near(task.values(), Vector{x}, 1e-11, step / 2);
  }
  __qlxDeleteStream(&stream);
}

// A scale of 2^80 swamps the data, so that the variance drawn is 2^80 / U², with U a chi variate
// of the prior's degrees and the four observations': after the one imputed, the root of that many
// squared normal variates added in turn, up to 2^20 of them, and beyond that the root of twice a
// gamma variate, so that a prior of any degrees costs as little. Degrees of 2^31 took a minute.
TYPED_TEST(Missing, AChiVariateAddsItsSquaresInTurnOrIsAGammaVariate) {
  using T = TypeParam;
  for (const double prior_degrees : {2000.0, 0x1p20 - 4, 0x1p20 - 3, 0x1p31, 0x1p62}) {
    Imputation<T> task(Sample<T>::of({1, kMark<T>, 2, 6}), 1, 1);
    task.set_prior({0, 0, T(prior_degrees), 0x1p80});
    ASSERT_EQ(task.run(), QLX_SS_OK);

    const double degrees = prior_degrees + 4;
    const bool by_squares = degrees <= 0x1p20;
    const u32 seed[] = {1, 0x40000};
    StreamState* stream;
    ASSERT_EQ(__qlxNewStreamEx(&stream, QLX_BRNG_MCG59, 2, seed), QLX_SS_OK);
    std::vector<T> normals(by_squares ? 1 + i64(degrees) : 1);
    const auto gaussian = for_type<T>(_qlxsRngGaussian, _qlxdRngGaussian);
    ASSERT_EQ(gaussian(QLX_GAUSSIAN_INVERSE, stream, i32(normals.size()), normals.data(), 0, 1), 0);
    T squares = 0;
    if (by_squares) {
      for (auto z = normals.begin() + 1; z != normals.end(); ++z) squares += *z * *z;
    } else {
      const auto gamma = for_type<T>(_qlxsRngGamma, _qlxdRngGamma);
      ASSERT_EQ(gamma(QLX_METHOD_DEFAULT, stream, 1, &squares, T(degrees / 2), 0, 2), 0);
    }
    __qlxDeleteStream(&stream);

    const T factor = T(0x1p40) * (1 / std::sqrt(squares));
    EXPECT_EQ(task.estimates()[1], factor * factor) << prior_degrees;
    EXPECT_NEAR(squares / degrees, 1, 8 / std::sqrt(degrees)) << prior_degrees;
  }
}

// The inverse of as_estimate.
template <class T>
Normal from_estimate(i64 p, const T* block) {
  Matrix covariance = Matrix::of(p, [](i64, i64) { return 0; });
  for (i64 j = 0, at = p; j < p; ++j) {
    for (i64 k = j; k < p; ++k, ++at)
      covariance.cells[j * p + k] = covariance.cells[k * p + j] = block[at];
  }
  return {{block, block + p}, covariance};
}

// A step draws a normal variate for each missing value, and then Σ (ν - k) for the diagonal of the
// Bartlett factor, p(p - 1)/2 above it and p for the mean: p (ν + 1) in all, with ν = ν₀ + t n at
// the t-th step. Each step's first draw is found in the stream by the noise of the values it
// imputed, given the parameters of the step before.
TYPED_TEST(Missing, AStepTakesAVariateForEachValueAndPTimesNuPlusOne) {
  using T = TypeParam;
  constexpr i64 n = 12, kSteps = 5;
  const auto first_missing = [](i64 i, i64 j) { return j == 0 && i % 4 == 1; };
  for (const auto& [p, prior_degrees] : {std::pair{2, 0}, {3, 0}, {2, 9}}) {
    SCOPED_TRACE(testing::Message() << p << " variables, prior degrees " << prior_degrees);
    const Sample<T> sample = with_gaps(normal_sample<T>(p, n), first_missing);
    const i64 missing = n / 4;
    std::vector<T> prior(p * (p + 3) / 2 + 2, 0);
    prior[p + 1] = T(prior_degrees);
    for (i64 j = 0, at = p + 2; j < p; at += p - j++) prior[at] = 1;
    Imputation<T> em(sample, kSteps, 1), chain(sample, kSteps, 1);
    const std::vector<T> start = em.em_estimate(p);
    if (prior_degrees) chain.set_prior(prior);
    ASSERT_EQ(chain.run(), QLX_SS_OK);

    const u32 seed[] = {1, 0x40000};
    StreamState* stream;
    ASSERT_EQ(__qlxNewStreamEx(&stream, QLX_BRNG_MCG59, 2, seed), QLX_SS_OK);
    std::vector<T> normals(4000);
    const auto gaussian = for_type<T>(_qlxsRngGaussian, _qlxdRngGaussian);
    ASSERT_EQ(gaussian(QLX_GAUSSIAN_INVERSE, stream, i32(normals.size()), normals.data(), 0, 1), 0);
    __qlxDeleteStream(&stream);

    const i64 block = p * (p + 3) / 2;
    std::vector<i64> found, expected;
    for (i64 step = 0, at = 0, nu = std::max<i64>(p, prior_degrees); step < kSteps; ++step) {
      const T* parameters = step == 0 ? start.data() : &chain.estimates()[(step - 1) * block];
      std::vector<Float80> noise;
      for (i64 i = 1; i < n; i += 4) {
        Normal given = from_estimate(p, parameters);
        for (i64 j = 1; j < p; ++j) given.observe(j, sample(i, j));
        const T value = chain.values()[step * missing + noise.size()];
        noise.push_back((value - given.mean[0]) / std::sqrt(given.covariance(0, 0)));
      }
      const auto matches = [&](i64 first) {
        for (size_t k = 0; k < noise.size(); ++k) {
          if (std::abs(normals[first + k] - noise[k]) >
              1e3 * kEpsilon<T> * (1 + std::abs(noise[k])))
            return false;
        }
        return true;
      };
      i64 first = 0;
      while (first + missing < std::ssize(normals) && !matches(first)) ++first;
      found.push_back(first);
      expected.push_back(at);
      nu += n;
      at += missing + p * (nu + 1);
    }
    EXPECT_EQ(found, expected);
  }
}

// Finite starts whose moments overflow: a variance or a posterior scale that comes out NaN is not
// positive definite, and no value is left missing or imputed as a NaN.
TYPED_TEST(Missing, MomentsThatOverflowAreNotPositiveDefinite) {
  using T = TypeParam;
  constexpr T kLargest = std::numeric_limits<T>::max() / 2;
  const struct {
    T mean, variance;
    QlxStatus status;
  } cases[] = {{kLargest, 0, QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE},
               {0, kLargest, QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE}};
  for (const auto& [mean, variance, status] : cases) {
    Imputation<T> task(Sample<T>::of({kMark<T>}), 1, 1);
    task.set_integers(QLX_SS_ID_MISSING_START_SIZE, {2});
    task.set_reals(QLX_SS_ID_MISSING_START, {mean, variance});
    task.set_prior({0, 1, 2, 1});
    EXPECT_EQ(task.run(), status) << mean << ", " << variance;
  }
}

// A signalling NaN with its sign set, and a quiet one without, are observed: they are not counted,
// and they spoil the moments, which leaves no variance to draw from.
TYPED_TEST(Missing, OnlyAQuietNaNWithItsSignSetIsMissing) {
  using T = TypeParam;
  constexpr Bits<T> kSignalling = Ieee<T>::kSignBit | Ieee<T>::kExponentMask | 1;
  const T signalling = from_bits(kSignalling);
  const T unsigned_quiet = std::numeric_limits<T>::quiet_NaN();
  const Sample<T> sample =
      Sample<T>::of({1, kMark<T>, signalling, 2, kMark<T>, unsigned_quiet, kMark<T>, 4});
  for (const auto& [marked, status] : {std::pair{3, QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE},
                                       {4, QLX_SS_BAD_MISSING_COUNT},
                                       {5, QLX_SS_BAD_MISSING_COUNT}}) {
    Imputation<T> task(sample, 1, 1);
    task.parameters()[4] = T(marked);
    task.set_integers(QLX_SS_ID_MISSING_VALUES_SIZE, {marked});
    EXPECT_EQ(task.run(), status) << marked;
    EXPECT_EQ(bits(task[QLX_SS_ID_DATA][2]), kSignalling);
  }
}

// A NaN that is not marked, or an infinity, in any variable of any observation, makes the estimate
// of EM a NaN, and with it the covariance of the first missing values that a step draws.
TYPED_TEST(Missing, AnUnmarkedNaNOrAnInfinityEndsWhereTheFirstMissingValuesAreDrawn) {
  using T = TypeParam;
  constexpr T kInfinity = std::numeric_limits<T>::infinity();
  const Sample<T> gapped = with_gaps(normal_sample<T>(3, 30), in_five_patterns);
  const i64 marked = std::ranges::count_if(gapped.cells, [](T x) { return x != x; });
  for (const T spoiler : {std::numeric_limits<T>::quiet_NaN(), kInfinity, -kInfinity}) {
    for (i64 k = 0; k < gapped.n * gapped.p; ++k) {
      if (gapped.cells[k] != gapped.cells[k]) continue;
      SCOPED_TRACE(testing::Message() << spoiler << " at " << k);
      Sample<T> sample = gapped;
      sample.cells[k] = spoiler;
      Imputation<T> task(sample, 1, 1);
      task.parameters()[4] = T(marked);
      task.set_integers(QLX_SS_ID_MISSING_VALUES_SIZE, {marked});
      task.add_result(QLX_SS_ID_MISSING_VALUES, marked);
      EXPECT_EQ(task.run(), QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE);
      const auto& em = task.estimates();
      EXPECT_TRUE(std::any_of(em.begin(), em.begin() + 9, [](T x) { return x != x; }));
      EXPECT_TRUE(std::ranges::all_of(task.values(), [](T x) { return x == kUntouched; }));
    }
  }
}

template <class T>
bool all_untouched(const std::vector<T>& buffer) {
  return std::ranges::all_of(buffer, [](T x) { return x == kUntouched; });
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return std::ranges::equal(a, b, [](T x, T y) { return bits(x) == bits(y); });
}

// Nothing in the data tells where a variable with no observed value lies: only a start or a prior
// of the caller's can. Without one, the call does nothing, and the data keep their marks. A start
// of another size, or a shorter prior, is ignored, as ever.
TYPED_TEST(Missing, AVariableWithNoObservedValueNeedsAStartOrAPrior) {
  using T = TypeParam;
  using Setting = void (*)(Imputation<T>&, i64 empty);
  constexpr i64 p = 4, n = 500, kBlock = p * (p + 3) / 2;
  const auto start_at_five = [](Imputation<T>& task, i64 empty) {
    Normal start = Normal::example(p);
    start.mean[empty] = 5;
    task.start_at(start);
  };
  const auto prior = [](Imputation<T>& task, i64) {
    std::vector<T> prior(kBlock + 2, 0);
    prior[p + 1] = p;
    for (i64 j = 0, at = p + 2; j < p; at += p - j++) prior[at] = 1;
    task.set_prior(prior);
  };
  const struct {
    const char* what;
    Setting setting;
    QlxStatus status;
    bool imputes_about_five = false;
  } cases[] = {
      {"nothing", [](Imputation<T>&, i64) {}, QLX_SS_NO_MISSING_START},
      {"a start of another size",
       [](Imputation<T>& task, i64) {
         task.set_integers(QLX_SS_ID_MISSING_START_SIZE, {kBlock + 1});
         task.set_reals(QLX_SS_ID_MISSING_START, std::vector<T>(kBlock + 1, 1));
       },
       QLX_SS_NO_MISSING_START},
      {"a prior one short",
       [](Imputation<T>& task, i64) { task.set_prior(std::vector<T>(kBlock + 1, 1)); },
       QLX_SS_NO_MISSING_START},
      {"a start", start_at_five, QLX_SS_OK, true},
      {"a prior", prior, QLX_SS_OK},
  };
  for (const i64 empty : {i64{0}, i64{2}, p - 1}) {
    for (const i64 layout : kLayouts) {
      const Sample<T> sample = with_gaps(normal_sample<T>(p, n), [&](i64 i, i64 j) {
        return j == empty || (i % 7 == 3 && j == (empty + 1) % p);
      });
      for (const auto& [what, setting, status, imputes_about_five] : cases) {
        SCOPED_TRACE(testing::Message() << what << ", variable " << empty << ", layout " << layout);
        Imputation<T> task(sample, 1, 2, layout);
        setting(task, empty);
        ASSERT_EQ(task.run(), status);
        if (status != QLX_SS_OK) {
          EXPECT_TRUE(all_untouched(task.values()));
          EXPECT_TRUE(all_untouched(task.estimates()));
          EXPECT_TRUE(same_bits(task[QLX_SS_ID_DATA], sample.laid_out(layout)));
          continue;
        }
        const std::vector<T>& data = task[QLX_SS_ID_DATA];
        EXPECT_TRUE(std::ranges::none_of(data, [](T x) { return x != x; }));
        if (!imputes_about_five) continue;
        Float80 sum = 0;
        for (i64 i = 0; i < n; ++i)
          sum += data[layout == kByVariable ? empty * n + i : i * p + empty];
        EXPECT_NEAR(sum / n, 5, 0.25);
      }

      // One observed value, in the last observation, is enough.
      Sample<T> observed_once = sample;
      observed_once(n - 1, empty) = 1;
      Imputation<T> task(observed_once, 1, 2, layout);
      EXPECT_EQ(task.run(), QLX_SS_OK) << "variable " << empty << ", layout " << layout;
    }
  }
}

TYPED_TEST(Missing, AnOverwhelmingPriorIsDrawnAsItStands) {
  using T = TypeParam;
  Imputation<T> task(with_gaps(normal_sample<T>(3, 20), in_five_patterns), 1, 1);
  task.set_prior({0, 1, 2, 1e18, 1e18, 4e18, 1e18, -2e18, 5e18, 3e18, 6e18});
  ASSERT_EQ(task.run(), QLX_SS_OK);
  expect_near(task.estimates(), Vector{0, 1, 2, 4, 1, -2, 5, 3, 6}, 1e-5);
}

// 200 observations of 3 standard normal variables, ten of them moved 6 in each, every seventh
// missing one value; the whole moved by c, and rounded.
template <class T>
Sample<T> far_from_zero(T c) {
  std::mt19937 engine(7);
  std::normal_distribution<double> normal;
  Sample<T> sample = {3, 200, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    for (i64 j = 0; j < sample.p; ++j)
      sample.cells.push_back(i % 7 == 2 && j == i % 3 ? kMark<T>
                                                      : T(c + normal(engine) + (i % 20 == 3) * 6));
  }
  return sample;
}

// Sums of products of data far from zero once lost the square of their digits: in double 0.4 σ of
// the imputed values at 10^7 and CONDITIONAL_NOT_POSITIVE_DEFINITE at 10^9, in float 0.6 σ at
// 1000. Moved back exactly, the same data must give the same results less c, to within the
// rounding of values near c, where EM starts at the same place beside the data. From its default
// start at zero means, as far from the data as they are from zero, it stops elsewhere within its
// tolerance.
TYPED_TEST(Missing, DataFarFromZeroGiveWhatTheyGiveMovedBack) {
  using T = TypeParam;
  const std::vector<T> moves = std::is_same_v<T, float> ? std::vector<T>{10, 100, 1e3, 1e4}
                                                        : std::vector<T>{1e3, 1e5, 1e7, 1e9};
  for (const T c : moves) {
    for (const bool default_start : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "moved by " << c << (default_start ? ", default start" : ""));
      const Sample<T> moved = far_from_zero(c);
      Sample<T> back = moved;
      for (T& value : back.cells) value -= c;  // exact, and a mark stays a mark
      Imputation<T> far(moved, 2, 10), near(back, 2, 10);
      if (!default_start) {
        const Matrix unit = Matrix::of(3, [](i64 i, i64 j) { return i == j; });
        far.start_at({{c, c, c}, unit});
        near.start_at({{0, 0, 0}, unit});
      }
      ASSERT_EQ(far.run(), QLX_SS_OK);
      ASSERT_EQ(near.run(), QLX_SS_OK);

      const double bound = default_start ? 1e-3 : 4 * kEpsilon<T> * c;
      Vector expected_values, expected_estimates;
      for (const T value : near.values()) expected_values.push_back(value + Float80(c));
      for (size_t k = 0; k < near.estimates().size(); ++k)
        expected_estimates.push_back(near.estimates()[k] + (k % 9 < 3 ? Float80(c) : 0));
      expect_near(far.values(), expected_values, bound);
      expect_near(far.estimates(), expected_estimates, bound);
    }
  }
}

// A variable that is 4 wherever it is observed. EM shrinks its variance by the share of its values
// missing, 15 %, in each iteration, and its values are drawn about 4 with what is left when EM
// stops: the nearer, the smaller the tolerance. Once the variance falls below the reciprocal of the
// largest number, as a tolerance of 1e-45 and 200 iterations let it in float, the covariance of its
// missing values counts as not positive definite. A variable that is 4 in every observation gives
// the posterior a scale of rank p - 1, unless a prior's scale has full rank.
TYPED_TEST(Missing, AVariableConstantWhereObservedIsDrawnAboutItsConstant) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const struct {
    bool every_value_observed;
    T tolerance;
    i64 em_iterations;
    QlxStatus status;
    bool prior = false;
  } cases[] = {
      {false, 0, 0, QLX_SS_OK},
      {false, T(1e-6), 0, QLX_SS_OK},
      {false, T(1e-45), 200, kFloat ? QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE : QLX_SS_OK},
      {true, 0, 0, QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE},
      {true, 0, 0, QLX_SS_OK, true},
  };
  for (const auto& [every_value_observed, tolerance, em_iterations, status, prior] : cases) {
    SCOPED_TRACE(testing::Message() << (every_value_observed ? "every value observed, " : "")
                                    << (prior ? "a prior, " : "") << "tolerance " << tolerance);
    Sample<T> sample = far_from_zero(T{0});
    for (i64 i = 0; i < sample.n; ++i)
      sample(i, 1) = i % 20 < 3 && !every_value_observed ? kMark<T> : 4;
    Imputation<T> task(sample, 2, 10), em(sample, 2, 10);
    for (Imputation<T>* each : {&task, &em}) {
      each->parameters()[0] = T(em_iterations);
      each->parameters()[2] = tolerance;
    }
    if (prior) task.set_prior({0, 0, 0, 0, 3, 1, 0, 0, 1, 0, 1});
    ASSERT_EQ(task.run(), status);
    if (prior || status == QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE) continue;
    const T em_variance = em.em_estimate(3)[6];
    if (every_value_observed) {
      EXPECT_EQ(em_variance, 0);
      continue;
    }
    EXPECT_LE(em_variance, 2 * (tolerance > 0 ? tolerance : T(0.001)));
    const std::vector<T>& data = task[QLX_SS_ID_DATA];
    for (i64 i = 0; i < sample.n; i += 20) {
      for (i64 k = i; k < i + 3; ++k) EXPECT_NEAR(data[k * 3 + 1], 4, 6 * std::sqrt(em_variance));
    }
  }
}

// 200 observations of 3 normal variables, every fifth moved 6 in each, with the second 4 wherever
// it is observed and missing at the observations listed.
template <class T>
Sample<T> constant_but_at(const std::vector<i64>& missing) {
  std::mt19937 engine(7);
  std::normal_distribution<double> normal;
  Sample<T> sample = {3, 200, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    for (i64 j = 0; j < sample.p; ++j) sample.cells.push_back(T(normal(engine) + (i % 5 == 0) * 6));
    sample(i, 1) = 4;
  }
  for (const i64 i : missing) sample(i, 1) = kMark<T>;
  return sample;
}

// Where m values are missing: spread evenly over all observations, over those not moved, or over
// the moved ones.
enum class Among { kAll, kUnmoved, kMoved };
std::vector<i64> missing_among(Among among, i64 m) {
  std::vector<i64> rows;
  for (i64 k = 0; k < m; ++k) {
    const i64 unmoved = k * 160 / m;
    rows.push_back(among == Among::kAll       ? k * 200 / m
                   : among == Among::kUnmoved ? unmoved / 4 * 5 + unmoved % 4 + 1
                                              : k * 40 / m * 5);
  }
  return rows;
}

// EM converges slowly where the missing values lie on outlying observations: the variable's slope
// on the others is there what the imputed values make it, so that its changes shrink by little
// in each iteration, and the default iterations may end before the tolerance is met, leaving the
// values well off the constant. The guide's figures, one imputation from the default start, in
// both layouts; each is the worst of the run to its last digit.
TYPED_TEST(Missing, EmSettlesSlowlyWhereTheMissingValuesLieOnOutlyingObservations) {
  using T = TypeParam;
  const std::vector<double> spread = stated_on_page(
      "docs/statistics.md",
      "one imputation after {} steps from the default start gives values within {} of 4 for m "
      "from {} to {}, and within {} for m = {}, half of the values missing");
  const std::vector<double> moved = stated_on_page(
      "docs/statistics.md",
      "With m = {}, every missing value on a moved observation, EM's {} iterations end without "
      "meeting its tolerance and the values lie {} to {} below 4; given {} iterations it meets "
      "the tolerance and they lie {} to {} below");
  const std::vector<double> header = stated_in_header(
      "stats.h", "measures a case: at most {} off after {} iterations, {} after {})");
  EXPECT_EQ(header, (std::vector{moved[3], moved[1], moved[6], moved[4]}));
  const i64 steps = i64(spread[0]);
  // The values' least and greatest distance from 4, in every layout, with success.
  const auto distances = [&](i64 m, i64 em_iterations) {
    std::pair<double, double> range = {INFINITY, 0};
    for (const i64 layout : kLayouts) {
      Imputation<T> task(constant_but_at<T>(missing_among(Among::kAll, m)), 1, steps, layout);
      task.parameters()[0] = T(em_iterations);
      EXPECT_EQ(task.run(), QLX_SS_OK) << m;
      for (const T value : task.values()) {
        range.first = std::min(range.first, std::abs(double(value) - 4));
        range.second = std::max(range.second, std::abs(double(value) - 4));
      }
    }
    return range;
  };
  // Measured at most the figure, and more than the figure less a unit of its last digit.
  const auto expect_figure = [](double measured, double figure, double digit) {
    EXPECT_LE(measured, figure);
    EXPECT_GT(measured, figure - digit) << "the page's " << figure << " is not the run's";
  };

  double worst = 0;
  for (i64 m = i64(spread[2]); m <= i64(spread[3]); ++m)
    worst = std::max(worst, distances(m, 0).second);
  expect_figure(worst, spread[1], 1e-4);
  expect_figure(distances(i64(spread[5]), 0).second, spread[4], 1e-3);

  const i64 m = i64(moved[0]);
  EXPECT_EQ(missing_among(Among::kAll, m), missing_among(Among::kMoved, m));
  const auto em_estimate = [&](i64 em_iterations) {
    Imputation<T> em(constant_but_at<T>(missing_among(Among::kAll, m)), 1, steps);
    em.parameters()[0] = T(em_iterations);
    return em.em_estimate(3);
  };
  const i64 few = i64(moved[1]), many = i64(moved[4]);
  EXPECT_NE(em_estimate(few), em_estimate(few + 1)) << "the tolerance is met";
  EXPECT_EQ(em_estimate(many), em_estimate(2 * many)) << "the tolerance is not met";
  for (const auto& [em_iterations, nearest, furthest] :
       {std::tuple{few, moved[2], moved[3]}, {many, moved[5], moved[6]}}) {
    const auto [least, most] = distances(m, em_iterations);
    const double digit = nearest < 0.1 ? 1e-3 : 1e-2;
    EXPECT_GE(least, nearest);
    EXPECT_LT(least, nearest + digit) << "the page's " << nearest << " is not the run's";
    expect_figure(most, furthest, digit);
  }
}

// In float, once EM has taken the variance of a variable constant where observed below the
// reciprocal of the largest float, the covariance of its missing values counts as not positive
// definite. 50 iterations that run to the end, with a tolerance never met, go that far where up to
// a sixth of the variable is missing on ordinary observations, and a twelfth on outlying ones, as
// the guide says; with the default tolerance EM stops before, and in double 50 iterations stop
// well above the least double.
TYPED_TEST(Missing, FiftyIterationsTakeAFloatVarianceBelowTheLeastWhereFewAreMissing) {
  using T = TypeParam;
  const std::vector<double> stated = stated_on_page(
      "docs/statistics.md",
      "where {} or fewer of the 200 values are missing on observations that are not moved, or {} "
      "or fewer all on moved ones, a sixth and a twelfth of the variable, and between the two "
      "where they lie on both; there EM may also take it to the least subnormal number, which "
      "leaves the posterior's scale singular, `QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE` ({} values "
      "spread evenly)");
  // One imputation of 10 steps after EM, the tolerance the least positive number where it is never
  // to be met.
  const auto status = [](Among among, i64 m, bool never_met) {
    Imputation<T> task(constant_but_at<T>(missing_among(among, m)), 1, 10);
    if (never_met) task.parameters()[2] = std::numeric_limits<T>::denorm_min();
    return task.run();
  };
  for (const auto& [among, most] :
       {std::pair{Among::kUnmoved, i64(stated[0])}, {Among::kMoved, i64(stated[1])}}) {
    for (const i64 m : {i64{1}, most, most + 1}) {
      SCOPED_TRACE(testing::Message()
                   << m << (among == Among::kMoved ? " on moved observations" : ""));
      EXPECT_EQ(status(among, m, true),
                kIsFloat<T> && m <= most ? QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE : QLX_SS_OK);
      EXPECT_EQ(status(among, m, false), QLX_SS_OK);
    }
  }
  EXPECT_EQ(status(Among::kAll, i64(stated[2]), true),
            kIsFloat<T> ? QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE : QLX_SS_OK);
}

TYPED_TEST(Missing, DeliversTheSameValuesInEitherLayoutAndIntoTheData) {
  using T = TypeParam;
  const Sample<T> sample = with_gaps(normal_sample<T>(3, 60), in_five_patterns);
  Imputation<T> task(sample, 2, 3), transposed(sample, 2, 3, kByVariable), bare(sample, 2, 3);
  bare->mvBuf2N = bare->mvBuf2 = nullptr;
  for (auto* each : {&task, &transposed, &bare}) ASSERT_EQ(each->run(), QLX_SS_OK);
  EXPECT_EQ(transposed.values(), task.values());
  EXPECT_EQ(bare.estimates(), task.estimates());

  Sample<T> completed = sample;
  auto last = task.values().begin() + task.values().size() / 2;
  for (T& cell : completed.cells) cell = cell != cell ? *last++ : cell;
  EXPECT_EQ(task[QLX_SS_ID_DATA], completed.cells);
  EXPECT_EQ(transposed[QLX_SS_ID_DATA], completed.laid_out(kByVariable));
  EXPECT_EQ(task.run(), QLX_SS_BAD_MISSING_COUNT);
}

TEST(Missing, WhatIsInvalidOrIncompleteTakesItsDefault) {
  const auto sample = with_gaps(normal_sample<double>(2, 20), in_five_patterns);
  const auto values = [&](auto change) {
    Imputation<double> task(sample, 1, 30);
    change(task);
    EXPECT_EQ(task.run(), QLX_SS_OK);
    return task.values();
  };
  const auto usual =
      values([](auto& task) { task.parameters()[0] = 50, task.parameters()[2] = 0.001; });
  for (const double odd : {0.0, -3.0, 1e30, double{NAN}})
    EXPECT_EQ(values([&](auto& task) { task.parameters()[0] = task.parameters()[1] = odd; }),
              usual);
  EXPECT_EQ(values([](auto& task) { task.parameters()[3] = 1.9; }), usual);
  EXPECT_EQ(values([](auto& task) { task.start_at(Normal::example(1)); }), usual);
  EXPECT_EQ(values(with_integer<QLX_SS_ID_MISSING_START_SIZE, 5>), usual);
  EXPECT_EQ(values(with_integer<QLX_SS_ID_MISSING_ESTIMATES_SIZE, 0>), usual);
  EXPECT_EQ(values([](auto& task) { task.set_prior({1, 1, 1, 9, 1, 0}); }), usual);
  EXPECT_EQ(values([](auto& task) { task.set_prior({1, 1, -1, NAN, 0, 0, 0}); }), usual);
}

// The values are asked for by their array and its size together, of m·M exactly; the estimates by
// their array and a size that is not 0, of m·D·p(p+3)/2 exactly; the call needs one or the other.
// A refused call writes nothing.
TYPED_TEST(Missing, TheOutputsSizesSayWhatIsWritten) {
  using T = TypeParam;
  constexpr i64 kValues = 4, kEstimates = 20;  // 2 missing of 2 variables, 2 imputations of 2 steps
  const auto sample = with_gaps(normal_sample<T>(2, 9), [](i64 i, i64 j) { return i == j; });
  struct Output {
    bool array;
    std::optional<i64> size;
  };
  const struct {
    const char* what;
    Output values, estimates;
    QlxStatus status;
    bool values_written = false, estimates_written = false;
  } cases[] = {
      {"both", {true, kValues}, {true, kEstimates}, QLX_SS_OK, true, true},
      {"estimates alone", {false, {}}, {true, kEstimates}, QLX_SS_OK, false, true},
      {"values alone", {true, kValues}, {false, {}}, QLX_SS_OK, true, false},
      {"neither", {false, {}}, {false, {}}, QLX_SS_NO_MISSING_OUTPUT},
      {"a values size without its array",
       {false, kValues},
       {true, kEstimates},
       QLX_SS_NO_MISSING_VALUES},
      {"a values size alone", {false, kValues}, {false, {}}, QLX_SS_NO_MISSING_VALUES},
      {"values without their size", {true, {}}, {true, kEstimates}, QLX_SS_NO_MISSING_VALUES_SIZE},
      {"one value too many",
       {true, kValues + 1},
       {true, kEstimates},
       QLX_SS_BAD_MISSING_VALUES_SIZE},
      {"one value too few",
       {true, kValues - 1},
       {true, kEstimates},
       QLX_SS_BAD_MISSING_VALUES_SIZE},
      {"no room for values", {true, 0}, {true, kEstimates}, QLX_SS_BAD_MISSING_VALUES_SIZE},
      {"no room for values, and no estimates", {true, 0}, {false, {}}, QLX_SS_NO_MISSING_OUTPUT},
      {"no room for estimates", {true, kValues}, {true, 0}, QLX_SS_OK, true, false},
      {"no room for estimates, and no values", {false, {}}, {true, 0}, QLX_SS_NO_MISSING_OUTPUT},
      {"estimates without their size", {true, kValues}, {true, {}}, QLX_SS_OK, true, false},
      {"an estimates size without its array",
       {true, kValues},
       {false, kEstimates},
       QLX_SS_OK,
       true,
       false},
      {"one estimate too many",
       {true, kValues},
       {true, kEstimates + 1},
       QLX_SS_BAD_MISSING_ESTIMATES_SIZE},
  };
  const auto ask = [](Imputation<T>& task, int id, Output output, const void*& size, void*& array) {
    if (output.size) task.set_integers(id, {*output.size});
    if (!output.size) size = nullptr;
    if (!output.array) array = nullptr;
  };
  for (const auto& [what, values, estimates, status, values_written, estimates_written] : cases) {
    SCOPED_TRACE(what);
    Imputation<T> task(sample, 2, 2);
    ask(task, QLX_SS_ID_MISSING_VALUES_SIZE, values, task->mvBuf2N, task->mvBuf2);
    ask(task, QLX_SS_ID_MISSING_ESTIMATES_SIZE, estimates, task->mvBuf3N, task->mvBuf3);
    EXPECT_EQ(task.run(), status);
    EXPECT_EQ(!all_untouched(task.values()), values_written);
    EXPECT_EQ(!all_untouched(task.estimates()), estimates_written);
    if (status != QLX_SS_OK) {
      EXPECT_TRUE(same_bits(task[QLX_SS_ID_DATA], sample.cells));
    }
  }
}

template <int kPosition>
void set_parameter(Task<double>& task, double value) {
  task[QLX_SS_ID_MISSING_PARAMS][kPosition] = value;
}

TEST(Missing, Statuses) {
  const auto sample = with_gaps(normal_sample<double>(2, 9), [](i64 i, i64 j) { return i == j; });
  const auto complete = [&](Task<double>& task) { ask_imputations(task, sample, 2, 2); };
  const auto call = [](Task<double>& task) {
    return task.compute(kMissing, 0, QLX_SS_METHOD_IMPUTATION);
  };
  expect_statuses(
      sample, complete, call,
      {
          {with_integer<QLX_SS_ID_DIMENSION, 0>, QLX_SS_BAD_DIMENSION},
          {without<&SSTask::nObservations>, QLX_SS_BAD_COUNT},
          {without<&SSTask::x>, QLX_SS_NO_DATA},
          {without<&SSTask::xStorage>, QLX_SS_BAD_STORAGE},
          {without<&SSTask::mvParams>, QLX_SS_NO_MISSING_PARAMS},
          {without<&SSTask::mvParamN>, QLX_SS_NO_MISSING_PARAM_COUNT},
          {with_integer<QLX_SS_ID_MISSING_PARAM_COUNT, 4>, QLX_SS_BAD_MISSING_PARAM_COUNT},
          {without<&SSTask::mvBuf2>, QLX_SS_NO_MISSING_VALUES},
          {without<&SSTask::mvBuf2N>, QLX_SS_NO_MISSING_VALUES_SIZE},
          {[](auto& task) { task->mvBuf2N = task->mvBuf2 = task->mvBuf3 = nullptr; },
           QLX_SS_NO_MISSING_OUTPUT},
          {with_integer<QLX_SS_ID_COUNT, -1>, QLX_SS_BAD_MISSING_COUNT},
          {[](auto& task) { task[QLX_SS_ID_DATA][0] = NAN; }, QLX_SS_BAD_MISSING_COUNT},
          {[](auto& task) { set_parameter<4>(task, NAN); }, QLX_SS_BAD_MISSING_PARAMS},
          {[](auto& task) { set_parameter<3>(task, 0.9); }, QLX_SS_BAD_MISSING_PARAMS},
          {[](auto& task) { set_parameter<3>(task, 1e30); }, QLX_SS_BAD_MISSING_PARAMS},
          {[](auto& task) { set_parameter<3>(task, 0x1p62); }, QLX_SS_BAD_MISSING_VALUES_SIZE},
          {[](auto& task) { set_parameter<1>(task, 0x1p62); }, QLX_SS_BAD_MISSING_ESTIMATES_SIZE},
          {with_integer<QLX_SS_ID_MISSING_VALUES_SIZE, 5>, QLX_SS_BAD_MISSING_VALUES_SIZE},
          {with_integer<QLX_SS_ID_MISSING_ESTIMATES_SIZE, 21>, QLX_SS_BAD_MISSING_ESTIMATES_SIZE},
          // A constant variable, and a start that knows it.
          {[](auto& task) {
             task.set_data(Sample<double>::of({kMark<double>, kMark<double>, 1, 1}));
             task.set_integers(QLX_SS_ID_MISSING_START_SIZE, {2});
             task.set_reals(QLX_SS_ID_MISSING_START, {1, 0});
             task->mvBuf3 = nullptr;
           },
           QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE},
      });

  Imputation<double> task(sample, 1, 1);
  EXPECT_EQ(task.compute(kMissing, 0, QLX_SS_METHOD_DEFAULT), QLX_SS_BAD_METHOD);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] {
    const QlxStatus status = task.run();
    return status == QLX_NO_MEMORY ? QLX_SS_NO_MEMORY : status;  // the stream has its own status
  });
}

}  // namespace
}  // namespace zeb::test
