// Building the cell bins: one pass over the partition and one over the bins.
#include "fit/bins.h"

#include <algorithm>

#include "fit/task.h"
#include "platform/memory.h"

namespace zeb::fit {
namespace {

constexpr i64 kUnset = -1;

// The clamps act only on a partition that is not ascending.
template <class T>
i64 bin_index(T position, i64 nbins) {
  if (position >= T(nbins)) return nbins;
  return position > 0 ? static_cast<i64>(position) : 0;
}

template <class T>
void fill_bins(const T* x, i64 nx, DFCellBins& table) {
  const i64 m = table.nbins;
  const T scale = T(m) / (x[nx - 1] - x[0]);
  table.binscale = scale;

  Bin* bin = table.bins;
  std::fill_n(bin, m, Bin{kUnset, kUnset});
  bin[0].lo = 0;
  for (i64 i = 1; i < nx; ++i) {
    const i64 b = bin_index((x[i] - x[0]) * scale, m);
    if (b == 0) continue;
    if (bin[b - 1].hi == kUnset) bin[b - 1].hi = i;
    bin[b + 1].lo = i;
  }
  bin[m - 1].hi = nx - 1;

  // A bin beside an empty one takes its bound from farther away.
  for (i64 k = 1; k < m; ++k) {
    if (bin[k].lo == kUnset) bin[k].lo = bin[k - 1].lo;
  }
  for (i64 k = m - 2; k >= 0; --k) {
    if (bin[k].hi == kUnset) bin[k].hi = bin[k + 1].hi;
  }
  // The position of a site just below the last point may round up to m.
  bin[m] = bin[m - 1];
}

}  // namespace

DFStatus build_bins(DFTask& task) {
  DFCellBins& table = task.cell_bins;
  deallocate(table.bins);
  table.nbins = bin_count(task.nx);
  table.bins = allocate<Bin>(table.nbins + 2);
  table.current = table.bins != nullptr;
  if (!table.bins) return FIT_NO_MEMORY;

  if (task.precision == Precision::kDouble) {
    fill_bins(static_cast<const double*>(task.x), task.nx, table);
  } else {
    fill_bins(static_cast<const float*>(task.x), task.nx, table);
  }
  return FIT_OK;
}

}  // namespace zeb::fit
