// Equal bins over a partition. Each knows a short range of points that holds the cell of any site
// in it, so that a search need not look at the whole partition.
#pragma once

#include <algorithm>

#include "platform/types.h"
#include "zeb/fit.h"

namespace zeb::fit {

// For a site in the bin, the first point above it has an index in (lo, hi].
struct Bin {
  i64 lo, hi;
};

struct DFCellBins {
  i64 nbins;
  Bin* bins;        // owned; nbins + 2 entries
  double binscale;  // nbins / (x[nx-1] - x[0]), rounded to the task's precision
  bool current;     // false once the partition has changed under the table

  const Bin* usable() const { return current ? bins : nullptr; }
};

// One bin for every 16 points, within limits.
inline i64 bin_count(i64 nx) { return std::clamp<i64>(nx / 16, 16, 1024); }

// Replaces the task's table by one for its present partition.
DFStatus build_bins(DFTask& task);

}  // namespace zeb::fit
