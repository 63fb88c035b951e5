// Sizes at the limits of the task's integers: matrices of 2^31 and 2^32 elements, and observations
// whose places p·n leave 32 bits. The arrays are ranges whose pages repeat one block, so only the
// elements that a routine must read are set, and every other one is a NaN.
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "stats/fixture.h"
#include "support/address_space.h"
#include "support/allocations.h"

namespace zeb::test {
namespace {

constexpr i64 kFull = QLX_SS_MATRIX_FULL, kLower = QLX_SS_MATRIX_LOWER_PACKED,
              kUpper = QLX_SS_MATRIX_UPPER_PACKED;

// The place of element (i, j), i <= j, of a symmetric matrix of order p in a storage form.
i64 place(i64 form, i64 p, i64 i, i64 j) {
  if (form == kLower) return j * (j + 1) / 2 + i;
  if (form == kUpper) return i * p - i * (i - 1) / 2 + (j - i);
  return i * p + j;
}

i64 elements(i64 form, i64 p) { return form == kFull ? p * p : p * (p + 1) / 2; }

// A symmetric matrix of which only `entries` are set, on pages that repeat one block.
template <class T>
class SparseMatrix {
 public:
  struct Entry {
    i64 i, j;
    T value;
  };

  SparseMatrix(i64 form, i64 p, std::initializer_list<Entry> entries)
      : cells_(size_t(elements(form, p)) * sizeof(T)) {
    if (!cells_.mapped()) return;
    constexpr size_t kPeriod = RepeatedArray::kBlock / sizeof(T);
    std::map<size_t, T> values;
    for (const Entry& e : entries) {
      const size_t at = size_t(place(form, p, e.i, e.j)) % kPeriod;
      EXPECT_TRUE(values.emplace(at, e.value).second) << "two entries share a place";
    }
    cells_.fill<T>(kPeriod, [&](size_t k) {
      const auto found = values.find(k);
      return found == values.end() ? T(NAN) : found->second;
    });
  }

  bool mapped() const { return cells_.mapped(); }
  T* get() const { return cells_.get<T>(); }

