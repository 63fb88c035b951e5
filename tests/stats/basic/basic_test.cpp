// The basic estimates against a two-pass computation in extended precision.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <thread>
#include <utility>

#include "stats/exact_sums.h"
#include "stats/fixture.h"
#include "stats/large/samples.h"
#include "support/stated_figures.h"
#include "support/weight_families.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr u64 kPowerSums = QLX_SS_METHOD_POWER_SUMS, kRunning = QLX_SS_METHOD_RUNNING,
              kGivenMean = QLX_SS_METHOD_GIVEN_MEAN, kFromSums = QLX_SS_METHOD_FROM_SUMS;
constexpr u64 kPassMethods[] = {kPowerSums, kRunning, kGivenMean};

struct Estimate {
  SSEstimateMask mask;
  int id;
  QlxStatus if_missing;
  SSEstimateMask rests_on;  // by any method with a pass; power sums ask more for the central sums
  int storage_id = 0;       // of a matrix
};

constexpr SSEstimateMask kRaw2 = QLX_SS_MEAN | QLX_SS_RAW2, kRaw3 = kRaw2 | QLX_SS_RAW3,
                         kRaw4 = kRaw3 | QLX_SS_RAW4;

#define ESTIMATE(name, ...) \
  { QLX_SS_##name, QLX_SS_ID_##name, QLX_SS_NO_##name, __VA_ARGS__ }
constexpr Estimate kEstimates[] = {
    ESTIMATE(MEAN, 0),
    ESTIMATE(RAW2, 0),
    ESTIMATE(RAW3, 0),
    ESTIMATE(RAW4, 0),
    ESTIMATE(CENTRAL2, kRaw2),
    ESTIMATE(CENTRAL3, kRaw3),
    ESTIMATE(CENTRAL4, kRaw4),
    ESTIMATE(COV, QLX_SS_MEAN, QLX_SS_ID_COV_STORAGE),
    ESTIMATE(COR, QLX_SS_MEAN, QLX_SS_ID_COR_STORAGE),
    ESTIMATE(KURTOSIS, kRaw4 | QLX_SS_CENTRAL2 | QLX_SS_CENTRAL4),
    ESTIMATE(SKEWNESS, kRaw3 | QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3),
    ESTIMATE(VARIATION, kRaw2 | QLX_SS_CENTRAL2),
    ESTIMATE(SUM, 0),
    ESTIMATE(RAW2_SUM, 0),
    ESTIMATE(RAW3_SUM, 0),
    ESTIMATE(RAW4_SUM, 0),
    ESTIMATE(CENTRAL2_SUM, QLX_SS_MEAN),
    ESTIMATE(CENTRAL3_SUM, QLX_SS_MEAN),
    ESTIMATE(CENTRAL4_SUM, QLX_SS_MEAN),
    ESTIMATE(CP, QLX_SS_MEAN, QLX_SS_ID_CP_STORAGE),
};
constexpr SSEstimateMask kEverything = ~SSEstimateMask{0};

SSEstimateMask buffers_needed(const Estimate& e, u64 method) {
  SSEstimateMask needed = e.mask | e.rests_on | (method == kGivenMean ? QLX_SS_MEAN : 0);
  if (method != kPowerSums) return needed;
  return needed | (e.mask == QLX_SS_CENTRAL2_SUM   ? kRaw2
                   : e.mask == QLX_SS_CENTRAL3_SUM ? kRaw3
                   : e.mask == QLX_SS_CENTRAL4_SUM ? kRaw4
                                                   : 0);
}

template <class T>
class Reference {
 public:
  explicit Reference(const Sample<T>& sample) : sample_(sample) {
    w_ = sum([](i64) { return 1; });
    w2_ = sum([&](i64 i) { return sample.weight(i); });
    for (i64 j = 0; j < sample.p; ++j) mean_.push_back(power_sum(j, 1, 0) / w_);
  }

  std::vector<T> means() const { return {mean_.begin(), mean_.end()}; }

  // Of variable j, or of the pair j, k.
  Float80 operator()(int id, i64 j, i64 k) const {
    const auto of = [&](int other) { return (*this)(other, j, j); };
    switch (id) {
      case QLX_SS_ID_SUM ... QLX_SS_ID_RAW4_SUM: return power_sum(j, id - QLX_SS_ID_SUM + 1, 0);
      case QLX_SS_ID_CENTRAL2_SUM ... QLX_SS_ID_CENTRAL4_SUM:
        return power_sum(j, id - QLX_SS_ID_CENTRAL2_SUM + 2, mean_[j]);
      case QLX_SS_ID_CP:
        return sum([&](i64 i) { return (sample_(i, j) - mean_[j]) * (sample_(i, k) - mean_[k]); });
      case QLX_SS_ID_CENTRAL2:
      case QLX_SS_ID_COV: return (*this)(QLX_SS_ID_CP, j, k) / (w_ - w2_ / w_);
      case QLX_SS_ID_COR:
        if (j == k) return of(QLX_SS_ID_COV);
        return (*this)(QLX_SS_ID_CP, j, k) /
               std::sqrt(of(QLX_SS_ID_CP) * (*this)(QLX_SS_ID_CP, k, k));
      case QLX_SS_ID_KURTOSIS:
        return of(QLX_SS_ID_CENTRAL4) / std::pow(of(QLX_SS_ID_CENTRAL2), 2) - 3;
      case QLX_SS_ID_SKEWNESS:
        return of(QLX_SS_ID_CENTRAL3) / std::pow(of(QLX_SS_ID_CENTRAL2), 1.5);
      case QLX_SS_ID_VARIATION: return std::sqrt(of(QLX_SS_ID_CENTRAL2)) / mean_[j];
      default: return of(id - QLX_SS_ID_MEAN + QLX_SS_ID_SUM) / w_;
    }
  }

  // The errors of a sum of n terms, in a sum or mean of values of about 1, with room for the digits
  // that power sums cancel. A wrong divisor, n for n - 1 say, is well outside it even in float.
  double tolerance(int id, Float80 value) const {
    const double scale = std::abs(value) + (id >= QLX_SS_ID_SUM ? w_ : 1);
    return 20 * std::sqrt(sample_.n) * std::numeric_limits<T>::epsilon() * scale;
  }

 private:
  Float80 sum(auto term) const {
    Float80 total = 0;
    for (i64 i = 0; i < sample_.n; ++i) total += Float80{sample_.weight(i)} * term(i);
    return total;
  }

  Float80 power_sum(i64 j, int order, Float80 centre) const {
    return sum([&](i64 i) { return __builtin_powil(sample_(i, j) - centre, order); });
  }

  const Sample<T>& sample_;
  Float80 w_, w2_;
  std::vector<Float80> mean_;
};

// The pairs of variables in the order of a matrix's elements.
std::vector<std::pair<i64, i64>> matrix_elements(i64 p, i64 form) {
  std::vector<std::pair<i64, i64>> elements;
  for (i64 j = 0; j < p; ++j) {
    const i64 first = form == QLX_SS_MATRIX_UPPER_PACKED ? j : 0;
    const i64 end = form == QLX_SS_MATRIX_LOWER_PACKED ? j + 1 : p;
    for (i64 k = first; k < end; ++k) elements.emplace_back(j, k);
  }
  return elements;
}

struct Setting {
  u64 method = kRunning;
  SSEstimateMask requested = kEverything, registered = kEverything;
  std::vector<i64> cuts = {};  // between chunks
  i64 layout = kByVariable, form = QLX_SS_MATRIX_FULL;
  bool wide = false, select = false;
  int threads = 1;

  bool selects(i64 j) const { return !select || j % 3 != 1; }
};

template <class T>
void register_buffers(Task<T>& task, i64 p, SSEstimateMask which, i64 form = QLX_SS_MATRIX_FULL) {
  for (const Estimate& e : kEstimates) {
    if (!(which & e.mask)) continue;
    task.add_result(e.id, e.storage_id ? matrix_elements(p, form).size() : p);
    if (e.storage_id) task.set_integers(e.storage_id, {form});
  }
}

template <class T>
void feed(Task<T>& task, const Sample<T>& sample, const Setting& s) {
  register_buffers(task, sample.p, s.registered, s.form);
  if (s.method == kGivenMean) task.set_reals(QLX_SS_ID_MEAN, Reference(sample).means());
  if (!s.cuts.empty()) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  std::vector<i64> indices;
  for (i64 j = 0; j < sample.p; ++j) indices.push_back(s.selects(j) ? -1 : i64{5} << 32);
  if (s.select) task.set_integers(QLX_SS_ID_INDICES, indices);

  for (size_t c = 0; c <= s.cuts.size(); ++c) {
    task.set_data(sample.part(c ? s.cuts[c - 1] : 0, c < s.cuts.size() ? s.cuts[c] : sample.n),
                  s.layout);
    ASSERT_EQ(task.compute(kBasic, s.requested, s.method, s.threads), QLX_SS_OK);
  }
}

template <class T>
void expect_results(Task<T>& task, const Sample<T>& sample, const Setting& s,
                    SSEstimateMask which) {
  const Reference reference(sample);
  for (const Estimate& e : kEstimates) {
    if (!(which & e.mask)) continue;
    const auto elements = matrix_elements(sample.p, s.form);
    for (size_t at = 0; at < task[e.id].size(); ++at) {
      const auto [j, k] = e.storage_id ? elements[at] : std::pair<i64, i64>(at, at);
      const bool written =
          (s.selects(j) && s.selects(k)) || (s.method == kGivenMean && e.mask == QLX_SS_MEAN);
      const Float80 want = written ? reference(e.id, j, k) : kUntouched;
      ASSERT_NEAR(task[e.id][at], want, written ? reference.tolerance(e.id, want) : 0)
          << "id " << e.id << " of " << j << ", " << k << " by method " << s.method;
    }
  }
}

template <class T>
void check(const Sample<T>& sample, const Setting& s) {
  Task<T> task(sample, s.layout, s.wide);
  feed(task, sample, s);
  expect_results(task, sample, s, s.requested);
}

template <class T>
class Basic : public testing::Test {};
TYPED_TEST_SUITE(Basic, Reals);

// Every kernel, and every way in which state gets from one chunk to the next. The first chunk has
// one observation, and so no variance.
TYPED_TEST(Basic, EachEstimateAloneWithOnlyTheBuffersItNeeds) {
  int round = 0;
  for (const u64 method : kPassMethods) {
    for (const Estimate& e : kEstimates) {
      for (int variant = 0; variant < 8; ++variant, ++round) {
        Setting s = {method, e.mask, buffers_needed(e, method)};
        if (variant & 1) s.cuts = {1, 80};
        s.layout = kLayouts[variant >> 1 & 1];
        s.form = round % 3;
        s.select = round % 5 < 2;
        s.wide = round % 7 < 3;
        SCOPED_TRACE(variant);
        check(Sample<TypeParam>::random(7, 150, variant & 4), s);
      }
    }
  }
}

// With 1200 observations of 30 variables the weighted BLAS route takes several blocks. Chunks of
// 100 observations of 40 are too short for blocks on four threads, and go to BLAS whole.
TYPED_TEST(Basic, EverythingAtOnceOnSeveralThreads) {
  for (const u64 method : kPassMethods) {
    for (int variant = 0; variant < 16; ++variant) {
      const bool many = variant & 1;
      const auto sample = Sample<TypeParam>::random(many ? 30 : 40, many ? 1200 : 200, variant & 2);
      Setting s = {method};
      s.layout = kLayouts[variant >> 2 & 1];
      s.form = variant % 3;
      s.threads = variant & 8 || !many ? 4 : 1;
      if (variant & 8) s.cuts = {sample.n / 2};
      SCOPED_TRACE(variant);
      check(sample, s);
    }
  }
}

TYPED_TEST(Basic, AnUnrequestedBufferThatCarriesStateEndsInItsFinalForm) {
  const auto sample = Sample<TypeParam>::random(3, 100);
  for (const bool select : {false, true}) {
    Setting s = {kRunning, QLX_SS_MEAN | QLX_SS_RAW3};
    s.registered = s.requested | QLX_SS_SUM | QLX_SS_CENTRAL2 | QLX_SS_CENTRAL4;
    s.cuts = {30, 60};
    s.select = select;
    Task<TypeParam> task(sample);
    feed(task, sample, s);
    expect_results(task, sample, s, s.registered);
  }
}

// About the given mean, which is larger, the first chunk's variance is even negative.
TYPED_TEST(Basic, CorrelationsRecoverFromAChunkWithoutSpread) {
  auto sample = Sample<TypeParam>::random(3, 100);
  for (i64 i = 0; i < 4; ++i) sample(i, 1) = 1;
  for (const u64 method : kPassMethods)
    check(sample, {method, QLX_SS_COR, QLX_SS_COR | QLX_SS_MEAN, {4}});
}

TEST(Basic, CorrelationKeepsSubnormalSumsAndRestoresTheVectorMode) {
  const auto plain = Sample<float>::random(2, 50);
  auto tiny = plain;
  for (float& x : tiny.cells) x *= 0x1p-67f;
  std::thread([&] {
    _arqSetMode(ARQ_FLUSH_ON);
    Task<float> task(tiny);
    feed(task, tiny, {kRunning, QLX_SS_COR});
    EXPECT_NEAR(task[QLX_SS_ID_COR][1], Reference(plain)(QLX_SS_ID_COR, 0, 1), 1e-3);
    EXPECT_EQ(_arqGetMode() & ARQ_FLUSH_MASK, ARQ_FLUSH_ON);
  }).join();
}

// Weights of any size give the estimates of weights a power of two away, where sums of weights
// would overflow, or their reciprocals, or else lose their last bits below the normal range: the
// same bits, and sums of weighted values the same power of two away. Small integer weights keep
// every bit at each of these scales, from the least subnormal to the largest power of two, in one
// call or in chunks. Between chunks the buffers hold the sums as they are, rounded or infinite, and
// the task their exact values: read back from the buffers, weights near the top gave a NaN mean,
// and subnormal ones a mean that drifted from chunk to chunk.
TYPED_TEST(Basic, WeightsOfAnySizeGiveTheEstimatesOfOrdinaryOnes) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const auto same = [](T a, T b) { return a == b || (a != a && b != b); };
  const std::pair<Sample<T>, Setting> cases[] = {
      {Sample<T>::random(5, 150),
       {kRunning,
        kEverything,
        kEverything,
        {},
        kByVariable,
        QLX_SS_MATRIX_LOWER_PACKED,
        true,
        true}},
      {Sample<T>::random(30, 1200), {kRunning, kEverything, kEverything, {}, kByObservation}},
      {Sample<T>::random(4, 120),
       {kRunning, kEverything, kEverything, {1, 50}, kByObservation, QLX_SS_MATRIX_UPPER_PACKED}},
      {Sample<T>::random(3, 60), {kRunning, kEverything, kEverything, {20, 21, 40}}},
  };
  for (auto [sample, s] : cases) {
    for (i64 i = 0; i < sample.n; ++i) sample.weights.push_back(T(1 + i % 8));
    for (const u64 method : kPassMethods) {
      s.method = method;
      s.threads = 4;
      Task<T> ordinary(sample);
      ordinary.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
      feed(ordinary, sample, s);
      for (const int shift : {kFloat ? -148 : -1074, kFloat ? -140 : -1060, kFloat ? 100 : 1000,
                              kFloat ? 124 : 1020}) {
        SCOPED_TRACE(testing::Message()
                     << "method " << method << ", weights times 2^" << shift << ", " << sample.n
                     << " observations in " << s.cuts.size() + 1 << " chunks");
        auto scaled = sample;
        for (T& w : scaled.weights) w = std::ldexp(w, shift);
        Task<T> task(scaled);
        task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
        feed(task, scaled, s);
        for (const Estimate& e : kEstimates) {
          const bool is_sum = e.id >= QLX_SS_ID_SUM;
          for (size_t at = 0; at < task[e.id].size(); ++at) {
            const T before = ordinary[e.id][at];
            const T want = is_sum && before != kUntouched ? std::ldexp(before, shift) : before;
            ASSERT_PRED2(same, task[e.id][at], want) << "id " << e.id << " at " << at;
          }
        }
        const std::vector<T>& pair = task[QLX_SS_ID_ACCUM_WEIGHTS];
        EXPECT_EQ(pair[0], std::ldexp(ordinary[QLX_SS_ID_ACCUM_WEIGHTS][0], shift));
        EXPECT_EQ(pair[1], std::ldexp(ordinary[QLX_SS_ID_ACCUM_WEIGHTS][1], 2 * shift));
      }
    }
  }

  // Other weights at the ends of the range, with every buffer registered: chunks give what one call
  // gives, to its accuracy, though the buffers of sums cannot hold them. A later chunk's weights
  // too far from the earlier ones' are refused (below).
  constexpr SSEstimateMask kSums = (QLX_SS_CP << 1) - QLX_SS_SUM;
  const T kLargest = std::numeric_limits<T>::max(), kLeast = std::numeric_limits<T>::denorm_min();
  const std::pair<T, T> weights[] = {{kLeast, kLeast},
                                     {3 * kLeast, 3 * kLeast},
                                     {kLargest, kLargest},
                                     {kLargest / 3, kLargest / 3}};
  for (const auto& [first, later] : weights) {
    auto chunked = Sample<T>::random(3, 100);
    for (i64 i = 0; i < chunked.n; ++i) {
      const T weight = i < 50 ? first : later;
      chunked.weights.push_back(i % 3 ? weight : weight / 2);
    }
    for (const u64 method : kPassMethods) {
      SCOPED_TRACE(testing::Message()
                   << "method " << method << ", weights of " << first << " and then " << later);
      const Setting s = {method, ~kSums, kEverything, {1, 50}};
      Setting at_once = s;
      at_once.cuts = {};
      Task<T> task(chunked), whole(chunked);
      feed(task, chunked, s);
      feed(whole, chunked, at_once);
      const Reference reference(chunked);
      for (const Estimate& e : kEstimates) {
        if (!(s.requested & e.mask)) continue;
        for (size_t at = 0; at < task[e.id].size(); ++at) {
          const T want = whole[e.id][at];
          ASSERT_TRUE(std::isfinite(want)) << "id " << e.id << " at " << at;
          ASSERT_NEAR(task[e.id][at], want, reference.tolerance(e.id, want))
              << "id " << e.id << " at " << at;
        }
      }
    }
  }
}

