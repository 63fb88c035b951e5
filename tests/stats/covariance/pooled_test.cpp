// Group and pooled means and covariances, against two passes in extended precision.
#include "stats/covariance/matrix.h"
#include "stats/exact_sums.h"
#include "stats/reference/reference_sets.h"
#include "support/stated_figures.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

constexpr Routine kPooled = {_qlxsSSPooledCovariance, _qlxdSSPooledCovariance};
constexpr SSEstimateMask kBoth = QLX_SS_POOLED_COV | QLX_SS_GROUP_COV;

// The labels 0, 1 and 3 in turn, so that group 2 is empty. Group 1 is not flagged.
i64 label_of(i64 i) { return i % 3 == 2 ? 3 : i % 3; }

template <class T>
void prepare(Task<T>& task, i64 p, i64 n, i64 form = kFull) {
  std::vector<i64> labels;
  for (i64 i = 0; i < n; ++i) labels.push_back(label_of(i));
  const i64 size = form == kFull ? p * p : p * (p + 1) / 2;
  task.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {1, 0, 1, 1});
  task.set_integers(QLX_SS_ID_GROUP_COV_STORAGE, {form});
  task.set_integers(QLX_SS_ID_POOLED_COV_STORAGE, {form});
  task.add_result(QLX_SS_ID_GROUP_MEANS, 3 * p);
  task.add_result(QLX_SS_ID_GROUP_COV, 3 * size);
  task.add_result(QLX_SS_ID_POOLED_MEAN, p);
  task.add_result(QLX_SS_ID_POOLED_COV, size);
}

template <class T>
void expect_moments(Task<T>& task, const Sample<T>& sample, i64 form, double tolerance) {
  std::vector<Moments> groups;
  for (const i64 label : {0, 1, 3})
    groups.emplace_back(sample, [&](i64 i) { return label_of(i) == label ? sample.weight(i) : 0; });
  const auto sum = [&](auto term) { return term(groups[0]) + term(groups[1]) + term(groups[2]); };
  const Matrix pooled = Matrix::of(sample.p, [&](i64 j, i64 k) {
    return sum([&](auto& g) { return g.scatter(j, k); }) /
           sum([](auto& g) { return g.degrees_of_freedom; });
  });
  expect_near(task[QLX_SS_ID_POOLED_COV], pooled.stored(form), tolerance);
  expect_near(task[QLX_SS_ID_POOLED_MEAN],
              Moments(sample, [&](i64 i) { return sample.weight(i); }).mean, tolerance);

  const i64 size = task[QLX_SS_ID_POOLED_COV].size();
  for (const i64 slot : {0, 2}) {
    const Moments& g = groups[slot];
    expect_near(task[QLX_SS_ID_GROUP_MEANS], g.mean, tolerance, slot * sample.p);
    expect_near(task[QLX_SS_ID_GROUP_COV], g.scatter_over(g.degrees_of_freedom).stored(form),
                tolerance, slot * size);
  }
  EXPECT_TRUE(std::isnan(task[QLX_SS_ID_GROUP_MEANS][sample.p]));
  EXPECT_TRUE(std::isnan(task[QLX_SS_ID_GROUP_COV][size]));
}

template <class T>
class Pooled : public testing::Test {};
TYPED_TEST_SUITE(Pooled, Reals);

TYPED_TEST(Pooled, EveryFormLayoutAndThreadCount) {
  using T = TypeParam;
  for (const i64 p : {1, 5, 13}) {
    for (int variant = 0; variant < 12; ++variant) {
      SCOPED_TRACE(testing::Message() << "p " << p << ", variant " << variant);
      const auto sample = Sample<T>::random(p, 100, variant / 6);
      const i64 form = kForms[variant % 3];
      Task<T> task(sample, kLayouts[variant % 2], variant % 4 == 0);
      prepare(task, p, sample.n, form);
      ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING, 1 + variant % 5), QLX_SS_OK);
      expect_moments(task, sample, form, 100 * kEpsilon<T>);
    }
  }
}

