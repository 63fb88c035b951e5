// Undoes the last step of the previous call: sums go back to means, and moments back to sums.
#include "stats/basic/chunks.h"

#include <bit>
#include <utility>

#include "platform/memory.h"
#include "stats/wide_product.h"

namespace zeb::stats {
namespace {

// The task's work buffer: a copy of the accumulators, p values for each moment, after this header.
// Under a given mean, the saved mean is the one that the last call was given.
template <class T>
struct SavedMoments {
  i64 p;
  bool mean_was_given;

  T* moment(Estimate which) { return reinterpret_cast<T*>(this + 1) + which * p; }

  // Null if there is none for this dimension.
  static SavedMoments* find(const Request& request) {
    auto* saved = static_cast<SavedMoments*>(request.task.workBuffer);
    return saved && saved->p == request.p ? saved : nullptr;
  }

  static SavedMoments* renew(const Request& request) {
    void* block = allocate<std::byte>(sizeof(SavedMoments) + kMomentCount * request.p * sizeof(T));
    if (!block) return nullptr;
    deallocate(std::exchange(request.task.workBuffer, block));
    return &(*static_cast<SavedMoments*>(block) = {request.p, false});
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
// of zero; about a given one the products are lost, and the NaNs stay to show it.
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
  const T factor = converted ? weights.degrees_of_freedom() : 1;
  if (carrier == kCorrelation) correlation_to_products<T>({state.cross, p}, factor, request.method);
  for (i64 i = 0; carrier == kCovariance && i < p * p; ++i) state.cross[i] *= factor;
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

  SavedMoments<T>* saved = SavedMoments<T>::find(request);
  for (const Estimate moment : kMoments) {
    if (!(kept & set_of(moment))) continue;
    const Estimate carrier = carrier_of(request, moment);
    if (request.field(carrier)) {
      resume_moment(request, carrier, state.weights, state.moment[moment]);
    } else if (saved) {
      std::copy_n(saved->moment(moment), request.p, state.moment[moment]);
    }
  }
  const bool mean_may_differ =
      request.method == Method::kGivenMean && saved && saved->mean_was_given;
  return mean_may_differ ? saved->moment(kMean) : state.moment[kMean];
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

  SavedMoments<T>* saved = SavedMoments<T>::find(request);
  if (!saved) saved = SavedMoments<T>::renew(request);
  if (!saved) return QLX_SS_NO_MEMORY;
  saved->mean_was_given = given_mean;
  for (const Estimate moment : kMoments)
    std::copy_n(state.moment[moment], request.p, saved->moment(moment));
  return QLX_SS_OK;
}

template const float* resume(const Request&, EstimateSet, Accumulators<float>&);
template const double* resume(const Request&, EstimateSet, Accumulators<double>&);
template QlxStatus suspend(const Request&, EstimateSet, const Accumulators<float>&);
template QlxStatus suspend(const Request&, EstimateSet, const Accumulators<double>&);

}  // namespace zeb::stats
