// Quantiles and order statistics. The quantile of order q is interpolated linearly at position
// q (n - 1) of the sorted values, in which NaNs lie at the end that their sign says. Quantiles
// alone are found by selection, without sorting.
#include "stats/order/quantiles.h"

#include <cmath>
#include <utility>

#include "numeric/sort.h"
#include "stats/order/radix_sort.h"
#include "stats/order/variables.h"

namespace zeb::stats {
namespace {

template <class T>
struct SSQuantilesJob {
  Observations<T> data;
  std::span<const T> orders = {};  // empty if no quantiles are wanted
  T* quantiles = nullptr;
  Table<T> sorted = {};  // null if no order statistics are
};

// The places [first, end) of the values that are not NaN.
struct Comparable {
  i64 first, end;
};

// The radix sort puts NaNs at the end that their sign says. Selection and the strided sort cannot
// place them, so they are moved there first and work on the values between.
template <class T>
Comparable put_nans_at_their_ends(T* x, i64 n, i64 step) {
  const auto at = [=](i64 i) -> T& { return x[i * step]; };
  i64 next = 0;
  while (next < n && !std::isnan(at(next))) ++next;
  Comparable values = {0, n};
  while (next < values.end) {
    T& value = at(next);
    if (!std::isnan(value)) {
      ++next;
    } else if (std::signbit(value)) {
      std::swap(value, at(values.first++));
      ++next;
    } else {
      std::swap(value, at(--values.end));
    }
  }
  return values;
}

// ranked(k) is the k-th smallest of the n values.
template <class T>
T quantile(T order, i64 n, auto ranked) {
  const T position = order * T(n - 1);
  const i64 k = std::min(static_cast<i64>(position), n - 1);
  const T fraction = position - T(k);
  const T below = ranked(k);
  if (fraction == 0) return below;  // whatever the next value is: 0 times infinity would spoil it
  const T above = ranked(std::min(k + 1, n - 1));
  // Between two equal values the sum may round to a neighbour of theirs. Zeros it leaves alone.
  if (above == below && below != 0) return below;
  return (1 - fraction) * below + fraction * above;
}

template <class T>
void process_variable(const SSQuantilesJob<T>& job, i64 slot, i64 variable, T* work) {
  const i64 n = job.data.n;
  const auto write_quantiles = [&](auto ranked) {
    T* result = job.quantiles + slot * job.orders.size();
    for (const T order : job.orders) *result++ = quantile(order, n, ranked);
  };
  if (!job.sorted.x) {
    job.data.copy_variable(variable, 0, n, work);
    const auto [first, end] = put_nans_at_their_ends(work, n, 1);
    return write_quantiles([&](i64 k) {
      return k < first || k >= end ? work[k]
                                   : numeric::quickselect(end - first, work + first, k - first);
    });
  }

  T* sorted = &job.sorted(0, slot);
  const i64 step = job.sorted.observation_step();
  job.data.copy_variable(variable, 0, n, sorted, step);
  if (step == 1) {
    sort_ascending(sorted, work, n);
  } else {
    const auto [first, end] = put_nans_at_their_ends(sorted, n, step);
    numeric::quicksort(end - first, sorted + first * step, step);
  }
  write_quantiles([&](i64 k) { return sorted[k * step]; });
}

// Of the task only the selection is read.
template <class T>
QlxStatus run(const SSQuantilesJob<T>& job, const SSTask& task, Threads threads) {
  const i64 p = job.data.p, n = job.data.n;
  const i64 thread_count = std::min({threads.max_count(), p, threads_within<T>(1, n)});
  return for_selected_variables<T>(
      task, p, threads, thread_count, n,
      [&](i64 slot, i64 variable, T* work) { process_variable(job, slot, variable, work); });
}

template <class T>
QlxStatus request_quantiles(const SSTask& task, SSQuantilesJob<T>& job) {
  if (!task.quants) return QLX_SS_NO_QUANTS;
  if (!task.quantOrders) return QLX_SS_NO_QUANT_ORDERS;
  if (!at_least(task, task.quantOrderN, 0)) return QLX_SS_BAD_QUANT_ORDERS;
  job.quantiles = reals<T>(task.quants);
  job.orders = std::span(reals<T>(task.quantOrders), read_integer(task, task.quantOrderN));
  return are_valid_orders(job.orders) ? QLX_SS_OK : QLX_SS_BAD_QUANT_ORDERS;
}

template <class T>
QlxStatus request_order_statistics(const SSTask& task, SSQuantilesJob<T>& job) {
  if (!task.orderStats) return QLX_SS_NO_ORDER_STATS;
  if (!task.orderStatsStorage) return QLX_SS_NO_STORAGE;
  const u32 storage = read_code(task.orderStatsStorage);
  job.sorted = {reals<T>(task.orderStats), job.data.p, job.data.n, is_by_variable(storage)};
  return has_layout_bit(storage) ? QLX_SS_OK : QLX_SS_BAD_STORAGE;
}

template <class T>
QlxStatus quantiles(const SSTask& task, SSEstimateMask estimates, u64 method, Threads threads) {
  if (const QlxStatus status = check_data(task)) return status;
  if (!has_layout_bit(read_code(task.xStorage))) return QLX_SS_BAD_STORAGE;
  SSQuantilesJob<T> job = {observations<T>(task)};
  if (estimates & QLX_SS_QUANTS) {
    if (const QlxStatus status = request_quantiles(task, job)) return status;
  }
  if (estimates & QLX_SS_ORDER_STATS) {
    if (const QlxStatus status = request_order_statistics(task, job)) return status;
  }
  if (!(method & QLX_SS_METHOD_DEFAULT)) return QLX_SS_BAD_METHOD;
  return run(job, task, threads);
}

}  // namespace

template <class T>
QlxStatus medians(const Observations<T>& data, Threads threads, T* results) {
  const T half[] = {0.5};
  return run<T>({data, half, results}, SSTask{}, threads);
}

template QlxStatus medians(const Observations<float>&, Threads, float*);
template QlxStatus medians(const Observations<double>&, Threads, double*);

}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSQuantiles(SSTask* task, SSEstimateMask estimates, u64 method,
                           const ThreadingTable* threading) {
  return stats::quantiles<double>(*task, estimates, method, Threads(threading));
}

QlxStatus _qlxsSSQuantiles(SSTask* task, SSEstimateMask estimates, u64 method,
                           const ThreadingTable* threading) {
  return stats::quantiles<float>(*task, estimates, method, Threads(threading));
}