// One weight far above ordinary ones, first or among them: W − W₂/W cancelled to 0 or to about
// half its value, and the variance was infinite or twice its value, where W² − W₂ is now formed
// from the pairs of weights. Against exact rationals, by each method, in one call or in chunks
// that go on from a pair of sums of weights that cancel, and from the sums: the power sums' heavy
// observation lies at 0, so that their raw moments do not cancel too, and the given mean is the
// mean as T rounds it. Beside many ones the ones' steps of the running mean, their weights in the
// total and their squares, and the sum of each weight times those before it fell below the last
// bits and lost about the count in ε, 19100 ε beside 10^5 in double; the ones alone give what sums
// of so many terms lose.
TYPED_TEST(Basic, OneWeightFarAboveTheRestGivesTheExactCovariances) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  constexpr i64 kP = 2;
  const std::vector<double> stated = stated_on_page(
      "docs/statistics.md",
      "the variances, and the covariances by `RUNNING`, lie within {} ε (in float {} ε) of the "
      "exact ones beside 49 ones, and within {}, {} and {} ε (in float {}, {} and {} ε) beside "
      "300, 10⁴ and 10⁵, where the ones alone give {}, {} and {} ε (in float {}, {} and {} ε)");
  const std::vector<double> heavy =
      kFloat ? std::vector{1e2, 1e4, 1e8, 1e12} : std::vector{1e4, 1e8, 1e16, 1e30};
  struct Count {
    i64 n;
    int threads;
    std::vector<double> weights;  // of the one, among ones
    double bound, bound_of_ones;  // in ε, from the page
  };
  // Beside 49 ones, and beside more of them: with the ones alone too, on four threads at 10^5.
  std::vector<Count> counts = {{50, 1, heavy, stated[kFloat], 0}};
  if (!kFloat) counts[0].weights.push_back(1e100);
  for (const int k : {0, 1, 2}) {
    std::vector<double> weights = heavy;
    weights.insert(weights.begin(), 1);
    counts.push_back({std::array{301, 10'000, 100'000}[k], k == 2 ? 4 : 1, weights,
                      stated[2 + k + 3 * kFloat], stated[8 + k + 3 * kFloat]});
  }
  std::vector<double> worst(counts.size()), worst_of_ones(counts.size());
  for (size_t c = 0; c < counts.size(); ++c) {
    const auto& [n, threads, weights, bound, bound_of_ones] = counts[c];
    for (const double r : weights) {
      for (const i64 place : {i64{0}, n / 2}) {
        if (r == 1 && place > 0) continue;
        auto ordinary = Sample<T>::random(kP, n);
        ordinary.weights.assign(n, 1);
        ordinary.weights[place] = T(r);
        for (const u64 method : kPassMethods) {
          auto sample = ordinary;
          if (method != kRunning) {
            for (i64 j = 0; j < kP; ++j) sample(place, j) = 0;
          }
          const std::vector<T> centres = Reference(sample).means();
          double exact[kP][kP];
          for (i64 j = 0; j < kP; ++j) {
            for (i64 k = 0; k <= j; ++k) {
              const bool given = method == kGivenMean;
              ExactCovariance sums(given ? centres[j] : 0, given ? centres[k] : 0);
              for (i64 i = 0; i < n; ++i) sums.add(sample.weights[i], sample(i, j), sample(i, k));
              exact[j][k] = sums.covariance(given);
            }
          }
          double& worst_here = r == 1 ? worst_of_ones[c] : worst[c];
          const double most = r == 1 ? bound_of_ones : bound;
          // In ε, relative to the variances. The other methods' products come from the linear
          // algebra, which rounds them its own way on each system: the sums' tolerance holds them.
          const bool by_kernels = method == kRunning;
          const double products_most = 20 * std::sqrt(double(n));
          const auto expect_exact = [&](const std::vector<T>& variances,
                                        const std::vector<T>& covariances) {
            for (i64 j = 0; j < kP; ++j) {
              for (i64 k = 0; k <= j; ++k) {
                const double scale = std::sqrt(exact[j][j] * exact[k][k]);
                const double error =
                    std::abs(covariances[j * kP + k] - exact[j][k]) / scale / kEpsilon;
                if (by_kernels) worst_here = std::max(worst_here, error);
                EXPECT_LE(error, by_kernels ? most : products_most) << j << ", " << k;
              }
              if (variances.empty()) continue;
              const double error = std::abs(variances[j] / exact[j][j] - 1) / kEpsilon;
              worst_here = std::max(worst_here, error);
              EXPECT_LE(error, most) << j;
            }
          };
          for (const std::vector<i64>& cuts : {std::vector<i64>{}, {n / 5}, {n / 2 + 1}}) {
            SCOPED_TRACE(testing::Message()
                         << "method " << method << ", a weight of " << r << " at " << place
                         << " among " << n - 1 << " ones in " << cuts.size() + 1 << " chunks");
            Task<T> task(sample);
            const SSEstimateMask kRegistered =
                QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2 | QLX_SS_COV | QLX_SS_CP;
            feed(task, sample,
                 {.method = method,
                  .requested = QLX_SS_CENTRAL2 | QLX_SS_COV | QLX_SS_CP,
                  .registered = kRegistered,
                  .cuts = cuts,
                  .threads = threads});
            expect_exact(task[QLX_SS_ID_CENTRAL2], task[QLX_SS_ID_COV]);
            if (cuts.empty()) continue;
            task.add_result(QLX_SS_ID_COV, kP * kP);
            ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kFromSums), QLX_SS_OK);
            expect_exact({}, task[QLX_SS_ID_COV]);
          }
        }
      }
    }
  }
  for (size_t c = 0; c < counts.size(); ++c) {
    EXPECT_GT(worst[c], counts[c].bound - 1)
        << counts[c].n << ": the page's figure is not the run's";
    if (c > 0) {
      EXPECT_GT(worst_of_ones[c], counts[c].bound_of_ones - 1) << counts[c].n << " ones alone";
    }
  }
}

