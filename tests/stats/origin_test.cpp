// The sample of observations that an origin is the median of, against the observations of nonzero
// weight written out in a list.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "stats/fixture.h"
#include "stats/origin.h"

namespace zeb::test {
namespace {

// n weights with about `zero_share` of them 0, and a run of zeros longer than a block of the
// scan ahead of the rest where `zeros_ahead`; NaN weights count, as any other that is not 0.
template <class T>
std::vector<T> weights_with_zeros(i64 n, double zero_share, bool zeros_ahead, u32 seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> uniform;
  std::vector<T> weights(n);
  for (i64 i = 0; i < n; ++i) {
    const bool zero = uniform(engine) < zero_share || (zeros_ahead && i < n / 2);
    weights[i] = zero ? 0 : i % 97 == 5 ? NAN : T(0.5 + uniform(engine));
  }
  return weights;
}

template <class T>
void expect_sample_of_nonzero_weights(const std::vector<T>& weights) {
  const i64 n = i64(weights.size());
  std::vector<i64> counted;
  for (i64 i = 0; i < n; ++i) {
    if (weights[i] != 0) counted.push_back(i);
  }
  const i64 count = i64(counted.size());
  const stats::NonzeroWeights<T> counts = {weights.data()};
  ASSERT_EQ(count_in(counts, 0, n), count);
  if (count == 0) return;
  i64 ranks[stats::kOriginSample], rows[stats::kOriginSample], one_at_a_time[stats::kOriginSample];
  const i64 sampled = stats::sample_ranks(count, ranks);
  ASSERT_EQ(stats::spread_sample(n, count, counts, rows), sampled);
  const auto each = [&](i64 i) { return weights[i] != 0; };
  ASSERT_EQ(stats::spread_sample(n, count, each, one_at_a_time), sampled);
  for (i64 k = 0; k < sampled; ++k) {
    EXPECT_EQ(rows[k], counted[ranks[k]]) << "rank " << ranks[k] << " of " << count;
    EXPECT_EQ(one_at_a_time[k], counted[ranks[k]]) << "rank " << ranks[k] << " of " << count;
  }
}

template <class T>
class Origin : public testing::Test {};
using Reals = testing::Types<float, double>;
TYPED_TEST_SUITE(Origin, Reals);

// Counts about the sample's size and the scan's blocks, and long enough that most blocks hold
// none of the sample; with no zeros, half, nine in ten and all but a few, and a long run ahead.
TYPED_TEST(Origin, TheSampleTakesItsRanksAmongTheObservationsOfNonzeroWeight) {
  u32 seed = 0;
  for (const i64 n : {1, 7, 32, 33, 255, 256, 257, 513, 5000, 100'000}) {
    for (const double zero_share : {0.0, 0.5, 0.9, 0.999}) {
      for (const bool zeros_ahead : {false, true}) {
        SCOPED_TRACE(testing::Message() << n << " weights, " << zero_share << " of them 0"
                                        << (zeros_ahead ? ", the first half 0" : ""));
        expect_sample_of_nonzero_weights(
            weights_with_zeros<TypeParam>(n, zero_share, zeros_ahead, ++seed));
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
