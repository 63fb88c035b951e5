// From the cell of a site to the piece, or the point, that gives its value.
#include <cmath>
#include <optional>

#include "fit/interpolate/group.h"
#include "fit/search/linear_scan.h"
#include "simd/lanes.h"

namespace zeb::fit {
namespace {

using enum DFInterpolantKind;

template <class T>
void locate_polynomial(const Partition<T> x, const SiteGroup<T> group, const i64* cell,
                       Pieces<T>& pieces) {
  for (i64 k = 0; k < group.n; ++k) {
    const i64 j = x.piece(cell[k]);
    pieces.index[k] = j;
    pieces.offset[k] = group.site[k] - x.point(j);
  }
}

// Every cell holds a knot, at which the piece of its left point gives way to that of its right.
template <class T>
void locate_between_knots(const DFInterpContext<T>& call, const SiteGroup<T> group, const i64* cell,
                          Pieces<T>& pieces) {
  const Partition<T> x = call.partition;
  const DFQuadraticKnots<T> knots = quadratic_knots(call.task);
  // In this one case the right point is reached by a step from the left one.
  const bool by_step =
      kIsFloat<T> && x.uniform && call.cells_given() && group.region == Region::Interior;
  for (i64 k = 0; k < group.n; ++k) {
    const i64 left = x.piece(cell[k]);
    const bool past_knot = group.site[k] >= knots.inner(left + 1);
    const T origin = by_step && past_knot ? x.point(left) + x.h : x.point(left + past_knot);
    pieces.index[k] = left + past_knot;
    pieces.offset[k] = group.site[k] - origin;
  }
}

// Outside the partition the end piece serves, whatever the cell.
template <class T>
void locate_outside(const DFInterpContext<T>& call, const SiteGroup<T>& group, Pieces<T>& pieces) {
  const Partition<T>& x = call.partition;
  i64 piece = 0;
  T origin = x.a;
  if (group.region == Region::Right) {
    const bool starts_at_end = call.kind == QuadraticKnots || reads_values(call.kind);
    piece = starts_at_end ? x.nx - 1 : x.nx - 2;
    origin = starts_at_end ? x.b : x.uniform ? x.b - x.h : x.point(piece);
  }
  for (i64 k = 0; k < group.n; ++k) {
    pieces.index[k] = piece;
    pieces.offset[k] = group.site[k] - origin;
  }
}

// The point at the right end of the site's step. The three tests differ only for NaN and for a
// cell from the caller that does not hold the site.
template <class T>
i64 step_left_point(const Partition<T>& x, Region region, i64 cell, T site) {
  const i64 j = std::clamp<i64>(cell, 1, x.nx) - 1;
  const T point = x.point(j);
  const bool before =
      region == Region::Anywhere ? cell <= 0 : site < point && (kIsFloat<T> || j == 0);
  return j + (j < x.nx - 1 && site != point && !before);
}

// The point at the left end of the site's step. The last point starts a step of its own, although
// it shares a cell with the step before.
template <class T>
i64 step_right_point(const Partition<T>& x, Region region, i64 cell, T site) {
  if (site == x.b && region == Region::Interior) return x.nx - 1;
  return std::min(std::clamp<i64>(cell, 1, x.nx) - 1 + (site == x.b), x.nx - 1);
}

template <class T>
void locate_steps(const DFInterpContext<T>& call, const SiteGroup<T>& group, const i64* cell,
                  Pieces<T>& pieces) {
  const Partition<T>& x = call.partition;
  // A cell by formula can be the neighbour of the true one, which at a step is a different value.
  const bool by_formula = call.search.method == DFSearchMethod::Uniform;
  for (i64 k = 0; k < group.n; ++k) {
    const T site = group.site[k];
    const i64 c = by_formula ? cell_near(x, x.nx, cell[k], site) : cell[k];
    pieces.index[k] = call.kind == StepwiseLeft ? step_left_point(x, group.region, c, site)
                                                : step_right_point(x, group.region, c, site);
  }
}

// The nearer end of the cell, if the site is within the tolerance of it.
template <class T>
std::optional<i64> point_near(const DFInterpContext<T>& call, i64 cell, T site) {
  constexpr T kTolerance = by_precision<T>(0x1p-12f, 0x1p-40);
  const Partition<T>& x = call.partition;
  const auto distance = [&](T j) {
    return std::abs(call.few_sites && !call.callbacks.any() ? (site - x.a) - j * x.h
                                                            : (site - j * x.h) - x.a);
  };
  const T left = distance(T(cell - 1)), right = distance(T(cell - 1) + 1);
  if (cell < x.nx && right < kTolerance && right < left) return cell;
  if (left <= kTolerance) return cell - 1;
  return std::nullopt;
}

template <class T>
std::optional<i64> look_up_point(const DFInterpContext<T>& call, i64 cell, T site) {
  const Partition<T>& x = call.partition;
  if (cell < 1 || cell > x.nx) return std::nullopt;
  if (site == x.b) return x.nx - 1;
  // The formula can put a site just below the end past it.
  if (cell == x.nx && site < x.b) cell = x.nx - 1;
  // Only in float does the tolerance reach beyond the end.
  if (cell == x.nx && !(kIsFloat<T> && x.uniform)) return std::nullopt;
  if (x.uniform) return point_near(call, cell, site);
  if (site == x.x[cell - 1]) return cell - 1;
  if (site == x.x[cell]) return cell;
  return std::nullopt;
}

template <class T>
DFStatus locate_points(const DFInterpContext<T>& call, const SiteGroup<T>& group, const i64* cell,
                       Pieces<T>& pieces) {
  for (i64 k = 0; k < group.n; ++k) {
    const auto point = look_up_point(call, cell[k], group.site[k]);
    if (!point) return FIT_LOOKUP_BAD_SITE;
    pieces.index[k] = *point;
  }
  return FIT_OK;
}

}  // namespace

template <class T>
DFStatus locate(const DFInterpContext<T>& call, const SiteGroup<T>& group, const i64* cell,
                Pieces<T>& pieces) {
  if (call.kind == Lookup) return locate_points(call, group, cell, pieces);
  if (group.region == Region::Left || group.region == Region::Right) {
    locate_outside(call, group, pieces);
  } else if (call.kind == StepwiseLeft || call.kind == StepwiseRight) {
    locate_steps(call, group, cell, pieces);
  } else if (call.kind == QuadraticKnots) {
    locate_between_knots(call, group, cell, pieces);
  } else {
    locate_polynomial(call.partition, group, cell, pieces);
  }
  return FIT_OK;
}

template DFStatus locate(const DFInterpContext<float>&, const SiteGroup<float>&, const i64*,
                         Pieces<float>&);
template DFStatus locate(const DFInterpContext<double>&, const SiteGroup<double>&, const i64*,
                         Pieces<double>&);

}  // namespace zeb::fit