// Plain sums of these data would lose five digits or more to the offset.
TYPED_TEST(Pooled, ManyObservationsAreCentredOnTheWay) {
  using T = TypeParam;
  for (const bool weighted : {false, true}) {
    auto sample = Sample<T>::random(3, 200'001, weighted);
    for (T& value : sample.cells) value += 100;
    if (weighted) sample.weights[0] = 0;
    Task<T> task(sample, kLayouts[weighted]);
    prepare(task, sample.p, sample.n);
    ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    expect_moments(task, sample, kFull, 2e5 * kEpsilon<T>);
  }
}

// Observations of 3 standard normal variables, with every twentieth moved 6 in each, the first
// among them: the first member of group 0 lies far from its group's mean.
template <class T>
Sample<T> normal_with_outliers(i64 n, bool weighted) {
  std::mt19937 engine(n);
  std::normal_distribution<double> normal;
  Sample<T> sample = {3, n, {}, {}};
  for (i64 i = 0; i < n; ++i) {
    for (i64 j = 0; j < sample.p; ++j) sample.cells.push_back(T(normal(engine) + (i % 20 ? 0 : 6)));
    if (weighted) sample.weights.push_back(T(1 + i % 4));
  }
  return sample;
}

// What the routine gives, in double, with `shift` taken from the means.
template <class T>
std::map<int, std::vector<double>> pooled_estimates(const Sample<T>& sample, i64 layout,
                                                    double shift) {
  Task<T> task(sample, layout);
  prepare(task, sample.p, sample.n);
  EXPECT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
  std::map<int, std::vector<double>> estimates;
  for (const int id :
       {QLX_SS_ID_GROUP_MEANS, QLX_SS_ID_GROUP_COV, QLX_SS_ID_POOLED_MEAN, QLX_SS_ID_POOLED_COV}) {
    const bool mean = id == QLX_SS_ID_GROUP_MEANS || id == QLX_SS_ID_POOLED_MEAN;
    for (const T value : task[id]) estimates[id].push_back(value - (mean ? shift : 0));
  }
  return estimates;
}

// Data moved by c lose what their rounding to the format loses, and no more: the same rounded data
// moved back first give the same, within the page's few ε c beside the largest covariance, in both
// forms of the sums. Products of the values themselves lost the square of their digits, a few
// hundred times the largest covariance at 10^9, and a running mean of the values drifted by 50 ε c
// and more.
TYPED_TEST(Pooled, DataFarFromZeroLoseOnlyTheirOwnRounding) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const double stated = stated_on_page(
      "docs/statistics.md",
      "moved by c, they give what the same rounded data moved back first give, within {} ε c of "
      "the largest covariance")[0];
  for (const double c :
       kFloat ? std::vector{10.0, 1e2, 1e3, 1e4} : std::vector{1e3, 1e5, 1e7, 1e9}) {
    for (const i64 n : {200, 200'001}) {
      for (const bool weighted : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << n << " moved by " << c << (weighted ? ", weighted" : ""));
        auto moved = normal_with_outliers<T>(n, weighted);
        for (T& value : moved.cells) value += T(c);
        auto back = moved;
        for (T& value : back.cells) value -= T(c);
        const auto expected = pooled_estimates(back, kLayouts[weighted], 0);
        const auto actual = pooled_estimates(moved, kLayouts[!weighted], c);
        const double tolerance =
            stated * kEpsilon<T> * c * std::ranges::max(expected.at(QLX_SS_ID_POOLED_COV));
        for (const auto& [id, values] : expected) {
          for (size_t at = 0; at < values.size(); ++at) {
            const double value = actual.at(id)[at];
            if (std::isnan(values[at])) {
              ASSERT_TRUE(std::isnan(value)) << "id " << id << " at " << at;
            } else {
              ASSERT_NEAR(value, values[at], tolerance) << "id " << id << " at " << at;
            }
          }
        }
      }
    }
  }
}

