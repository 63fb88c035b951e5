// The knots of a quadratic spline whose pieces meet between the points of the partition.
//
// There are nx + 1 of them: the two ends of the partition, and knot j inside the cell
// (x[j - 1], x[j]). They are not stored with the spline. Construction, interpolation and
// integration all take them from here, so that they agree to the last bit.
#pragma once

#include <cmath>

#include "platform/types.h"
#include "simd/lanes.h"

namespace zeb::fit {

template <class T>
class DFQuadraticKnots {
 public:
  // With `uniform`, `x` holds only the two ends. Without `given` values the inner knots are the
  // midpoints of the cells; `equally_spaced` says that only the first and the last are given.
  DFQuadraticKnots(i64 nx, const T* x, bool uniform, const T* given, bool equally_spaced)
      : nx_(nx), x_(x), given_(given), uniform_(uniform), equally_spaced_(equally_spaced) {
    if (uniform) width_ = (x[1] - x[0]) * (1 / T(nx - 1));
    if (given && equally_spaced && nx > 2) step_ = (given[1] - given[0]) / T(nx - 2);
  }

  // Knot j, for 0 < j < nx.
  T inner(i64 j) const {
    if (given_) return equally_spaced_ ? T(j - 1) * step_ + given_[0] : given_[j];
    return uniform_ ? (T(j) - T(0.5)) * width_ + x_[0] : (x_[j - 1] + x_[j]) * T(0.5);
  }

  // Knot j, for 0 <= j <= nx.
  T operator[](i64 j) const {
    if (j == 0) return x_[0];
    return j == nx_ ? x_[uniform_ ? 1 : nx_ - 1] : inner(j);
  }

  // The width of the cells of a uniform partition. It is a product with 1 / (nx - 1), and so may
  // differ in the last bit from the quotient Task::cell_width() that the other splines use.
  T uniform_width() const { return width_; }

  // Whether given knots match the partition's ends and lie strictly inside their cells. NaN fails.
  bool fit_partition() const {
    if (!given_) return true;
    if (!ends_fit()) return false;
    for (i64 j = 1; j < nx_; ++j) {
      const T knot = inner(j);
      if (!(point(j - 1) < knot && knot < point(j))) return false;
    }
    return true;
  }

 private:
  static constexpr T kEndTolerance = by_precision<T>(0x1p-12f, 0x1p-40);

  T point(i64 i) const { return uniform_ ? T(i) * width_ + x_[0] : x_[i]; }

  bool ends_fit() const {
    if (equally_spaced_) return x_[0] < given_[0] && given_[1] < point(nx_ - 1);
    const T first = given_[0], last = given_[nx_];
    if (!uniform_) return first - x_[0] == 0 && last - x_[nx_ - 1] == 0;
    // On a long partition rounding alone can exceed the tolerance, so the end itself passes too.
    return std::abs(first - x_[0]) <= kEndTolerance &&
           (last == x_[1] || std::abs((last - T(nx_ - 1) * width_) - x_[0]) <= kEndTolerance);
  }

  i64 nx_;
  const T* x_;
  const T* given_;
  bool uniform_;
  bool equally_spaced_;
  T width_ = 0;
  T step_ = 0;
};

}  // namespace zeb::fit