// All weights 0 leave the sums of an empty range, as the guide says: means, raw moments, sums and
// the covariance 0, the variance 0/0, and so on, with success. A covariance over no weight is taken
// over a divisor of 1, and the correlation's diagonal is that covariance.
TYPED_TEST(Basic, AllWeightsZeroGiveWhatTheGuideSays) {
  using T = TypeParam;
  auto sample = Sample<T>::random(3, 40);
  sample.weights.assign(sample.n, 0);
  for (const u64 method : kPassMethods) {
    SCOPED_TRACE(testing::Message() << "method " << method);
    Task<T> task(sample);
    register_buffers(task, sample.p, kEverything);
    const std::vector<T> given = {1, 2, 3};
    if (method == kGivenMean) task.set_reals(QLX_SS_ID_MEAN, given);
    ASSERT_EQ(task.compute(kBasic, kEverything, method), QLX_SS_OK);
    for (i64 j = 0; j < sample.p; ++j) {
      EXPECT_EQ(task[QLX_SS_ID_MEAN][j], method == kGivenMean ? given[j] : 0);
      for (const int id : {QLX_SS_ID_RAW2, QLX_SS_ID_RAW3, QLX_SS_ID_RAW4, QLX_SS_ID_SUM,
                           QLX_SS_ID_RAW2_SUM, QLX_SS_ID_CENTRAL2_SUM, QLX_SS_ID_CENTRAL4_SUM})
        EXPECT_EQ(task[id][j], 0) << "id " << id;
      for (const int id :
           {QLX_SS_ID_CENTRAL2, QLX_SS_ID_KURTOSIS, QLX_SS_ID_SKEWNESS, QLX_SS_ID_VARIATION})
        EXPECT_TRUE(std::isnan(task[id][j])) << "id " << id;
      for (const int id : {QLX_SS_ID_CENTRAL3, QLX_SS_ID_CENTRAL4}) {
        const T moment = task[id][j];
        EXPECT_TRUE(method == kPowerSums ? moment == 0 : std::isnan(moment)) << "id " << id;
      }
      for (i64 k = 0; k < sample.p; ++k) {
        EXPECT_EQ(task[QLX_SS_ID_COV][j * sample.p + k], 0);
        const T correlation = task[QLX_SS_ID_COR][j * sample.p + k];
        EXPECT_TRUE(j == k ? correlation == 0 : std::isnan(correlation)) << j << ", " << k;
      }
    }
  }
}

