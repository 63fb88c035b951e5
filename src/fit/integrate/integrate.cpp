// The entry to integration and its driver. The limits are taken in blocks, which may go to the
// caller's threads: their cells are found, and a worker for the spline's kind integrates them.
#include <algorithm>

#include "fit/buffer.h"
#include "fit/integrate/workers.h"
#include "fit/kind.h"
#include "fit/parallel_passes.h"
#include "fit/search/cell_search.h"
#include "fit/sites.h"

namespace zeb::fit {
namespace {

using enum DFInterpolantKind;

// Integrates every function of a task between pairs of limits. integrate() checks the arguments,
// picks the kind of spline and a search for each side, and gathers them in a context; drive() then
// runs the pairs on this thread or on several. Each range of pairs goes block by block through two
// SideReaders, which find the cells, and integrate_block(), which calls the worker and puts the
// results in the caller's layout. If the hints name two distant peaks, the integrals between them
// are computed first and kept for the workers.
constexpr i64 kBlockPairs = kUserSearchBlock;
constexpr i64 kItemPairs = 5 * kBlockPairs;
constexpr i64 kLocalScratch = 2048;
constexpr i64 kLocalCachedFunctions = 16;

// The fewest pairs that are worth threads, by DFSearchMethod.
constexpr i64 kThreadThreshold[] = {256, 384, 640, 512, 256, 640, 640};

// Settles precision, kind and spacing once, so that the block loop calls through the chosen
// workers without testing them again. Kinds not named here go to the general workers.
template <class T>
Workers<T> choose_workers(DFInterpolantKind kind, bool uniform) {
  switch (kind) {
    case Linear: return linear_workers<T>(uniform);
    case Quadratic: return quadratic_workers<T>(uniform);
    case Cubic: return cubic_workers<T>(uniform);
    case QuadraticKnots: return quadratic_knots_workers<T>(uniform);
    case StepwiseLeft: return stepwise_left_workers<T>(uniform);
    case StepwiseRight: return stepwise_right_workers<T>(uniform);
    default: return general_workers<T>(uniform);
  }
}

// The left or the right limits, as the caller gave them.
template <class T>
struct SideArguments {
  const T* limits;
  i64 hint;
  const T* datahint;
};

template <class T>
struct Side {
  Sites<T> limits;
  CellSearch<T> search;  // not yet begun
};

// What the threads share. They get it as const and write through r, each to the results of its own
// pairs.
template <class T>
struct DFIntegrateContext {
  Integrand<T> integrand;
  Workers<T> workers;
  Side<T> left, right;
  i64 nlim;
  T* r;
  bool by_function;

  i64 ny() const { return integrand.task->ny; }
  bool has_callbacks() const { return integrand.callbacks.any(); }
  T& result(i64 function, i64 pair) const {
    // With 2 functions and 3 pairs, function 1 of pair 0 lies at r[3] by function and at r[1] by
    // pair.
    return r[by_function ? function * nlim + pair : pair * ny() + function];
  }

  i64 scratch_per_thread() const {
    // Callbacks need one row of ny values ahead of the rows for the pairs of a block.
    if (has_callbacks()) return ny() * (1 + kBlockPairs);
    // By function, a block's results for one function adjoin in r, so the worker writes them there
    // and needs no scratch.
    return by_function ? 0 : ny() * kBlockPairs;
  }
};

// One side's limits and cells for a block after another.
template <class T>
class SideReader : NonCopyable {
 public:
  // `indicator` tells the caller's search which side it is asked about.
  SideReader(const Side<T>& side, i32 indicator) : side_(side), indicator_(indicator) {
    // The search keeps a pointer into this object, so a copied reader would point at the indicator
    // of another; hence NonCopyable.
    side_.search.extra = &indicator_;
  }

  // n may be at most kBlockPairs, the size of both arrays. The limits and cells of one block are
  // replaced by the next read.
  DFStatus read(i64 first, i64 n) {
    limits_ = side_.limits.range(first, n, room_);
    const DFStatus status = side_.search.find(n, limits_, cells_);
    if (status >= 0 && side_.search.asks_user()) {
      // The caller's search may return any number, and the cells are used as indices later. With
      // search.nx = 5, -3 becomes 0 and 9 becomes 5.
      for (i64 p = 0; p < n; ++p) cells_[p] = std::clamp<i64>(cells_[p], 0, side_.search.nx);
    }
    return status;
  }

