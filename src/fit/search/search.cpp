// Cell search on a task: the choice of method, evenly spaced sites, and the split among threads.
#include <algorithm>

#include "fit/buffer.h"
#include "fit/search/cell_search.h"
#include "fit/sites.h"
#include "platform/threads.h"
#include "simd/lanes.h"

namespace zeb::fit {
namespace {

using enum DFSearchMethod;

constexpr i64 kFewSites = 32;      // fewer never go to threads
constexpr i64 kLocalSites = 4096;  // evenly spaced sites that fit on the stack

// The dearer a site is to place, the fewer it takes to pay for the threads.
template <class T>
bool worth_threads(DFSearchMethod method, i64 nsite, i64 nx, i64 threads) {
  if (threads == 1) return false;
  switch (method) {
    case Uniform: return nsite > 1000;
    case QuasiUniform:
      return nsite > 300 || (nsite > 150 && (nx >= 600 || (nx >= 40 && threads >= 4)));
    case Sorted: return nsite > 3000;
    case Peak: return nsite > 1200 || nx > 1200;
    case Hybrid:
      return nx > by_precision<T>(32, 8) &&
             (nsite > 1200 || (nsite > 600 && threads <= 4) || (nsite > 300 && threads <= 2));
    default: return false;
  }
}

// Gives each thread an equal share. Returns how many sites that has dealt with.
template <class T, class Cell>
i64 search_on_threads(const CellSearch<T>& search, i64 nsite, const T* site, Cell* cell,
                      Threads threads) {
  if (nsite < kFewSites) return 0;
  const i64 available = threads.max_count();
  if (!worth_threads<T>(search.method, nsite, search.nx, available)) return 0;

  const i64 block = search.method == Hybrid ? by_precision<T>(32, 128) : 1;
  const i64 share = nsite / block / available * block;
  const i64 items = search.method == Hybrid ? std::min(available, nsite / block) : available;
  threads.parallel_for(items, items, [&](i64 item, i64) {
    CellSearch<T>(search).find(share, site + item * share, cell + item * share);
  });
  return items * share;
}

// The last call is made even if no site is left for it.
template <class T, class Cell>
DFStatus search_by_user(CellSearch<T>& search, i64 nsite, const T* site, Cell* cell) {
  i64 first = 0;
  for (; nsite - first >= kUserSearchBlock; first += kUserSearchBlock) {
    const DFStatus status = search.find(kUserSearchBlock, site + first, cell + first);
    if (status < 0) return status;
  }
  return search.find(nsite - first, site + first, cell + first);
}

template <class T, class Cell>
DFStatus search_sites(CellSearch<T> search, i64 nsite, const T* site, Cell* cell, Threads threads) {
  if (search.asks_user()) return search_by_user(search, nsite, site, cell);
  const i64 done = search_on_threads(search, nsite, site, cell, threads);
  return search.find(nsite - done, site + done, cell + done);
}

// Unlike interpolation, which inverts the step, this divides once. The quotient in double differs
// from the one in float only where float cannot hold nx - 1.
template <class T>
T uniform_scale(Task<T> task, bool in_double) {
  const T length = task.last() - task.first();
  return in_double ? T(double(task->nx - 1) / length) : T(task->nx - 1) / length;
}

template <class T>
DFStatus search_task(Task<T> task, i64 nsite, const T* given, i64 sitehint, const T* datahint,
                     void* cell, Callback<DFSearchCallback<T>> user, Threads threads) {
  const auto method = choose_method(task, bool(user), sitehint, datahint);
  if (!method) return FIT_BAD_DATA_HINT;
  CellSearch<T> search = make_search(task, *method, datahint, user);
  if (task.uniform()) search.scale = uniform_scale(task, *method == Uniform && nsite >= kFewSites);

  const bool evenly_spaced = sitehint == FIT_UNIFORM;
  const Buffer<T, kLocalSites> room(evenly_spaced ? nsite : 0);
  if (!room) return FIT_NO_MEMORY;
  const T* site = Sites(given, nsite, evenly_spaced).range(0, nsite, room.get());

  if (task->flags == FIT_INT32)
    return search_sites(search, nsite, site, static_cast<i32*>(cell), threads);
  return search_sites(search, nsite, site, static_cast<i64*>(cell), threads);
}

}  // namespace
}  // namespace zeb::fit

using namespace zeb;
using namespace zeb::fit;

DFStatus zeb_df_kernel_dDFSearch1D(const DFTask* task, i64, i64 nsite, const double* site,
                                   i64 sitehint, const double* datahint, void* cell,
                                   dDFSearchCallback cb, void* params,
                                   const ThreadingTable* threading) {
  return search_task(Task<double>(task), nsite, site, sitehint, datahint, cell, {cb, params},
                     Threads(threading));
}

DFStatus zeb_df_kernel_sDFSearch1D(const DFTask* task, i64, i64 nsite, const float* site,
                                   i64 sitehint, const float* datahint, void* cell,
                                   sDFSearchCallback cb, void* params,
                                   const ThreadingTable* threading) {
  return search_task(Task<float>(task), nsite, site, sitehint, datahint, cell, {cb, params},
                     Threads(threading));
}