// Weights that the format holds give their estimates with success, by every method, in one call
// with and without the pair of sums of weights and in four chunks, in both layouts: a light weight
// first or last beside three ones, importance weights exp(-L u) / max formed from log-weights, and
// one weight far above many ones, first, in the middle or last, with the chunks cut at it, where
// the variances rest on the ones alone. By the running method the means, variances and covariances
// lie within a few ε √n of the exact ones. Before, all but the first fixture without the pair were
// refused, and the chunks of one call gave statuses of their own.
TYPED_TEST(Basic, WeightsThatTheFormatHoldsGiveTheirEstimates) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  constexpr i64 kP = 2;
  struct Fixture {
    std::string name;
    Sample<T> sample;
    std::vector<i64> cuts;  // of the four chunks
  };
  std::vector<Fixture> fixtures;
  const T light = T(kFloat ? 1e-20 : 1e-160);
  for (const bool light_first : {true, false}) {
    Sample<T> sample = {kP, 4, {1, 4, 2, 3, 3, 2, 4, 1}, {1, 1, 1, light}};
    if (light_first) sample = {kP, 4, {4, 1, 1, 4, 2, 3, 3, 2}, {light, 1, 1, 1}};
    fixtures.push_back(
        {light_first ? "a light weight first" : "a light weight last", sample, {1, 2, 3}});
  }
  for (const WeightFamily& family : weight_families<T>()) {
    const bool importance = family.kind == WeightKind::kImportance;
    for (const i64 n :
         importance ? std::vector<i64>{10, 1000, 100'000} : std::vector<i64>{10, 1000}) {
      Sample<T> sample = Sample<T>::random(kP, n);
      std::mt19937 engine{u32(n)};
      sample.weights = weights_of<T>(family, n, engine);
      if (std::ranges::count_if(sample.weights, [](T w) { return w != 0; }) < 2) continue;
      std::vector<i64> cuts = {n / 4, n / 2, 3 * n / 4};
      if (family.kind == WeightKind::kOneHeavy) {
        // Cut at the heavy weight, before and after it.
        const i64 at = i64(std::round(family.position * double(n - 1)));
        cuts = at == 0       ? std::vector<i64>{1, n / 2, 3 * n / 4}
               : at == n - 1 ? std::vector<i64>{n / 4, n / 2, n - 1}
                             : std::vector<i64>{n / 4, at, at + 1};
      }
      fixtures.push_back({std::string(family.name) + " " + std::to_string(family.parameter) +
                              ", n = " + std::to_string(n),
                          sample, cuts});
    }
  }

  for (const Fixture& fixture : fixtures) {
    const Sample<T>& sample = fixture.sample;
    const i64 n = sample.n;
    double exact_mean[kP], exact[kP][kP];
    {
      ExactCovariance means;
      for (i64 i = 0; i < n; ++i) means.add(sample.weights[i], sample(i, 0), sample(i, 1));
      exact_mean[0] = means.mean_of_x();
      exact_mean[1] = means.mean_of_y();
    }
    for (i64 j = 0; j < kP; ++j) {
      for (i64 k = 0; k <= j; ++k) {
        ExactCovariance sums;
        for (i64 i = 0; i < n; ++i) sums.add(sample.weights[i], sample(i, j), sample(i, k));
        exact[j][k] = sums.covariance();
      }
    }
    // The running mean of float data loses up to about 16 ε √n of the spread on its own, as the
    // ones show.
    const double most = 8 * std::sqrt(double(n)), most_for_mean = (kFloat ? 2 : 1) * most;
    for (const u64 method : kPassMethods) {
      for (const i64 layout : {kByVariable, kByObservation}) {
        for (const int form : {0, 1, 2}) {  // one call, the same with the pair, four chunks
          SCOPED_TRACE(testing::Message() << fixture.name << ", method " << method << ", layout "
                                          << layout << ", form " << form);
          Task<T> task(sample, layout);
          register_buffers(task, kP, QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2 | QLX_SS_COV);
          if (method == kGivenMean) task.set_reals(QLX_SS_ID_MEAN, Reference(sample).means());
          if (form > 0) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
          std::vector<i64> edges = {0, n};
          if (form == 2) edges.insert(edges.begin() + 1, fixture.cuts.begin(), fixture.cuts.end());
          for (size_t c = 0; c + 1 < edges.size(); ++c) {
            task.set_data(sample.part(edges[c], edges[c + 1]), layout);
            ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_CENTRAL2 | QLX_SS_COV, method),
                      QLX_SS_OK)
                << "chunk " << c;
          }
          for (i64 j = 0; j < kP; ++j) {
            EXPECT_TRUE(std::isfinite(task[QLX_SS_ID_CENTRAL2][j])) << j;
            if (method != kRunning) continue;
            const double scale = std::sqrt(exact[j][j]);
            EXPECT_LE(std::abs(task[QLX_SS_ID_MEAN][j] - exact_mean[j]) / scale / kEpsilon,
                      most_for_mean)
                << "mean " << j;
            EXPECT_LE(std::abs(task[QLX_SS_ID_CENTRAL2][j] / exact[j][j] - 1) / kEpsilon, most)
                << "variance " << j;
            for (i64 k = 0; k <= j; ++k) {
              const double error = std::abs(task[QLX_SS_ID_COV][j * kP + k] - exact[j][k]) /
                                   std::sqrt(exact[j][j] * exact[k][k]) / kEpsilon;
              EXPECT_LE(error, most) << "covariance " << j << ", " << k;
            }
          }
        }
      }
    }
  }
}

// Weights at the ends of the range and as far apart as they come are taken, in one call and as a
// later chunk: one weight among 49 alike, the largest or least weights of the type, a light one
// below the normal numbers, a negative one, with the variance as exact rationals give it, whether
// it rests on the 49 or, beside a heavy one, on their deviations from it. Before, the call was
// refused with nothing written.
TYPED_TEST(Basic, WeightsAsFarApartAsTheyComeAreTaken) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  const T kLargest = std::numeric_limits<T>::max(), kLeast = std::numeric_limits<T>::denorm_min();
  const auto two_to = [](int exponent) { return std::ldexp(T(1), exponent); };
  const std::pair<T, T> cases[] = {{1, T(kFloat ? 1e20 : 1e200)},
                                   {T(kFloat ? 1e30 : 1e300), 1},
                                   {1, kLargest / 3},
                                   {1, two_to(kFloat ? -125 : -1021)},
                                   {two_to(kFloat ? 125 : 1021), 1},
                                   {two_to(kFloat ? 127 : 1023), -2},
                                   {1, 5 * kLeast},
                                   {1, -5 * kLeast},
                                   {two_to(kFloat ? 120 : 1015), kLeast},
                                   {two_to(kFloat ? 100 : 1000), two_to(-30)}};
  for (const auto& [first, later] : cases) {
    for (const i64 place : {0, 25}) {
      auto sample = Sample<T>::random(3, 50);
      sample.weights.assign(sample.n, first);
      sample.weights[place] = later;
      ExactCovariance exact;
      for (i64 i = 0; i < sample.n; ++i) exact.add(sample.weights[i], sample(i, 1), sample(i, 1));
      const double variance = exact.covariance();
      for (const u64 method : kPassMethods) {
        for (const bool chunked : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << "method " << method << ", a weight of " << later << " at " << place
                       << " among " << first << (chunked ? ", in its own chunk" : ""));
          Task<T> task(sample);
          register_buffers(task, sample.p, kEverything);
          if (method == kGivenMean) task.set_reals(QLX_SS_ID_MEAN, Reference(sample).means());
          task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
          if (chunked) {
            Sample<T> others = sample;
            others.weights.assign(sample.n, first);
            others.weights[place] = 0;
            task.set_data(others);
            ASSERT_EQ(task.compute(kBasic, kEverything, method), QLX_SS_OK);
            task.set_data(sample.part(place, place + 1));
          }
          ASSERT_EQ(task.compute(kBasic, kEverything, method), QLX_SS_OK);
          if (method == kRunning) {
            EXPECT_NEAR(task[QLX_SS_ID_CENTRAL2][1], variance, 32 * kEpsilon * variance);
          }
        }
      }
    }
  }
}

// Negative weights count like any other, and set no scale: beside a heavy weight 2^(band + 2) at 0,
// a light one 2^(12 - band) at 1 and a negative one 2^(6 - band) or 2^(9 - band) at 16 give the
// exact variance, with the pair of sums of weights and without. Before, the first was refused.
TYPED_TEST(Basic, ALightNegativeWeightCountsBesideAHeavyOne) {
  using T = TypeParam;
  constexpr int kBand = std::is_same_v<T, float> ? 31 : 255;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  for (const int exponent : {6 - kBand, 9 - kBand}) {
    const Sample<T> sample = {
        1,
        3,
        {0, 1, 16},
        {std::ldexp(T{1}, kBand + 2), std::ldexp(T{1}, 12 - kBand), -std::ldexp(T{1}, exponent)}};
    ExactCovariance exact;
    for (i64 i = 0; i < sample.n; ++i) exact.add(sample.weights[i], sample(i, 0), sample(i, 0));
    for (const bool with_pair : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "a weight of -2^" << exponent << (with_pair ? ", with the pair" : ""));
      Task<T> task(sample);
      register_buffers(task, sample.p, QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2);
      if (with_pair) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
      ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_CENTRAL2, kRunning), QLX_SS_OK);
      const double variance = exact.covariance();
      EXPECT_NEAR(task[QLX_SS_ID_CENTRAL2][0], variance, 32 * kEpsilon * std::abs(variance));
    }
  }
}

