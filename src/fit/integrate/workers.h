// What the driver hands to the routines that integrate one kind of spline over a block of pairs.
#pragma once

#include "fit/callbacks.h"
#include "fit/partition.h"

namespace zeb::fit {

template <class T>
using DFIntegrateCallback = DFStatus (*)(i64* n, i64* lcell, T* llim, i64* rcell, T* rlim, T* r,
                                         void* params, void* library_params);

// When the limits crowd around two peaks, the long way between these is integrated only once, in
// two versions: from point `inner_from` to point `inner_to`, and between the points just outside.
template <class T>
struct CachedIntegrals {
  i64 outer_from, inner_from, inner_to, outer_to;
  const T* cacheSums;  // two for each function

  T inner(i64 function) const { return cacheSums[2 * function]; }
  T outer(i64 function) const { return cacheSums[2 * function + 1]; }
};

template <class T>
struct Integrand {
  Task<T> task;
  Partition<T> partition;
  RegionCallbacks<DFIntegrateCallback<T>> callbacks;
  DFStatus row_status;  // what to report if the spline is needed: rows may be missing
  const CachedIntegrals<T>* cache = nullptr;
};

// Pairs of limits, with cells from 0 to nx.
template <class T>
struct Pairs {
  i64 n;
  const T* llim;
  const i64* lcell;
  const T* rlim;
  const i64* rcell;
};

template <class T>
struct Workers {
  // Without callbacks: out[p] becomes the integral of one function over pair p.
  void (*whole)(const Integrand<T>&, const Pairs<T>&, i64 function, T* out);
  // With callbacks, which answer in the first ny elements of `work`. The integrals of all functions
  // over pair p follow, from element ny·(1 + p). Returns the status of the last callback.
  DFStatus (*by_region)(const Integrand<T>&, const Pairs<T>&, T* work);
};

template <class T>
Workers<T> linear_workers(bool uniform);
template <class T>
Workers<T> quadratic_workers(bool uniform);
template <class T>
Workers<T> cubic_workers(bool uniform);
template <class T>
Workers<T> quadratic_knots_workers(bool uniform);
template <class T>
Workers<T> general_workers(bool uniform);
template <class T>
Workers<T> stepwise_left_workers(bool uniform);
template <class T>
Workers<T> stepwise_right_workers(bool uniform);

}  // namespace zeb::fit
