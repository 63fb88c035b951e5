// What the 80-bit complex cores read by intermediates of an element: the rows of the arctangent's
// table of angles and the pieces of the logarithm's |z|^2 - 1, with the cuts that meet them.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "support/vm_accuracy.h"
#include "vm/complex/ln_near_one.h"

namespace zeb::test {

inline Range magnitudes(double low, double high) { return either_sign(logarithmic(low, high)); }

// The 80-bit arctangent of (x, y) turns to the nearest of the angles atan(j/128) from the nearer
// axis, in the order of the angle from 0 to pi: with j the integer nearest to 128 q, for the ratio
// q of the smaller part to the larger in magnitude, it reads row j where |y| < x, 256 - j where
// |x| <= |y| and x is positive, 256 + j there where x is negative, and 512 - j where |y| < -x (by
// the sign bit of x). It reads none where q is zero or the exponents of the parts lie more than 12
// apart, where a polynomial needs no node.
namespace extended_atan {

constexpr int kNodes = 128, kRows = 4 * kNodes + 1, kFarthestExponents = 12;
constexpr double kLeastRatio = 0x1p-12;  // below, the exponents may lie too far apart

struct Octant {
  bool steep, left;

  // 1 where the row grows with q, -1 where it falls.
  int turn() const { return steep == left ? 1 : -1; }
  int axis() const { return steep ? 2 * kNodes : left ? 4 * kNodes : 0; }
};

inline Octant octant_of(long double x, long double y) {
  return {std::abs(x) <= std::abs(y), std::signbit(x)};
}

// The smaller part over the larger, in magnitude.
inline long double ratio_of(long double x, long double y) {
  return std::min(std::abs(x), std::abs(y)) / std::max(std::abs(x), std::abs(y));
}

// The row that the arctangent reads, by its own rounding, or -1 where it reads none.
inline int row_of(long double x, long double y) {
  const long double num = std::min(std::abs(x), std::abs(y)),
                    den = std::max(std::abs(x), std::abs(y));
  if (num == 0 || !std::isfinite(den) || std::ilogb(den) - std::ilogb(num) > kFarthestExponents) {
    return -1;
  }
  const Octant octant = octant_of(x, y);
  return octant.axis() + octant.turn() * static_cast<int>(std::nearbyint(kNodes * num / den));
}

// The ratios q below 1 at which the nodes' rows meet, (j + 1/2)/128, increasing; above 1 the ratio
// of the larger part to the smaller meets them at the reciprocals.
inline std::vector<double> ratios_where_rows_meet() {
  std::vector<double> ratios;
  for (int j = 0; j < kNodes; ++j) ratios.push_back((j + 0.5) / kNodes);
  return ratios;
}

}  // namespace extended_atan

// The cores take ln|z|^2 as log1p(|z|^2 - 1) where that is at most 0.03, with log1p in pieces by
// the binade of its argument, and their logarithm of |z|^2 by a series from 0.96875 to
// 1.0625305, ln 0.96875 lying next to the rows where k ln 2 nearly cancels the table's values.
// Each cut lands an element in the piece of the value it was given, moving a part an ulp at a
// time where rounding took it over an edge.
inline std::vector<double> excesses_where_log1p_pieces_meet(double least) {
  return {least, 0x1p-75, 0x1p-38, 0x1p-25, 0x1p-14, vm::kNearOne, 0x1p-5, 0x1.002p-4};
}

using Quad = __float128;

// Where |v| lies among `edges`, with the sign of v: 2p well inside piece p (between edges p - 1
// and p), and 2p - 1 within an ulp of edge p - 1, where the kernels' own rounding may take it to
// either side.
inline long position(const std::vector<double>& edges, long double v) {
  const long double magnitude = std::abs(v);
  const long p = std::ranges::upper_bound(edges, magnitude) - edges.begin();
  long place = 2 * p;
  if (p > 0 && magnitude <= std::nextafter(edges[p - 1], kInf)) place = 2 * p - 1;
  if (p < std::ssize(edges) && magnitude >= std::nextafter(edges[p], 0.0)) place = 2 * p + 1;
  return v < 0 ? -place : place;
}

// Moves part k of z away from zero or towards it, an ulp at a time, until position_of(z), which
// grows with the part's magnitude, lies well inside the piece of `target`, a value on an edge
// belonging to the piece above it.
inline void land(Numbers& z, int k, const std::vector<double>& edges, double target,
                 const std::function<long(const Numbers&)>& position_of) {
  const long p = std::ranges::upper_bound(edges, std::abs(target)) - edges.begin();
  const long wanted = target < 0 ? -2 * p : 2 * p;
  for (int step = 0; step < 64; ++step) {
    const long reached = position_of(z);
    if (reached == wanted) return;
    z[k] = std::copysign(std::nextafter(std::abs(z[k]), reached < wanted ? kInf : 0.0), z[k]);
  }
}

// |z|^2 - 1 of the first two numbers of an element, exact enough for each of its binades that is
// cut: the larger square's excess is exact, and keeps the smaller square whole when it is 1.
inline double norm_excess(const Numbers& z) {
  const Quad x = z[0], y = z[1];
  return static_cast<double>(x * x > y * y ? (x * x - 1) + y * y : (y * y - 1) + x * x);
}

// Gives z the excess d, keeping the signs, which part is larger and, as far as d leaves it, the
// smaller one. A smaller part below 2^-500 is kept, which keeps the element among the special ones
// of the vector kernels; the larger is then nearest to the root of 1 + d, and d lands on the
// nearest excess that such elements have. Otherwise the larger is the double just below that root,
// and the smaller is made up again from what is left, which puts d within 2^-12 of itself,
// relatively, down to 2^-94.
inline void give_norm_excess(Numbers& z, double d) {
  const int large = std::abs(z[1]) > std::abs(z[0]), small = 1 - large;
  const bool keeps_small = std::abs(z[small]) < 0x1p-500;
  const Quad target = 1 + Quad(d);
  double m = keeps_small ? std::abs(z[small])
                         : std::min({std::abs(z[small]), std::sqrt(std::abs(d)) * 0x1p20, 0.7});
  double M = std::sqrt(static_cast<double>(target - Quad(m) * m));
  if (!keeps_small) {
    while (Quad(M) * M > target) M = std::nextafter(M, 0.0);
    m = std::sqrt(static_cast<double>(target - Quad(M) * M));
  }
  z[large] = std::copysign(M, z[large]);
  z[small] = std::copysign(m, z[small]);
}

inline SweepCut norm_excess_cut(std::vector<double> edges, std::vector<Region> regions) {
  return {.of = norm_excess,
          .give =
              [edges](Numbers& z, double d) {
                give_norm_excess(z, d);
                const int large = std::abs(z[1]) > std::abs(z[0]);
                const int moved = std::abs(z[1 - large]) < 0x1p-500 ? large : 1 - large;
                land(z, moved, edges, d,
                     [&](const Numbers& e) { return position(edges, norm_excess(e)); });
              },
          .edges = [edges] { return edges; },
          .regions = std::move(regions)};
}

// Points whose |z|^2 - 1 is drawn from `excess` (by default even in its exponent from 2^-100 to
// 0.066), the smaller part from `smaller` (at most 0.7), and whose other numbers, if any, come from
// `rest`.
inline Region near_unit_norm(Range excess = magnitudes(0x1p-100, 0x1.1p-4),
                             Range smaller = magnitudes(0x1p-30, 0.7),
                             std::vector<Range> rest = {}) {
  const auto im = std::make_shared<double>();
  const Range re = [im, excess, smaller](Random& random) {
    Numbers z = {1, smaller(random)};
    give_norm_excess(z, excess(random));
    *im = z[1];
    return z[0];
  };
  Region region = {re, [im](Random&) { return *im; }};
  region.insert(region.end(), rest.begin(), rest.end());
  return region;
}

}  // namespace zeb::test
