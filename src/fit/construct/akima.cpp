// Akima splines. The derivative at a point is a mean of the two slopes beside it. Each is weighted
// by the bend beyond the other, so that a straight stretch of data stays straight.
#include <algorithm>

#include "fit/construct/local_cubic.h"

namespace zeb::fit {
namespace {

template <class T>
struct Akima {
  static constexpr CubicNeeds kNeeds = {.points = 5, .accepts_no_condition = true};
  static constexpr i64 kMargin = 2, kChunk = 8;

  // Where the two bends add up to less than this, the slopes count equally.
  static constexpr double kStraight = by_precision<T>(1e-6, 1e-10);

  // A chunk also takes the plain mean for a sum that is NaN or exactly on the threshold.
  template <bool kChunked, class V>
  static V blend(V before, V after, V bend_before, V bend_after) {
    const V sum = bend_after + bend_before;
    const V weighted = bend_after * before + bend_before * after;
    const V mean = (before + after) * T(0.5);
    if constexpr (kChunked) {
      return select(sum > T(kStraight), weighted / sum, mean);
    } else {
      return double{sum} < kStraight ? mean : weighted / sum;
    }
  }

  // The change of slope at a point. The ends, which no chunk reaches, borrow their neighbours'.
  template <bool kChunked>
  static auto bend(const auto& run, auto k) {
    if constexpr (!kChunked) k = std::clamp<i64>(k, 1, run.task->nx - 2);
    return abs(run.slope[k] - run.slope[k - 1]);
  }

  template <bool kChunked>
  static auto derivative(const auto& run, auto k) {
    return blend<kChunked>(run.slope[k - 1], run.slope[k], bend<kChunked>(run, k - 1),
                           bend<kChunked>(run, k + 1));
  }

  static T periodic_derivative(const auto& run, End end) {
    const T beyond = run.far_slope(end.wrapped_cell(0));
    const T bend_beyond = abs(beyond - run.far_slope(end.wrapped_cell(1)));
    return blend<false>(beyond, run.slope[end.cell(0)], bend_beyond,
                        bend<false>(run, end.point(1)));
  }
};

}  // namespace
}  // namespace zeb::fit

DFStatus zeb_df_kernel_dDFAkimaCubicSpline1D(const DFTask* task, int64_t, const void*,
                                             const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Akima, double>(task, threading);
}

DFStatus zeb_df_kernel_sDFAkimaCubicSpline1D(const DFTask* task, int64_t, const void*,
                                             const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Akima, float>(task, threading);
}
