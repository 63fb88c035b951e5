// The entry to interpolation, and its paths: one site; a few, served from the stack; or many, in
// chunks that may go to the caller's threads.
#include <new>

#include "fit/interpolate/chunk.h"
#include "fit/parallel_passes.h"
#include "platform/memory.h"
#include "simd/lanes.h"

namespace zeb::fit {
namespace {

// A request is checked, its kind, search method and result layout are settled, and then one of
// three paths is chosen by its size and features. The single-site path leaves before the shared
// context is built; the other two read that context and do their work through ChunkWorker::run.
// Each worker has its own buffers and its own copy of the search, while scratch is divided by
// thread. Above kMostSerialSites, and with more than one thread available, the sites are handed
// out in blocks first and chunks second.
constexpr i64 kFewSites = 32;
constexpr i64 kMostSerialSites = 512;
constexpr i64 kBlockSites = 5 * kChunkSites;  // a thread's usual item

template <class T>
constexpr i64 kFewSiteScratch = by_precision<T>(1856, 2304);

// With one site and at most one function, each valid layout puts slot s at r[s], so this path can
// be taken before the result hint is looked at. Four order entries ask for derivatives 0 to 3, all
// that a cubic has.
template <class T>
bool is_single_site(const InterpolationArguments<T>& call, DFInterpolantKind kind) {
  using enum DFInterpolantKind;
  return call.nsite == 1 && !call.returns_cells() && !call.uniform_sites() &&
         (kind == Linear || kind == Quadratic || kind == Cubic) && call.ndorder <= 4 &&
         call.task->ny < 2 && !call.user_search;
}

template <class T>
bool is_few_sites(const DFInterpContext<T>& call) {
  if (call.nsite >= kFewSites || call.task->nx >= INT32_MAX) return false;
  if (call.wide() || call.returns_cells() || call.cells_given()) return false;
  // Without callbacks the functions take turns in the scratch. With them, 20 functions at 31 sites
  // with 4 slots need 2480 places, too many in either precision.
  const i64 functions_at_once = call.callbacks.any() ? call.task.functions() : 1;
  return call.in_place() ||
         functions_at_once * call.nsite * call.orders.nder() <= kFewSiteScratch<T>;
}

template <class T>
DFStatus interpolate_few_sites(const DFInterpContext<T>& call) {
  ChunkBuffers<T> buffers;
  T scratch[kFewSiteScratch<T>];
  ChunkWorker<T> worker{call, buffers, scratch};
  // In double the caller's search hears even of a request without sites.
  if (!kIsFloat<T> && call.nsite <= 0 && !call.callbacks.any()) {
    return std::min<DFStatus>(worker.search.find(call.nsite, call.site, buffers.cell), FIT_OK);
  }
  return worker.run(0, call.nsite);
}

// The calling thread's buffers, and the result scratch of all threads if it is small.
template <class T>
struct WorkBlock {
  // In double the buffers and scratch take 512 + 512 + 16384 = 17408 bytes, and in float 512 + 256
  // + 8192 = 8960, both within the size allocated.
  static constexpr i64 kBytes = by_precision<T>(9808, 18512);
  static constexpr i64 kScratch = 2048;

  ChunkBuffers<T> buffers;
  T scratch[kScratch];
};

// One slice of scratch for each thread.
template <class T>
struct Slices {
  T* base;
  i64 size;

