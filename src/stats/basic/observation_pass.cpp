// Each thread adds its share of the observations to accumulators of its own; these are then merged.
#include "stats/basic/observation_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/blas.h"
#include "simd/classify.h"
#include "simd/double_double.h"

namespace zeb::stats {
namespace {

constexpr i64 kLeastWorkPerThread = 8192, kLeastObservationsPerThread = 16;
constexpr i64 kBlockBytes = 256 * 1024, kLeastBlockLength = 64;

// The lowest level that keeps what is needed. Power sums keep no central moments: those follow from
// the raw ones, which are then needed too.
int choose_level(const Request& request) {
  const EstimateSet wanted =
      (request.needed | request.needed >> kSum) & moments_kept(request.method, kLevels - 1);
  int level = 0;
  while (wanted & ~moments_kept(request.method, level)) ++level;
  return level;
}

i64 choose_thread_count(i64 most, i64 p, i64 n, bool cross) {
  const i64 work = cross ? n * p * p : n * p;
  return std::max<i64>(
      1, std::min({most, work / kLeastWorkPerThread, n / kLeastObservationsPerThread}));
}

// The totals of two sets of weights, and the central sums of either side, times the power of two
// by which the plan takes the larger total to about 1, so that the merge's products of totals, up
// to the fourth power of one and the second of its reciprocal, lie near 1 however large or small
// the weights are. Each product rounds as it would at the caller's scale wherever both lie among
// the normal numbers, so ordinary weights merge to the same bits; where products of the caller's
// totals would leave them, as those of light weights do at the scale of a far heavier one, which
// the plan sets, the scaled ones do not.
template <class T>
struct ScaledTotals {
  T a, b;      // the totals
  T up, down;  // the power of two, and its inverse
  T inv;       // 1 / (a + b)