// Weights far apart, light ones below the normal numbers among them, followed by an ordinary, an
// infinite or a NaN weight: one call and the same data in any chunks give status 0 and one mean.
// Before, some were refused, by one call and the chunks alike.
TYPED_TEST(Basic, OneCallAndChunksTakeWeightsFarApartAlike) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const auto two_to = [](int exponent) { return std::ldexp(T(1), exponent); };
  const T tiny = two_to(kFloat ? -146 : -1070);
  const std::vector<T> cases[] = {{tiny, 1, tiny},
                                  {two_to(kFloat ? -20 : -200), 1, two_to(kFloat ? -20 : -200)},
                                  {tiny, two_to(kFloat ? -60 : -500), 1},
                                  {two_to(kFloat ? 100 : 594), two_to(kFloat ? -40 : -669), 1},
                                  {1, two_to(kFloat ? -40 : -300), 1},
                                  {1, 0, tiny},
                                  {1, 0, 2}};
  constexpr T kInfinite = std::numeric_limits<T>::infinity();
  const T lasts[] = {1, -kInfinite, kInfinite, std::numeric_limits<T>::quiet_NaN()};
  const std::vector<std::vector<i64>> cut_sets = {{}, {1}, {2}, {1, 2}, {1, 2, 3}};
  for (const auto& weights : cases) {
    for (const T last : lasts) {
      auto sample = Sample<T>::random(2, 4);
      sample.weights = weights;
      sample.weights.push_back(last);
      for (const u64 method : kPassMethods) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", weights " << weights[0] << " "
                                        << weights[1] << " " << weights[2] << " " << last);
        std::vector<T> means;
        for (const auto& cuts : cut_sets) {
          Task<T> task(sample);
          register_buffers(task, sample.p, kEverything);
          if (method == kGivenMean) task.set_reals(QLX_SS_ID_MEAN, Reference(sample).means());
          task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
          for (i64 first = 0, c = 0; first < sample.n; ++c) {
            const i64 end = c < i64(cuts.size()) ? cuts[c] : sample.n;
            task.set_data(sample.part(std::exchange(first, end), end));
            ASSERT_EQ(task.compute(kBasic, kEverything, method), QLX_SS_OK)
                << cuts.size() << " cuts";
          }
          if (method == kGivenMean) continue;
          for (i64 j = 0; j < sample.p; ++j) means.push_back(task[QLX_SS_ID_MEAN][j]);
        }
        T largest = 0;
        for (const T x : sample.cells) largest = std::max(largest, std::fabs(x));
        const T bound = 64 * sample.n * std::numeric_limits<T>::epsilon() * largest;
        for (size_t k = 0; k < means.size(); ++k) {
          const T one_call = means[k % sample.p];
          if (std::isfinite(last)) {
            EXPECT_NEAR(means[k], one_call, bound) << k;
          } else {
            EXPECT_FALSE(std::isfinite(means[k])) << k;
            EXPECT_TRUE(std::isnan(one_call) ? std::isnan(means[k]) : means[k] == one_call) << k;
          }
        }
      }
    }
  }
}

// Weights 38 binades apart in two chunks of 4096. The first chunk's total of 2^20, counted as one
// weight beside the second chunk's count, seemed in float to need a scale that left the least
// weight below the band, and the second chunk was refused, where one call takes the weights, and
// so do chunks now.
TYPED_TEST(Basic, ManyOrdinaryWeightsInChunksAreTakenAsOneCallTakesThem) {
  using T = TypeParam;
  constexpr i64 kChunk = 4096;
  auto sample = Sample<T>::random(1, 2 * kChunk);
  sample.weights.assign(kChunk, 256);
  sample.weights.resize(2 * kChunk, 1);
  sample.weights.back() = std::ldexp(T(1), -30);
  constexpr SSEstimateMask kWanted = QLX_SS_MEAN | kRaw2 | QLX_SS_CENTRAL2;
  std::vector<std::vector<T>> results;
  for (const i64 cut : {2 * kChunk, kChunk}) {
    Task<T> task(sample);
    register_buffers(task, 1, kWanted);
    task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
    for (i64 first = 0, end = cut; first < sample.n; first = std::exchange(end, sample.n)) {
      task.set_data(sample.part(first, end));
      ASSERT_EQ(task.compute(kBasic, kWanted, kRunning), QLX_SS_OK) << "cut at " << cut;
    }
    results.push_back({task[QLX_SS_ID_MEAN][0], task[QLX_SS_ID_CENTRAL2][0]});
  }
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(results[1][k], results[0][k],
                64 * kChunk * std::numeric_limits<T>::epsilon() * std::fabs(results[0][k]));
  }
}

TYPED_TEST(Basic, FromSums) {
  const auto sample = Sample<TypeParam>::random(5, 100, true);
  constexpr SSEstimateMask kSums = (QLX_SS_CP << 1) - QLX_SS_SUM;
  for (const u64 method : {kFromSums, u64{QLX_SS_METHOD_FROM_SUMS_2}}) {
    for (i64 form = 0; form < 3; ++form) {
      Setting s = {kRunning, kSums, kEverything, {50}};
      s.form = form;
      s.select = form == 1;
      Task<TypeParam> task(sample);
      feed(task, sample, s);
      register_buffers(task, sample.p, ~kSums, form);
      task->x = nullptr;
      ASSERT_EQ(task.compute(kBasic, ~kSums, method), QLX_SS_OK);
      expect_results(task, sample, s, kEverything);
    }
  }
}

TEST(Basic, FromSumsBesideAPassMethod) {
  const auto sample = Sample<double>::random(3, 20);
  Task<double> task(sample);
  Setting s = {kRunning, QLX_SS_CP | kRaw2, kRaw2 | QLX_SS_CP | QLX_SS_COV | QLX_SS_CENTRAL2};
  feed(task, sample, s);
  register_buffers(task, 3, QLX_SS_CENTRAL2);
  EXPECT_EQ(task.compute(kBasic, QLX_SS_CENTRAL2, kFromSums | kRunning), QLX_SS_NO_CENTRAL2_SUM);
  EXPECT_EQ(task.compute(kBasic, QLX_SS_CENTRAL2 | QLX_SS_COV, kFromSums | kPowerSums), QLX_SS_OK);
  expect_results(task, sample, s, s.registered);
  task->cp = nullptr;
  EXPECT_EQ(task.compute(kBasic, QLX_SS_COV, kFromSums | kRunning), QLX_SS_NO_CP);
}

TYPED_TEST(Basic, AVariablesBitsDependOnNeitherLayoutNorNeighbours) {
  using T = TypeParam;
  const auto expect_alike = [](const Sample<T>& sample, SSEstimateMask moments, u64 method,
                               i64 layout) {
    Task<T> together(sample);
    feed(together, sample, {method, moments, moments, {}, layout});
    for (i64 j = 0; j < sample.p; ++j) {
      const auto variable = Sample<T>::of(sample.variable(j), sample.weights);
      Task<T> alone(variable);
      feed(alone, variable, {method, moments, moments});
      const int last = moments == QLX_SS_MEAN ? QLX_SS_ID_MEAN : QLX_SS_ID_CENTRAL4;
      for (int id = QLX_SS_ID_MEAN; id <= last; ++id) EXPECT_EQ(alone[id][0], together[id][j]);
    }
  };
  // The mean alone takes a path of its own, and past a few MiB of data it asks for observations
  // ahead.
  constexpr SSEstimateMask kEverything =
      kRaw4 | QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3 | QLX_SS_CENTRAL4;
  for (const bool weighted : {false, true}) {
    const auto sample = Sample<T>::random(7, 200, weighted);
    for (const SSEstimateMask moments : {kEverything, QLX_SS_MEAN}) {
      for (const u64 method : kPassMethods) {
        for (const i64 layout : kLayouts) expect_alike(sample, moments, method, layout);
      }
    }
    const auto large = Sample<T>::random(5, 1 << 19, weighted);
    expect_alike(large, QLX_SS_MEAN, kPowerSums, kByObservation);
  }
}

// A variable's moments take the same operations whatever lies beside them, by `method`, and so
// does a pair's cross-product where the kernels form it: alone, among fewer variables than a
// register holds, beside a last group of fewer, and among sixteen; with the weights users bring,
// at each level of moments, with the cross-products and without them, in one call and in chunks
// of many sizes that go on. The pairs of sums of weights agree too.
template <class T>
void expect_sums_depend_on_no_neighbour(u64 method, bool products_of_kernels) {
  constexpr i64 kAll = 16, kCount = 300;
  const Sample<T> all = Sample<T>::random(kAll, kCount);
  // Variables first to first + p - 1 of all.
  const auto variables = [&](i64 first, i64 p, const std::vector<T>& weights) {
    Sample<T> sample = {p, kCount, {}, weights};
    for (i64 i = 0; i < kCount; ++i) {
      for (i64 j = first; j < first + p; ++j) sample.cells.push_back(all(i, j));
    }
    return sample;
  };
  std::vector<std::pair<i64, i64>> subsets = {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 8}, {3, 6}};
  for (i64 j = 0; j < kAll; ++j) subsets.emplace_back(j, 1);
  const auto same_bits = [](T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; };
  constexpr SSEstimateMask kMoments = kRaw4 | QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3 | QLX_SS_CENTRAL4;
  constexpr SSEstimateMask kRegistered = kMoments | QLX_SS_COV;
  const std::vector<i64> no_cuts, cuts = {1, 2, 66, 131, 250};
  for (const WeightFamily& family : weight_families<T>()) {
    std::mt19937 engine(kCount);
    const std::vector<T> weights = weights_of<T>(family, kCount, engine);
    for (const SSEstimateMask requested : {kRegistered, QLX_SS_CENTRAL2 | QLX_SS_COV, QLX_SS_COV,
                                           kMoments, SSEstimateMask{QLX_SS_CENTRAL2}}) {
      for (const i64 layout : kLayouts) {
        for (const std::vector<i64>& chunks : {no_cuts, cuts}) {
          const Setting s = {method, requested, kRegistered, chunks, layout};
          const Sample<T> whole = variables(0, kAll, weights);
          Task<T> together(whole);
          feed(together, whole, s);
          for (const auto& [first, p] : subsets) {
            const Sample<T> sample = variables(first, p, weights);
            Task<T> alone(sample);
            feed(alone, sample, s);
            const std::string where =
                std::string(family.name) + " " + std::to_string(family.parameter) + ", variables " +
                std::to_string(first) + " on, " + std::to_string(p) + " of them, request " +
                std::to_string(requested) + ", layout " + std::to_string(layout) + ", " +
                std::to_string(chunks.size() + 1) + " chunks";
            for (int id = QLX_SS_ID_MEAN; id <= QLX_SS_ID_CENTRAL4; ++id) {
              for (i64 j = 0; j < p; ++j) {
                ASSERT_TRUE(same_bits(alone[id][j], together[id][first + j]))
                    << where << ", id " << id;
              }
            }
            for (i64 j = 0; products_of_kernels && j < p && (requested & QLX_SS_COV); ++j) {
              for (i64 k = 0; k < p; ++k) {
                ASSERT_TRUE(same_bits(alone[QLX_SS_ID_COV][j * p + k],
                                      together[QLX_SS_ID_COV][(first + j) * kAll + first + k]))
                    << where << ", covariance " << j << ", " << k;
              }
            }
            if (chunks.empty()) continue;
            for (int w = 0; w < 2; ++w) {
              ASSERT_TRUE(same_bits(alone[QLX_SS_ID_ACCUM_WEIGHTS][w],
                                    together[QLX_SS_ID_ACCUM_WEIGHTS][w]))
                  << where;
            }
          }
        }
      }
    }
  }
}

