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

// Whole weights are as many observations of weight 1: the sample by weight takes the observation
// that the sample by count takes among the data with each observation written out as often as
// its weight says, zeros left out.
TYPED_TEST(Origin, TheSampleByWeightTakesWholeWeightsAsThatManyObservations) {
  std::mt19937 engine(11);
  for (const i64 n : {33, 257, 5000}) {
    for (const int most : {1, 3, 1000}) {
      SCOPED_TRACE(testing::Message() << n << " weights of 0 to " << most);
      std::uniform_int_distribution<int> whole(0, most);
      std::vector<TypeParam> weights(n);
      std::vector<i64> written_out;
      for (i64 i = 0; i < n; ++i) {
        weights[i] = TypeParam(whole(engine));
        written_out.insert(written_out.end(), size_t(weights[i]), i);
      }
      const i64 count = i64(written_out.size());
      if (count <= stats::kOriginSample) continue;
      i64 ranks[stats::kOriginSample], rows[stats::kOriginSample];
      ASSERT_EQ(stats::sample_ranks(count, ranks), stats::kOriginSample);
      const stats::NonzeroWeights<TypeParam> nonzero = {weights.data()};
      ASSERT_EQ(stats::spread_by_weight(n, nonzero, nonzero.tally(0, n).weight, rows),
                stats::kOriginSample);
      for (i64 k = 0; k < stats::kOriginSample; ++k) EXPECT_EQ(rows[k], written_out[ranks[k]]) << k;
    }
  }
}

// A total that is not a finite number leaves the sample to the count.
TYPED_TEST(Origin, TheSampleByWeightGivesWayToTheCountWhereTheTotalIsNotFinite) {
  for (const TypeParam odd : {TypeParam(INFINITY), TypeParam(NAN)}) {
    std::vector<TypeParam> weights(100, 1);
    weights[0] = 1e6;
    weights[40] = odd;
    const stats::Observations<TypeParam> data = stats::one_variable(weights.data(), 100);
    i64 rows[stats::kOriginSample], ranks[stats::kOriginSample];
    ASSERT_EQ(stats::sample_of(data, stats::NonzeroWeights<TypeParam>{weights.data()}, rows),
              stats::sample_ranks(100, ranks));
    for (i64 k = 0; k < stats::kOriginSample; ++k) EXPECT_EQ(rows[k], ranks[k]);
  }
}

// Fewer observations than the sample takes are taken by their weight too: one heavy one among a
// few light ones is more than half of the sample, and so the origin, wherever it lies. Sums about
// a light one would hold the heavy one's deviation times its weight, and round the light ones'
// spread away.
TYPED_TEST(Origin, OneHeavyWeightAmongFewerThanTheSampleIsMostOfIt) {
  using T = TypeParam;
  for (const i64 n : {2, 10, 32}) {
    for (const i64 heavy : {i64{0}, n / 2, n - 1}) {
      std::vector<T> values(n, 1), weights(n, 1);
      weights[heavy] = T(1e6);
      i64 rows[stats::kOriginSample];
      const i64 sampled = stats::sample_of(stats::one_variable(values.data(), n),
                                           stats::NonzeroWeights<T>{weights.data()}, rows);
      EXPECT_GT(2 * std::count(rows, rows + sampled, heavy), sampled)
          << n << " observations, the heavy one at " << heavy;
    }
  }
}

}  // namespace
}  // namespace zeb::test
