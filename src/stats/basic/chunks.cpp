// Undoes the last step of the previous call: sums go back to means, and moments back to sums.
#include "stats/basic/chunks.h"

#include <bit>
#include <utility>

#include "platform/memory.h"
#include "stats/wide_product.h"

namespace zeb::stats {
namespace {

// The task's work buffer: this header, then a copy of the accumulators, p values for each moment
// and perhaps the cross-products. Under a given mean, the saved mean is the last call's.
template <class T>
struct SavedState {
  i64 p;
  bool has_cross;
  bool mean_was_given = false;

  T* moment(int which) { return reinterpret_cast<T*>(this + 1) + which * p; }
  T* cross() { return moment(kMomentCount); }

  // Null if there is none for this dimension.
  static SavedState* find(const Request& request) {
    auto* saved = static_cast<SavedState*>(request.task.workBuffer);
    return saved && saved->p == request.p ? saved : nullptr;
  }

  // The task's buffer, renewed unless it has that shape. Null if memory is short.
  static SavedState* provide(const Request& request, bool has_cross) {
    if (SavedState* saved = find(request); saved && saved->has_cross == has_cross) return saved;
    const i64 p = request.p, values = p * (kMomentCount + (has_cross ? p : 0));
    void* block = allocate<std::byte>(sizeof(SavedState) + values * sizeof(T));
    if (!block) return nullptr;
    deallocate(std::exchange(request.task.workBuffer, block));
    return &(*static_cast<SavedState*>(block) = {p, has_cross});
  }
};

Estimate carrier_of(const Request& request, Estimate moment) {
  return request.field(sum_of(moment)) ? sum_of(moment) : moment;
}

// One observation has no variance: the buffers hold 0/0, which stands for sums of zero.
template <class T>
bool variances_are_undefined(const Request& request, WeightSums<T> weights) {
  return request.method != Method::kGivenMean && weights.total * weights.total <= weights.squares;
}

// The buffers of raw moments and of central sums hold the accumulators as they are; the others are
// a factor away. `accumulator` holds zeros.
template <class T>
void resume_moment(const Request& request, Estimate carrier, WeightSums<T> weights,
                   T* accumulator) {
  T factor = 1;
  if (weights.total > 0) {
    if (carrier == kCentral2 && variances_are_undefined(request, weights)) return;
    if (carrier == kCentral2) factor = weights.degrees_of_freedom();
    if (carrier == kCentral3 || carrier == kCentral4) factor = weights.total;
    if (carrier >= kSum && carrier <= kRaw4Sum) factor = 1 / weights.total;
  }
  const T* source = request.buffer<T>(carrier);
  for (i64 j = 0; j < request.p; ++j) accumulator[j] = source[j] * factor;
}

// A variable with no spread so far has NaN correlations. About its own mean they stand for products
// of zero.
template <class T>
void correlation_to_products(SymmetricMatrix<T> c, T degrees_of_freedom, Method method) {
  for (i64 j = 0; j < c.p; ++j) {
    for (i64 k = 0; k < j; ++k) {
      const double variances = wide_product(c(j, j), c(k, k));
      const bool restart = method != Method::kGivenMean && !(c(j, j) > 0 && variances > 0);
      c(j, k) = restart ? 0 : T(square_root(variances) * degrees_of_freedom * c(j, k));
    }
  }
  for (i64 j = 0; j < c.p; ++j) c(j, j) *= degrees_of_freedom;
}

template <class T>
void resume_cross_products(const Request& request, Accumulators<T>& state) {
  const Estimate carrier = carrying_matrix(request);
  const WeightSums<T> weights = state.weights;
  const i64 p = request.p;
  const bool converted = carrier != kCrossProduct;
  if (weights.total == 0 ||
      (converted && (weights.total < 0 || variances_are_undefined(request, weights)))) {
    std::fill_n(state.cross, p * p, T{0});
    return;
  }

  const SymmetricMatrix<T> source = request.matrix<T>(carrier);
  if (source.cells != state.cross) source.unpack(state.cross);
  if (carrier == kCorrelation) {
    correlation_to_products<T>({state.cross, p}, weights.degrees_of_freedom(), request.method);
  } else if (carrier == kCovariance) {
    const T factor = weights.degrees_of_freedom();
    for (i64 i = 0; i < p * p; ++i) state.cross[i] *= factor;
  }
}

// About a given mean the variance of an early chunk can be infinite or negative. The sums behind it
// are not zero, and the results no longer tell them.
template <class T>
void recover_lost_sums(SavedState<T>& saved, Accumulators<T>& state) {
  const auto recover = [](T* sums, const T* copy, i64 count) {
    for (i64 i = 0; i < count; ++i) {
      if (!std::isfinite(sums[i])) sums[i] = copy[i];
    }
  };
  recover(state.moment[kCentral2], saved.moment(kCentral2), saved.p);
  if (state.cross && saved.has_cross) recover(state.cross, saved.cross(), saved.p * saved.p);
}

}  // namespace

EstimateSet carrying_buffers(const Request& request, EstimateSet kept) {
  EstimateSet carriers = 0;
  for (const Estimate moment : kMoments) {
    const Estimate carrier = carrier_of(request, moment);
    if (kept & set_of(moment) && request.field(carrier)) carriers |= set_of(carrier);
  }
  return carriers;
}

Estimate carrying_matrix(const Request& request) {
  return request.needs(kCrossProduct) ? kCrossProduct
         : request.needs(kCovariance) ? kCovariance
                                      : kCorrelation;
}

template <class T>
const T* resume(const Request& request, EstimateSet kept, Accumulators<T>& state) {
  if (const T* pair = reals<T>(request.task.accumWeights)) state.weights = {pair[0], pair[1]};
  if (state.cross) resume_cross_products(request, state);
  if (state.weights.total == 0) return state.moment[kMean];

  SavedState<T>* saved = SavedState<T>::find(request);
  for (const Estimate moment : kMoments) {
    if (!(kept & set_of(moment))) continue;
    const Estimate carrier = carrier_of(request, moment);
    if (request.field(carrier)) {
      resume_moment(request, carrier, state.weights, state.moment[moment]);
    } else if (saved) {
      std::copy_n(saved->moment(moment), request.p, state.moment[moment]);
    }
  }
  if (request.method != Method::kGivenMean || !saved || !saved->mean_was_given) {
    return state.moment[kMean];
  }
  recover_lost_sums(*saved, state);
  return saved->moment(kMean);
}

template <class T>
QlxStatus suspend(const Request& request, EstimateSet kept, const Accumulators<T>& state) {
  T* pair = reals<T>(request.task.accumWeights);
  if (pair) {
    pair[0] = state.weights.total;
    pair[1] = state.weights.squares;
  }

  const bool given_mean = request.method == Method::kGivenMean;
  const bool all_carried = std::popcount(carrying_buffers(request, kept)) == std::popcount(kept);
  if (!given_mean && (!pair || all_carried)) return QLX_SS_OK;

  const bool cross_may_be_lost =
      given_mean && pair && state.cross && carrying_matrix(request) != kCrossProduct;
  SavedState<T>* saved = SavedState<T>::provide(request, cross_may_be_lost);
  if (!saved) return QLX_SS_NO_MEMORY;
  saved->mean_was_given = given_mean;
  for (const Estimate moment : kMoments) {
    std::copy_n(state.moment[moment], request.p, saved->moment(moment));
  }
  if (cross_may_be_lost) std::copy_n(state.cross, request.p * request.p, saved->cross());
  return QLX_SS_OK;
}

template <class T>
void shift_saved_sums(const Request& request, int shift) {
  SavedState<T>* saved = SavedState<T>::find(request);
  if (!saved) return;
  const auto shift_all = [&](T* sums, i64 count) {
    for (i64 i = 0; i < count; ++i) sums[i] = std::ldexp(sums[i], shift);
  };
  for (const Estimate central : kCentralMoments) shift_all(saved->moment(central), saved->p);
  if (saved->has_cross) shift_all(saved->cross(), saved->p * saved->p);
}

template const float* resume(const Request&, EstimateSet, Accumulators<float>&);
template const double* resume(const Request&, EstimateSet, Accumulators<double>&);
template QlxStatus suspend(const Request&, EstimateSet, const Accumulators<float>&);
template QlxStatus suspend(const Request&, EstimateSet, const Accumulators<double>&);

template void shift_saved_sums<float>(const Request&, int);
template void shift_saved_sums<double>(const Request&, int);

}  // namespace zeb::stats
