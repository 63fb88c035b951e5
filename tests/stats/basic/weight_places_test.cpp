// The look at the weights reads them in lanes and registers, a step of 32 at a time: a weight that
// sets their scale is found in whichever place it lies.
#include "stats/exact_sums.h"
#include "stats/fixture.h"

namespace zeb::test {
namespace {

// One weight so heavy that the square of the total leaves the range unless the weights are
// scaled, at each place of 45 observations, a whole step and a tail: a variance by every method,
// and by the running one the mean and variance as exact sums give them, in a call with the pair
// of sums of weights and without.
template <class T>
void expect_a_heavy_weight_scaled_in_any_place() {
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  constexpr i64 kCount = 45;
  const T heavy = T(std::is_same_v<T, float> ? 1e30 : 1e300);
  const Sample<T> data = Sample<T>::random(1, kCount);
  for (i64 place = 0; place < kCount; ++place) {
    Sample<T> sample = data;
    sample.weights.assign(kCount, 1);
    sample.weights[place] = heavy;
    ExactCovariance exact;
    for (i64 i = 0; i < kCount; ++i) exact.add(sample.weights[i], sample(i, 0), sample(i, 0));
    for (const u64 method :
         {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_GIVEN_MEAN}) {
      for (const bool pair : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "heavy weight at " << place << ", method " << method << ", pair " << pair);
        Task<T> task(sample);
        for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
          task.add_result(id, 1);
        if (method == QLX_SS_METHOD_GIVEN_MEAN) task[QLX_SS_ID_MEAN][0] = T(exact.mean_of_x());
        if (pair) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
        ASSERT_EQ(task.compute({_qlxsSSBasic, _qlxdSSBasic}, QLX_SS_MEAN | QLX_SS_CENTRAL2, method),
                  QLX_SS_OK);
        EXPECT_TRUE(std::isfinite(task[QLX_SS_ID_CENTRAL2][0]));
        if (method != QLX_SS_METHOD_RUNNING) continue;
        const double spread = std::sqrt(exact.covariance());
        EXPECT_LE(std::abs(task[QLX_SS_ID_MEAN][0] - exact.mean_of_x()) / spread / kEpsilon, 8);
        EXPECT_LE(std::abs(task[QLX_SS_ID_CENTRAL2][0] / exact.covariance() - 1) / kEpsilon, 64);
      }
    }
  }
}

TEST(WeightPlaces, AHeavyWeightIsScaledInAnyPlace) {
  expect_a_heavy_weight_scaled_in_any_place<float>();
  expect_a_heavy_weight_scaled_in_any_place<double>();
}

}  // namespace
}  // namespace zeb::test
