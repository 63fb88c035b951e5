// A chunk of sites: find the cells, evaluate or call back, and lay the results out.
#include "fit/interpolate/chunk.h"

#include <array>
#include <numeric>

#include "fit/buffer.h"

namespace zeb::fit {
namespace {

// Cells are found for a chunk of sites, turned into pieces, and the results formed with nder slots
// per site before they go to the caller's layout. Without callbacks the chunk is one group, and
// each function is delivered before the next one reuses the scratch. With callbacks the sites are
// split into left, interior and right groups, served in that order, and delivery waits until the
// groups are done for all functions. Positions tie a group's compact arrays to the chunk; for an
// undivided chunk they are simply 0, 1, 2 and so on.
constexpr auto kAllPositions = [] {
  std::array<u8, kChunkSites> positions;
  std::iota(positions.begin(), positions.end(), 0);
  return positions;
}();

template <class T>
struct Chunk {
  i64 first, n;
  const T* site;
};

// The distances in the caller's array between neighbouring results.
struct Strides {
  i64 function, site, slot;
};

// With 2 functions, 10 sites and 3 slots, function 1, site 4, slot 1 lands at 30 + 4 + 10 = 44 by
// function, order, site; at 3 + 24 + 1 = 28 by site, function, order; and at 1 + 24 + 2 = 27 by
// site, order, function.
Strides result_strides(i64 rhint, i64 ny, i64 nsite, i64 nder) {
  switch (rhint) {
    case FIT_FUNCTION_ORDER_SITE: return {nder * nsite, 1, nsite};
    case FIT_SITE_FUNCTION_ORDER: return {nder, ny * nder, 1};
    case FIT_SITE_ORDER_FUNCTION: return {1, nder * ny, ny};
    default: return {nsite * nder, nder, 1};
  }
}

// Where a function's results for the chunk are formed, site by site.
template <class T>
T* results_of(const ChunkWorker<T>& worker, const Chunk<T>& chunk, i64 function) {
  const DFInterpContext<T>& call = worker.call;
  const i64 nder = call.orders.nder();
  if (call.in_place()) return call.r + (function * call.nsite + chunk.first) * nder;
  // With callbacks each function needs its own stretch, since all of them stay unfinished until
  // the last group is served. A stretch is chunk.n sites long, so a short last chunk packs them
  // closer.
  return worker.scratch + (call.callbacks.any() ? function * chunk.n * nder : 0);
}

// evaluate leaves slots above the degree untouched, such as the second derivative of a linear
// piece. Uncleared, they would show what an earlier function or chunk left in the scratch.
template <class T>
void clear_results(const ChunkWorker<T>& worker, const Chunk<T>& chunk, i64 function) {
  std::fill_n(results_of(worker, chunk, function), chunk.n * worker.call.orders.nder(), T(0));
}

template <class T>
void deliver_results(const ChunkWorker<T>& worker, const Chunk<T>& chunk, i64 function) {
  const DFInterpContext<T>& call = worker.call;
  if (call.in_place()) return;
  const i64 nder = call.orders.nder();
  const Strides stride = result_strides(call.rhint, call.task.functions(), call.nsite, nder);
  const T* from = results_of(worker, chunk, function);
  T* to = call.r + function * stride.function + chunk.first * stride.site;
  for (i64 slot = 0; slot < nder; ++slot) {
    for (i64 k = 0; k < chunk.n; ++k)
      to[k * stride.site + slot * stride.slot] = from[k * nder + slot];
  }
}

template <class T>
DFStatus find_cells(ChunkWorker<T>& worker, const Chunk<T>& chunk, const SiteGroup<T>& group,
                    i64* cell) {
  if (!worker.call.cells_given()) return worker.search.find(group.n, group.site, cell);
  const CallerIntegers given = worker.call.cells();
  // cell follows the order of the group, so the caller's entry is reached through position.
  for (i64 k = 0; k < group.n; ++k) cell[k] = given[chunk.first + group.position[k]];
  return FIT_OK;
}

template <class T>
DFStatus run_without_callbacks(ChunkWorker<T>& worker, const Chunk<T>& chunk) {
  const DFInterpContext<T>& call = worker.call;
  const SiteGroup<T> group{Region::Anywhere, chunk.n, chunk.site, kAllPositions.data()};
  i64* cell = worker.buffers.cell;
  if (const DFStatus status = find_cells(worker, chunk, group, cell); status < 0) return status;
  if (call.returns_cells()) call.cells().write(chunk.first, chunk.n, cell);

  Pieces<T> pieces;
  DFStatus status = locate(call, group, cell, pieces);
  for (i64 f = 0; f < call.task.functions(); ++f) {
    clear_results(worker, chunk, f);
    if (status == FIT_OK) status = evaluate(call, group, pieces, f, results_of(worker, chunk, f));
    if (status != FIT_OK) return status;
    deliver_results(worker, chunk, f);
  }
  return FIT_OK;
}

// The sites of a chunk that fall in one region, with their cells.
template <class T>
struct Members {
  explicit Members(Region region) : group{region, 0, site, position} {}