  // In place the size is 0 and all threads get the same pointer, which the workers then neither
  // read nor write.
  T* operator[](i64 thread) const { return base + thread * size; }
};

// Whole blocks, then whole chunks, and what is left then on the calling thread.
template <class T>
DFStatus run_on_threads(ChunkWorker<T>& caller, Slices<T> scratch, Threads threads, i64 available) {
  const DFInterpContext<T>& call = caller.call;
  // Each item has its own buffers and a fresh copy of the search, so neither passes from one item
  // to the next. Only the scratch is chosen by thread.
  const auto run_item = [&](i64 first, i64 n, i64 thread) {
    ChunkBuffers<T> buffers;
    return ChunkWorker<T>{call, buffers, scratch[thread]}.run(first, n);
  };

  Passes passes(threads, call.nsite);
  if (const DFStatus status = passes.run(kBlockSites, available, run_item)) return status;
  // Of 900 sites, two blocks take 640 and four chunks 256, which leaves 4 for the caller. Of 1000,
  // three blocks take 960, and the remaining 40 skip the second pass.
  if (passes.left() > kChunkSites) {
    // In double the second pass calls on no more threads than the first one did.
    const i64 blocks = call.nsite / kBlockSites;
    const i64 most_threads = kIsFloat<T> ? available : std::min(available, blocks);
    if (const DFStatus status = passes.run(kChunkSites, most_threads, run_item)) return status;
  }
  // The caller's worker uses the scratch of thread 0, so it runs only after the passes are over.
  return caller.run(passes.done(), passes.left());
}

template <class T>
DFStatus interpolate_many_sites(const DFInterpContext<T>& call, Threads threads) {
  static_assert(sizeof(WorkBlock<T>) <= WorkBlock<T>::kBytes);
  const Scratch<std::byte> memory(WorkBlock<T>::kBytes);
  if (!memory) return FIT_NO_MEMORY;
  WorkBlock<T>& block = *new (memory.get()) WorkBlock<T>;

  const i64 available = threads.max_count();
  Slices<T> scratch{block.scratch,
                    call.in_place() ? 0 : call.task.functions() * kChunkSites * call.orders.nder()};
  Scratch<T> large_scratch;
  // With 3 functions and 2 slots a slice has 3 * 64 * 2 = 384 places: five threads need 1920 and
  // fit the block, six need 2304 and do not.
  if (scratch.size * available > WorkBlock<T>::kScratch) {
    large_scratch = Scratch<T>(scratch.size * available);
    if (!large_scratch) return FIT_NO_MEMORY;
    scratch.base = large_scratch.get();
  }

  ChunkWorker<T> worker{call, block.buffers, scratch[0]};
  if (available > 1 && call.nsite > kMostSerialSites)
    return run_on_threads(worker, scratch, threads, available);
  return worker.run(0, call.nsite);
}

bool is_result_layout(i64 rhint) {
  return rhint == FIT_FUNCTION_SITE_ORDER || rhint == FIT_FUNCTION_ORDER_SITE ||
         rhint == FIT_SITE_FUNCTION_ORDER || rhint == FIT_SITE_ORDER_FUNCTION;
}

template <class T>
DFStatus interpolate(InterpolationArguments<T> arguments, Threads threads) {
  const Task<T> task = arguments.task;
  const auto kind = choose_kind(task->order, task->type, arguments.callbacks.all());
  if (!kind) return FIT_BAD_TYPE;
  const auto method = arguments.cells_given()
                          ? DFSearchMethod::None
                          : choose_method(task, bool(arguments.user_search), arguments.sitehint,
                                          arguments.datahint);
  if (!method) return FIT_BAD_DATA_HINT;
  if (is_single_site(arguments, *kind)) return interpolate_single_site(arguments, *kind, *method);

  // A reference, so that the default layout replaces the hint before the arguments are copied into
  // the context, where in_place() compares with that one value.
  i64& rhint = arguments.rhint;
  if (rhint == FIT_NO_HINT || rhint == FIT_SEPARATE_ROWS) rhint = FIT_FUNCTION_SITE_ORDER;
  if (!is_result_layout(rhint)) return FIT_BAD_RESULT_HINT;

  // few_sites stays false for now, because is_few_sites needs the finished context.
  DFInterpContext<T> call{arguments,
                          *kind,
                          make_search(task, *method, arguments.datahint, arguments.user_search),
                          Partition(task),
                          Sites(arguments.site, arguments.nsite, arguments.uniform_sites()),
                          Orders(arguments.order_entries(), arguments.ndorder),
                          check_rows_of_kind(task, *kind)};
  // Callbacks may serve every site, and then the rows are never missed.
  if (call.row_status != FIT_OK && !call.callbacks.any()) return call.row_status;
  // This decides more than the path: look-up on evenly spaced points reads it to choose the order
  // of its subtractions, and so the rounding near the tolerance.
  call.few_sites = is_few_sites(call);
  return call.few_sites ? interpolate_few_sites(call) : interpolate_many_sites(call, threads);
}

}  // namespace
}  // namespace zeb::fit

using namespace zeb;
using namespace zeb::fit;

DFStatus zeb_df_kernel_dDFInterpolate1D(const DFTask* task, i64 type, i64, i64 nsite,
                                        const double* site, i64 sitehint, i64 ndorder,
                                        const void* dorder, const double* datahint, double* r,
                                        i64 rhint, void* cell, dDFInterpCallback le,
                                        void* le_params, dDFInterpCallback re, void* re_params,
                                        dDFInterpCallback i, void* i_params,
                                        dDFSearchCallback search, void* search_params,
                                        const ThreadingTable* threading) {
  // The list is positional and must follow the fields of InterpolationArguments. The callbacks go
  // in as left, right, interior, which is not the order in which they are served.
  return interpolate<double>({Task<double>(task),
                              type,
                              nsite,
                              site,
                              sitehint,
                              ndorder,
                              dorder,
                              datahint,
                              r,
                              rhint,
                              cell,
                              {{le, le_params}, {re, re_params}, {i, i_params}},
                              {search, search_params}},
                             Threads(threading));
}

DFStatus zeb_df_kernel_sDFInterpolate1D(const DFTask* task, i64 type, i64, i64 nsite,
                                        const float* site, i64 sitehint, i64 ndorder,
                                        const void* dorder, const float* datahint, float* r,
                                        i64 rhint, void* cell, sDFInterpCallback le,
                                        void* le_params, sDFInterpCallback re, void* re_params,
                                        sDFInterpCallback i, void* i_params,
                                        sDFSearchCallback search, void* search_params,
                                        const ThreadingTable* threading) {
  // Precision changes more than the type: a request without sites, for one, reaches the caller's
  // search only in double.
  return interpolate<float>({Task<float>(task),
                             type,
                             nsite,
                             site,
                             sitehint,
                             ndorder,
                             dorder,
                             datahint,
                             r,
                             rhint,
                             cell,
                             {{le, le_params}, {re, re_params}, {i, i_params}},
                             {search, search_params}},
                            Threads(threading));
}
