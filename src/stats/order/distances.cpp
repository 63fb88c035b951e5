// Mahalanobis distances: a block of observations by one symmetric matrix product, or each on its
// own over a triangle of the matrix.
#include "stats/order/distances.h"

#include "platform/blas.h"
#include "simd/lanes.h"
#include "stats/arrays.h"

namespace zeb::stats {
namespace {

template <class T>
[[gnu::always_inline]] inline void subtract_centre(const Observations<T>& data, const T* centre,
                                                   i64 observation, T* deviations) {
  const T* x = &data(observation, 0);
  const i64 step = data.variable_step();
  for (i64 k = 0; k < data.p; ++k) deviations[k] = x[k * step] - centre[k];
}

// The deviations of a range of observations, each observation's p in a column of their own. The
// data by observation are those columns already, less the centre, taken a register at a time.
template <class T>
void subtract_centre_of_range(const Observations<T>& data, const T* centre, Range range,
                              T* deviations) {
  const i64 p = data.p;
  if (data.by_variable) {
    for (i64 i = 0; i < range.size(); ++i) {
      subtract_centre(data, centre, range.first + i, deviations + i * p);
    }
    return;
  }
  const T* x = &data(range.first, 0);
  for (i64 i = 0; i < range.size(); ++i) subtract(deviations + i * p, x + i * p, centre, p);
}

template <class T>
void distances_of_one_variable(const T* x, Metric<T> metric, Range range, T* distances) {
  for (i64 i = range.first; i < range.end; ++i) {
    const T t = x[i] - *metric.centre;
    *distances++ = square_root(*metric.inverse * t * t);
  }
}

// The roots of four values, into out[0] to out[3], by as few instructions as the lanes allow.
inline void store_roots(float* out, float a, float b, float c, float d) {
  store(out, square_root(f32x4{a, b, c, d}));
}
inline void store_roots(double* out, double a, double b, double c, double d) {
  store(out, square_root(f64x2{a, b}));
  store(out + 2, square_root(f64x2{c, d}));
}

// out[i] = the root of Σ_k term(i, k), k from 0 to p − 1 in turn, for each i below count. Four
// sums are in flight at once, each in its own order.
template <class T>
void roots_of_sums(i64 count, i64 p, auto term, T* out) {
  i64 i = 0;
  for (; i + 4 <= count; i += 4) {
    T first = 0, second = 0, third = 0, fourth = 0;
    for (i64 k = 0; k < p; ++k) {
      first += term(i, k);
      second += term(i + 1, k);
      third += term(i + 2, k);
      fourth += term(i + 3, k);
    }
    store_roots(out + i, first, second, third, fourth);
  }
  for (; i < count; ++i) {
    T sum = 0;
    for (i64 k = 0; k < p; ++k) sum += term(i, k);
    out[i] = square_root(sum);
  }
}

template <class T>
void distances_by_product(const Observations<T>& data, Metric<T> metric, Range range, T* distances,
                          std::span<T> work) {
  const i64 p = data.p, count = range.size();
  T *deviations = work.data(), *products = work.data() + work.size() / 2;
  subtract_centre_of_range(data, metric.centre, range, deviations);
  blas::xsymm<T>('L', 'L', p, count, 1, metric.inverse, p, deviations, p, 0, products, p);
  roots_of_sums(
      count, p, [&](i64 i, i64 k) { return deviations[i * p + k] * products[i * p + k]; },
      distances);
}

// tᵀ S t is twice the sum over a triangle of S whose diagonal is halved.
template <class T>
T quadratic_form(const T* s, const T* t, i64 p) {
  T sum = 0;
  for (i64 k = 0; k < p; ++k) {
    T row = T{0.5} * t[k] * s[k * p + k];
    for (i64 l = k + 1; l < p; ++l) row += t[l] * s[k * p + l];
    const T half = row * t[k];
    sum = sum + half + half;
  }
  return sum;
}

template <class T>
QlxStatus distances_one_by_one(const Observations<T>& data, Metric<T> metric, Range range,
                               T* distances) {
  constexpr i64 kMostOnStack = 1024;
  T on_stack[kMostOnStack];
  const Scratch<T> allocated = data.p > kMostOnStack ? Scratch<T>(data.p) : Scratch<T>();
  T* deviations = data.p > kMostOnStack ? allocated.get() : on_stack;
  if (!deviations) return QLX_SS_NO_MEMORY;
  for (i64 i = range.first; i < range.end; ++i) {
    subtract_centre(data, metric.centre, i, deviations);
    *distances++ = square_root(quadratic_form(metric.inverse, deviations, data.p));
  }
  return QLX_SS_OK;
}

template <class T>
QlxStatus task_distances(const SSTask& task) {
  if (!task.mdFirst || !task.mdEnd || !task.mdMean || !task.mdInvCov || !task.mdDist) {
    return QLX_SS_NO_DATA;
  }
  if (const QlxStatus status = check_data(task)) return status;
  const Observations<T> data = observations_by_exact_code<T>(task);
  const Range range = {read_integer(task, task.mdFirst), read_integer(task, task.mdEnd)};
  if (range.first < 0 || range.first > range.end || range.end > data.n) return QLX_SS_BAD_COUNT;

  std::span<T> work;
  if (task.mdWork && at_least(task, task.mdWorkSize, 1)) {
    work = std::span(reals<T>(task.mdWork), read_integer(task, task.mdWorkSize));
  }
  const Metric<T> metric = {reals<T>(task.mdMean), reals<T>(task.mdInvCov)};
  return mahalanobis_distances(data, metric, range, reals<T>(task.mdDist), work);
}

}  // namespace

template <class T>
QlxStatus mahalanobis_distances(const Observations<T>& data, Metric<T> metric, Range range,
                                T* distances, std::span<T> work) {
  if (range.size() == 0) return QLX_SS_OK;
  if (data.p == 1) {
    distances_of_one_variable(data.x, metric, range, distances);
  } else if (std::ssize(work) >= 2 * data.p * range.size()) {
    distances_by_product(data, metric, range, distances, work);
  } else {
    return distances_one_by_one(data, metric, range, distances);
  }
  return QLX_SS_OK;
}

template <class T>
void euclidean_distances(const Observations<T>& data, const T* centre, Range range, T* distances) {
  const auto square = [&](i64 i, i64 j) {
    const T deviation = data(range.first + i, j) - centre[j];
    return deviation * deviation;
  };
  roots_of_sums(range.size(), data.p, square, distances);
}

template void euclidean_distances(const Observations<float>&, const float*, Range, float*);
template void euclidean_distances(const Observations<double>&, const double*, Range, double*);

template QlxStatus mahalanobis_distances(const Observations<float>&, Metric<float>, Range, float*,
                                         std::span<float>);
template QlxStatus mahalanobis_distances(const Observations<double>&, Metric<double>, Range,
                                         double*, std::span<double>);

}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSMahDistance(SSTask* task, SSEstimateMask, u64, const ThreadingTable*) {
  return stats::task_distances<double>(*task);
}

QlxStatus _qlxsSSMahDistance(SSTask* task, SSEstimateMask, u64, const ThreadingTable*) {
  return stats::task_distances<float>(*task);
}