// By the running method, alone one register holds the variable in every lane and the weights'
// factors are formed as it goes, and among sixteen its group takes factors formed before it.
TYPED_TEST(Basic, RunningSumsDependOnNoNeighbourWhateverTheWeights) {
  expect_sums_depend_on_no_neighbour<TypeParam>(kRunning, true);
}

// By power sums, the mean alone of data by observation takes sets of groups side by side, where a
// last group of fewer variables than lanes fills its other lanes from them; BLAS forms the
// products.
TYPED_TEST(Basic, PowerSumsDependOnNoNeighbourWhateverTheWeights) {
  expect_sums_depend_on_no_neighbour<TypeParam>(kPowerSums, false);
}

// About a given mean, groups side by side pass over each block together, or one at a time where
// the sums keep their bits, and asking for the rows' lines ahead changes no step. BLAS multiplies
// every variable's deviations at once, and its products may take other steps beside others.
TYPED_TEST(Basic, GivenMeanSumsDependOnNoNeighbourWhateverTheWeights) {
  expect_sums_depend_on_no_neighbour<TypeParam>(kGivenMean, false);
}

// These differ in the last place from what another order of the same operations gives.
template <class T>
void expect_exactly(const Sample<T>& sample, Setting s, const std::map<int, T>& want,
                    T given_mean = 0) {
  Task<T> task(sample);
  register_buffers(task, 1, s.registered);
  task[QLX_SS_ID_MEAN][0] = given_mean;
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  s.cuts.push_back(sample.n);
  for (i64 first = 0; const i64 end : s.cuts) {
    task.set_data(sample.part(std::exchange(first, end), end));
    ASSERT_EQ(task.compute(kBasic, s.requested, s.method), QLX_SS_OK);
  }
  for (const auto& [id, value] : want) EXPECT_EQ(task[id][0], value) << "id " << id;
}

TEST(Basic, WorkedValuesToTheLastBit) {
  using D = Sample<double>;
  using F = Sample<float>;
  constexpr SSEstimateMask kAll =
      kRaw4 | QLX_SS_CENTRAL2_SUM | QLX_SS_CENTRAL3_SUM | QLX_SS_CENTRAL4_SUM;
  constexpr int kMean = QLX_SS_ID_MEAN, kR2 = QLX_SS_ID_RAW2, kR3 = QLX_SS_ID_RAW3,
                kR4 = QLX_SS_ID_RAW4;
  constexpr int kM2 = QLX_SS_ID_CENTRAL2_SUM, kM3 = kM2 + 1, kM4 = kM2 + 2;
  const Setting running = {kRunning, kAll, kAll}, given = {kGivenMean, kAll, kAll},
                sums = {kPowerSums, kRaw2, kRaw2};

  expect_exactly(F::of({1, 3, 5}), running,
                 {{kMean, 3},
                  {kR2, 11.666667938232421875f},
                  {kR3, 51},
                  {kR4, 235.6666717529296875f},
                  {kM2, 8},
                  {kM3, 0x1p-21f},
                  {kM4, 32}});
  expect_exactly(F::of({1, 3, 5}, {2, 2, 2}), running, {{kM2, 16}, {kM3, 0x1p-20f}, {kM4, 64}});
  expect_exactly(D::of({1, 2, 2}), sums, {{kMean, 1.6666666666666665}});
  expect_exactly(D::of({1, 1, 5, 1}), {kPowerSums, kRaw2, kRaw2, {3}},
                 {{kMean, 1.9999999999999998}});
  expect_exactly(F::of({1, 2, 3}), sums, {{kMean, 2}, {kR2, 4.6666669845581055f}});
  expect_exactly(D::of({1, 2, 3}), given,
                 {{kR2, 4.666666666666666}, {kR3, 12}, {kR4, 32.666666666666664}, {kM3, 0}}, 2.0);
  expect_exactly(F::of({1, 2, 3}), given, {{kR2, 4.66666698f}, {kR4, 32.6666679f}, {kM4, 2}}, 2.0f);

  // A leading observation of weight 0 is not even read.
  expect_exactly(D::of({NAN, 2, 3}, {0, 2, 0.5}), given,
                 {{kR2, 5}, {kR3, 11.8}, {kR4, 29}, {kM3, 0.5}}, 2.0);
  expect_exactly(F::of({NAN, 1, 4}, {0, 2, 1}), sums, {{kMean, 2}});
  expect_exactly(F::of({NAN, 1, 3}, {0, 1, 1}), running, {{kMean, 2}, {kM2, 2}});

  // The reciprocal of a subnormal weight overflows.
  for (const Setting& s : {sums, running}) {
    expect_exactly(D::of({5.875}, {1.39067e-309}), s, {{kMean, 5.875}});
    expect_exactly(F::of({5.875}, {1.4e-44f}), s, {{kMean, 5.875}});
  }
}

TEST(Basic, FloatShapesAndCorrelationsSurviveExtremeVariances) {
  const auto plain = Sample<float>::random(2, 50);
  const Reference reference(plain);
  for (const float scale : {0x1p25f, 0x1p-28f, 0x1p34f}) {
    auto sample = plain;
    for (float& x : sample.cells) x *= scale;
    const int id = scale < 0x1p30f ? QLX_SS_ID_SKEWNESS : QLX_SS_ID_COR;
    Task<float> task(sample);
    feed(task, sample,
         {kRunning, id == QLX_SS_ID_COR ? QLX_SS_COR : QLX_SS_SKEWNESS, kEverything, {20}});
    EXPECT_NEAR(task[id][1], reference(id, 1, 0), 1e-5) << scale;
  }
}

// The guide's table of float errors, to within a factor of two, in one call and in chunks that go
// on, and its bound for doubles: one sample of normal data with mean 10 and spread 3, on one
// thread.
TYPED_TEST(Basic, ErrorsGrowWithTheCountAsTheGuideSays) {
  using T = TypeParam;
  const auto rows = table_on_page("docs/statistics.md",
                                  "| n | `RUNNING` mean | variance | in chunks: mean | variance | "
                                  "`POWER_SUMS` mean | variance | in chunks: mean | variance |");
  ASSERT_EQ(rows.size(), std::size(kStreamCounts));
  for (const auto& row : rows) {
    const i64 n = i64(number_in_cell(row[0]));
    const std::vector<T> first(float_stream().begin(), float_stream().begin() + n);
    long double sum = 0, squares = 0;
    for (const T x : first) sum += x;
    const long double mean = sum / n;
    for (const T x : first) squares += (x - mean) * (x - mean);
    const long double variance = squares / (n - 1);

    const Sample<T> sample = Sample<T>::of(first);
    for (const int m : {0, 1}) {
      for (const int chunked : {0, 1}) {
        std::vector<i64> cuts;
        for (i64 cut = kStreamChunk; chunked && cut < n; cut += kStreamChunk) cuts.push_back(cut);
        Task<T> task(sample);
        feed(task, sample,
             {.method = m ? kPowerSums : kRunning,
              .requested = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2,
              .registered = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2,
              .cuts = cuts});
        const double errors[] = {
            double(std::abs(task[QLX_SS_ID_MEAN][0] - mean) / mean),
            double(std::abs(task[QLX_SS_ID_CENTRAL2][0] - variance) / variance)};
        for (int k = 0; k < 2; ++k) {
          const double in_float = number_in_cell(row[1 + k + 2 * chunked + 4 * m]);
          const auto where = testing::Message() << n << (m ? " sums " : " running ")
                                                << (chunked ? "in chunks " : "") << k;
          if constexpr (std::is_same_v<T, float>) {
            EXPECT_GT(errors[k], in_float / 2) << where;
            EXPECT_LT(errors[k], in_float * 2) << where;
          } else {
            EXPECT_LT(errors[k], 1e-11) << where;
          }
        }
      }
    }
  }
}