 private:
  RepeatedArray cells_;
};

// The partial covariance of variables 1 and p - 2 with p - 1 held fixed, of the covariance
// 4 2 1 / 2 2 1 / 1 1 1 among the three, is 3 1 / 1 1: its elements lie past 2^31 and 2^32.
template <class T>
void expect_partial_covariance_far_in(i64 form, bool wide) {
  constexpr i64 p = 1 << 16, a = 1, b = p - 2, c = p - 1;
  SCOPED_TRACE(testing::Message() << "form " << form << (wide ? ", 64-bit" : ", 32-bit"));
  const SparseMatrix<T> cov(form, p,
                            {{a, a, 4}, {a, b, 2}, {a, c, 1}, {b, b, 2}, {b, c, 1}, {c, c, 1}});
  if (!cov.mapped()) GTEST_SKIP() << "the system cannot map one block many times";

  Task<T> task(Sample<T>::random(p, 0), kByVariable, wide);
  std::vector<i64> marks(p, 0);
  marks[a] = marks[b] = QLX_SS_PARTIAL_OF;
  marks[c] = QLX_SS_PARTIAL_GIVEN;
  task.set_integers(QLX_SS_ID_PARTIAL_INDICES, marks);
  task.set_integers(QLX_SS_ID_COV_STORAGE, {form});
  const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
  ASSERT_EQ(edit(task.get(), QLX_SS_ID_COV, cov.get()), QLX_SS_OK);
  for (const i64 result_form : {kFull, kLower, kUpper}) {
    task.set_integers(QLX_SS_ID_PARTIAL_COV_STORAGE, {result_form});
    task.set_integers(QLX_SS_ID_PARTIAL_COR_STORAGE, {result_form});
    task.add_result(QLX_SS_ID_PARTIAL_COV, elements(result_form, 2));
    task.add_result(QLX_SS_ID_PARTIAL_COR, elements(result_form, 2));
    ASSERT_EQ(task.compute({_qlxsSSPartialCovariance, _qlxdSSPartialCovariance},
                           QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR, QLX_SS_METHOD_DEFAULT),
              QLX_SS_OK);
    const std::vector<T>&partial = task[QLX_SS_ID_PARTIAL_COV], &cor = task[QLX_SS_ID_PARTIAL_COR];
    EXPECT_EQ(partial[place(result_form, 2, 0, 0)], 3);
    EXPECT_EQ(partial[place(result_form, 2, 0, 1)], 1);
    EXPECT_EQ(partial[place(result_form, 2, 1, 1)], 1);
    EXPECT_EQ(cor[place(result_form, 2, 0, 0)], 3);
    EXPECT_NEAR(cor[place(result_form, 2, 0, 1)], 1 / std::sqrt(3.0), 1e-6);
    EXPECT_EQ(cor[place(result_form, 2, 1, 1)], 1);
  }
}

template <class T>
class Limits : public testing::Test {};
TYPED_TEST_SUITE(Limits, Reals);

TYPED_TEST(Limits, PartialCovarianceReadsMatricesBeyond32Bits) {
  const AllocationLimit limit(1 << 28);
  for (const i64 form : {kFull, kLower, kUpper}) {
    for (const bool wide : {false, true}) expect_partial_covariance_far_in<TypeParam>(form, wide);
  }
}

// The distances of the last two of the most observations that a 32-bit task can count, of data
// whose variables are 3 and 5 throughout, from (1, 1) with the identity as the inverse covariance.
TYPED_TEST(Limits, DistancesOfTheLastObservations) {
  using T = TypeParam;
  const AllocationLimit limit(1 << 28);
  constexpr i64 p = 2, n = INT_MAX;
  for (const i64 layout : {kByVariable, kByObservation}) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << (wide ? ", 64-bit" : ", 32-bit"));
      const RepeatedArray x(size_t(p * n) * sizeof(T));
      if (!x.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
      // By variable, the block cannot tell the variables apart: both are 3 then.
      const bool apart = layout == kByObservation;
      x.fill<T>(2, [&](size_t k) { return apart && k == 1 ? 5 : 3; });

      Task<T> task(Sample<T>::random(p, 0), layout, wide);
      task.set_integers(QLX_SS_ID_COUNT, {n});
      const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
      ASSERT_EQ(edit(task.get(), QLX_SS_ID_DATA, x.get<T>()), QLX_SS_OK);
      const i64 first = n - 2, end = n;
      const std::vector<T> mean = {1, 1}, inverse = {1, 0, 0, 1};
      std::vector<T> distances(2, kUntouched);
      const bool narrow = !wide;
      const i32 narrow_range[] = {i32(first), i32(end)};
      const i64 wide_range[] = {first, end};
      const void* range = narrow ? static_cast<const void*>(narrow_range) : wide_range;
      SSTask& t = *task.get();
      t.mdFirst = range;
      t.mdEnd = static_cast<const char*>(range) + (narrow ? 4 : 8);
      t.mdMean = mean.data();
      t.mdInvCov = inverse.data();
      t.mdDist = distances.data();
      ASSERT_EQ(task.compute({_qlxsSSMahDistance, _qlxdSSMahDistance}, 0, QLX_SS_METHOD_DEFAULT),
                QLX_SS_OK);
      const T expected = std::sqrt(T(apart ? 4 + 16 : 4 + 4));
      EXPECT_EQ(distances, (std::vector<T>{expected, expected}));
    }
  }
}

// Routines whose scratch is a matrix of the order of all the variables get none of 2^32 elements,
// and must say so before they touch the results, which lie where no access may touch.
TYPED_TEST(Limits, ScratchForHugeMatricesIsRefused) {
  using T = TypeParam;
  constexpr i64 p = 1 << 16;
  const AllocationLimit limit(1 << 28);
  constexpr size_t kResults = size_t{1} << 36;
  void* const results = reserve_range(kResults);
  ASSERT_NE(results, nullptr);
  const auto register_results = [&](Task<T>& task, std::initializer_list<int> ids) {
    const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
    for (const int id : ids) EXPECT_EQ(edit(task.get(), id, static_cast<T*>(results)), QLX_SS_OK);
  };
  std::vector<i64> two_selected(p, 0), two_of_the_rest_given(p, QLX_SS_PARTIAL_GIVEN);
  two_selected[1] = two_selected[p - 1] = 1;
  two_of_the_rest_given[1] = two_of_the_rest_given[p - 1] = QLX_SS_PARTIAL_OF;
  const struct {
    const char* name;
    Routine routine;
    SSEstimateMask estimates;
    u64 method;
    std::function<void(Task<T>&)> prepare;
  } cases[] = {
      {"packed covariance",
       {_qlxsSSBasic, _qlxdSSBasic},
       QLX_SS_COV,
       QLX_SS_METHOD_POWER_SUMS,
       [&](Task<T>& task) {
         task.set_integers(QLX_SS_ID_COV_STORAGE, {kLower});
         register_results(task, {QLX_SS_ID_MEAN, QLX_SS_ID_COV});
       }},
      {"covariance of two selected",
       {_qlxsSSBasic, _qlxdSSBasic},
       QLX_SS_COV,
       QLX_SS_METHOD_RUNNING,
       [&](Task<T>& task) {
         task.set_integers(QLX_SS_ID_COV_STORAGE, {kFull});
         task.set_integers(QLX_SS_ID_INDICES, two_selected);
         register_results(task, {QLX_SS_ID_MEAN, QLX_SS_ID_COV});
       }},
      {"partial covariance given the rest",
       {_qlxsSSPartialCovariance, _qlxdSSPartialCovariance},
       QLX_SS_PARTIAL_COV,
       QLX_SS_METHOD_DEFAULT,
       [&](Task<T>& task) {
         task.set_integers(QLX_SS_ID_PARTIAL_INDICES, two_of_the_rest_given);
         task.set_integers(QLX_SS_ID_COV_STORAGE, {kUpper});
         task.set_integers(QLX_SS_ID_PARTIAL_COV_STORAGE, {kFull});
         register_results(task, {QLX_SS_ID_COV, QLX_SS_ID_PARTIAL_COV});
       }},
      {"correlation repair",
       {_qlxsSSCorParametrization, _qlxdSSCorParametrization},
       0,
       QLX_SS_METHOD_SPECTRAL,
       [&](Task<T>& task) {
         task.set_integers(QLX_SS_ID_COR_STORAGE, {kLower});
         task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {kLower});
         register_results(task, {QLX_SS_ID_COR, QLX_SS_ID_PARAMETRIZED_COR});
       }},
  };
  for (const bool wide : {false, true}) {
    for (const auto& c : cases) {
      Task<T> task(Sample<T>::random(p, 2), kByObservation, wide);
      c.prepare(task);
      EXPECT_EQ(task.compute(c.routine, c.estimates, c.method), QLX_SS_NO_MEMORY)
          << c.name << (wide ? ", 64-bit" : ", 32-bit");
    }
  }
  release_range(results, kResults);
}