  const T* limits() const { return limits_; }
  const i64* cells() const { return cells_; }

 private:
  // A copy, so that ranges on different threads do not share the state of a search.
  Side<T> side_;
  i32 indicator_;
  const T* limits_ = nullptr;
  T room_[kBlockPairs];
  i64 cells_[kBlockPairs];
};

// Takes at most kBlockPairs pairs; `first` is the place of the block's first pair among all the
// results. A negative status from the callbacks leaves the block's results unwritten.
template <class T>
DFStatus integrate_block(const DFIntegrateContext<T>& call, const Pairs<T>& pairs, i64 first,
                         T* scratch) {
  const i64 ny = call.ny();
  if (call.has_callbacks()) {
    const DFStatus status = call.workers.by_region(call.integrand, pairs, scratch);
    if (status < 0) return status;
    for (i64 p = 0; p < pairs.n; ++p) {
      // Row 0 of scratch is skipped: the results of pair p are in row p + 1, one entry for each
      // function.
      for (i64 f = 0; f < ny; ++f) call.result(f, first + p) = scratch[ny * (1 + p) + f];
    }
    return status;
  }
  for (i64 f = 0; f < ny; ++f) {
    // The worker writes one function's results next to each other, which fits r by function. By
    // pair they go through scratch, which each function overwrites after the one before has been
    // copied out.
    call.workers.whole(call.integrand, pairs, f,
                       call.by_function ? &call.result(f, first) : scratch);
    if (call.by_function) continue;
    for (i64 p = 0; p < pairs.n; ++p) call.result(f, first + p) = scratch[p];
  }
  return FIT_OK;
}

// Pairs first to first + n - 1. Returns the first negative status, or that of the last block.
template <class T>
DFStatus integrate_range(const DFIntegrateContext<T>& call, i64 first, i64 n, T* scratch) {
  // The readers live as long as the range, so the searches carry on from block to block.
  SideReader left(call.left, 0), right(call.right, 1);
  DFStatus status = FIT_OK;
  for (const i64 end = first + n; first < end && status >= 0; first += kBlockPairs) {
    const i64 count = std::min(kBlockPairs, end - first);
    status = left.read(first, count);
    // Both sides must succeed before the worker runs, since it takes the cells of both.
    if (status >= 0) status = right.read(first, count);
    if (status < 0) break;
    status = integrate_block(
        call, {count, left.limits(), left.cells(), right.limits(), right.cells()}, first, scratch);
  }
  return status;
}

// Large items if every thread can have one, then single blocks, then the rest on this thread.
template <class T>
DFStatus integrate_on_threads(const DFIntegrateContext<T>& call, T* scratch, Threads threads,
                              i64 available) {
  const auto run_item = [&](i64 first, i64 n, i64 thread) {
    // Each thread has its own slice of scratch, found by its number, so drive() must allocate one
    // for every available thread.
    return integrate_range(call, first, n, scratch + thread * call.scratch_per_thread());
  };

  Passes passes(threads, call.nlim);
  DFStatus status = FIT_OK;
  // With 4 threads this takes at least 20 blocks of pairs, as an item holds 5.
  if (call.nlim / kItemPairs >= available) status = passes.run(kItemPairs, available, run_item);
  if (status == FIT_OK && passes.left() > 0) status = passes.run(kBlockPairs, available, run_item);
  // The remainder uses the slice of thread 0. If nothing remains, the range is empty and gives
  // FIT_OK.
  return status == FIT_OK ? run_item(passes.done(), passes.left(), 0) : status;
}

template <class T>
DFStatus drive(const DFIntegrateContext<T>& call, Threads threads) {
  const i64 available = threads.max_count();
  // Allocated even if the work then stays on this thread, which uses the first slice.
  const Buffer<T, kLocalScratch> scratch(call.scratch_per_thread() * available);
  if (!scratch) return FIT_NO_MEMORY;
  const auto threshold = [](const Side<T>& side) {
    // The method is the index, so the table must keep the order of DFSearchMethod and have an
    // entry for each method that a side can hold.
    return kThreadThreshold[static_cast<int>(side.search.method)];
  };
  // The more demanding side decides: thresholds of 256 and 640 call for 640 pairs.
  if (available > 1 && call.nlim >= std::max(threshold(call.left), threshold(call.right))) {
    return integrate_on_threads(call, scratch.get(), threads, available);
  }
  return integrate_range(call, 0, call.nlim, scratch.get());
}

// The cells of two peaks.
struct Peaks {
  i64 lower, upper;
};

// Nothing unless both sides name a peak and the two are far enough apart to be worth a cache.
template <class T>
std::optional<Peaks> distant_peaks(i64 nx, const T* ldatahint, const T* rdatahint) {
  // has_peak() comes first because the peak entries are read from the hints right after it.
  if (nx < 6 || !has_peak(ldatahint, nx) || !has_peak(rdatahint, nx)) return std::nullopt;
  // Sorted, so it does not matter which side names the lower peak.
  const auto [lo, hi] = std::minmax(ldatahint[FIT_DATA_PEAK_CELL], rdatahint[FIT_DATA_PEAK_CELL]);
  // Written as a negation so that a NaN is refused too.
  if (!(hi - lo > 3)) return std::nullopt;
  // Moves the peaks off the ends of the partition: a lower peak of 1 becomes 2, and the upper one
  // is at most nx - 2.
  const Peaks peaks{lo > 1 ? static_cast<i64>(lo) : 2, static_cast<i64>(std::min(hi, T(nx - 2)))};
  // The move can bring the peaks too close. In a long partition, peaks 1 and 5 become 2 and 5, and
  // 5 - 3 = 2 is refused; 1 and 6 give 3 and pass.
  if (peaks.upper - (peaks.lower + 1) <= 2) return std::nullopt;
  return peaks;
}

// Integrates each function over the lower peak's piece, the way between, and the upper peak's.
template <class T>
DFStatus drive_with_cache(DFIntegrateContext<T> call, Peaks peaks, Threads threads) {
  // Two sums for each function: the way between the peaks' pieces, and the same with both pieces
  // added.
  const Buffer<T, 2 * kLocalCachedFunctions> sums(2 * call.ny());
  if (!sums) return FIT_NO_MEMORY;
  const Partition<T>& x = call.integrand.partition;
  const i64 cells[] = {peaks.lower, peaks.lower + 1, peaks.upper, peaks.upper + 1};
  const CachedIntegrals<T> cache{x.piece(cells[0]), x.piece(cells[1]), x.piece(cells[2]),
                                 x.piece(cells[3]), sums.get()};
  const T points[] = {x.point(cache.outer_from), x.point(cache.inner_from), x.point(cache.inner_to),
                      x.point(cache.outer_to)};
  for (i64 f = 0; f < call.ny(); ++f) {
    T parts[3];
    // Three adjoining intervals from four points: the right limits are the left ones shifted by
    // one entry, and so are the cells.
    call.workers.whole(call.integrand, {3, points, cells, points + 1, cells + 1}, f, parts);
    sums.get()[2 * f] = parts[1];
    // Parts of 1, 10 and 2 store 10 and then (1 + 2) + 10 = 13.
    sums.get()[2 * f + 1] = (parts[0] + parts[2]) + parts[1];
  }
  // Set after the loop, because the calls there fill the sums. The cache and its sums live in this
  // frame, so the work that reads them has to end before it returns; `call` is a copy, so the
  // caller's context keeps no pointer to them.
  call.integrand.cache = &cache;
  return drive(call, threads);
}

template <class T>
std::optional<Side<T>> make_side(Task<T> task, i64 nlim, SideArguments<T> side,
                                 Callback<DFSearchCallback<T>> user_search) {
  const auto method = choose_method(task, bool(user_search), side.hint, side.datahint);
  // An empty result means that no search method fits the hints, which integrate() reports as a bad
  // data hint.
  if (!method) return std::nullopt;
  return Side<T>{Sites(side.limits, nlim, side.hint & FIT_UNIFORM),
                 make_search(task, *method, side.datahint, user_search)};
}

// The order of the checks decides which error is returned when several arguments are bad: the kind
// first, then the data hints, the integral hint and the rows.
template <class T>
DFStatus integrate(Task<T> task, i64 nlim, SideArguments<T> llim, SideArguments<T> rlim, T* r,
                   i64 rhint, RegionCallbacks<DFIntegrateCallback<T>> callbacks,
                   Callback<DFSearchCallback<T>> user_search, Threads threads) {
  const auto kind = choose_kind(task->order, task->type, callbacks.all());
  if (!kind || kind == Lookup) return FIT_BAD_TYPE;
  const auto left = make_side(task, nlim, llim, user_search);
  const auto right = make_side(task, nlim, rlim, user_search);
  if (!left || !right) return FIT_BAD_DATA_HINT;
  if (!is_storage_hint(rhint)) return FIT_BAD_INTEGRAL_HINT;

  // Coefficients are not missed if there is no function, or if callbacks serve every part.
  const bool steps = reads_values(*kind);
  const DFStatus row_status = steps || task->ny > 0 ? check_rows_of_kind(task, *kind) : FIT_OK;
  // Kinds that read the values cannot do without their rows. For the others a bad row is passed
  // over if there is a callback, and its status travels on in the integrand.
  if (row_status != FIT_OK && (steps || !callbacks.any())) return row_status;

  const DFIntegrateContext<T> call{{task, Partition(task), callbacks, row_status},
                                   choose_workers<T>(*kind, task.uniform()),
                                   *left,
                                   *right,
                                   nlim,
                                   r,
                                   rhint == FIT_BY_FUNCTION || rhint == FIT_SEPARATE_ROWS};
  // The sums are made from whole pieces by the worker alone, so a callback for any part rules them
  // out.
  const bool can_cache = !callbacks.any() && !steps && kind != QuadraticKnots;
  const auto peaks =
      can_cache ? distant_peaks(task->nx, llim.datahint, rlim.datahint) : std::nullopt;
  return peaks ? drive_with_cache(call, *peaks, threads) : drive(call, threads);
}

}  // namespace
}  // namespace zeb::fit

