// The basic estimates: by a pass over the data, or from sums that the caller already holds.
#include "stats/basic/basic.h"

#include "stats/basic/chunks.h"
#include "stats/basic/finish.h"
#include "stats/basic/pass.h"

namespace zeb::stats {
namespace {

template <class T>
void copy_selected(const Request& request, const T* source, Estimate estimate) {
  T* buffer = request.buffer<T>(estimate);
  if (buffer != source) request.for_each_selected([&](i64 j) { buffer[j] = source[j]; });
}

template <class T>
QlxStatus accumulate(Request& request, Threads threads) {
  SSBasicContext<T> pass(request, threads);
  if (!pass.ready()) return QLX_SS_NO_MEMORY;
  Accumulators<T>& state = pass.state();

  // The pass writes every cross-product, so it may use the caller's matrix only if all are wanted.
  Scratch<T> own_matrix;
  if (request.needs_matrix()) {
    const SymmetricMatrix<T> carrier = request.matrix<T>(carrying_matrix(request));
    const bool in_place = carrier.form == MatrixForm::kFull && !request.task.indices;
    if (!in_place) own_matrix = Scratch<T>(request.p * request.p);
    state.cross = in_place ? carrier.cells : own_matrix.get();
    if (!state.cross) return QLX_SS_NO_MEMORY;
  }

  pass.run(resume(request, pass.kept(), state));
  const QlxStatus suspended = suspend(request, pass.kept(), state);
  const QlxStatus stored = store_matrices(request, state.cross, state.weights);

  request.needed |= carrying_buffers(request, pass.kept());
  for (const Estimate moment : kMoments) {
    if (is_central(moment) && request.method == Method::kPowerSums) break;
    if (request.needs(sum_of(moment))) copy_selected(request, state.moment[moment], sum_of(moment));
    if (request.needs(moment)) copy_selected(request, state.moment[moment], moment);
  }
  finish_moments(request, state.weights);
  return stored ? stored : suspended;
}

template <class T>
WeightSums<T> weights_without_pass(const SSTask& task) {
  if (const T* pair = reals<T>(task.accumWeights)) return {pair[0], pair[1]};
  const T n = T(read_integer(task, task.nObservations));
  return {n, n};
}

// The sums are only read. A mean whose sum is not needed, as for the variation, stays as it is.
template <class T>
void moments_from_sums(Request& request, WeightSums<T> weights) {
  for (const Estimate moment : kMoments) {
    const T* sum = request.buffer<T>(sum_of(moment));
    if (!request.needs(moment)) continue;
    if (is_central(moment)) {
      if (request.method != Method::kPowerSums) copy_selected(request, sum, moment);
    } else if (request.needs(sum_of(moment))) {
      T* mean = request.buffer<T>(moment);
      request.for_each_selected([&](i64 j) { mean[j] = sum[j] * (1 / weights.total); });
    }
  }
  for (const Estimate moment : kMoments) request.needed &= ~set_of(sum_of(moment));
  finish_moments(request, weights);
}

template <class T>
QlxStatus estimate_from_sums(Request& request) {
  const WeightSums<T> weights = weights_without_pass<T>(request.task);
  Scratch<T> unpacked;
  T* cross = nullptr;
  if (request.needs_matrix()) {
    const SymmetricMatrix<T> products = request.matrix<T>(kCrossProduct);
    cross = products.cells;
    if (products.form != MatrixForm::kFull) {
      unpacked = Scratch<T>(request.p * request.p);
      if (!unpacked) return QLX_SS_NO_MEMORY;
      products.unpack(cross = unpacked.get());
    }
  }
  moments_from_sums(request, weights);
  return store_matrices(request, cross, weights);
}

template <class T>
QlxStatus basic_estimates(SSTask& task, SSEstimateMask estimates, u64 method, Threads threads) {
  Request request = {task};
  if (const QlxStatus status = decode(request, estimates, method)) return status;
  return request.from_sums ? estimate_from_sums<T>(request) : accumulate<T>(request, threads);
}

}  // namespace

// The mean is the only moment kept and has its buffer, so the task never gets a work buffer to be
// released.
template <class T>
QlxStatus mean_and_covariance(const Observations<T>& data, const T* weights, u64 method,
                              Threads threads, T* mean, T* covariance, WeightSums<T>* sums) {
  const i64 layout = data.by_variable ? QLX_SS_STORAGE_BY_VARIABLE : QLX_SS_STORAGE_BY_OBSERVATION;
  const i64 full = QLX_SS_MATRIX_FULL;
  T accumulated[2] = {};
  SSTask task = {};
  task.int64Flag = true;
  task.dimension = &data.p;
  task.nObservations = &data.n;
  task.x = data.x;
  task.xStorage = &layout;
  task.weights = weights;
  task.mean = mean;
  task.cov = covariance;
  task.covStorage = &full;
  task.accumWeights = accumulated;
  const QlxStatus status =
      basic_estimates<T>(task, covariance ? QLX_SS_COV : QLX_SS_MEAN, method, threads);
  if (sums) *sums = {accumulated[0], accumulated[1]};
  return status;
}

template QlxStatus mean_and_covariance(const Observations<float>&, const float*, u64, Threads,
                                       float*, float*, WeightSums<float>*);
template QlxStatus mean_and_covariance(const Observations<double>&, const double*, u64, Threads,
                                       double*, double*, WeightSums<double>*);

}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSBasic(SSTask* task, SSEstimateMask estimates, u64 method,
                       const ThreadingTable* threading) {
  return stats::basic_estimates<double>(*task, estimates, method, Threads(threading));
}

QlxStatus _qlxsSSBasic(SSTask* task, SSEstimateMask estimates, u64 method,
                       const ThreadingTable* threading) {
  return stats::basic_estimates<float>(*task, estimates, method, Threads(threading));
}