// Data of 2^31 + 6 values, p·n past what 32 bits count, in either layout: variable j is j + 1 by
// observation, while by variable the block cannot tell the variables apart and all are 1.5.
template <class T>
struct HugeData {
  static constexpr i64 p = 2, n = (i64{1} << 30) + 3;

  HugeData(i64 layout, bool wide)
      : layout(layout), x(size_t(p * n) * sizeof(T)), task(Sample<T>::random(p, 0), layout, wide) {
    if (!x.mapped()) return;
    x.fill<T>(2, [&](size_t k) { return by_observation() ? T(k + 1) : T(1.5); });
    task.set_integers(QLX_SS_ID_COUNT, {n});
    EXPECT_EQ(
        for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask)(task.get(), QLX_SS_ID_DATA, x.get<T>()),
        QLX_SS_OK);
  }

  bool by_observation() const { return layout == kByObservation; }
  T value(i64 j) const { return by_observation() ? T(j + 1) : T(1.5); }

  i64 layout;
  RepeatedArray x;
  Task<T> task;
  std::optional<RepeatedArray> results;
};

// Registers as a result an array of all the data's values, whose pages repeat one block.
template <class T>
void register_as_long_as_the_data(HugeData<T>& data, int id) {
  data.results.emplace(size_t(data.p * data.n) * sizeof(T));
  ASSERT_TRUE(data.results->mapped());
  EXPECT_EQ(for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask)(data.task.get(), id,
                                                            data.results->template get<T>()),
            QLX_SS_OK);
}

template <class T>
void ask_for_medians(HugeData<T>& data) {
  data.task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {1});
  data.task.set_reals(QLX_SS_ID_QUANT_ORDERS, {0.5});
  data.task.add_result(QLX_SS_ID_QUANTS, 2);
}

// A routine that must refuse data of 2^31 + 6 values with its memory status.
template <class T>
struct Refusal {
  const char* name;
  Routine routine;
  SSEstimateMask estimates;
  u64 method;
  void (*prepare)(HugeData<T>&);
};

template <class T>
void expect_refusals(std::initializer_list<Refusal<T>> cases) {
  const AllocationLimit limit(1 << 28);
  for (const i64 layout : {kByVariable, kByObservation}) {
    for (const bool wide : {false, true}) {
      for (const Refusal<T>& c : cases) {
        HugeData<T> data(layout, wide);
        if (!data.x.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
        c.prepare(data);
        EXPECT_EQ(data.task.compute(c.routine, c.estimates, c.method), QLX_SS_NO_MEMORY)
            << c.name << " by " << (data.by_observation() ? "observation" : "variable")
            << (wide ? ", 64-bit" : ", 32-bit");
      }
    }
  }
}

// Routines whose scratch grows with the data get none of gigabytes, and must say so.
TYPED_TEST(Limits, ScratchForHugeDataIsRefused) {
  using T = TypeParam;
  expect_refusals<T>({
      {"quantiles",
       {_qlxsSSQuantiles, _qlxdSSQuantiles},
       QLX_SS_QUANTS,
       QLX_SS_METHOD_DEFAULT,
       ask_for_medians<T>},
      {"weighted median",
       {_qlxsSSWMedian, _qlxdSSWMedian},
       QLX_SS_QUANTS,
       QLX_SS_METHOD_DEFAULT,
       ask_for_medians<T>},
      {"median deviation",
       {_qlxsSSMAD, _qlxdSSMAD},
       QLX_SS_MEDIAN_ABS_DEV,
       QLX_SS_METHOD_DEFAULT,
       [](HugeData<T>& data) { data.task.add_result(QLX_SS_ID_MEDIAN_ABS_DEV, 2); }},
      {"robust covariance",
       {_qlxsSSRobustCovariance, _qlxdSSRobustCovariance},
       0,
       QLX_SS_METHOD_BIWEIGHT,
       [](HugeData<T>& data) {
         data.task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {kFull});
         data.task.add_result(QLX_SS_ID_ROBUST_MEAN, 2);
         data.task.add_result(QLX_SS_ID_ROBUST_COV, 4);
       }},
  });
}

