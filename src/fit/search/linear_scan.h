// Finding a cell by stepping over points from a guess. `x` is anything that can be indexed.
// Every comparison with a NaN site fails, so such a site stays where it starts.
#pragma once

#include "platform/types.h"

namespace zeb::fit {

template <class Points, class T>
i64 scan_up(const Points& x, i64 nx, i64 cell, T site) {
  while (cell < nx && x[cell] <= site) ++cell;
  return cell;
}

template <class Points, class T>
i64 scan_down(const Points& x, i64 cell, T site) {
  while (cell > 0 && x[cell - 1] > site) --cell;
  return cell;
}

// The exact cell, from any guess between 0 and nx.
template <class Points, class T>
i64 cell_near(const Points& x, i64 nx, i64 guess, T site) {
  if (site == x[nx - 1]) return nx - 1;
  return scan_down(x, scan_up(x, nx, guess, site), site);
}

}  // namespace zeb::fit