// Power sums lose about 2 log10(mean / spread) digits of a variance, beside the two or so that
// 10^4 terms cost either method; the running method loses few.
TEST(Basic, PowerSumsLoseTheDigitsThatTheGuideSays) {
  std::mt19937_64 engine(3);
  for (const double ratio : {1e4, 1e6}) {
    std::normal_distribution<double> normal(ratio, 1);
    std::vector<double> values(10'000);
    for (double& x : values) x = normal(engine);
    long double sum = 0, squares = 0;
    for (const double x : values) sum += x;
    const long double mean = sum / values.size();
    for (const double x : values) squares += (x - mean) * (x - mean);
    const long double variance = squares / (values.size() - 1);
    for (const u64 method : {kPowerSums, kRunning}) {
      Task<double> task(Sample<double>::of(values));
      for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
        task.add_result(id, 1);
      ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2, method),
                QLX_SS_OK);
      const double error = double(std::abs(task[QLX_SS_ID_CENTRAL2][0] - variance) / variance);
      const double lost = std::log10(error / DBL_EPSILON) - 2;
      if (method == kPowerSums) {
        EXPECT_NEAR(lost, 2 * std::log10(ratio), 1) << ratio;
      } else {
        EXPECT_LT(lost, 5) << ratio;
      }
    }
  }
}

// The guide's example of what the default method, the power sums, loses where the mean is large
// beside the spread: every digit of a variance, with success, on integers that doubles hold
// exactly.
TEST(Basic, TheDefaultMethodIsPowerSumsAndLosesTheGuidesExample) {
  static_assert(QLX_SS_METHOD_DEFAULT == QLX_SS_METHOD_POWER_SUMS);
  const std::vector<double> stated =
      stated_on_page("docs/statistics.md",
                     "their variance is exactly {}, `POWER_SUMS` gives {}, with status 0, and "
                     "`RUNNING` gives {}.");
  std::vector<double> values;
  for (int i = 0; i <= 1000; ++i) values.push_back(1e8 + i % 7);
  long double mean = 0, squares = 0;
  for (const double x : values) mean += (x - 1e8) / values.size();
  for (const double x : values) squares += (x - 1e8 - mean) * (x - 1e8 - mean);
  EXPECT_EQ(double(squares / (values.size() - 1)), stated[0]);

  const auto variance = [&](u64 method) {
    Task<double> task(Sample<double>::of(values));
    for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
      task.add_result(id, 1);
    EXPECT_EQ(task.compute(kBasic, QLX_SS_CENTRAL2, method), QLX_SS_OK);
    return task[QLX_SS_ID_CENTRAL2][0];
  };
  EXPECT_NEAR(variance(QLX_SS_METHOD_DEFAULT), stated[1], 0.5e-3);
  EXPECT_NEAR(variance(kRunning), stated[2], 0.5e-10);
}

// Constant data by the running method: the value itself as the mean, and sums of deviations of 0,
// and so a variance of 0 and the NaNs of 0 / 0 for the shapes and the correlations, whatever the
// value, the weights, the chunks and the threads. The updates of a mean moved it by their rounding
// where an observation equalled it, and fifty 0.1s had a mean 4.2e-17 low, a correlation of 1 and a
// skewness of 0.12, with success; and between chunks the sum, which carries the mean, rounded it
// when divided by W. Each constant variable has a random one beside it.
TYPED_TEST(Basic, ConstantDataHaveNoSpreadByTheRunningMethod) {
  using T = TypeParam;
  constexpr T kLarge = std::is_same_v<T, float> ? 3e37f : 1e300;
  constexpr T kLeast = std::numeric_limits<T>::denorm_min(), kMin = std::numeric_limits<T>::min();
  const T values[] = {3, T(0.1), T(1000000.3), T(-2.5e-3), 0, kLarge, 3 * kLeast, T(1.5) * kMin};
  const struct {
    i64 n;
    bool weighted;
    std::vector<i64> cuts;
    int threads;
    i64 layout;
  } settings[] = {
      {50, false, {}, 1, kByVariable},         {50, true, {}, 1, kByObservation},
      {50, false, {1, 20}, 1, kByObservation}, {50, true, {3, 20}, 1, kByVariable},
      {4000, false, {}, 4, kByObservation},    {4000, true, {2000}, 4, kByVariable},
  };
  constexpr i64 p = 3;
  for (const T value : values) {
    for (const auto& [n, weighted, cuts, threads, layout] : settings) {
      SCOPED_TRACE(testing::Message()
                   << value << ", " << n << " observations, weighted " << weighted << ", "
                   << cuts.size() + 1 << " chunks on " << threads << " threads, layout " << layout);
      auto sample = Sample<T>::random(p, n, weighted);
      for (i64 i = 0; i < n; ++i) sample(i, 0) = sample(i, 2) = value;
      Setting s = {kRunning, kEverything, kEverything, cuts, layout};
      s.threads = threads;
      Task<T> task(sample, layout);
      feed(task, sample, s);
      for (const i64 j : {0, 2}) {
        EXPECT_EQ(task[QLX_SS_ID_MEAN][j], value);
        for (const int id : {QLX_SS_ID_CENTRAL2_SUM, QLX_SS_ID_CENTRAL3_SUM, QLX_SS_ID_CENTRAL4_SUM,
                             QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL3, QLX_SS_ID_CENTRAL4})
          EXPECT_EQ(task[id][j], 0) << "id " << id << " of " << j;
        const T variation = task[QLX_SS_ID_VARIATION][j];
        EXPECT_TRUE(value == 0 ? std::isnan(variation) : variation == 0) << variation;
        EXPECT_TRUE(std::isnan(task[QLX_SS_ID_KURTOSIS][j])) << j;
        EXPECT_TRUE(std::isnan(task[QLX_SS_ID_SKEWNESS][j])) << j;
        for (i64 k = 0; k < p; ++k) {
          EXPECT_EQ(task[QLX_SS_ID_CP][j * p + k], 0) << j << ", " << k;
          EXPECT_EQ(task[QLX_SS_ID_COV][j * p + k], 0) << j << ", " << k;
          const T correlation = task[QLX_SS_ID_COR][j * p + k];
          EXPECT_TRUE(k == j ? correlation == 0 : std::isnan(correlation)) << j << ", " << k;
        }
      }
    }
  }

  // The mean is held only where the weights leave one.
  auto sample = Sample<T>::of(std::vector<T>(50, 3), std::vector<T>(50, 1));
  sample.weights[20] = NAN;
  Task<T> task(sample);
  feed(task, sample, {kRunning, kEverything});
  EXPECT_TRUE(std::isnan(task[QLX_SS_ID_MEAN][0]));
  EXPECT_TRUE(std::isnan(task[QLX_SS_ID_CENTRAL2_SUM][0]));
}

// Beside a variable that varies, a constant one whose sums are exact has products of rounding by
// power sums, which over its variance of 0 gave ±∞.
TYPED_TEST(Basic, PowerSumsGiveAConstantVariableNaNCorrelations) {
  using T = TypeParam;
  int with_rounding = 0;
  for (const i64 n : {100, 200, 300, 1000, 3000}) {
    auto sample = Sample<T>::random(2, n);
    for (i64 i = 0; i < sample.n; ++i) sample(i, 0) = 3;
    for (const i64 form : {QLX_SS_MATRIX_FULL, QLX_SS_MATRIX_LOWER_PACKED}) {
      SCOPED_TRACE(testing::Message() << n << " observations, form " << form);
      Task<T> task(sample);
      Setting s = {kPowerSums, QLX_SS_COR | QLX_SS_CP};
      s.form = form;
      feed(task, sample, s);
      if (task[QLX_SS_ID_COR][0] != 0) continue;  // the sums of 3s rounded
      with_rounding += task[QLX_SS_ID_CP][1] != 0;
      EXPECT_TRUE(std::isnan(task[QLX_SS_ID_COR][1])) << task[QLX_SS_ID_COR][1];
    }
  }
  EXPECT_GT(with_rounding, 0) << "every product is exact, and tests nothing";
}

// The guide's constant data by power sums: those of fifty 3.0s are exact, those of fifty 0.1s
// round.
TEST(Basic, PowerSumsOfConstantDataGiveWhatTheGuideSays) {
  const std::vector<double> stated = stated_on_page(
      "docs/statistics.md",
      "Fifty 0.1s, whose sums round, give a mean {}e−17 below 0.1, a variance of {}e−17, and a "
      "correlation of {} between two such variables");
  for (const double value : {3.0, 0.1}) {
    const Sample<double> sample = {2, 50, std::vector<double>(100, value), {}};
    Task<double> task(sample);
    feed(task, sample, {kPowerSums});
    const double mean = task[QLX_SS_ID_MEAN][0], variance = task[QLX_SS_ID_CENTRAL2][0];
    const double correlation = task[QLX_SS_ID_COR][1];
    if (value == 0.1) {
      EXPECT_NEAR((value - mean) * 1e17, stated[0], 0.05);
      EXPECT_NEAR(variance * 1e17, stated[1], 0.05);
      EXPECT_NEAR(correlation, stated[2], 1e-9);
    } else {
      EXPECT_EQ(mean, value);
      EXPECT_EQ(variance, 0);
      EXPECT_TRUE(std::isnan(task[QLX_SS_ID_SKEWNESS][0]) && std::isnan(correlation));
    }
  }
}

