// Absolute deviations: a centre of each variable, then the same kind of centre of the distances
// from it.
#include <atomic>

#include "simd/lanes.h"
#include "stats/basic/basic.h"
#include "stats/order/quantiles.h"
#include "stats/order/variables.h"

namespace zeb::stats {
namespace {

// centre_of(values, result) finds the centre of one variable and returns a status.
template <class T>
QlxStatus deviation(const Observations<T>& data, i64 variable, const T* given_centres, T* work,
                    auto centre_of, T* result) {
  const i64 n = data.n;
  // Data stored by variable are already one run and are read in place. Otherwise the variable's
  // values are gathered into `work`, so that `values` and `work` are then the same array.
  const T* values = data.by_variable ? &data(0, variable) : work;
  if (!data.by_variable) data.copy_variable(variable, 0, n, work);

  // A given centre is used as it stands; without one, a first call of centre_of finds it, and if
  // that fails `result` is left unwritten.
  T centre = given_centres ? given_centres[variable] : 0;
  if (!given_centres) {
    if (const QlxStatus status = centre_of(one_variable(values, n), &centre)) return status;
  }
  // This may overwrite its own input, which is harmless as each value is read before its place is
  // written. Values 1, 2, 6 have the median 2, so the distances are 1, 0, 4 and their median is 1;
  // with means the centre is 3, the distances are 2, 1, 3 and the result is 2.
  for (i64 i = 0; i < n; ++i) work[i] = abs(values[i] - centre);
  return centre_of(one_variable(work, n), result);
}

// Null `given_centres` makes deviation() find each centre itself. `work` must hold n values and
// belong to one running body alone.
template <class T>
QlxStatus deviations(const SSTask& task, Threads threads, const T* given_centres, T* results,
                     auto centre_of) {
  const Observations<T> data = observations<T>(task);
  // Bodies on several threads may store here; if several variables fail, the last store is the one
  // reported.
  std::atomic<QlxStatus> failure = QLX_SS_OK;
  const auto body = [&](i64, i64 variable, T* work) {
    const QlxStatus status =
        deviation(data, variable, given_centres, work, centre_of, &results[variable]);
    if (status) failure = status;
  };
  // A thread takes whole variables, so 8 threads on 3 variables come down to 3.
  const i64 thread_count = std::min(threads.max_count(), data.p);
  const QlxStatus status =
      for_selected_variables<T>(task, data.p, threads, thread_count, data.n, body);
  return status ? status : failure.load();
}

template <class T>
QlxStatus median_deviations(const SSTask& task, u64 method, Threads threads) {
  if (!(method & QLX_SS_METHOD_DEFAULT)) return QLX_SS_BAD_METHOD;
  const auto median = [&](const Observations<T>& values, T* result) {
    return medians(values, threads, result);
  };
  return deviations<T>(task, threads, nullptr, reals<T>(task.medianAbsDev), median);
}

template <class T>
QlxStatus mean_deviations(const SSTask& task, u64 method, Threads threads) {
  const bool given = method & QLX_SS_METHOD_GIVEN_MEAN;
  if (!task.meanAbsDev) return QLX_SS_NO_MEAN_ABS_DEV;
  if (!given && !(method & QLX_SS_METHOD_DEFAULT)) return QLX_SS_BAD_METHOD;
  if (given && !task.mean) return QLX_SS_NO_MEAN;
  // The weights serve the distances as well as the values, since `work` keeps the order of the
  // observations.
  const auto mean = [&](const Observations<T>& values, T* result) {
    return mean_and_covariance(values, reals<T>(task.weights), QLX_SS_METHOD_POWER_SUMS, threads,
                               result);
  };
  return deviations<T>(task, threads, given ? reals<T>(task.mean) : nullptr,
                       reals<T>(task.meanAbsDev), mean);
}

// The mean deviations are computed even if the median ones fail; the first failure is reported.
template <class T>
QlxStatus absolute_deviations(const SSTask& task, SSEstimateMask estimates, u64 method,
                              Threads threads) {
  if (const QlxStatus status = check_data(task)) return status;
  // observations() tests one bit of the code, so other codes must be turned away here.
  if (!is_exactly_a_layout(read_integer(task, task.xStorage))) return QLX_SS_BAD_STORAGE;
  const bool want_median = estimates & QLX_SS_MEDIAN_ABS_DEV,
             want_mean = estimates & QLX_SS_MEAN_ABS_DEV;
  // This returns before the mean deviations are begun, unlike a failure within
  // median_deviations().
  if (want_median && !task.medianAbsDev) return QLX_SS_NO_MEDIAN_ABS_DEV;
  const QlxStatus first = want_median ? median_deviations<T>(task, method, threads) : QLX_SS_OK;
  const QlxStatus second = want_mean ? mean_deviations<T>(task, method, threads) : QLX_SS_OK;
  return first ? first : second;
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSMAD(SSTask* task, SSEstimateMask estimates, u64 method,
                     const ThreadingTable* threading) {
  return stats::absolute_deviations<double>(*task, estimates, method, Threads(threading));
}

QlxStatus _qlxsSSMAD(SSTask* task, SSEstimateMask estimates, u64 method,
                     const ThreadingTable* threading) {
  return stats::absolute_deviations<float>(*task, estimates, method, Threads(threading));
}
