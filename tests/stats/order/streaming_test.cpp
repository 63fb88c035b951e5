#include <algorithm>
#include <numeric>

#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr Routine kStream = {_qlxsSSStreamQuantiles, _qlxdSSStreamQuantiles};
constexpr u64 kAbsorb = QLX_SS_METHOD_STREAM_ABSORB, kAnswer = QLX_SS_METHOD_STREAM_ANSWER;
constexpr i64 kOrderCount = 5;

template <class T>
void prepare(Task<T>& task, double eps, i64 variables = 1) {
  task.set_integers(QLX_SS_ID_STREAM_ORDER_COUNT, {kOrderCount});
  task.set_reals(QLX_SS_ID_STREAM_ORDERS, {0, 0.25, 0.5, 0.75, 1});
  task.add_result(QLX_SS_ID_STREAM_QUANTS, kOrderCount * variables);
  task.set_integers(QLX_SS_ID_STREAM_PARAM_COUNT, {1});
  task.set_reals(QLX_SS_ID_STREAM_PARAMS, {T(eps)});
}

template <class T>
Sample<T> one_to(i64 n) {
  std::vector<T> values(n);
  std::iota(values.begin(), values.end(), 1);
  return Sample<T>::of(values);
}

template <class T>
std::vector<T> estimates(const Sample<T>& sample, double eps) {
  Task<T> task(sample);
  prepare(task, eps, sample.p);
  EXPECT_EQ(task.compute(kStream, 0, kAnswer), QLX_SS_OK);
  return task[QLX_SS_ID_STREAM_QUANTS];
}

TEST(Streaming, WorkedExamples) {
  using Values = std::vector<double>;
  EXPECT_EQ(estimates(Sample<double>::of({5, 1, 4, 2}), 0.01), (Values{1, 1, 2, 4, 5}));
  EXPECT_EQ(estimates(one_to<double>(41), 0.07), (Values{1, 9, 22, 36, 41}));
  EXPECT_EQ(estimates(one_to<double>(30), 0.3), (Values{1, 12, 23, 29, 29}));
  EXPECT_EQ(estimates(one_to<double>(0), 0.3), Values(kOrderCount, kUntouched));
}

template <class T>
class Streaming : public testing::Test {};
TYPED_TEST_SUITE(Streaming, Reals);

// The values are their own ranks. At the coarse accuracies the blocks have their least size.
TYPED_TEST(Streaming, RankErrorIsWithinEps) {
  for (const double eps : {0.001, 0.01, 0.1, 0.45, 0.9, 1.0}) {
    const i64 n = eps < 0.1 ? 100'000 : 3000;
    auto sample = one_to<TypeParam>(n);
    for (const bool shuffled : {false, true}) {
      if (shuffled) std::ranges::shuffle(sample.cells, std::mt19937());
      const auto found = estimates(sample, eps);
      for (i64 r = 0; r < kOrderCount; ++r) EXPECT_NEAR(found[r], n * r / 4, eps * n) << eps;
    }
  }
}

TYPED_TEST(Streaming, ChunksLayoutsAndThreadsChangeNothing) {
  using T = TypeParam;
  const auto sample = Sample<T>::random(4, 2000);
  auto want = estimates(Sample<T>::of(sample.variable(1)), 0.05);
  for (const T value : estimates(Sample<T>::of(sample.variable(3)), 0.05)) want.push_back(value);

  Task<T> task(sample, kByVariable, true);
  prepare(task, 0.05, 2);
  task.set_integers(QLX_SS_ID_INDICES, {0, 1, 0, 1});
  for (i64 first = 0, length = 0; first < sample.n; first += length++) {
    task.set_data(sample.part(first, std::min(first + length, sample.n)), kLayouts[length % 2]);
    ASSERT_EQ(task.compute(kStream, 0, kAbsorb, 1 + length % 3), QLX_SS_OK);
    task.set_integers(QLX_SS_ID_INDICES, {0, 0, 0, 1});  // too late to matter
  }
  EXPECT_EQ(task[QLX_SS_ID_STREAM_QUANTS], std::vector<T>(want.size(), kUntouched));
  task.set_data(sample.part(0, 0));
  ASSERT_EQ(task.compute(kStream, 0, kAnswer), QLX_SS_OK);
  EXPECT_EQ(task[QLX_SS_ID_STREAM_QUANTS], want);
}