  void add(T new_site, i64 new_position, i64 new_cell) {
    site[group.n] = new_site;
    position[group.n] = new_position;
    cell[group.n++] = new_cell;
  }

  T site[kChunkSites];
  u8 position[kChunkSites];
  i64 cell[kChunkSites];
  SiteGroup<T> group;
};

// Each group points into the arrays of its own Members, so a copy would still refer to the
// original's sites.
template <class T>
struct Regions : NonCopyable {
  Members<T> left{Region::Left}, interior{Region::Interior}, right{Region::Right};
};

// Sites said to be sorted are cut into three runs, and a NaN among them ends the interior one.
// Otherwise a NaN counts as interior.
template <class T>
void split_by_region(const DFInterpContext<T>& call, const Chunk<T>& chunk, Regions<T>& regions) {
  const Partition<T>& x = call.partition;
  const bool in_runs = call.search.method == DFSearchMethod::Sorted;
  for (i64 k = 0; k < chunk.n; ++k) {
    const T site = chunk.site[k];
    // Take a = 0, b = 10 and sites -1, 5, -2, 12, 3. If they are said to be sorted, the runs are
    // {-1}, {5, -2} and {12, 3}: left ends at the first site not below a, and right, once begun,
    // takes the rest. Otherwise each site is judged alone, giving {-1, -2}, {5, 3} and {12}.
    if (site < x.a && (!in_runs || regions.left.group.n == k)) {
      regions.left.add(site, k, 0);
    } else if (in_runs ? regions.right.group.n > 0 || !(site <= x.b) : site > x.b) {
      regions.right.add(site, k, x.nx);
    } else {
      regions.interior.add(site, k, 0);
    }
  }
}

// Puts the cells back in chunk order. The groups together cover each position once, so no entry
// stays unset, but the interior cells must have been found first.
template <class T>
void return_cells(ChunkWorker<T>& worker, const Chunk<T>& chunk, const Regions<T>& regions) {
  i64* cell = worker.buffers.cell;
  for (const Members<T>* members : {&regions.left, &regions.interior, &regions.right}) {
    for (i64 k = 0; k < members->group.n; ++k) cell[members->position[k]] = members->cell[k];
  }
  worker.call.cells().write(chunk.first, chunk.n, cell);
}

// The callback answers for all functions at once. What it wrote counts even if it then fails.
template <class T>
DFStatus call_back(const ChunkWorker<T>& worker, const Chunk<T>& chunk, const SiteGroup<T>& group,
                   Pieces<T>& pieces, Callback<DFInterpCallback<T>> callback) {
  constexpr i64 kLocalAnswers = 1024;
  const i64 ny = worker.call.task.functions(), nder = worker.call.orders.nder();
  const Buffer<T, kLocalAnswers> answers(ny * group.n * nder);
  if (!answers) return FIT_NO_MEMORY;
  // Slots that the callback does not write are copied out as well, and must read as zero.
  std::fill_n(answers.get(), ny * group.n * nder, T(0));

  i64 n = group.n;
  const DFStatus status =
      callback.function(&n, pieces.index, group.site, answers.get(), callback.params, nullptr);
  for (i64 f = 0; f < ny; ++f) {
    T* out = results_of(worker, chunk, f);
    for (i64 k = 0; k < group.n; ++k) {
      // Answers are packed by function, then site, then slot. For f = 1, k = 2, a group of 3 sites
      // and nder = 2, they start at (3 + 2) * 2 = 10, and a site at position 7 receives them at
      // out + 14.
      std::copy_n(answers.get() + (f * group.n + k) * nder, nder, out + group.position[k] * nder);
    }
  }
  return status;
}

template <class T>
DFStatus serve(const ChunkWorker<T>& worker, const Chunk<T>& chunk, const Members<T>& members,
               Callback<DFInterpCallback<T>> callback) {
  const DFInterpContext<T>& call = worker.call;
  const SiteGroup<T>& group = members.group;
  Pieces<T> pieces;
  if (const DFStatus status = locate(call, group, members.cell, pieces)) return status;
  // A site that look-up accepts lies on a point, and so is never extrapolated.
  if (callback && (call.kind != DFInterpolantKind::Lookup || group.region == Region::Interior)) {
    // Returning before row_status is looked at lets a region with a callback do without the
    // spline's rows.
    return call_back(worker, chunk, group, pieces, callback);
  }
  // Even a task without functions needs its rows here.
  if (call.row_status != FIT_OK) return call.row_status;
  for (i64 f = 0; f < call.task.functions(); ++f) {
    if (const DFStatus status = evaluate(call, group, pieces, f, results_of(worker, chunk, f)))
      return status;
  }
  return FIT_OK;
}

template <class T>
DFStatus run_with_callbacks(ChunkWorker<T>& worker, const Chunk<T>& chunk) {
  const DFInterpContext<T>& call = worker.call;
  for (i64 f = 0; f < call.task.functions(); ++f) clear_results(worker, chunk, f);
  Regions<T> regions;
  split_by_region(call, chunk, regions);
  auto& [left, interior, right] = regions;

  DFStatus status = FIT_OK;
  if (left.group.n > 0) status = serve(worker, chunk, left, call.callbacks.le);
  if (status >= 0 && interior.group.n > 0)
    status = find_cells(worker, chunk, interior.group, interior.cell);
  // The cells go out once the left group has succeeded but before the other two are served, so a
  // failure in those does not withhold them.
  if (status >= 0 && call.returns_cells()) return_cells(worker, chunk, regions);
  if (status >= 0 && interior.group.n > 0)
    status = serve(worker, chunk, interior, call.callbacks.i);
  if (status >= 0 && right.group.n > 0) status = serve(worker, chunk, right, call.callbacks.re);
  if (status < 0) return status;

  for (i64 f = 0; f < call.task.functions(); ++f) deliver_results(worker, chunk, f);
  return status;
}

}  // namespace

template <class T>
DFStatus ChunkWorker<T>::run(i64 first, i64 n) {
  DFStatus status = FIT_OK;
  // For first = 0 and n = 150 the chunks have 64, 64 and 22 sites. With n zero or negative there
  // are none, and the status is FIT_OK.
  for (const i64 end = first + n; first < end && status >= 0; first += kChunkSites) {
    const i64 count = std::min(kChunkSites, end - first);
    const Chunk<T> chunk{first, count, call.sites.range(first, count, buffers.site)};
    status = call.callbacks.any() ? run_with_callbacks(*this, chunk)
                                  : run_without_callbacks(*this, chunk);
  }
  return status;
}

template struct ChunkWorker<float>;
template struct ChunkWorker<double>;

}  // namespace zeb::fit
