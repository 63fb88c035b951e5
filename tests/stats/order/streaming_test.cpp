/*
 * Runs the streaming quantile routine in both precisions and checks its estimates against true
 * ranks, the figures in the docs, a memory bound and the expected statuses. A task keeps its
 * summary between compute calls: absorb calls only feed it, and an answer call takes in the data
 * the task then holds before it writes the estimates. Most samples hold the values 1 to n, so an
 * estimate is itself a rank and its error is a plain subtraction. Tests that feed data first
 * therefore set an empty sample before they answer, or the last chunk would count twice.
 */
#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>

#include "stats/fixture.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

constexpr Routine kStream = {_qlxsSSStreamQuantiles, _qlxdSSStreamQuantiles};
constexpr u64 kAbsorb = QLX_SS_METHOD_STREAM_ABSORB, kAnswer = QLX_SS_METHOD_STREAM_ANSWER;
constexpr i64 kOrderCount = 5;

// `variables` is the number of variables the task works on, which is fewer than the sample's when
// indices select some; the result array is sized by it, five estimates to a variable.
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

// One answer call both absorbs the sample and estimates. The result holds the five estimates of
// the first variable, then those of the next.
template <class T>
std::vector<T> estimates(const Sample<T>& sample, double eps) {
  Task<T> task(sample);
  prepare(task, eps, sample.p);
  // EXPECT and not ASSERT, as googletest's ASSERT macros return without a value and so need a void
  // function.
  EXPECT_EQ(task.compute(kStream, 0, kAnswer), QLX_SS_OK);
  return task[QLX_SS_ID_STREAM_QUANTS];
}

TEST(Streaming, WorkedExamples) {
  using Values = std::vector<double>;
  EXPECT_EQ(estimates(Sample<double>::of({5, 1, 4, 2}), 0.01), (Values{1, 1, 2, 4, 5}));
  EXPECT_EQ(estimates(one_to<double>(41), 0.07), (Values{1, 9, 22, 36, 41}));
  // These are exact outputs, not bounds, so a change of the algorithm fails here even if it stays
  // within ε. Here εn is 9: the ranks 7.5, 15 and 22.5 are estimated as 12, 23 and 29, off by 4.5,
  // 8 and 6.5, and order 1 gives 29 although the largest value is 30.
  EXPECT_EQ(estimates(one_to<double>(30), 0.3), (Values{1, 12, 23, 29, 29}));
  // With no observations the call still succeeds and leaves the results as they were filled.
  EXPECT_EQ(estimates(one_to<double>(0), 0.3), Values(kOrderCount, kUntouched));
}

template <class T>
class Streaming : public testing::Test {};
// Googletest names the typed suites Streaming/0 and so on, so a filter of "Streaming.*" selects
// only the plain tests.
TYPED_TEST_SUITE(Streaming, Reals);

// The values are their own ranks. At the coarse accuracies the blocks have their least size.
TYPED_TEST(Streaming, RankErrorIsWithinEps) {
  for (const double eps : {0.001, 0.01, 0.1, 0.45, 0.9, 1.0}) {
    // Keeps εn at 100 or more; at a small εn the error may exceed it, which the test of the
    // guide's table measures.
    const i64 n = eps < 0.1 ? 100'000 : 3000;
    auto sample = one_to<TypeParam>(n);
    for (const bool shuffled : {false, true}) {
      // The default seed makes every run shuffle alike. The shuffle is in place, so the ascending
      // pass has to come first.
      if (shuffled) std::ranges::shuffle(sample.cells, std::mt19937());
      const auto found = estimates(sample, eps);
      // r / 4 is the r-th order that prepare sets. Both sizes are multiples of 4, so the integer
      // division is exact: 3000 gives 0, 750, 1500, 2250 and 3000.
      for (i64 r = 0; r < kOrderCount; ++r) EXPECT_NEAR(found[r], n * r / 4, eps * n) << eps;
    }
  }
}

// The ranks 1 to n in the orders of the guide's run: ascending, descending, the odd ranks before
// the even ones, the odd ones up and the even ones down, in runs of every √n-th rank, and shuffled
// three times.
std::vector<std::vector<i64>> orderings(i64 n) {
  std::vector<i64> up(n);
  std::iota(up.begin(), up.end(), 1);
  std::vector<i64> odd, even, sawtooth;
  for (const i64 rank : up) (rank % 2 ? odd : even).push_back(rank);
  std::vector<i64> odd_even = odd, organ_pipe = odd;
  odd_even.insert(odd_even.end(), even.begin(), even.end());
  organ_pipe.insert(organ_pipe.end(), even.rbegin(), even.rend());
  // For n = 9 there are 3 runs, and the ranks come as 1 4 7, 2 5 8, 3 6 9.
  const i64 runs = std::max<i64>(1, std::llround(std::sqrt(double(n))));
  for (i64 first = 1; first <= runs; ++first) {
    for (i64 rank = first; rank <= n; rank += runs) sawtooth.push_back(rank);
  }
  // Copies `up` while it still ascends; the loop below shuffles it in place, each shuffle starting
  // from the one before.
  std::vector<std::vector<i64>> all = {
      up, {up.rbegin(), up.rend()}, odd_even, organ_pipe, sawtooth};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::ranges::shuffle(up, std::mt19937(seed));
    all.push_back(up);
  }
  return all;
}

