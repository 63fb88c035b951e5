// The robust covariance's start on the table's count of threads, with rows of n values for no more
// threads than there are variables: threads beyond them add nothing to its memory.
#include "stats/covariance/matrix.h"

namespace zeb::test {
namespace {

constexpr Routine kRobust = {_qlxsSSRobustCovariance, _qlxdSSRobustCovariance};

// The bytes that one call held at once of what it took from the core.
template <class T>
i64 most_scratch(const Sample<T>& sample, int threads) {
  Task<T> task(sample, kByVariable, threads > 1);
  task.add_result(QLX_SS_ID_ROBUST_MEAN, sample.p);
  task.add_result(QLX_SS_ID_ROBUST_COV, sample.p * sample.p);
  task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {kFull});
  task.set_integers(QLX_SS_ID_ROBUST_PARAM_COUNT, {0});
  zeb_core_peak_bytes();
  const i64 before = zeb_core_live_bytes();
  EXPECT_EQ(task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT, threads), QLX_SS_OK);
  return zeb_core_peak_bytes() - before;
}

template <class T>
class RobustStart : public testing::Test {};
TYPED_TEST_SUITE(RobustStart, Reals);

// Rows for each thread would take three of n values for each thread past p, nine threads' worth
// on 4p threads. Less than three threads' worth moves with how the medians' own scratch overlaps.
TYPED_TEST(RobustStart, ThreadsBeyondTheVariablesTakeNoRowsOfTheirOwn) {
  using T = TypeParam;
  constexpr i64 p = 3, n = 50'000;
  const Sample<T> sample = normal_sample<T>(p, n);
  const i64 rows_of_three_threads = 3 * 3 * n * i64{sizeof(T)};
  EXPECT_LT(most_scratch(sample, 4 * p), most_scratch(sample, p) + rows_of_three_threads);
}

}  // namespace
}  // namespace zeb::test
