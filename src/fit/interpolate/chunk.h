// The work on one chunk of consecutive sites, which is all that the paths and threads ever do.
#pragma once

#include "fit/interpolate/group.h"

namespace zeb::fit {

template <class T>
struct ChunkBuffers {
  i64 cell[kChunkSites];
  T site[kChunkSites];  // for evenly spaced sites
};

// What one thread carries from chunk to chunk.
template <class T>
struct ChunkWorker {
  const DFInterpContext<T>& call;
  ChunkBuffers<T>& buffers;
  // Unless results are written in place: room for those of a chunk, for one function without
  // callbacks and for all functions with them.
  T* scratch;
  CellSearch<T> search = call.search;

  // Sites first to first + n - 1, chunk by chunk. Returns the first negative status, or the last.
  DFStatus run(i64 first, i64 n);
};

}  // namespace zeb::fit
