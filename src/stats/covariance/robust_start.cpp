// The distances of the orthogonalized Gnanadesikan-Kettenring estimate of Maronna and Zamar.
//
// For any scale σ, (σ(u + v)² - σ(u - v)²)/4 is a covariance of u and v, and it is robust if σ is.
// The matrix of those of the standardized variables need not be positive definite, so only its
// eigenvectors are kept: the data are projected on each, and standardized along it once more.
#include "stats/covariance/robust_start.h"

#include <atomic>

#include "platform/blas.h"
#include "platform/memory.h"
#include "stats/covariance/biweight.h"
#include "stats/order/quantiles.h"
#include "stats/symmetric.h"

namespace zeb::stats {
namespace {

// The tau estimates of some values: a biweighted mean, and a scale from truncated squares.
template <class T>
struct Tau {
  T location;
  T mad;      // the median absolute deviation from the median
  T squares;  // of the deviations from the location, in units of `mad`

  // n σ²
  T scatter() const { return mad * mad * squares; }

  // 1/σ given squares / n, or 0 if the values have no spread.
  T inverse_scale(T mean_square) const {
    const T scale = T(mad * square_root(double{mean_square}));
    return scale > 0 ? 1 / scale : 0;
  }
};

template <class T>
Tau<T> tau_estimates(std::span<const T> values, T median, T mad) {
  constexpr T kLocationCutoff = 4.5, kScaleCutoff = 3;
  const T unit = mad > 0 ? 1 / mad : 0;
  const auto per = [&](T cutoff) { return kIsFloat<T> ? 1 / cutoff * unit : unit / cutoff; };

  T total = 0, sum = 0;
  for (const T value : values) {
    const T u = abs((value - median) * per(kLocationCutoff));
    const T weight = u <= 1 ? biweight_taper(u) : 0;
    total += weight;
    sum += weight * value;
  }

  Tau<T> tau = {sum / total, mad, 0};
  for (const T value : values) {
    const T deviation = value - tau.location, z = deviation * unit;
    tau.squares += abs(deviation * per(kScaleCutoff)) <= 1 ? z * z : kScaleCutoff * kScaleCutoff;
  }
  return tau;
}

template <class T>
class SSRobustContext {
 public:
  SSRobustContext(const Observations<T>& data, Threads threads)
      : data_(data),
        threads_(threads),
        thread_count_(threads.max_count()),
        blocks_(std::min(thread_count_, data.p)),
        rows_(blocks_ * kRows * data.n),
        inverse_scales_(data.p),
        pairwise_(data.p * (data.p + 1) / 2),
        axes_(data.p * data.p) {}

  QlxStatus run(T* squared_distances) {
    if (!rows_ || !inverse_scales_ || !pairwise_ || !axes_) return QLX_SS_NO_MEMORY;
    threads_.parallel_for_dynamic(data_.p, blocks_,
                                  [&](i64 j, i64 thread) { scale_variable(j, thread); });
    fill_pairs();
    if (failure_) return failure_;
    if (const QlxStatus status = find_axes()) return status;

    for (i64 block = 0; block < blocks_; ++block) std::fill_n(row(block, kSecond), data_.n, T{0});
    threads_.for_each_thread(thread_count_, [&](i64 thread) { add_share_of_axes(thread); });
    for (i64 i = 0; i < data_.n; ++i) {
      T others = 0;
      for (i64 block = 1; block < blocks_; ++block) others += row(block, kSecond)[i];
      squared_distances[i] = row(0, kSecond)[i] + others;
    }
    return failure_;
  }

 private:
  // Each block is three rows of n values, for one thread at a time. The loops over the variables
  // and the axes have p items or shares, and the loop over the pairs runs on as many threads, so p
  // blocks serve any count of threads, and the rows take at most three times the data's memory.
  enum Row { kFirst, kSecond, kDeviations, kRows };

  T* row(i64 block, Row which) const { return &rows_[(block * kRows + which) * data_.n]; }

  // 0 after a failure, which is kept for the end of the parallel loop.
  T median(const T* values) {
    T result = 0;
    if (const QlxStatus status = medians(one_variable(values, data_.n), threads_, &result))
      failure_ = status;
    return result;
  }

  Tau<T> tau_of_row(i64 block, Row which) {
    const T* values = row(block, which);
    const T centre = median(values);
    T* deviations = row(block, kDeviations);
    for (i64 i = 0; i < data_.n; ++i) deviations[i] = abs(values[i] - centre);
    return tau_estimates(std::span(values, data_.n), centre, median(deviations));
  }

  void scale_variable(i64 j, i64 block) {
    data_.copy_variable(j, 0, data_.n, row(block, kFirst));
    const Tau<T> tau = tau_of_row(block, kFirst);
    inverse_scales_[j] = tau.inverse_scale(tau.squares / T(data_.n));
  }

  T pair_covariance(i64 k, i64 j, i64 block) {
    T *sums = row(block, kFirst), *differences = row(block, kSecond);
    for (i64 i = 0; i < data_.n; ++i) {
      const T u = data_(i, k) * inverse_scales_[k], v = data_(i, j) * inverse_scales_[j];
      sums[i] = u + v;
      differences[i] = u - v;
    }
    return (tau_of_row(block, kFirst).scatter() - tau_of_row(block, kSecond).scatter()) /
           T(data_.n) * T{0.25};
  }