// Six observations in each of two groups, of 10^9 plus standard normal values, against two passes
// over the same rounded values. Products of the values themselves gave [204.8, 0; 0, -204.8].
TEST(Pooled, TwelveObservationsNearTenToTheNine) {
  std::mt19937 engine(12);
  std::normal_distribution<double> normal;
  Sample<double> sample = {2, 12, {}, {}};
  for (i64 k = 0; k < 24; ++k) sample.cells.push_back(1e9 + normal(engine));
  Task<double> task(sample);
  prepare(task, 2, 12);
  std::vector<i64> labels;
  for (i64 i = 0; i < 12; ++i) labels.push_back(i % 2);
  task.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {1, 1});
  ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);

  const double tolerance = 4 * kEpsilon<double> * 1e9;
  const Moments groups[] = {{sample, [](i64 i) { return i % 2 == 0; }},
                            {sample, [](i64 i) { return i % 2 == 1; }}};
  const Matrix pooled = Matrix::of(2, [&](i64 j, i64 k) {
    return (groups[0].scatter(j, k) + groups[1].scatter(j, k)) /
           (groups[0].degrees_of_freedom + groups[1].degrees_of_freedom);
  });
  expect_near(task[QLX_SS_ID_POOLED_COV], pooled.stored(kFull), tolerance);
  for (const i64 g : {0, 1}) {
    const Matrix covariance = groups[g].scatter_over(groups[g].degrees_of_freedom);
    expect_near(task[QLX_SS_ID_GROUP_COV], covariance.stored(kFull), tolerance, 4 * g);
    expect_near(task[QLX_SS_ID_GROUP_MEANS], groups[g].mean, tolerance, 2 * g);
  }
}

// The digits that the variances of one of NIST's grouped sets keep, as the format rounds its
// decimals, against the exact values of those numbers: the pool's, and the least of the groups'.
struct GroupedDigits {
  double pooled, worst_group;
};

// -log10 of the error relative to the exact value, and 17 where there is none.
double digits_of(double value, double exact) {
  return value == exact ? 17 : -std::log10(std::fabs(value - exact) / std::fabs(exact));
}

template <class T>
GroupedDigits grouped_digits(const GroupedSet& set) {
  Sample<T> sample = {1, 0, {}, {}};
  std::vector<i64> labels;
  for (size_t g = 0; g < set.groups.size(); ++g) {
    for (const std::string& value : set.groups[g]) {
      const char* decimal = value.c_str();
      sample.cells.push_back(std::is_same_v<T, float> ? T(std::strtof(decimal, nullptr))
                                                      : T(std::strtod(decimal, nullptr)));
      labels.push_back(i64(g));
    }
  }
  sample.n = std::ssize(sample.cells);
  const i64 groups = std::ssize(set.groups);
  Task<T> task(sample);
  ask_pooled(task, 1, sample.n, groups);
  task.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  EXPECT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);

  mpfr_t scatter, divisor;
  mpfr_inits2(ExactCovariance::kBits, scatter, divisor, nullptr);
  mpfr_set_zero(scatter, 1);
  mpfr_set_zero(divisor, 1);
  GroupedDigits digits = {0, 17};
  for (i64 g = 0; g < groups; ++g) {
    ExactCovariance sums;
    for (i64 i = 0; i < sample.n; ++i) {
      if (labels[i] == g) sums.add(1, sample(i, 0), sample(i, 0));
    }
    digits.worst_group =
        std::min(digits.worst_group, digits_of(task[QLX_SS_ID_GROUP_COV][g], sums.covariance()));
    sums.add_to_pool(scatter, divisor);
  }
  mpfr_div(scatter, scatter, divisor, MPFR_RNDN);
  digits.pooled = digits_of(task[QLX_SS_ID_POOLED_COV][0], mpfr_get_d(scatter, MPFR_RNDN));
  mpfr_clears(scatter, divisor, nullptr);
  return digits;
}