  ScaledTotals(T wa, T wb) {
    constexpr int kLeast = std::numeric_limits<T>::min_exponent - 1;
    const T larger = std::max(std::fabs(wa), std::fabs(wb));
    const int exponent =
        std::isfinite(larger) ? std::clamp(std::ilogb(larger), kLeast, -kLeast) : 0;
    const int scale = WeightPlan<T>::to_about_one(exponent);
    up = power_of_two<T>(scale);
    down = power_of_two<T>(-scale);
    a = wa * up;
    b = wb * up;
    inv = 1 / (a + b);
  }
};

// The sums about a common mean follow from those about each side's own, d apart. Each order reads
// the lower ones as they were.
template <class T>
void merge_central_sums(Accumulators<T>& into, const Accumulators<T>& from, EstimateSet kept,
                        i64 p) {
  const ScaledTotals<T> totals(into.weights.total, from.weights.total);
  const T wa = totals.a, wb = totals.b, inv = totals.inv;
  for (i64 j = 0; j < p; ++j) {
    const auto a = [&](Estimate moment) { return into.moment[moment][j] * totals.up; };
    const auto b = [&](Estimate moment) { return from.moment[moment][j] * totals.up; };
    const auto set = [&](Estimate moment, T scaled) {
      into.moment[moment][j] = scaled * totals.down;
    };
    const T d = from.moment[kMean][j] - into.moment[kMean][j], d2 = d * d;
    if (kept & set_of(kCentral4)) {
      const T even = wa * ((wa - wb) * wa + wb * wb) * wb * d2 * inv +
                     6 * (wa * wa) * b(kCentral2) + 6 * (wb * wb) * a(kCentral2);
      const T odd = 4 * (wa * b(kCentral3) - wb * a(kCentral3));
      set(kCentral4, a(kCentral4) + b(kCentral4) + d * inv * (d * inv * even + odd));
    }
    if (kept & set_of(kCentral3)) {
      const T shift =
          inv * inv * wb * d2 * wa * (wa - wb) + 3 * inv * (wa * b(kCentral2) - wb * a(kCentral2));
      set(kCentral3, a(kCentral3) + b(kCentral3) + d * shift);
    }
    set(kCentral2, a(kCentral2) + b(kCentral2) + wa * wb * inv * d2);
  }
}

template <class T>
void merge_cross_products(Accumulators<T>& into, const Accumulators<T>& from, i64 p) {
  const ScaledTotals<T> totals(into.weights.total, from.weights.total);
  const T factor = totals.a == 0 ? 0 : totals.a * totals.b / (totals.a + totals.b) * totals.down;
  const auto d = [&](i64 j) { return from.moment[kMean][j] - into.moment[kMean][j]; };
  for (i64 j = 0; j < p; ++j) {
    for (i64 k = 0; k <= j; ++k) {
      into.cross[j * p + k] += from.cross[j * p + k] + factor * d(j) * d(k);
    }
  }
}

// A running mean that both sides share stays as it is, as the kernels keep it. Power sums' means
// are quotients of sums, which are merged as they are.
template <class T>
void merge(Accumulators<T>& into, const Accumulators<T>& from, Method method, EstimateSet kept,
           i64 p) {
  if (from.weights.total == 0) return;
  if (from.cross) merge_cross_products(into, from, p);
  for (i64 j = 0; method == Method::kGivenMean && j < p; ++j) {
    const KeptSums<T> sums = {into.deviation_sums, p};
    KeptSum<T> sum = sums[j];
    sum.add(KeptSums<T>{from.deviation_sums, p}[j]);
    sums.set(j, sum);
  }
  if (kept & set_of(kCentral2)) merge_central_sums(into, from, kept, p);

  const ScaledTotals<T> totals(into.weights.total, from.weights.total);
  const T wa = totals.a, wb = totals.b, inv = totals.inv;
  for (const Estimate raw : kRawMoments) {
    if (!(kept & set_of(raw))) continue;
    T* a = into.moment[raw];
    const T* b = from.moment[raw];
    const bool held = raw == kMean && method == Method::kRunning;
    for (i64 j = 0; j < p; ++j) {
      const T moved = (wa * a[j] + wb * b[j]) * inv;
      a[j] = held ? held_mean(a[j], b[j], moved, (wa + wb) * inv) : moved;
    }
  }
  into.weights.merge(from.weights);
}

}  // namespace

EstimateSet moments_to_keep(const Request& request) {
  return moments_kept(request.method, choose_level(request));
}

template <class T>
SSBasicContext<T>::SSBasicContext(const Request& request, Threads threads)
    : data_(observations<T>(request.task)),
      weights_(reals<T>(request.task.weights)),
      threads_(threads),
      choice_{request.method, choose_level(request), request.needs_matrix(), weights_ != nullptr,
              data_.by_variable},
      thread_count_(choose_thread_count(threads.max_count(), data_.p, data_.n, choice_.cross)),
      cross_(choose_cross()) {
  allocate_states(request.method == Method::kGivenMean ? request.buffer<T>(kMean) : nullptr);
}

// A block and its weighted copy are to stay in the cache.
template <class T>
i64 SSBasicContext<T>::block_length() const {
  const i64 bytes_per_observation = sizeof(T) * data_.p * (weights_ ? 2 : 1);
  return std::max(kBlockBytes / bytes_per_observation, kLeastBlockLength);
}

// A p × p matrix for each thread does not pay when its blocks would be shorter than p. Products
// about a given mean are of the deviations from the origin, which only a block at a time can hold.
template <class T>
auto SSBasicContext<T>::choose_cross() const -> Cross {
  if (!choice_.cross) return Cross::kNone;
  if (choice_.method == Method::kRunning) return Cross::kByKernel;
  if (choice_.method == Method::kGivenMean) return Cross::kByBlocks;
  const bool short_blocks = data_.p > std::min(block_length(), data_.n / thread_count_);
  return thread_count_ > 1 && !weights_ && short_blocks ? Cross::kWholeData : Cross::kByBlocks;
}

template <class T>
i64 SSBasicContext<T>::workspace_size() const {
  if (cross_ == Cross::kByKernel) return running_workspace_size<T>(data_.p);
  if (cross_ != Cross::kByBlocks) return 0;
  const i64 observations = std::min(block_length(), data_.n);
  if (choice_.method == Method::kGivenMean)
    return DeviationRows<T>::size(data_.p, observations, weights_);
  return weights_ ? observations * data_.p : 0;
}

template <class T>
void SSBasicContext<T>::allocate_states(T* given_mean) {
  // Every area starts a cache line, so that no two threads write to the same one.
  constexpr i64 kLine = kAlignment / sizeof(T);
  const auto padded = [](i64 count) { return (count + kLine - 1) / kLine * kLine; };
  const i64 p = data_.p, moments = padded(kMomentCount * p), workspace = padded(workspace_size());
  const i64 matrix = cross_ == Cross::kByKernel || cross_ == Cross::kByBlocks ? padded(p * p) : 0;
  const i64 lost = weights_ ? padded(kMomentCount * p) : 0;
  const i64 deviations = given_mean ? padded(2 * p) : 0;

  const i64 origin = padded(p);
  memory_ = Scratch<T>(origin + thread_count_ * (moments + lost + deviations + workspace) +
                       (thread_count_ - 1) * matrix);
  states_ = Scratch<Accumulators<T>>(thread_count_);
  if (!ready()) return;

  T* const shared_origin = memory_.get();
  T* next = std::fill_n(shared_origin, origin, T{0});
  for (i64 thread = 0; thread < thread_count_; ++thread) {
    Accumulators<T>& state = states_[thread] = {};
    state.origin = shared_origin;
    const i64 own_matrix = thread > 0 ? matrix : 0;
    for (const Estimate moment : kMoments) state.moment[moment] = next + moment * p;
    if (given_mean) state.moment[kMean] = given_mean;
    if (own_matrix) state.cross = next + moments;
    for (const Estimate moment : kMoments)
      state.lost[moment] = lost ? next + moments + own_matrix + moment * p : nullptr;
    if (deviations) state.deviation_sums = next + moments + own_matrix + lost;
    state.workspace = std::fill_n(next, moments + own_matrix + lost + deviations, T{0});
    next = state.workspace + workspace;
  }
}

template <class T>
void SSBasicContext<T>::add_block_products(Range block, Accumulators<T>& state) const {
  const i64 p = data_.p, length = block.size();
  const bool by_variable = data_.by_variable;
  const T* x = &data_(block.first, 0);
  const i64 ldx = by_variable ? data_.n : p;
  if (!weights_) {
    blas::xsyrk<T>('u', by_variable ? 't' : 'n', p, length, 1, x, ldx, 1, state.cross, p);
    return;
  }

  const T* w = weights_ + block.first;
  T* weighted = state.workspace;
  if (by_variable) {
    for (i64 j = 0; j < p; ++j) {
      for (i64 i = 0; i < length; ++i) weighted[j * length + i] = x[j * ldx + i] * w[i];
    }
    blas::xgemm<T>('t', 'n', p, p, length, 1, weighted, length, x, ldx, 1, state.cross, p);
  } else {
    for (i64 i = 0; i < length; ++i) {
      for (i64 j = 0; j < p; ++j) weighted[i * p + j] = x[i * p + j] * w[i];
    }
    blas::xgemm<T>('n', 't', p, p, length, 1, weighted, p, x, ldx, 1, state.cross, p);
  }
}

// Adds the products of the block's deviations from the origin o, Σ w (x - o)(x - o)ᵀ, from the
// rows that the kernel wrote.
template <class T>
void SSBasicContext<T>::add_block_deviations(Range block, Accumulators<T>& state) const {
  const i64 p = data_.p, length = block.size();
  const DeviationRows<T> rows(state.workspace, p, length);
  // One variable's rows are a column, which BLAS takes as one.
  const bool column = p == 1;
  const char trans = column ? 't' : 'n';
  const i64 ld = column ? length : rows.row;
  if (!weights_) {
    blas::xsyrk<T>('u', trans, p, length, 1, rows.deviations, ld, 1, state.cross, p);
  } else {
    blas::xgemm<T>(trans, column ? 'n' : 't', p, p, length, 1, rows.weighted, ld, rows.deviations,
                   ld, 1, state.cross, p);
  }
}

// The sums x xᵀ over all the observations, in one panel of columns of the triangle for each
// thread, the panels of equal area: the rows above a panel's diagonal block are a product of their
// own, and each entry is the same sum as in one update of the whole triangle.
template <class T>
void SSBasicContext<T>::add_whole_data_products(T* cross) const {
  const T* x = data_.x;
  const i64 p = data_.p, n = data_.n, threads = thread_count_;
  const bool by_variable = data_.by_variable;
  const i64 ldx = by_variable ? n : p;
  const auto edge = [&](i64 thread) {
    return thread == threads ? p : i64(double(p) * std::sqrt(double(thread) / double(threads)));
  };
  threads_.for_each_thread(threads, [&](i64 thread) {
    const i64 first = edge(thread), width = edge(thread + 1) - first;
    if (width <= 0) return;
    const T* panel = x + first * data_.variable_step();
    if (first > 0) {
      blas::xgemm<T>(by_variable ? 't' : 'n', by_variable ? 'n' : 't', first, width, n, 1, x, ldx,
                     panel, ldx, 1, cross + first * p, p);
    }
    blas::xsyrk<T>('u', by_variable ? 't' : 'n', width, n, 1, panel, ldx, 1,
                   cross + first * (p + 1), p);
  });
}

template <class T>
void SSBasicContext<T>::add_share(i64 thread, const T* previous_mean) {
  SSBasicKernel<T>* kernel =
      choice_.method == Method::kRunning ? running_kernel<T>(choice_) : summing_kernel<T>(choice_);
  Accumulators<T>& state = states_[thread];
  const Range share = share_of(thread, thread_count_, data_.n);
  if (cross_ != Cross::kByBlocks) return kernel(data_, weights_, share, state);
  if (choice_.method == Method::kGivenMean) {
    return share.for_each_piece(block_length(), [&](Range block) {
      kernel(data_, weights_, block, state);
      add_block_deviations(block, state);
    });
  }

  // The other threads start from nothing.
  const i64 p = data_.p;
  if (thread == 0) blas::xsyr<T>('u', p, state.weights.total, previous_mean, 1, state.cross, p);
  share.for_each_piece(block_length(), [&](Range block) {
    kernel(data_, weights_, block, state);
    add_block_products(block, state);
  });
  blas::xsyr<T>('u', p, -state.weights.total, state.moment[kMean], 1, state.cross, p);
}

template <class T>
void SSBasicContext<T>::run(const T* previous_mean) {
  Accumulators<T>& all = state();
  const i64 p = data_.p;
  if (cross_ == Cross::kWholeData) {
    blas::syr<T>('u', p, all.weights.total, previous_mean, 1, all.cross, p);
  }

  threads_.for_each_thread(thread_count_, [&](i64 thread) { add_share(thread, previous_mean); });
  for (i64 thread = 1; thread < thread_count_; ++thread)
    merge(all, states_[thread], choice_.method, kept(), p);

  if (cross_ == Cross::kWholeData) {
    add_whole_data_products(all.cross);
    blas::syr<T>('u', p, -all.weights.total, all.moment[kMean], 1, all.cross, p);
  }
}

template <class T>
void SSBasicContext<T>::to_callers_terms() {
  Accumulators<T>& all = state();
  const i64 p = data_.p;
  if (choice_.method == Method::kRunning) {
    for (i64 j = 0; j < p; ++j) all.moment[kMean][j] += all.origin[j];
  }
  if (choice_.method != Method::kGivenMean || !all.cross) return;
  // With the sums s_o of the deviations from the origin o, those from g are s = s_o + W (o - g),
  // formed with what the product and the additions round off, as they nearly cancel where g is
  // the mean; then Σ w (x - g)(x - g)ᵀ = C + s sᵀ / W, C the products about the mean.
  const T *g = all.moment[kMean], *o = all.origin;
  T *sums = all.deviation_sums, *lost = sums + p;
  const T total = all.weights.total;
  for (i64 j = 0; j < p; ++j) {
    const HiLo<T> moved = two_product(total, o[j] - g[j]);
    KeptSum<T> sum = KeptSums<T>{sums, p}[j];
    sum.add(moved.hi);
    sum.lo += moved.lo;
    sums[j] = sum.value();
    lost[j] = total == 0 ? T{0} : sums[j] / total;
  }
  for (i64 j = 0; j < p; ++j) {
    for (i64 k = 0; k <= j; ++k) {
      T& cell = all.cross[j * p + k];
      // The products about the mean, or about g itself, where the origin is g.
      const bool about_a_mean = !std::isnan(cell) || (o[j] == g[j] && o[k] == g[k]);
      cell += sums[j] * lost[k];
      cell += sums[j] * g[k] + g[j] * sums[k];
      if (std::isnan(cell) && about_a_mean) cell = beyond_range(j, k, total, g);
    }
  }
}

// Where W g gᵀ overflows, the terms of C + s sᵀ / W + s gᵀ + g sᵀ, or of the products about g and
// their centring, are infinities of opposite signs, and give a NaN: Σ w x xᵀ − W g gᵀ is then the
// infinity of −W g gᵀ, where the call's own Σ w x xᵀ is finite. Otherwise the NaN.
template <class T>
T SSBasicContext<T>::beyond_range(i64 j, i64 k, T total, const T* given_mean) const {
  const T given = -total * given_mean[j] * given_mean[k];
  T own = 0;
  for (i64 i = 0; std::isinf(given) && i < data_.n; ++i)
    own += (weights_ ? weights_[i] : T{1}) * data_(i, j) * data_(i, k);
  return std::isinf(given) && std::isfinite(own) ? given : std::numeric_limits<T>::quiet_NaN();
}

template class SSBasicContext<float>;
template class SSBasicContext<double>;

}  // namespace zeb::stats
