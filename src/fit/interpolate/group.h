// Sites that are evaluated together: from their cells to their pieces, and from there to results.
#pragma once

#include "fit/interpolate/request.h"

namespace zeb::fit {

// The sites of a request are taken this many at a time.
inline constexpr i64 kChunkSites = 64;

// With callbacks a chunk is split by region; without, it is one group.
enum class Region { Left, Interior, Right, Anywhere };

template <class T>
struct SiteGroup {
  Region region;
  i64 n;
  const T* site;
  const u8* position;  // of each site in its chunk
};

// What serves each site of a group, for every function alike.
template <class T>
struct Pieces {
  i64 index[kChunkSites];  // the piece; for steps and look-up, the point whose value is taken
  T offset[kChunkSites];   // the site less the origin of its piece
};

// Any cells are safe. Only look-up can fail.
template <class T>
DFStatus locate(const DFInterpContext<T>& call, const SiteGroup<T>& group, const i64* cell,
                Pieces<T>& pieces);

// Writes one function's results, given those of the chunk's first site at `out`. Slots of orders
// above the degree are left alone, so the caller clears them first.
template <class T>
DFStatus evaluate(const DFInterpContext<T>& call, const SiteGroup<T>& group,
                  const Pieces<T>& pieces, i64 function, T* out);

}  // namespace zeb::fit