// NIST's one-way analysis of variance sets as doubles and floats, against the exact values of those
// numbers. Each group is its centre and then the centre less and plus its spread by turns, so that
// its first members' median lies a spread from its mean, and its sums add the same few terms over
// and over, which plain sums round alike at every step: in groups of 2001 they kept 13.97 digits
// of a group variance (SmLs03) and 14.44 of the pooled one (SmLs06) in double, 4.3 of SmLs03 in
// float, and less than sums about the mean of a group's first 16 members had kept, which the table
// holds: in double those to 15 digits at most, and the page's figure everywhere; in float all of
// them.
TYPED_TEST(Pooled, NistsGroupedSetsKeepTheirDigits) {
  constexpr bool kFloat = std::is_same_v<TypeParam, float>;
  static const double stated = stated_on_page(
      "docs/statistics.md",
      "keep {} digits or more of each group's variance and of the pooled one in double")[0];
  // The digits of the pooled variance and of the worst group's, in double and in float, by set.
  constexpr GroupedDigits kKept[][2] = {
      {{15.7, 15.7}, {7.2, 7.2}}, {{14.7, 14.7}, {6.6, 6.0}}, {{14.1, 14.1}, {5.7, 5.6}},
      {{15.7, 15.7}, {7.4, 7.6}}, {{14.9, 14.7}, {7.5, 7.0}}, {{15.4, 14.0}, {7.4, 6.9}},
      {{15.7, 15.7}, {17, 17}},   {{17, 15.7}, {17, 17}},     {{17, 17}, {17, 17}}};
  const auto least = [](double kept) {
    return kFloat ? kept : std::max(stated, std::min(kept, 15.0));
  };
  double fewest = 17;
  for (size_t k = 0; k < grouped_sets().size(); ++k) {
    const GroupedSet& set = grouped_sets()[k];
    const GroupedDigits digits = grouped_digits<TypeParam>(set), kept = kKept[k][kFloat];
    EXPECT_GE(digits.pooled, least(kept.pooled)) << set.name << ", the pooled variance";
    EXPECT_GE(digits.worst_group, least(kept.worst_group)) << set.name << ", a group's variance";
    fewest = std::min({fewest, digits.pooled, digits.worst_group});
  }
  if (!kFloat) {
    EXPECT_LT(fewest, stated + 0.1) << "not the run's figure";
  }
}

// Groups of 10^9 plus standard normal values, where members of weight 0 that hold a filler of 0
// come first, more of them than the origin looks at, or among the first: they add nothing and must
// leave the origin among the members that count, in the sums and, with weights 1 and 1000, in the
// running form. Counted in it, they took it to 0 or half way there, and the sums gave up to 280
// times the covariance, or 0.
TEST(Pooled, MembersOfWeightZeroLeaveTheOriginAmongTheRest) {
  constexpr double kC = 1e9;
  const struct {
    const char* where;
    bool (*filler)(i64 i);
  } cases[] = {{"first", [](i64 i) { return i < 60; }},
               {"among the first", [](i64 i) { return i < 96 && i / 3 % 2 == 0; }}};
  for (const auto& [where, filler] : cases) {
    for (const bool far_apart : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fillers " << where << (far_apart ? ", far apart" : ""));
      std::mt19937 engine(14);
      std::normal_distribution<double> normal;
      Sample<double> sample = {2, 150, {}, {}};
      for (i64 i = 0; i < sample.n; ++i) {
        for (i64 j = 0; j < sample.p; ++j)
          sample.cells.push_back(filler(i) ? 0 : kC + normal(engine));
        sample.weights.push_back(filler(i) ? 0 : far_apart && i % 5 == 0 ? 1000 : 1);
      }
      Task<double> task(sample);
      prepare(task, sample.p, sample.n);
      ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
      expect_moments(task, sample, kFull, 4 * kEpsilon<double> * kC);
    }
  }
}

