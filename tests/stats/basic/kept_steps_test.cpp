// The sums of weights that keep their bits: the running kernels' step by fast_two_sum where they
// outweigh every weight of a tile, and otherwise by two_sum: both find what an addition rounds off
// exactly, so the two give the same bits; the summing kernels' take a tile at once where none of
// its additions rounds, and form the sum of each weight times those before it by fast_two_sum
// where it outweighs every term. With subnormals read as zeros, which none of these data meet, the
// kernels take two_sum's steps alone, one weight at a time, so each case is taken both ways by
// each method and compared bit for bit: results, statuses and flags, in one call and in chunks.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "stats/fixture.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr u32 kDenormalsAreZero = 0x40;
constexpr u64 kMethods[] = {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS,
                            QLX_SS_METHOD_GIVEN_MEAN};
constexpr int kResults[] = {QLX_SS_ID_MEAN,     QLX_SS_ID_RAW2,     QLX_SS_ID_RAW3,
                            QLX_SS_ID_RAW4,     QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL3,
                            QLX_SS_ID_CENTRAL4, QLX_SS_ID_COV};

// The bytes of every result after each call, with its status and the flags that it raised.
template <class T>
std::vector<unsigned char> calls(const Sample<T>& sample, i64 layout, SSEstimateMask estimates,
                                 const std::vector<i64>& cuts, u64 method, u32 mode) {
  Task<T> task(sample.part(0, cuts.empty() ? sample.n : cuts[0]), layout);
  for (const int id : kResults)
    task.add_result(id, id == QLX_SS_ID_COV ? sample.p * sample.p : sample.p);
  task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  std::vector<unsigned char> bytes;
  const auto keep = [&](const void* at, size_t size) {
    bytes.insert(bytes.end(), static_cast<const unsigned char*>(at),
                 static_cast<const unsigned char*>(at) + size);
  };
  std::vector<i64> ends = cuts;
  ends.push_back(sample.n);
  for (i64 first = 0; const i64 end : ends) {
    if (first > 0) task.set_data(sample.part(first, end), layout);
    first = end;
    const u32 caller = _mm_getcsr();
    _mm_setcsr((caller | mode) & ~u32{0x3F});
    const QlxStatus status = task.compute(kBasic, estimates, method);
    const u32 flags = _mm_getcsr() & 0x3F;
    _mm_setcsr(caller);
    keep(&status, sizeof status);
    keep(&flags, sizeof flags);
    for (const int id : kResults) keep(task[id].data(), task[id].size() * sizeof(T));
    keep(task[QLX_SS_ID_ACCUM_WEIGHTS].data(), 2 * sizeof(T));
  }
  return bytes;
}

// Whether weights, scaled as the plan scales them, keep their powers among the normal numbers:
// no weight is subnormal, and none is further than the fourth root of the normal range below
// the heaviest.
template <class T>
bool squares_stay_normal(const std::vector<T>& weights) {
  T least = std::numeric_limits<T>::infinity(), largest = 0;
  for (const T w : weights) {
    if (w == 0) continue;
    least = std::min(least, std::fabs(w));
    largest = std::max(largest, std::fabs(w));
  }
  const T reach = std::ldexp(T{1}, -std::numeric_limits<T>::min_exponent / 4 - 2);
  return least >= std::numeric_limits<T>::min() && largest / least < reach;
}

template <class T>
void expect_both_steps_alike() {
  constexpr i64 kCount = 1000;
  const SSEstimateMask kEstimates[] = {QLX_SS_MEAN, QLX_SS_CENTRAL2, QLX_SS_COV,
                                       QLX_SS_RAW4 | QLX_SS_CENTRAL4 | QLX_SS_COV};
  const std::vector<std::vector<i64>> kCuts = {{}, {1, 64, 65, 200, kCount / 2, kCount / 2 + 1}};
  std::vector<WeightFamily> families = weight_families<T>();
  for (const WeightFamily& family : weight_families<T>(WeightReach::kOlderModule))
    families.push_back(family);
  for (const WeightFamily& family : families) {
    std::mt19937 engine(kCount);
    const std::vector<T> weights = weights_of<T>(family, kCount, engine);
    if (!squares_stay_normal(weights)) continue;
    for (const i64 p : {1, 2, 3, 4, 5, 8, 16}) {
      Sample<T> sample = Sample<T>::random(p, kCount);
      sample.weights = weights;
      for (const i64 layout : kLayouts) {
        for (const SSEstimateMask estimates : kEstimates) {
          for (const std::vector<i64>& cuts : kCuts) {
            for (const u64 method : kMethods) {
              SCOPED_TRACE(testing::Message()
                           << family.name << " " << family.parameter << ", " << p
                           << " variables, layout " << layout << ", estimates " << estimates << ", "
                           << cuts.size() << " cuts, method " << method);
              EXPECT_EQ(calls(sample, layout, estimates, cuts, method, 0),
                        calls(sample, layout, estimates, cuts, method, kDenormalsAreZero));
            }
          }
        }
      }
    }
  }
}

TEST(KeptSteps, FastAndFullStepsOfTheWeightSumsGiveTheSameBits) {
  expect_both_steps_alike<float>();
  expect_both_steps_alike<double>();
}

}  // namespace
}  // namespace zeb::test