using namespace zeb;
using namespace zeb::fit;

// Binds each callback to its own parameters and fixes the precision; the integer after the task is
// ignored.
DFStatus zeb_df_kernel_dDFIntegrate1D(const DFTask* task, i64, i64 nlim, const double* llim,
                                      i64 llimhint, const double* rlim, i64 rlimhint,
                                      const double* ldatahint, const double* rdatahint, double* r,
                                      i64 rhint, dDFIntegrateCallback le, void* le_params,
                                      dDFIntegrateCallback re, void* re_params,
                                      dDFIntegrateCallback i, void* i_params,
                                      dDFSearchCallback search, void* search_params,
                                      const ThreadingTable* threading) {
  return integrate<double>(Task<double>(task), nlim, {llim, llimhint, ldatahint},
                           {rlim, rlimhint, rdatahint}, r, rhint,
                           {{le, le_params}, {re, re_params}, {i, i_params}},
                           {search, search_params}, Threads(threading));
}

DFStatus zeb_df_kernel_sDFIntegrate1D(const DFTask* task, i64, i64 nlim, const float* llim,
                                      i64 llimhint, const float* rlim, i64 rlimhint,
                                      const float* ldatahint, const float* rdatahint, float* r,
                                      i64 rhint, sDFIntegrateCallback le, void* le_params,
                                      sDFIntegrateCallback re, void* re_params,
                                      sDFIntegrateCallback i, void* i_params,
                                      sDFSearchCallback search, void* search_params,
                                      const ThreadingTable* threading) {
  return integrate<float>(Task<float>(task), nlim, {llim, llimhint, ldatahint},
                          {rlim, rlimhint, rdatahint}, r, rhint,
                          {{le, le_params}, {re, re_params}, {i, i_params}},
                          {search, search_params}, Threads(threading));
}
