// The search methods, each over a range of sites. Whatever the sites, the scale and the order of
// the points, they read only the partition and give cells from 0 to nx.
#include "fit/search/cell_search.h"

#include <algorithm>
#include <cmath>

#include "fit/search/linear_scan.h"
#include "simd/convert.h"

namespace zeb::fit {
namespace {

// The integer part of `position`, brought into 0..limit. NaN gives 0.
template <class T>
i64 truncate_within(T position, i64 limit) {
  constexpr T kConvertible = 0x1p62;
  return position > 0 ? std::min(static_cast<i64>(std::min(position, kConvertible)), limit) : 0;
}

// The cell that a site at or above x[0] would have among evenly spaced points.
template <class T>
i64 evenly_spaced_cell(const CellSearch<T>& search, T site) {
  return truncate_within((site - search.x[0]) * search.scale, search.nx - 1) + 1;
}

template <class T>
i64 uniform_cell(const CellSearch<T>& search, T site) {
  if (site == search.x[1]) return search.nx - 1;
  return search.x[0] <= site ? evenly_spaced_cell(search, site) : 0;
}

// The same for a register of sites. All cases are settled before the conversion, which therefore
// needs every cell to be exact as a real and to fit 32 bits.
template <class T>
i32x4 uniform_cells(const CellSearch<T>& search, Vec<T> site) {
  using V = Vec<T>;
  const T a = search.x[0], b = search.x[1];
  V position = min(max((site - a) * search.scale, V{}), splat<V>(T(search.nx - 1)));
  position = select(a <= site, position, splat<V>(-1));
  position = select(site == b, splat<V>(T(search.nx - 2)), position);
  return truncate_to_int(position) + 1;
}

template <class T, class Cell>
void find_uniform(const CellSearch<T> search, i64 n, const T* site, Cell* cell) {
  constexpr i64 kMostPackedPoints = by_precision<T>(1 << 24, INT32_MAX);
  i64 k = 0;
  if (search.nx <= kMostPackedPoints) {
    for (; k + kLanes<T> <= n; k += kLanes<T>) {
      const i32x4 cells = uniform_cells(search, load(site + k));
      for (int lane = 0; lane < kLanes<T>; ++lane) cell[k + lane] = cells[lane];
    }
  }
  for (; k < n; ++k) cell[k] = uniform_cell(search, site[k]);
}

template <class T>
i64 quasi_uniform_cell(const CellSearch<T>& search, T site) {
  if (!(search.x[0] <= site)) return 0;
  return cell_near(search.x, search.nx, evenly_spaced_cell(search, site), site);
}

// Narrows a range that holds the site's cell until it spans at most `width` points.
template <class T>
Bin bisect(const T* x, Bin range, i64 width, T site) {
  while (range.hi - range.lo > width) {
    const i64 middle = (range.lo + range.hi) >> 1;
    const bool above = x[middle] > site;
    range = {above ? range.lo : middle, above ? middle : range.hi};
  }
  return range;
}

template <class T, class Cell>
void find_sorted(CellSearch<T>& search, i64 n, const T* site, Cell* cell) {
  if (n <= 0) return;
  const T* x = search.x;
  const i64 nx = search.nx;
  const T last = x[nx - 1];
  i64 running = std::clamp<i64>(search.running_cell, 0, nx);
  // The first site may skip the lower half of the points. A search that has not moved yet bisects
  // all the way: threads start one for every few hundred sites, and could not afford the scan.
  if (site[0] != last && !std::isnan(site[0]))
    running = bisect(x, {running, nx}, running == 0 ? 1 : nx / 2, site[0]).lo;
  for (i64 k = 0; k < n; ++k) {
    cell[k] = site[k] == last ? nx - 1 : running = scan_up(x, nx, running, site[k]);
  }
  search.running_cell = running;
}

// Bisection stops at this many points: ten registers.
template <class T>
constexpr i64 kScanWidth = by_precision<T>(40, 20);

// How many of kScanWidth points are at or below the site. Comparing them all costs less than the
// one mispredicted branch of a scan that stops at the first point above it.
template <class T>
i64 count_up_to(const T* x, T site) {
  Mask<Vec<T>> count{};
#pragma GCC unroll 10
  for (i64 j = 0; j < kScanWidth<T>; j += kLanes<T>) count -= load(x + j) <= site;
  if constexpr (kIsFloat<T>) count += __builtin_shufflevector(count, count, 2, 3, 0, 1);
  return count[0] + count[1];
}

template <class T>
i64 hybrid_cell(const CellSearch<T>& search, i64 nbins, T site) {
  const T* x = search.x;
  const i64 nx = search.nx;
  if (!(x[0] <= site)) return 0;
  if (site >= x[nx - 1]) return site > x[nx - 1] ? nx : nx - 1;
  if (nx < kScanWidth<T>) return scan_up(x, nx, 0, site);

  // The position leaves the table only if the partition's length or the scale has overflowed.
  const T position = (site - x[0]) * search.scale;
  const bool in_table = search.bins && position >= 0 && position < T(nbins + 1);
  const Bin range = in_table ? search.bins[static_cast<i64>(position)] : Bin{0, nx - 1};
  const i64 start = std::min(bisect(x, range, kScanWidth<T>, site).lo, nx - kScanWidth<T>);
  return start + count_up_to(x + start, site);
}

// A guess stands if its cell touches the site, even at its open end.
template <class T>
i64 corrected_cell(const CellSearch<T>& search, i64 guess, T site) {
  const i64 cell = std::clamp<i64>(guess, 0, search.nx);
  if (cell < search.nx && site == search.x[cell]) return cell;
  return cell_near(search.x, search.nx, cell, site);
}

// The copy of the search tells the compiler that writing cells cannot change it.
template <class T, class Cell, class Rule>
void find_each(const CellSearch<T> search, i64 n, const T* site, Cell* cell, Rule rule) {
  for (i64 k = 0; k < n; ++k) cell[k] = rule(search, site[k]);
}

template <class T, class Cell>
DFStatus find_by_user(const CellSearch<T>& search, i64 n, const T* site, Cell* cell) {
  // Zeroed, because the routine is free to leave everything to the module.
  i64 answers[kUserSearchBlock] = {};
  i32 flag[kUserSearchBlock] = {};
  const DFStatus status = search.ask_user(n, site, answers, flag);
  if (status >= 0) std::copy_n(answers, n, cell);
  return status;
}

}  // namespace

template <class T>
DFStatus CellSearch<T>::ask_user(i64 n, const T* site, i64* cell, i32* flag) const {
  i64 count = n;
  const DFStatus status = user.function(&count, site, cell, flag, user.params, extra);
  if (status < 0) return status;
  if (status == FIT_CELLS_FINAL) return FIT_OK;
  for (i64 k = 0; k < n; ++k) {
    if (flag[k]) continue;
    cell[k] = method == DFSearchMethod::UniUserDef ? uniform_cell(*this, site[k])
                                                   : corrected_cell(*this, cell[k], site[k]);
  }
  return status;
}

template <class T>
template <class Cell>
DFStatus CellSearch<T>::find(i64 n, const T* site, Cell* cell) {
  using enum DFSearchMethod;
  switch (method) {
    case Uniform: find_uniform(*this, n, site, cell); break;
    case QuasiUniform:
      find_each(*this, n, site, cell,
                [](auto& search, T s) { return quasi_uniform_cell(search, s); });
      break;
    case Sorted: find_sorted(*this, n, site, cell); break;
    case Peak:
      find_each(*this, n, site, cell, [peak = truncate_within(scale, nx)](auto& search, T s) {
        return cell_near(search.x, search.nx, peak, s);
      });
      break;
    case Hybrid:
      find_each(*this, n, site, cell, [nbins = bin_count(nx)](auto& search, T s) {
        return hybrid_cell(search, nbins, s);
      });
      break;
    case UserDef:
    case UniUserDef: return find_by_user(*this, n, site, cell);
    case None: break;
  }
  return FIT_OK;
}

template struct CellSearch<float>;
template struct CellSearch<double>;
template DFStatus CellSearch<float>::find(i64, const float*, i32*);
template DFStatus CellSearch<float>::find(i64, const float*, i64*);
template DFStatus CellSearch<double>::find(i64, const double*, i32*);
template DFStatus CellSearch<double>::find(i64, const double*, i64*);

}  // namespace zeb::fit