// Weights a power of two away give the same bits, also where the sums of such weights or their
// reciprocals would leave the range. Small integer weights keep every bit at these scales.
TYPED_TEST(Pooled, WeightsOfAnySizeGiveTheEstimatesOfOrdinaryOnes) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const auto same = [](T a, T b) { return a == b || (a != a && b != b); };
  const int ids[] = {QLX_SS_ID_GROUP_MEANS, QLX_SS_ID_GROUP_COV, QLX_SS_ID_POOLED_MEAN,
                     QLX_SS_ID_POOLED_COV};
  for (const i64 n : {100, 200'001}) {
    auto sample = Sample<T>::random(2, n);
    for (i64 i = 0; i < n; ++i) sample.weights.push_back(T(1 + i % 8));
    Task<T> ordinary(sample);
    prepare(ordinary, sample.p, n);
    ASSERT_EQ(ordinary.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    for (const int shift : {kFloat ? -140 : -1060, kFloat ? 100 : 1000}) {
      SCOPED_TRACE(testing::Message() << n << " weights times 2^" << shift);
      auto scaled = sample;
      for (T& w : scaled.weights) w = std::ldexp(w, shift);
      Task<T> task(scaled);
      prepare(task, sample.p, n);
      ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
      for (const int id : ids) {
        for (size_t at = 0; at < task[id].size(); ++at)
          ASSERT_PRED2(same, task[id][at], ordinary[id][at]) << "id " << id << " at " << at;
      }
    }
  }
}

// The least subnormal weight beside weights near the largest number, a negative one too, counts as
// the format rounds it once the weights are scaled: as 0, with every estimate that of weights of 0.
// It was refused; the pooled mean was NaN when the weights were moved to the middle of a band.
TYPED_TEST(Pooled, WeightsTooFarApartForTheFormatCountAsItRoundsThem) {
  using T = TypeParam;
  const int top = std::is_same_v<T, float> ? 120 : 1015;
  const auto same = [](T a, T b) { return a == b || (a != a && b != b); };
  for (const T light :
       {std::numeric_limits<T>::denorm_min(), -std::numeric_limits<T>::denorm_min(), T{0}}) {
    SCOPED_TRACE(testing::Message() << "light weight " << light);
    auto sample = Sample<T>::random(2, 100);
    for (i64 i = 0; i < sample.n; ++i) sample.weights.push_back(std::ldexp(T(1 + i % 8), top));
    sample.weights[5] = light;
    Task<T> task(sample), without(sample);
    without[QLX_SS_ID_WEIGHTS][5] = 0;
    for (Task<T>* t : {&task, &without}) {
      prepare(*t, 2, sample.n);
      ASSERT_EQ(t->compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    }
    for (const int id : {QLX_SS_ID_GROUP_MEANS, QLX_SS_ID_GROUP_COV, QLX_SS_ID_POOLED_MEAN,
                         QLX_SS_ID_POOLED_COV}) {
      for (size_t at = 0; at < task[id].size(); ++at)
        ASSERT_PRED2(same, task[id][at], without[id][at]) << "id " << id << " at " << at;
    }
  }
}

// The weights that users bring, in one group and in two, both layouts, against exact rationals
// relative to the variances: within a few ε √n, as so many products added one by one round. The
// light weight of 1e-160 (float 1e-20) on 1, 2, 3, 4, first and last, with 1, 3, 5, 7 beside.
TYPED_TEST(Pooled, TheWeightsUsersBringGiveTheExactCovariances) {
  using T = TypeParam;
  const T light = std::is_same_v<T, float> ? T(1e-20) : T(1e-160);
  std::vector<std::pair<std::string, Sample<T>>> samples = {
      {"light first", {2, 4, {1, 1, 2, 3, 3, 5, 4, 7}, {light, 1, 1, 1}}},
      {"light last", {2, 4, {1, 1, 2, 3, 3, 5, 4, 7}, {1, 1, 1, light}}}};
  // Ones and weights 2^-1000 (float 2^-120) in turn, so that the second group is of light ones.
  Sample<T> alternate = Sample<T>::random(2, 1000);
  for (i64 i = 0; i < alternate.n; ++i)
    alternate.weights.push_back(i % 2 ? std::ldexp(T{1}, std::is_same_v<T, float> ? -120 : -1000)
                                      : 1);
  samples.push_back({"a light group", alternate});
  for (const WeightFamily& family : weight_families<T>()) {
    for (const i64 n : {10, 1000, 100'000}) {
      if (n == 100'000 && family.kind != WeightKind::kImportance) continue;
      std::mt19937 engine(n);
      Sample<T> sample = Sample<T>::random(2, n);
      sample.weights = weights_of<T>(family, n, engine);
      samples.push_back({family.name + (" " + std::to_string(family.parameter)), sample});
    }
  }
  for (const auto& [name, sample] : samples) {
    for (const i64 groups : {1, 2}) {
      const i64 layout = kLayouts[groups - 1], n = sample.n, p = sample.p;
      SCOPED_TRACE(testing::Message() << name << ", n = " << n << ", " << groups << " groups");
      Task<T> task(sample, layout);
      ask_pooled(task, p, n, groups);
      ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
      const double bound = (4 * std::sqrt(double(n)) + 8) * kEpsilon<T>;
      // The covariance of group g, or of the pool where g is `groups`.
      const auto exact = [&](i64 g, i64 j, i64 k) {
        mpfr_t scatter, divisor;
        mpfr_inits2(ExactCovariance::kBits, scatter, divisor, nullptr);
        mpfr_set_zero(scatter, 1);
        mpfr_set_zero(divisor, 1);
        for (i64 h = 0; h < groups; ++h) {
          if (g < groups && h != g) continue;
          ExactCovariance sums;
          for (i64 i = h; i < n; i += groups)
            sums.add(sample.weights[i], sample(i, j), sample(i, k));
          sums.add_to_pool(scatter, divisor);
        }
        mpfr_div(scatter, scatter, divisor, MPFR_RNDN);
        const double covariance = mpfr_get_d(scatter, MPFR_RNDN);
        mpfr_clears(scatter, divisor, nullptr);
        return covariance;
      };
      for (i64 g = 0; g <= groups; ++g) {
        const double variances[] = {exact(g, 0, 0), exact(g, 1, 1)};
        if (!(variances[0] > 0 && variances[1] > 0)) continue;  // all weights 0, or one alone
        const int id = g < groups ? QLX_SS_ID_GROUP_COV : QLX_SS_ID_POOLED_COV;
        const i64 at = g < groups ? g * p * p : 0;
        for (i64 j = 0; j < p; ++j) {
          for (i64 k = 0; k < p; ++k) {
            const double want = j == k ? variances[j] : exact(g, j, k);
            const double scale = std::sqrt(variances[j] * variances[k]);
            const double got = task[id][at + j * p + k];
            EXPECT_LE(std::fabs(got - want) / scale, bound)
                << "id " << id << ", group " << g << " at " << j << ", " << k << ": " << got
                << " for " << want;
          }
        }
      }
    }
  }
}

// A negative weight keeps the sums, which take every member, however much they cancel: weights -1
// and 2 on 10 and 1 give the mean 2 - 10 and the scatter -162 over the divisor 1 - 5, where the
// running form, from the first positive weight on, would give the mean 1.
TEST(Pooled, ANegativeWeightKeepsTheSumsHoweverTheyCancel) {
  Task<double> task(Sample<double>::of({10, 1}, {-1, 2}));
  ask_pooled(task, 1, 2, 1);
  ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
  EXPECT_EQ(task[QLX_SS_ID_GROUP_MEANS][0], -8);
  EXPECT_EQ(task[QLX_SS_ID_GROUP_COV][0], -162.0 / -4);
}

// As the guide says, beside a negative weight that outweighs the rest the sums of products lose the
// light ones' digits, unless it is among the members that the origin is taken from, where it is
// the origin and the light ones' products about it are those of their deviations: -1e300 (float
// -1e30) among 49 ones keeps none of the covariance after the first 32, and all of it first.
TYPED_TEST(Pooled, ANegativeWeightFarAboveTheRestLosesTheLightOnesDigitsAfterTheOrigin) {
  using T = TypeParam;
  for (const i64 heavy : {0, 40}) {
    Sample<T> sample = Sample<T>::random(2, 50);
    sample.weights.assign(sample.n, 1);
    sample.weights[heavy] = -T(std::is_same_v<T, float> ? 1e30 : 1e300);
    ExactCovariance exact;
    for (i64 i = 0; i < sample.n; ++i) exact.add(sample.weights[i], sample(i, 0), sample(i, 1));
    Task<T> task(sample);
    ask_pooled(task, sample.p, sample.n, 1);
    ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    const double error = std::fabs(task[QLX_SS_ID_POOLED_COV][1] / exact.covariance() - 1);
    if (heavy == 0) {
      EXPECT_LE(error, 8 * kEpsilon<T>) << "first";
    } else {
      EXPECT_GT(error, 0.01) << "after the first 32";
    }
  }
}

// One weight far above 49 ones, or above 200000 ones, first or among the others, in both
// layouts, against exact rationals relative to the variances; and, beside them, the ones alone.
// W − W₂/W cancelled to 0, to about half its value or below 0; the sums' Σ w y yᵀ − W m mᵀ
// cancelled the heavy member's product, 3 to 30 % off at 10^16; the running mean, formed from W m,
// and the total of the weights dropped the ones' steps beside the heavy weight, 1e-10 off at 10^16
// (in float 1e-2 at 10^8). The pooled covariance of one group is the group's.
TYPED_TEST(Pooled, OneWeightFarAboveTheRestGivesTheExactCovariance) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  constexpr i64 kP = 2;
  const std::vector<double> stated = stated_on_page(
      "docs/statistics.md",
      "the group and pooled covariances lie within {} ε (in float {} ε) of the exact ones beside "
      "49 ones and within {} ε (in float {} ε) beside 200,000, where the ones alone give {} ε (in "
      "float {} ε)");
  const auto weights =
      kFloat ? std::vector{1.0, 1e2, 1e4, 1e8, 1e12} : std::vector{1.0, 1e4, 1e8, 1e16, 1e30};
  double worst[3] = {};  // beside 49 ones, beside 200000, and 200000 ones alone
  int variant = 0;
  for (const i64 n : {50, 200'001}) {
    for (const double r : weights) {
      for (const i64 place : {i64{0}, n / 2}) {
        const i64 layout = kLayouts[variant++ % 2];
        SCOPED_TRACE(testing::Message() << n << ", a weight of " << r << " at " << place
                                        << (layout == kByVariable ? " by variable" : ""));
        const int kind = n == 50 ? 0 : r == 1 ? 2 : 1;
        auto sample = Sample<T>::random(kP, n);
        sample.weights.assign(n, 1);
        sample.weights[place] = T(r);
        Task<T> task(sample, layout);
        task.set_integers(QLX_SS_ID_GROUP_INDICES, std::vector<i64>(n, 0));
        task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {1});
        task.set_integers(QLX_SS_ID_GROUP_COV_STORAGE, {kFull});
        task.set_integers(QLX_SS_ID_POOLED_COV_STORAGE, {kFull});
        task.add_result(QLX_SS_ID_GROUP_MEANS, kP);
        task.add_result(QLX_SS_ID_GROUP_COV, kP * kP);
        task.add_result(QLX_SS_ID_POOLED_MEAN, kP);
        task.add_result(QLX_SS_ID_POOLED_COV, kP * kP);
        ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
        double variances[kP];
        for (i64 j = 0; j < kP; ++j) {
          for (i64 k = j; k >= 0; --k) {  // the variance first
            ExactCovariance sums;
            for (i64 i = 0; i < n; ++i) sums.add(sample.weights[i], sample(i, j), sample(i, k));
            const double want = sums.covariance();
            if (j == k) variances[j] = want;
            const double scale = std::sqrt(variances[j] * variances[k]);
            for (const int id : {QLX_SS_ID_GROUP_COV, QLX_SS_ID_POOLED_COV}) {
              const double error = std::fabs(task[id][j * kP + k] - want) / scale / kEpsilon<T>;
              EXPECT_LE(error, stated[2 * kind + kFloat])
                  << "id " << id << " at " << j << ", " << k;
              worst[kind] = std::max(worst[kind], error);
            }
          }
        }
      }
    }
  }
  for (const int kind : {0, 1, 2})
    EXPECT_GT(worst[kind], stated[2 * kind + kFloat] - 1) << kind << ": not the run's figure";
}

// Up to ten variables the groups are summed on the calling thread, and beyond on all that the
// table offers.
TEST(Pooled, GroupsAreSharedAmongThreadsAboveTenVariables) {
  static i64 widest_loop;
  ThreadingTable table = *threads(4);
  table.parallel_for_dynamic = [](i64 count, i64 team, void* context, ThreadingBody body) {
    widest_loop = std::max(widest_loop, team);
    threads(4)->parallel_for_dynamic(count, team, context, body);
  };
  for (const auto& [p, team] : {std::pair{10, 1}, {11, 4}}) {
    widest_loop = 0;
    const auto sample = Sample<double>::random(p, 100);
    Task<double> task(sample);
    prepare(task, p, sample.n);
    ASSERT_EQ(_qlxdSSPooledCovariance(task.get(), kBoth, QLX_SS_METHOD_RUNNING, &table), QLX_SS_OK);
    EXPECT_EQ(widest_loop, team) << p;
  }
}

TEST(Pooled, APackedMatrixClosesUpOverAVariableLeftOut) {
  const auto sample = Sample<double>::random(3, 30);
  Task<double> all(sample);
  prepare(all, 3, 30);
  ASSERT_EQ(all.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
  const auto &c = all[QLX_SS_ID_POOLED_COV], &mean = all[QLX_SS_ID_POOLED_MEAN];
  constexpr double _ = kUntouched;
  for (const i64 form : kForms) {
    Task<double> task(sample, kByVariable, true);
    prepare(task, 3, 30, form);
    task.set_integers(QLX_SS_ID_INDICES, {1, 0, i64{1} << 32});
    ASSERT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    const std::vector<double> full = {c[0], _, c[2], _, _, _, c[6], _, c[8]},
                              packed = {c[0], c[2], c[8], _, _, _};
    EXPECT_EQ(task[QLX_SS_ID_POOLED_COV], form == kFull ? full : packed);
    EXPECT_EQ(task[QLX_SS_ID_POOLED_MEAN], (std::vector{mean[0], _, mean[2]}));
    EXPECT_EQ(task[QLX_SS_ID_GROUP_COV][2 * task[QLX_SS_ID_POOLED_COV].size()],
              all[QLX_SS_ID_GROUP_COV][18]);
  }
}

TEST(Pooled, OnlyWhatIsAskedForIsWritten) {
  const std::pair<SSEstimateMask, std::string> cases[] = {{0, "...."},
                                                          {QLX_SS_POOLED_MEAN, "x..."},
                                                          {QLX_SS_POOLED_COV, "xx.."},
                                                          {QLX_SS_GROUP_MEANS, "..x."},
                                                          {QLX_SS_GROUP_COV, "..xx"}};
  for (const auto& [estimates, expected] : cases) {
    Task<double> task(Sample<double>::random(2, 9));
    prepare(task, 2, 9);
    ASSERT_EQ(task.compute(kPooled, estimates, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    std::string written;
    for (const int id :
         {QLX_SS_ID_POOLED_MEAN, QLX_SS_ID_POOLED_COV, QLX_SS_ID_GROUP_MEANS, QLX_SS_ID_GROUP_COV})
      written += task[id][0] == kUntouched ? '.' : 'x';
    EXPECT_EQ(written, expected);
  }
}

TEST(Pooled, LabelsMayLieFarApart) {
  Task<double> task(Sample<double>::of({1, 10, 3, 14}), kByVariable, true);
  prepare(task, 1, 4);
  task.set_integers(QLX_SS_ID_GROUP_INDICES, {INT64_MAX, 7, INT64_MAX, 7});
  task->groupCovIndices = nullptr;
  ASSERT_EQ(task.compute(kPooled, QLX_SS_POOLED_COV, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
  EXPECT_EQ(task[QLX_SS_ID_POOLED_MEAN][0], 7);
  EXPECT_EQ(task[QLX_SS_ID_POOLED_COV][0], 5);
}

TEST(Pooled, Statuses) {
  const auto sample = Sample<double>::random(2, 3);
  const auto complete = [](Task<double>& task) { prepare(task, 2, 3); };
  const auto call = [](Task<double>& task) {
    return task.compute(kPooled, kBoth, QLX_SS_METHOD_RUNNING);
  };
  expect_statuses(sample, complete, call,
                  data_faults_and({
                      {with_integer<QLX_SS_ID_DATA_STORAGE, 1>, QLX_SS_BAD_STORAGE},
                      {without<&SSTask::groupIndices>, QLX_SS_NO_GROUP_INDICES},
                      {without<&SSTask::pooledMean>, QLX_SS_NO_POOLED_MEAN},
                      {without<&SSTask::pooledCovStorage>, QLX_SS_NO_STORAGE},
                      {without<&SSTask::pooledCov>, QLX_SS_NO_POOLED_COV},
                      {without<&SSTask::groupCovIndices>, QLX_SS_NO_GROUP_INDICES},
                      {without<&SSTask::groupMeans>, QLX_SS_NO_GROUP_MEANS},
                      {without<&SSTask::groupCovStorage>, QLX_SS_NO_STORAGE},
                      {without<&SSTask::groupCov>, QLX_SS_NO_GROUP_COV},
                      {[](auto& task) {
                         task.set_integers(QLX_SS_ID_GROUP_INDICES, {0, 1, -1});
                       },
                       QLX_SS_BAD_GROUP_INDICES},
                      {[](auto& task) {
                         task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {0, 1, 1, 2});
                       },
                       QLX_SS_BAD_GROUP_INDICES},
                  }));

  Task<double> task(sample);
  complete(task);
  EXPECT_EQ(task.compute(kPooled, kBoth, QLX_SS_METHOD_DEFAULT), QLX_SS_BAD_METHOD);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] { return call(task); });
}

}  // namespace
}  // namespace zeb::test
