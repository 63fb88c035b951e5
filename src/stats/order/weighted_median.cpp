// The weighted quantile of order q: where the running sum of the weights, in order of value,
// reaches q times their total. Sums are compared exactly, so that equal weights and q = 1/2 give
// the ordinary median.
#include <cmath>
#include <numeric>

#include "numeric/sort.h"
#include "platform/memory.h"
#include "stats/order/quantiles.h"
#include "stats/weight_sums.h"

namespace zeb::stats {
namespace {

using numeric::Weighted;

// Halved after the sum, unless the sum of two finite values overflows: then each is halved first,
// exactly, since both lie far above the subnormal range.
template <class T>
T midpoint(T a, T b) {
  const T sum = a + b;
  if (std::isinf(sum) && std::isfinite(a) && std::isfinite(b)) return a * T{0.5} + b * T{0.5};
  return sum * T{0.5};
}

template <class T>
T quantile_of_sorted(const Weighted<T>* sorted, i64 n, T total, T order) {
  const T target = total * order;
  const bool odd = n % 2;
  i64 k = 0;
  T reached = sorted[0].weight;
  while (!(reached >= target) && k < n - 1) reached += sorted[++k].weight;
  const auto [value, weight] = sorted[k];

  if (reached > target) {
    // The target lies within this value's weight: interpolate from the last value that has any.
    const T before = reached - weight;
    i64 previous = k - 1;
    while (previous >= 0 && !(sorted[previous].weight > 0)) --previous;
    if (before <= 0 || previous < 0 || (odd && before == (total - weight) * order)) return value;
    const T lower = sorted[previous].value;
    return lower + (target - before) / (reached - before) * (value - lower);
  }

  if (odd || k == n - 1) return value;
  i64 next = k + 1;
  while (next < n - 1 && !(sorted[next].weight > 0)) ++next;
  return midpoint(value, sorted[next].value);
}

template <class T>
QlxStatus weighted_median(const SSTask& task) {
  if (const QlxStatus status = check_data(task)) return status;
  if (!task.quantOrders) return QLX_SS_NO_QUANT_ORDERS;
  if (!task.quants) return QLX_SS_NO_QUANTS;
  return weighted_quantiles(observations_by_exact_code<T>(task), reals<T>(task.weights),
                            *reals<T>(task.quantOrders), reals<T>(task.quants));
}

}  // namespace

// Weights whose total would overflow, or lose its last bits below the normal range, are moved by a
// power of two first: see WeightRange. Weights too far apart for that are refused, since a light
// one counted as 0 may move the result: first in order of value, at order 0, its value would give
// way to a midpoint.
template <class T>
QlxStatus weighted_quantiles(const Observations<T>& data, const T* weights, T order, T* results) {
  const i64 n = data.n;
  const Scratch<Weighted<T>> pairs(n);
  if (!pairs) return QLX_SS_NO_MEMORY;
  Scratch<T> moved;
  if (const WeightRange<T> range = weights ? range_of_weights(weights, n) : WeightRange<T>{};
      range.moves()) {
    if (range.leaves_some_below()) return QLX_SS_BAD_WEIGHTS;
    moved = shifted_weights(weights, n, range.shift());
    if (!(weights = moved.get())) return QLX_SS_NO_MEMORY;
  }
  const T total = weights ? std::accumulate(weights, weights + n, T{0}) : T(n);
  for (i64 j = 0; j < data.p; ++j) {
    for (i64 i = 0; i < n; ++i) pairs[i] = {data(i, j), weights ? weights[i] : 1};
    numeric::quicksort(n, pairs.get());
    results[j] = quantile_of_sorted(pairs.get(), n, total, order);
  }
  return QLX_SS_OK;
}

template QlxStatus weighted_quantiles(const Observations<float>&, const float*, float, float*);
template QlxStatus weighted_quantiles(const Observations<double>&, const double*, double, double*);

}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSWMedian(SSTask* task, SSEstimateMask, u64, const ThreadingTable*) {
  return stats::weighted_median<double>(*task);
}

QlxStatus _qlxsSSWMedian(SSTask* task, SSEstimateMask, u64, const ThreadingTable*) {
  return stats::weighted_median<float>(*task);
}