// The guide's sample: a variable of mean 10^6 and spread 1, 10^7 observations in 10 chunks. The
// digits of the variance that each method keeps on 1 to 4 threads lie in the guide's ranges, and
// the thread counts' results agree to the digits that it gives.
TEST(Basic, ManyChunksOfALargeMeanKeepTheDigitsThatTheGuideSays) {
  std::mt19937_64 engine(7);
  std::normal_distribution<double> normal(1e6, 1);
  std::vector<double> values(10'000'000);
  for (double& x : values) x = normal(engine);
  Float80 sum = 0, squares = 0;
  for (const double x : values) sum += x - 1e6;
  const Float80 mean = sum / values.size();
  for (const double x : values) squares += (x - 1e6 - mean) * (x - 1e6 - mean);
  const double variance = double(squares / (values.size() - 1));
  const auto digits = [&](double of) { return -std::log10(std::abs(of - variance) / variance); };
  const auto sample = Sample<double>::of(values);
  std::vector<i64> cuts;
  for (i64 c = 1; c < 10; ++c) cuts.push_back(c * sample.n / 10);

  const auto running = stated_on_page(
      "docs/statistics.md",
      "`RUNNING` kept {} to {} digits of the variance, and the four results agreed with one "
      "another to only {} digits");
  const auto power_sums = stated_on_page("docs/statistics.md", "`POWER_SUMS` kept {} to {} digits");
  for (const u64 method : {kRunning, kPowerSums}) {
    const auto& stated = method == kRunning ? running : power_sums;
    std::vector<double> results;
    for (int threads = 1; threads <= 4; ++threads) {
      Setting s = {method, kRaw2 | QLX_SS_CENTRAL2, kRaw2 | QLX_SS_CENTRAL2, cuts};
      s.threads = threads;
      Task<double> task(sample);
      feed(task, sample, s);
      results.push_back(task[QLX_SS_ID_CENTRAL2][0]);
      EXPECT_GE(digits(results.back()), stated[0] - 0.05) << method << " on " << threads;
      EXPECT_LT(digits(results.back()), stated[1] + 0.05) << method << " on " << threads;
    }
    if (method != kRunning) continue;
    const auto [least, most] = std::ranges::minmax(results);
    EXPECT_NEAR(-std::log10((most - least) / variance), stated[2], 0.05);
  }
}

// Ones after weights that add up to 2^24: in float neither the count nor the sum grows beside
// 65536 weights of 256, but beside one of 2^24, far above them, the sums keep what their additions
// round off, and the ones count.
TYPED_TEST(Basic, InFloatACountAndASumStopAtTwoToThe24TimesTheirTermsButForWeightsFarApart) {
  using T = TypeParam;
  for (const auto& [count, heavy] : {std::pair{i64{65536}, T(256)}, {i64{1}, T(0x1p24)}}) {
    std::vector<T> weights(count + 1000, 1);
    std::fill_n(weights.begin(), count, heavy);
    const bool stops = std::is_same_v<T, float> && heavy == 256;
    const T grown = stops ? 0x1p24 : 0x1p24 + 1000;
    for (const u64 method : {kPowerSums, kRunning}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", " << count << " of " << heavy);
      Task<T> task(Sample<T>::of(std::vector<T>(weights.size(), 1), weights));
      task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
      task.add_result(QLX_SS_ID_MEAN, 1);
      task.add_result(QLX_SS_ID_SUM, 1);
      ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_SUM, method), QLX_SS_OK);
      EXPECT_EQ(task[QLX_SS_ID_ACCUM_WEIGHTS][0], grown);
      EXPECT_NEAR(task[QLX_SS_ID_SUM][0], grown, 1e-13 * grown);
      EXPECT_NEAR(task[QLX_SS_ID_MEAN][0], 1, 1e-13);
    }
  }
}

// A call from sums in between reads the new mean, but the next chunk still takes the old one back
// out of the cross-products.
TEST(Basic, AGivenMeanMayChangeBetweenChunksAndTheDimensionBetweenRuns) {
  Task<double> task(Sample<double>::of({1, 2}));
  register_buffers(task, 1, QLX_SS_CP | QLX_SS_SUM | QLX_SS_COV);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  for (const double mean : {1, 3}) {
    task.set_reals(QLX_SS_ID_MEAN, {mean});
    if (mean == 3) {
      ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kGivenMean | kFromSums), QLX_SS_OK);
      EXPECT_EQ(task[QLX_SS_ID_COV][0], 5 - 2 * 1);
    }
    ASSERT_EQ(task.compute(kBasic, QLX_SS_CP | QLX_SS_SUM, kGivenMean), QLX_SS_OK);
  }
  EXPECT_EQ(task[QLX_SS_ID_CP][0], 2 * (1 + 4) - 4 * 3 * 3);
  EXPECT_EQ(task[QLX_SS_ID_SUM][0], 4 * 3);

  const auto wider = Sample<double>::random(40, 60);
  const Setting s = {kGivenMean, kEverything, kEverything, {30}};
  feed(task, wider, s);
  expect_results(task, wider, s, kEverything);
}

// The buffers are all that is kept between chunks, so a chunk that adds a variable is taken with
// success, and continues it as if the earlier chunks had given it the mean that its place held.
TEST(Basic, AVariableThatAChunkAddsIsContinuedFromWhatItsPlaceHeld) {
  const Sample<double> first = Sample<double>::random(2, 250),
                       second = Sample<double>::random(3, 40);
  for (const u64 method : {kPowerSums, kRunning}) {
    Task<double> task(first);
    task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
    task.set_reals(QLX_SS_ID_MEAN, {kUntouched, kUntouched, 0.5});
    ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN, method), QLX_SS_OK);
    task.set_data(second);
    ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN, method), QLX_SS_OK);

    Float80 added = 250 * 0.5;
    for (const double x : second.variable(2)) added += x;
    EXPECT_NEAR(task[QLX_SS_ID_MEAN][2], added / 290, 1e-14) << method;
    for (i64 j = 0; j < 2; ++j) {
      Float80 sum = 0;
      for (const Sample<double>& chunk : {first, second}) {
        for (const double x : chunk.variable(j)) sum += x;
      }
      EXPECT_NEAR(task[QLX_SS_ID_MEAN][j], sum / 290, 1e-14) << method << " of " << j;
    }
  }
}

TEST(Basic, TheFirstMissingBufferIsReported) {
  const auto sample = Sample<double>::random(2, 10);
  for (const u64 method : {kPowerSums, kRunning}) {
    for (const Estimate& wanted : kEstimates) {
      Task<double> task(sample);
      for (const Estimate& e : kEstimates) {
        if (!(buffers_needed(wanted, method) & e.mask)) continue;
        EXPECT_EQ(task.compute(kBasic, wanted.mask, method), e.if_missing)
            << "for id " << wanted.id;
        register_buffers(task, 2, e.mask);
      }
    }
  }
}

TEST(Basic, FaultsOfTheTaskAndTheMethod) {
  const auto sample = Sample<double>::random(2, 10, true);
  const auto prepare = [](Task<double>& task) { register_buffers(task, 2, kEverything); };
  const auto call = [](SSEstimateMask estimates, u64 method) {
    return [=](Task<double>& task) { return task.compute(kBasic, estimates, method); };
  };
  expect_statuses(sample, prepare, call(kEverything, kRunning),
                  data_faults_and({{with_integer<QLX_SS_ID_DATA_STORAGE, 1>, QLX_SS_BAD_STORAGE},
                                   {without<&SSTask::covStorage>, QLX_SS_NO_STORAGE},
                                   {without<&SSTask::corStorage>, QLX_SS_NO_STORAGE},
                                   {without<&SSTask::cpStorage>, QLX_SS_NO_STORAGE}}));
  expect_statuses(sample, prepare, call(QLX_SS_SUM, kGivenMean),
                  {{without<&SSTask::mean>, QLX_SS_NO_MEAN}});

  Task<double> task(sample);
  prepare(task);
  for (const u64 method : {0, 3, 0x102, 0x4})
    EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN, method), QLX_SS_BAD_METHOD);
  EXPECT_EQ(task.compute(kBasic, QLX_SS_SUM, kFromSums), QLX_SS_BAD_METHOD);
  EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN, kFromSums), QLX_SS_NO_ACCUM_WEIGHTS);
  task->central4Sum = task->sum = nullptr;
  task->weights = nullptr;
  EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN, kFromSums), QLX_SS_NO_SUM);
  EXPECT_EQ(task.compute(kBasic, QLX_SS_KURTOSIS, kFromSums), QLX_SS_NO_CENTRAL4_SUM);
}

// Weights near the top of the range are moved, and their sums kept exactly in the task.
TEST(Basic, AllocationFailures) {
  auto sample = Sample<double>::random(8, 600, true);
  for (const int scale : {0, 1000}) {
    for (double& w : sample.weights) w = std::ldexp(w, scale);
    for (const u64 method : {kPowerSums, kRunning, kGivenMean, kFromSums}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", weights times 2^" << scale);
      Task<double> task(sample);
      register_buffers(task, 8, kEverything, QLX_SS_MATRIX_LOWER_PACKED);
      task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
      expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] {
        const QlxStatus status = task.compute(kBasic, QLX_SS_COR, method, 4);
        zeb_serv_deallocate(std::exchange(task->workBuffer, nullptr));
        return status;
      });
    }
  }
}

}  // namespace
}  // namespace zeb::test