struct RankErrors {
  void widen(const RankErrors& other) {
    largest = std::max(largest, other.largest);
    at_order_one = std::max(at_order_one, other.at_order_one);
  }

  double largest = 0, at_order_one = 0;  // in units of εN
};

// The largest rank errors of the estimates of orders 0 to 1 by 0.001, of n observations in each of
// the orderings above, as the variables of one task.
template <class T>
RankErrors rank_errors(double eps, i64 n) {
  const auto ranks = orderings(n);
  Sample<T> sample = {i64(ranks.size()), n, {}, {}};
  // Cells go observation by observation, with one value for each ordering, so that variable j sees
  // the ranks in the j-th ordering.
  for (i64 i = 0; i < n; ++i) {
    for (const auto& ordering : ranks) sample.cells.push_back(T(ordering[i]));
  }
  std::vector<T> orders;
  // Dividing whole numbers makes the last order exactly 1, which the comparison with 1 below
  // relies on; adding up steps of 0.001 could miss it.
  for (int k = 0; k <= 1000; ++k) orders.push_back(T(k) / 1000);
  Task<T> task(sample);
  task.set_integers(QLX_SS_ID_STREAM_ORDER_COUNT, {i64(orders.size())});
  task.set_reals(QLX_SS_ID_STREAM_ORDERS, orders);
  task.add_result(QLX_SS_ID_STREAM_QUANTS, orders.size() * sample.p);
  task.set_integers(QLX_SS_ID_STREAM_PARAM_COUNT, {1});
  task.set_reals(QLX_SS_ID_STREAM_PARAMS, {T(eps)});
  EXPECT_EQ(task.compute(kStream, 0, kAnswer, 4), QLX_SS_OK);
  RankErrors errors;
  // `at` runs on across the variables, since the results hold all orders of one variable before
  // the next.
  for (size_t j = 0, at = 0; j < ranks.size(); ++j) {
    for (const T order : orders) {
      // With n = 1000 and ε = 0.01, an estimate of 512 at order 0.5 is 12 ranks off, which is 1.2
      // in units of εN.
      const double error =
          std::abs(task[QLX_SS_ID_STREAM_QUANTS][at++] - order * double(n)) / (eps * n);
      errors.widen({error, order == 1 ? error : 0});
    }
  }
  return errors;
}