// The same for routines that first fill results as long as the data, which takes seconds.
TYPED_TEST(Limits, DISABLED_ScratchForHugeDataIsRefusedAfterLongResults) {
  using T = TypeParam;
  expect_refusals<T>({
      {"outliers",
       {_qlxsSSOutliersDetection, _qlxdSSOutliersDetection},
       0,
       QLX_SS_METHOD_OUTLIERS,
       [](HugeData<T>& data) { register_as_long_as_the_data(data, QLX_SS_ID_OUTLIER_WEIGHTS); }},
      {"sorted",
       {_qlxsSSSort, _qlxdSSSort},
       0,
       QLX_SS_METHOD_RADIX_SORT,
       [](HugeData<T>& data) {
         data.task.set_integers(QLX_SS_ID_SORTED_STORAGE, {data.layout});
         register_as_long_as_the_data(data, QLX_SS_ID_SORTED);
       }},
  });
}

// For each layout and width of the task, `check` on data that has passed `prepare`.
template <class T>
void for_each_kind_of_huge_data(auto check) {
  for (const i64 layout : {kByVariable, kByObservation}) {
    for (const bool wide : {false, true}) {
      HugeData<T> data(layout, wide);
      if (!data.x.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
      SCOPED_TRACE(testing::Message()
                   << "by " << (data.by_observation() ? "observation" : "variable")
                   << (wide ? ", 64-bit" : ", 32-bit"));
      check(data);
    }
  }
}

// Seconds each: a pass over 8 or 16 GiB of data.
TYPED_TEST(Limits, DISABLED_ExtremesOfHugeData) {
  using T = TypeParam;
  const AllocationLimit limit(1 << 28);
  for_each_kind_of_huge_data<T>([](HugeData<T>& data) {
    data.task.set_reals(QLX_SS_ID_MIN, {INFINITY, INFINITY});
    data.task.set_reals(QLX_SS_ID_MAX, {-INFINITY, -INFINITY});
    ASSERT_EQ(data.task.compute({_qlxsSSMinmax, _qlxdSSMinmax}, QLX_SS_MIN | QLX_SS_MAX,
                                QLX_SS_METHOD_DEFAULT),
              QLX_SS_OK);
    for (const i64 j : {0, 1}) {
      EXPECT_EQ(data.task[QLX_SS_ID_MIN][j], data.value(j));
      EXPECT_EQ(data.task[QLX_SS_ID_MAX][j], data.value(j));
    }
  });
}

// In double, where power sums of 2^30 equal values are exact; running updates round at each
// step. Float tasks add their terms in float, one at a time, and such sums stop growing at 2^24 or
// 2^25.
TEST(Limits, DISABLED_MomentsOfHugeData) {
  const AllocationLimit limit(1 << 28);
  for (const u64 method : {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_RUNNING}) {
    const double tolerance = method == QLX_SS_METHOD_RUNNING ? 1e-10 : 0;
    for_each_kind_of_huge_data<double>([&](HugeData<double>& data) {
      data.task.add_result(QLX_SS_ID_MEAN, 2);
      data.task.add_result(QLX_SS_ID_RAW2, 2);
      ASSERT_EQ(data.task.compute({_qlxsSSBasic, _qlxdSSBasic}, QLX_SS_MEAN | QLX_SS_RAW2, method),
                QLX_SS_OK);
      for (const i64 j : {0, 1}) {
        const double value = data.value(j);
        EXPECT_NEAR(data.task[QLX_SS_ID_MEAN][j], value, tolerance * value) << "method " << method;
        EXPECT_NEAR(data.task[QLX_SS_ID_RAW2][j], value * value, tolerance * value * value)
            << "method " << method;
      }
    });
  }
}

}  // namespace
}  // namespace zeb::test
