// Hermite splines: the caller gives the derivatives at the inner points, one set for all functions.
#include "fit/construct/local_cubic.h"

namespace zeb::fit {
namespace {

template <class T>
struct Hermite {
  static constexpr CubicNeeds kNeeds = {.points = 3, .given_derivatives = true};
  // The derivative itself reads no cells, but a margin of 1 keeps the end cells out of the chunked
  // runs, which never set the derivatives at the ends.
  static constexpr i64 kMargin = 1, kChunk = kLanes<T>;

  template <bool kChunked>
  static auto derivative(const auto& run, auto k) {
    // Point 1 reads the first given value and point nx - 2 the last; run.function plays no part.
    return Series<const T>{.data = run.task.icvals(), .origin = 1}[k];
  }

  // Both ends take the first boundary value, so the first derivative agrees across the seam.
  static T periodic_derivative(const auto& run, End) { return run.task.bcvals()[0]; }
};

}  // namespace
}  // namespace zeb::fit

DFStatus zeb_df_kernel_dDFHermiteCubicSpline1D(const DFTask* task, int64_t, const void*,
                                               const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Hermite, double>(task, threading);
}

DFStatus zeb_df_kernel_sDFHermiteCubicSpline1D(const DFTask* task, int64_t, const void*,
                                               const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Hermite, float>(task, threading);
}