// The guide's table of the largest rank errors, in units of εN, for each εN its row gives, by
// precision, over all orders and at order 1: of ε = 0.1, 0.01 and 0.001, with N = εN / ε up to
// 30000. The header's figures are read off it: the least εN of the table from which every error
// is within εN, and the largest error of all.
TEST(Streaming, RankErrorsAreThoseOfTheGuidesTable) {
  const std::string page = page_text("docs/statistics.md");
  // Has to match the guide's heading lines to the character, as the rows are read from right
  // behind it up to the first line that does not start with a bar.
  const std::string head =
      "| εN | double | at order 1 | float | at order 1 |\n|---|---|---|---|---|\n";
  ASSERT_NE(page.find(head), std::string::npos) << "the guide has no table of rank errors";
  std::istringstream rows(page.substr(page.find(head) + head.size()));
  double largest = 0, within_from = INFINITY;
  for (std::string row; std::getline(rows, row) && row.starts_with('|');) {
    double eps_n, stated[4];
    char bar;
    std::istringstream(row) >> bar >> eps_n >> bar >> stated[0] >> bar >> stated[1] >> bar >>
        stated[2] >> bar >> stated[3];
    RankErrors in_double, in_float;
    for (const double eps : {0.1, 0.01, 0.001}) {
      // Rounded, as the quotient of two decimal fractions need not come out whole.
      const i64 n = std::llround(eps_n / eps);
      if (n > 30'000) continue;
      in_double.widen(rank_errors<double>(eps, n));
      in_float.widen(rank_errors<float>(eps, n));
    }
    const double measured[4] = {in_double.largest, in_double.at_order_one, in_float.largest,
                                in_float.at_order_one};
    // The tolerance admits figures rounded to two decimals. Column 1 of the table is εN, hence the
    // + 2.
    for (int column = 0; column < 4; ++column)
      EXPECT_NEAR(measured[column], stated[column], 0.005) << row << ", column " << column + 2;
    const double worse = std::max(in_double.largest, in_float.largest);
    largest = std::max(largest, worse);
    // A row with an error above εN discards what was found before it, so the rows must ascend in
    // εN. Errors of 1.3, 0.9, 1.1, 0.8 and 0.7 at εN = 1, 3, 10, 30 and 100 leave 30, not 3.
    within_from = worse > 1 ? INFINITY : std::min(within_from, eps_n);
  }
  const auto header = stated_in_header(
      "stats.h", "within eps·N of q·N from eps·N = {} on, and within {}·eps·N below that");
  EXPECT_EQ(header[0], within_from);
  EXPECT_NEAR(header[1], largest, 0.005);
}

TYPED_TEST(Streaming, ChunksLayoutsAndThreadsChangeNothing) {
  using T = TypeParam;
  const auto sample = Sample<T>::random(4, 2000);
  // The reference is each selected variable summarized alone and in one piece, in the order in
  // which the task reports them.
  auto want = estimates(Sample<T>::of(sample.variable(1)), 0.05);
  for (const T value : estimates(Sample<T>::of(sample.variable(3)), 0.05)) want.push_back(value);

  Task<T> task(sample, kByVariable, true);
  prepare(task, 0.05, 2);
  task.set_integers(QLX_SS_ID_INDICES, {0, 1, 0, 1});
  // Chunk lengths grow by one from 0, so the first chunk is empty and they start at 0, 0, 1, 3, 6
  // and so on. The last starts at 1953 and is cut from 63 observations to 47.
  for (i64 first = 0, length = 0; first < sample.n; first += length++) {
    task.set_data(sample.part(first, std::min(first + length, sample.n)), kLayouts[length % 2]);
    ASSERT_EQ(task.compute(kStream, 0, kAbsorb, 1 + length % 3), QLX_SS_OK);
    task.set_integers(QLX_SS_ID_INDICES, {0, 0, 0, 1});  // too late to matter
  }
  // Absorbing must not write any estimate.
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
      // A first call without observations puts what it allocates ahead of the baseline, so that
      // the difference below is what the observations add.
      ASSERT_EQ(task.compute(kStream, 0, kAbsorb), QLX_SS_OK);
      const i64 before = zeb_core_live_bytes();
      task.set_data(sample);
      ASSERT_EQ(task.compute(kStream, 0, kAbsorb), QLX_SS_OK);
      const i64 summaries = zeb_core_live_bytes() - before;
      task.set_data(nothing);
      // The value is dropped: the call is there for its effect on the next reading, which should
      // cover the answer alone.
      zeb_core_peak_bytes();
      ASSERT_EQ(task.compute(kStream, 0, kAnswer), QLX_SS_OK);
      const i64 answering = zeb_core_peak_bytes() - before - summaries;

      // The floor of 1 keeps the logarithm from going negative: at ε = 0.3 and n = 3, εn is 0.9.
      // For ε = 0.01 and n = 100,000 the bound is 400 · 13.97^3, about 1.09 million bytes.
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

// Powers of two are exact, and the exponent reaches down to −1074, the smallest positive double.
template <int kExponent>
void with_eps_two_to(Task<double>& task) {
  task[QLX_SS_ID_STREAM_PARAMS][0] = std::ldexp(1, kExponent);
}

QlxStatus call(Task<double>& task) { return task.compute(kStream, 0, kAnswer); }

TEST(Streaming, FaultsOfAFirstCall) {
  // An accuracy of 2 is out of range, while 2^-70 and 2^-1074 are accepted as accuracies and fail
  // only for want of memory. For the latter 1/ε is infinite in double, so a size derived from it
  // must not be converted unchecked.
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
    // A refused method must leave the task usable: the answer right after it succeeds and starts
    // the stream that the later calls meet.
    EXPECT_EQ(task.compute(kStream, 0, QLX_SS_METHOD_DEFAULT), QLX_SS_BAD_METHOD);
    EXPECT_EQ(call(task), QLX_SS_OK);
  };
  const i64 live = zeb_core_live_blocks();
  // An accuracy of 2^-2 would do for a first call; it is refused here because the stream began
  // with 0.1. Once the buffers are freed, the next call succeeds again.
  expect_statuses(Sample<double>::random(2, 100), begin, call,
                  {{with_integer<QLX_SS_ID_DIMENSION, 3>, QLX_SS_BAD_DIMENSION},
                   {with_eps_two_to<-2>, QLX_SS_BAD_STREAM_ACCURACY},
                   {[](auto& task) {
                      task.set_integers(QLX_SS_ID_INDICES, {1, 1});
                    },
                    QLX_SS_BAD_INDICES},
                   {[](auto& task) { __qlxSQuantilesFreeBuffers(task.get()); }, QLX_SS_OK}});
  // Calls that fail must not leave blocks behind either.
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
    // The same chunk is offered again after a failure. Had the failed call kept part of it, those
    // observations would count twice and the estimates would differ from `want`.
    if (absorbed) task.compute(kStream, 0, kAbsorb);
    task.set_data(sample.part(0, 0));
    const QlxStatus answered = call(task);
    if (answered) call(task);
    EXPECT_EQ(task[QLX_SS_ID_STREAM_QUANTS], want);
    // Drops the summary so that another pass over the same task starts afresh and does not add to
    // this one's observations.
    __qlxSQuantilesFreeBuffers(task.get());
    // Reports the first failure, not the outcome of the retry.
    return absorbed ? absorbed : answered;
  });
}

}  // namespace
}  // namespace zeb::test
