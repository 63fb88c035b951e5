// Weights far apart fed in chunks: what the task carries from call to call between scales.
#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};

template <class T>
struct ChunkedCase {
  std::vector<T> weights, values;
  std::vector<i64> cuts;
};

// The mean of one variable by POWER_SUMS, carried from call to call in the sum buffer, in one call
// or in the chunks that the cuts make.
template <class T>
T mean_in_chunks(const ChunkedCase<T>& c, bool chunked) {
  const Sample<T> sample = Sample<T>::of(c.values, c.weights);
  Task<T> task(sample);
  task.add_result(QLX_SS_ID_MEAN, 1);
  task.add_result(QLX_SS_ID_SUM, 1);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  std::vector<i64> edges = {0, sample.n};
  if (chunked) edges.insert(edges.begin() + 1, c.cuts.begin(), c.cuts.end());
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    task.set_data(sample.part(edges[e], edges[e + 1]));
    EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN, QLX_SS_METHOD_POWER_SUMS), QLX_SS_OK);
  }
  return task[QLX_SS_ID_MEAN][0];
}

template <class T>
class ChunkedWeights : public testing::Test {};
TYPED_TEST_SUITE(ChunkedWeights, Reals);

// Light weights in an early chunk, heavier ones later, so far apart that the later calls' scale
// puts the total of the earlier ones below the normal numbers: a sum went back to its mean times
// the reciprocal of that total, which overflowed, and the mean became infinite or a NaN, where one
// call gives the mean that the heavy weights make.
TYPED_TEST(ChunkedWeights, ASumGoesBackToItsMeanAtTheScaleOfItsWeights) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const auto two_to = [](int exponent) { return std::ldexp(T(1), exponent); };
  const T least = std::numeric_limits<T>::denorm_min();
  const std::vector<ChunkedCase<T>> cases =
      kFloat ? std::vector<ChunkedCase<T>>{
                   {{two_to(-115), 0, 2, least, two_to(48), 0, two_to(-145), two_to(126)},
                    {529.6f, 409.3f, 0, 0, 0, 0, 0, 0},
                    {2, 5}},
                   {{two_to(-127), two_to(-135), two_to(-87), two_to(-87), two_to(88)},
                    {3, 1, 0, 0, 0},
                    {3}},
               }
             : std::vector<ChunkedCase<T>>{
                   {{two_to(-604), two_to(-511), 4 * least, two_to(-287), 0, 4 * least,
                     two_to(-1020), two_to(594), two_to(1011)},
                    {0, 0, -16, 0x1.e39p-285, 0, 0, 1000, 1000, 1000},
                    {4, 6}},
                   {{two_to(-600), two_to(-1000), two_to(600), 1}, {7, 3, 5, 1}, {2}},
               };
  for (const ChunkedCase<T>& c : cases) {
    const T one_call = mean_in_chunks(c, false), chunks = mean_in_chunks(c, true);
    ASSERT_TRUE(std::isfinite(one_call));
    T largest = 0;
    for (const T x : c.values) largest = std::max(largest, std::fabs(x));
    EXPECT_NEAR(chunks, one_call, 8 * std::numeric_limits<T>::epsilon() * largest)
        << "weights from " << c.weights[0];
  }
}

}  // namespace
}  // namespace zeb::test
