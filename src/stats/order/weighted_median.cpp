// The weighted quantile of order q: where the running sum of the weights, in order of value,
// reaches q times their total. The sums keep what their additions round off, so that they are
// compared as the exact sums would be: equal weights and q = 1/2 give the ordinary median whatever
// the weights, and a light weight beside a heavy one keeps its place.
#include <cmath>
#include <limits>

#include "numeric/sort.h"
#include "platform/memory.h"
#include "simd/unrolled.h"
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

// The sign of a − b, as a value: NaN where either is one. Near a crossing the heads lie within a
// factor of 2, so that their difference is exact and the tails' decide. Infinite sums compare by
// their heads.
template <class T>
T difference(const KeptSum<T>& a, const KeptSum<T>& b) {
  if (!std::isfinite(a.hi) || !std::isfinite(b.hi)) [[unlikely]] {
    if (a.hi == b.hi) return 0;
    return a.hi > b.hi ? 1 : a.hi < b.hi ? -1 : std::numeric_limits<T>::quiet_NaN();
  }
  return (a.hi - b.hi) + (a.lo - b.lo);
}

// The total of the sorted pairs' weights. The weights in turn go to the lanes of two registers of
// sums, each of which keeps what its additions round off, and the lanes are then added in turn: the
// total is one for the same pairs, and its additions do not wait on each other.
template <class T>
KeptSum<T> total_weight(const Weighted<T>* sorted, i64 n) {
  using V = Vec<T>;
  constexpr int kRegisters = 2, kWidth = kRegisters * kLanes<T>;
  const T* cells = &sorted[0].value;
  KeptSum<V> sums[kRegisters] = {};
  i64 i = 0;
  for (; i + kWidth <= n; i += kWidth) {
    unrolled<kRegisters>([&](int r) {
      const T* pairs = cells + 2 * (i + r * kLanes<T>);
      sums[r].add(odd_lanes(load(pairs), load(pairs + kLanes<T>)));
    });
  }
  KeptSum<T> total = {};
  unrolled<kRegisters>([&](int r) {
    unrolled<kLanes<T>>([&](int lane) {
      total.add(KeptSum<T>{sums[r].hi[lane], sums[r].lo[lane]});
    });
  });
  for (; i < n; ++i) total.add(sorted[i].weight);
  return total;
}

template <class T>
T quantile_of_sorted(const Weighted<T>* sorted, i64 n, const KeptSum<T>& total, T order) {
  const KeptSum<T> target = total.times(order);
  const bool odd = n % 2;
  i64 k = 0;
  KeptSum<T> below = {}, reached = {};
  reached.add(sorted[0].weight);
  while (!(difference(reached, target) >= 0) && k < n - 1) {
    below = reached;
    reached.add(sorted[++k].weight);
  }
  const auto [value, weight] = sorted[k];

  if (difference(reached, target) > 0) {
    // The target lies within this value's weight: interpolate from the last value that has any.
    i64 previous = k - 1;
    while (previous >= 0 && !(sorted[previous].weight > 0)) --previous;
    if (difference(below, {}) <= 0 || previous < 0) return value;
    KeptSum<T> rest = total;
    rest.add(-weight);
    if (odd && difference(below, rest.times(order)) == 0) return value;
    const T lower = sorted[previous].value;
    const T share = ((target.hi - below.hi) + (target.lo - below.lo)) / weight;
    return lower + share * (value - lower);
  }

  if (odd || k == n - 1) return value;
  i64 next = k + 1;
  while (next < n - 1 && !(sorted[next].weight > 0)) ++next;
  return midpoint(value, sorted[next].value);
}

// The plan for the weights scales them by a power of two where their total and its products with
// the order would leave the range; the quantile is the same. Null weights are ones.
template <class T>
bool scaled_by_plan(const T*& weights, i64 n, Scratch<T>& scaled) {
  if (!weights) return true;
  WeightPlan<T> plan;
  if (!plan_weights(weights, n, WeightPlan<T>::kRunningSums, plan, scaled)) return false;
  if (scaled) weights = scaled.get();
  return true;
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

template <class T>
QlxStatus weighted_quantiles(const Observations<T>& data, const T* weights, T order, T* results) {
  const i64 n = data.n;
  const Scratch<Weighted<T>> pairs(n);
  if (!pairs) return QLX_SS_NO_MEMORY;
  Scratch<T> scaled;
  if (!scaled_by_plan(weights, n, scaled)) return QLX_SS_NO_MEMORY;
  for (i64 j = 0; j < data.p; ++j) {
    for (i64 i = 0; i < n; ++i) pairs[i] = {data(i, j), weights ? weights[i] : 1};
    numeric::quicksort(n, pairs.get());
    results[j] = quantile_of_sorted(pairs.get(), n, total_weight(pairs.get(), n), order);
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
