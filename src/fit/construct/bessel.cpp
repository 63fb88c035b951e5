// Bessel splines, whose derivative at a point is that of the parabola through it and its
// neighbours; and Hyman splines, which limit that derivative so as to keep monotone data monotone.
#include "fit/construct/local_cubic.h"

namespace zeb::fit {
namespace {

template <class T>
struct Bessel {
  static constexpr CubicNeeds kNeeds = {.points = 4};
  static constexpr i64 kMargin = 1, kChunk = 8;

  template <bool kChunked, class Cells>
  static auto derivative(const Run<T, Cells>& run, auto k) {
    const Cells& cells = run.cells;
    if constexpr (Cells::kUniform) {
      return (run.y[k + 1] - run.y[k - 1]) * (T(0.5) * cells.reciprocal(k));
    } else {
      return (cells.width(k) * run.slope[k - 1] + cells.width(k - 1) * run.slope[k]) /
             cells.span(k);
    }
  }

  template <class Cells>
  static T periodic_derivative(const Run<T, Cells>& run, End end) {
    if constexpr (Cells::kUniform) {
      const Values<T> y = run.task.values(run.function);
      const i64 last = run.task->nx - 1;
      return (((y[1] - y[0]) + y[last]) - y[last - 1]) * T(0.5) * run.cells.reciprocal(0);
    } else {
      const i64 inside = end.cell(0), beyond = end.wrapped_cell(0);
      const T h_inside = run.cells.width(inside), h_beyond = run.far_width(beyond);
      return (run.slope[inside] * h_beyond + run.far_slope(beyond) * h_inside) /
             (h_inside + h_beyond);
    }
  }
};

// A cubic piece is monotone if the derivatives at its ends lie between 0 and three times its
// chord's slope. The ends of the partition are not limited: that would break their conditions.
template <class T>
struct Hyman : Bessel<T> {
  template <bool kChunked>
  static auto derivative(const auto& run, auto k) {
    const auto before = run.slope[k - 1], after = run.slope[k];
    auto estimate = Bessel<T>::template derivative<kChunked>(run, k);
    estimate = select(before * after <= 0, decltype(estimate){}, estimate);
    const auto limit = 3 * lesser(abs(before), abs(after));
    return or_sign(lesser(limit, abs(estimate)), estimate);
  }

  // b if either is NaN.
  static T lesser(T a, T b) { return a < b ? a : b; }
  static Vec<T> lesser(Vec<T> a, Vec<T> b) { return min(a, b); }
};

}  // namespace
}  // namespace zeb::fit

DFStatus zeb_df_kernel_dDFBesselCubicSpline1D(const DFTask* task, int64_t, const void*,
                                              const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Bessel, double>(task, threading);
}

DFStatus zeb_df_kernel_sDFBesselCubicSpline1D(const DFTask* task, int64_t, const void*,
                                              const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Bessel, float>(task, threading);
}

DFStatus zeb_df_kernel_dDFHymanCubicSpline1D(const DFTask* task, int64_t, const void*,
                                             const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Hyman, double>(task, threading);
}

DFStatus zeb_df_kernel_sDFHymanCubicSpline1D(const DFTask* task, int64_t, const void*,
                                             const ThreadingTable* threading) {
  return zeb::fit::construct_local_cubic<zeb::fit::Hyman, float>(task, threading);
}