// After N observations a variable's summary takes less than 4 (log2 εN + 4)^3 / ε bytes, and an
// answer at most twice as much again while it runs. The bound is not a loose one: the summary takes
// an eighth of it at the least, and half of it from εN = 1000.
TYPED_TEST(Streaming, MemoryIsWithinTheGuidesBound) {
  using T = TypeParam;
  constexpr i64 kVariables = 2;
  const Sample<T> nothing = Sample<T>::random(kVariables, 0);
  for (const double eps : {0.001, 0.01, 0.07, 0.3, 1.0}) {
    for (const double eps_n : {1.0, 3.0, 30.0, 1e3, 1e4}) {
      const i64 n = std::max<i64>(1, std::llround(eps_n / eps));
      if (n > 3'000'000) continue;
      Sample<T> sample = {kVariables, n, std::vector<T>(kVariables * n), {}};
      for (i64 i = 0; i < kVariables * n; ++i) sample.cells[i] = T(i * 7919 % 100'003);
      Task<T> task(nothing);
      prepare(task, eps, kVariables);
      ASSERT_EQ(task.compute(kStream, 0, kAbsorb), QLX_SS_OK);
      const i64 before = zeb_core_live_bytes();
      task.set_data(sample);
      ASSERT_EQ(task.compute(kStream, 0, kAbsorb), QLX_SS_OK);
      const i64 summaries = zeb_core_live_bytes() - before;
      task.set_data(nothing);
      zeb_core_peak_bytes();
      ASSERT_EQ(task.compute(kStream, 0, kAnswer), QLX_SS_OK);
      const i64 answering = zeb_core_peak_bytes() - before - summaries;

      const double bound = 4 * std::pow(std::log2(std::max(eps * double(n), 1.0)) + 4, 3) / eps;
      const double each = double(summaries) / kVariables;
      SCOPED_TRACE(testing::Message() << "eps " << eps << ", " << n << " observations");
      EXPECT_LT(each, bound);
      EXPECT_GT(each, bound / (eps_n < 1000 ? 8 : 2));
      EXPECT_LE(answering, 2 * each);
    }
  }
}

template <int kId>
void with_nan(Task<double>& task) {
  task[kId][0] = NAN;
}

template <int kExponent>
void with_eps_two_to(Task<double>& task) {
  task[QLX_SS_ID_STREAM_PARAMS][0] = std::ldexp(1, kExponent);
}

QlxStatus call(Task<double>& task) { return task.compute(kStream, 0, kAnswer); }

TEST(Streaming, FaultsOfAFirstCall) {
  expect_statuses(
      one_to<double>(10), [](auto& task) { prepare(task, 0.1); }, call,
      data_faults_and(
          {{with_integer<QLX_SS_ID_DATA_STORAGE, 1>, QLX_SS_BAD_STORAGE},
           {without<&SSTask::sqQuants>, QLX_SS_NO_STREAM_QUANTS},
           {without<&SSTask::sqOrders>, QLX_SS_NO_STREAM_ORDERS},
           {without<&SSTask::sqOrderN>, QLX_SS_BAD_STREAM_ORDERS},
           {with_nan<QLX_SS_ID_STREAM_ORDERS>, QLX_SS_BAD_STREAM_ORDERS},
           {without<&SSTask::sqParamN>, QLX_SS_NO_STREAM_PARAM_COUNT},
           {with_integer<QLX_SS_ID_STREAM_PARAM_COUNT, 2>, QLX_SS_BAD_STREAM_PARAM_COUNT},
           {without<&SSTask::sqParams>, QLX_SS_NO_STREAM_PARAMS},
           {with_nan<QLX_SS_ID_STREAM_PARAMS>, QLX_SS_BAD_STREAM_ACCURACY},
           {with_eps_two_to<1>, QLX_SS_BAD_STREAM_ACCURACY},
           {with_eps_two_to<-70>, QLX_SS_NO_MEMORY},
           {with_eps_two_to<-1074>, QLX_SS_NO_MEMORY}}));
}

TEST(Streaming, FaultsOfALaterCall) {
  const auto begin = [](Task<double>& task) {
    prepare(task, 0.1);
    task.set_integers(QLX_SS_ID_INDICES, {0, 1});
    EXPECT_EQ(task.compute(kStream, 0, QLX_SS_METHOD_DEFAULT), QLX_SS_BAD_METHOD);
    EXPECT_EQ(call(task), QLX_SS_OK);
  };
  const i64 live = zeb_core_live_blocks();
  expect_statuses(Sample<double>::random(2, 100), begin, call,
                  {{with_integer<QLX_SS_ID_DIMENSION, 3>, QLX_SS_BAD_DIMENSION},
                   {with_eps_two_to<-2>, QLX_SS_BAD_STREAM_ACCURACY},
                   {[](auto& task) {
                      task.set_integers(QLX_SS_ID_INDICES, {1, 1});
                    },
                    QLX_SS_BAD_INDICES},
                   {[](auto& task) { __qlxSQuantilesFreeBuffers(task.get()); }, QLX_SS_OK}});
  EXPECT_EQ(zeb_core_live_blocks(), live);
}

TEST(Streaming, AChunkThatFindsNoMemoryCanBeOfferedAgain) {
  const auto sample = Sample<double>::random(2, 500);
  const auto want = estimates(sample, 0.1);
  Task<double> task(sample);
  prepare(task, 0.1, 2);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] {
    task.set_data(sample);
    const QlxStatus absorbed = task.compute(kStream, 0, kAbsorb);
    if (absorbed) task.compute(kStream, 0, kAbsorb);
    task.set_data(sample.part(0, 0));
    const QlxStatus answered = call(task);
    if (answered) call(task);
    EXPECT_EQ(task[QLX_SS_ID_STREAM_QUANTS], want);
    __qlxSQuantilesFreeBuffers(task.get());
    return absorbed ? absorbed : answered;
  });
}

}  // namespace
}  // namespace zeb::test