  // To LAPACK, which goes by columns, the matrix is the packed lower triangle. Each pair's entry
  // is found alone, so all the pairs share one loop, column after column, and a column's last
  // pairs need not wait for a team of their own. They go to the threads as they fall idle, so that
  // a thread that other work slows holds up one pair, and not a share of them.
  void fill_pairs() {
    const i64 p = data_.p;
    const SymmetricMatrix<T> pairwise = {pairwise_.get(), p, MatrixForm::kUpperPacked};
    for (i64 k = 0; k < p; ++k) pairwise(k, k) = 1;
    threads_.parallel_for_dynamic(p * (p - 1) / 2, blocks_, [&](i64 item, i64 block) {
      i64 k = 0;
      while (item >= p - k - 1) item -= p - ++k;
      const i64 j = k + 1 + item;
      pairwise(j, k) = pair_covariance(k, j, block);
    });
  }

  // The eigenvectors, scaled so that they apply to the data as they are. A variable without spread
  // has pairs of exactly 0 with every other, so that its own axis is an eigenvector, which its
  // scale of 0 makes 0: it adds nothing to any distance. The eigen-solver's rounding would leave
  // parts of the other variables in that axis, and the standardization of the projection on them
  // would add a whole coordinate of rounding to every distance. So the variables with spread are
  // decomposed alone, and their axes are the ones projected.
  QlxStatus find_axes() {
    const i64 p = data_.p;
    const Scratch<i64> spread(p);
    if (!spread) return QLX_SS_NO_MEMORY;
    axis_count_ = 0;
    for (i64 j = 0; j < p; ++j) {
      if (inverse_scales_[j] > 0) spread[axis_count_++] = j;
    }
    const i64 m = axis_count_, work_size = (m + 6) * m + 1, integer_count = 5 * m + 3;
    if (m == 0) return QLX_SS_OK;
    keep_pairs_of(spread.get());
    const Scratch<T> eigenvalues(m), vectors(m * m), work(work_size);
    const Scratch<i64> integers(integer_count);
    if (!eigenvalues || !vectors || !work || !integers) return QLX_SS_NO_MEMORY;
    if (lapack::spevd('V', 'L', m, pairwise_.get(), eigenvalues.get(), vectors.get(), m, work.get(),
                      work_size, integers.get(), integer_count) != 0)
      return QLX_SS_ROBUST_EIGENVALUES_FAILED;
    std::fill_n(axes_.get(), m * p, T{0});
    for (i64 k = 0; k < m; ++k) {
      for (i64 r = 0; r < m; ++r) {
        const i64 j = spread[r];
        axes_[k * p + j] = vectors[k * m + r] * inverse_scales_[j];
      }
    }
    return QLX_SS_OK;
  }

  // Packs the pairs of the variables `kept`, in ascending order, in place of all of them.
  void keep_pairs_of(const i64* kept) {
    const SymmetricMatrix<T> all = {pairwise_.get(), data_.p, MatrixForm::kUpperPacked};
    const SymmetricMatrix<T> some = {pairwise_.get(), axis_count_, MatrixForm::kUpperPacked};
    for (i64 k = 0; k < axis_count_; ++k) {
      for (i64 j = k; j < axis_count_; ++j) some(j, k) = all(kept[j], kept[k]);
    }
  }

  void project(const T* axis, T* coordinates) const {
    for (i64 i = 0; i < data_.n; ++i) {
      T sum = 0;
      for (i64 j = 0; j < data_.p; ++j) sum += data_(i, j) * axis[j];
      coordinates[i] = sum;
    }
  }

  // Adds to the second row of the thread's block the squares of its standardized coordinates. With
  // more threads than axes the last has them all, and the others nothing to add.
  void add_share_of_axes(i64 thread) {
    const i64 n = data_.n;
    const Range share = share_of(thread, thread_count_, axis_count_);
    if (share.first == share.end) return;
    const i64 block = blocks_ == thread_count_ ? thread : 0;
    T *coordinates = row(block, kFirst), *sums = row(block, kSecond);
    for (i64 k = share.first; k < share.end && !failure_; ++k) {
      project(&axes_[k * data_.p], coordinates);
      const Tau<T> tau = tau_of_row(block, kFirst);
      const T inverse =
          tau.inverse_scale(kIsFloat<T> ? tau.squares * (1 / T(n)) : tau.squares / T(n));
      for (i64 i = 0; i < n; ++i) {
        const T z = (coordinates[i] - tau.location) * inverse;
        sums[i] += z * z;
      }
    }
  }

  Observations<T> data_;
  Threads threads_;
  i64 thread_count_, blocks_;
  i64 axis_count_ = 0;  // of the variables with spread
  Scratch<T> rows_, inverse_scales_, pairwise_, axes_;
  std::atomic<QlxStatus> failure_ = QLX_SS_OK;
};

}  // namespace

template <class T>
QlxStatus robust_init(const Observations<T>& data, Threads threads, T* squared_distances) {
  return SSRobustContext<T>(data, threads).run(squared_distances);
}

template QlxStatus robust_init(const Observations<float>&, Threads, float*);
template QlxStatus robust_init(const Observations<double>&, Threads, double*);

}  // namespace zeb::stats
