// Undoes the last step of the previous call: sums go back to means, and moments back to sums.
#include "stats/basic/chunks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/memory.h"
#include "simd/double_double.h"
#include "stats/origin.h"
#include "stats/wide_product.h"

namespace zeb::stats {
namespace {

// The task's work buffer: this header, then a copy of the accumulators, p values for each moment,
// the running method's origin and its mean about it, the sums of the deviations from an origin
// under a given mean, perhaps the cross-products, and perhaps the exact sums of weights and of
// weighted values. Under a given mean, the saved mean is the last call's, the origin the first
// call's, and the cross-products those about the mean of the data, whatever g the calls took.
template <class T>
struct SavedState {
  i64 p;
  bool has_cross, has_exact;
  bool mean_was_given = false;
  bool origin_kept = false;
  // The pair as the last call left it. What the task keeps of the weights, the exact sums,
  // `earlier` and the span, and the deviations of a given mean, hold for as long as the pair does.
  bool pair_noted = false;
  T left_pair[2] = {};
  // Under a given mean, the products about the mean of the data and the sums of the deviations from
  // the origin, for as long as the carrying matrix holds what the last call left too, of which
  // `matrix_digest` is a digest.
  bool deviations_kept = false;
  u64 matrix_digest = 0;
  int scale = 0;  // the saved sums are 2^scale times the caller's
  bool exact_kept = false;
  int exact_scale = 0;
  // The sum of each weight times those before it, at 2^earlier_scale times the caller's, where the
  // pair would give it only by cancelling.
  bool earlier_kept = false;
  int earlier_scale = 0;
  T kept_earlier = 0;
  // The span of the weights of every call so far, at the caller's scale.
  bool span_kept = false;
  WeightSpan span = {};

  static constexpr i64 kPair = 2;
  // The moments, the origin and the mean about it, and the deviations' sums with what they lost.
  static constexpr i64 kArrays = kMomentCount + 4;

  T* moment(int which) { return reinterpret_cast<T*>(this + 1) + which * p; }
  T* origin() { return moment(kMomentCount); }
  T* mean_about_origin() { return moment(kMomentCount + 1); }
  T* deviation_sums() { return moment(kMomentCount + 2); }
  T* cross() { return moment(kArrays); }
  // The pair, then the seven sums p values each, then the cross-products p × p.
  T* exact() { return cross() + (has_cross ? p * p : 0); }

  // Null if there is none for this dimension.
  static SavedState* find(const SSTask& task, i64 p) {
    auto* saved = static_cast<SavedState*>(task.workBuffer);
    return saved && saved->p == p ? saved : nullptr;
  }
  static SavedState* find(const Request& request) { return find(request.task, request.p); }

  // The task's buffer, renewed unless it has that shape, with the saved accumulators that both
  // shapes have. Null if memory is short.
  static SavedState* provide(const Request& request, bool has_cross, bool has_exact) {
    SavedState* old = find(request);
    if (old && old->has_cross == has_cross && old->has_exact == has_exact) return old;
    const i64 p = request.p;
    const i64 values =
        p * (kArrays + (has_cross ? p : 0)) + (has_exact ? kPair + p * (kMomentCount + p) : 0);
    void* block = allocate_zeros<std::byte>(sizeof(SavedState) + values * sizeof(T));
    if (!block) return nullptr;
    auto* saved = static_cast<SavedState*>(block);
    *saved = {p, has_cross, has_exact};
    if (old) {
      saved->mean_was_given = old->mean_was_given;
      saved->origin_kept = old->origin_kept;
      saved->pair_noted = old->pair_noted;
      std::copy_n(old->left_pair, kPair, saved->left_pair);
      saved->deviations_kept = old->deviations_kept && has_cross;
      saved->matrix_digest = old->matrix_digest;
      saved->scale = old->scale;
      saved->earlier_kept = old->earlier_kept;
      saved->earlier_scale = old->earlier_scale;
      saved->kept_earlier = old->kept_earlier;
      saved->span_kept = old->span_kept;
      saved->span = old->span;
      std::copy_n(old->moment(0), p * kArrays, saved->moment(0));
      if (has_cross && old->has_cross) std::copy_n(old->cross(), p * p, saved->cross());
    }
    deallocate(std::exchange(request.task.workBuffer, block));
    return saved;
  }

  // Whether `pair`, which may be null, holds the bits that the last call left in it.
  bool as_left(const T* pair) const {
    return pair && pair_noted && std::memcmp(pair, left_pair, sizeof left_pair) == 0;
  }

  // What the task keeps beside a pair that no longer holds what the last call left is forgotten.
  void forget_unless_as_left(const T* pair) {
    if (as_left(pair)) return;
    exact_kept = earlier_kept = span_kept = deviations_kept = false;
  }

  // The weight sums of the pair, at 2^at times the caller's.
  WeightSums<T> weights_of(const T pair[2], int at) const {
    WeightSums<T> sums = WeightSums<T>::from_pair(pair[0], pair[1]);
    if (earlier_kept) sums.earlier = std::ldexp(kept_earlier, 2 * (at - earlier_scale));
    return sums;
  }

  void keep_earlier(WeightSums<T> weights, int at) {
    earlier_kept = true;
    earlier_scale = at;
    kept_earlier = weights.earlier;
  }

  // The exact sums, if the task keeps them.
  T* exact_sums() { return exact_kept ? exact() : nullptr; }

  // Moves the saved sums to 2^scale times the caller's.
  void rescale(int to) {
    const auto shift_all = [&](T* sums, i64 count) {
      for (i64 i = 0; i < count; ++i) sums[i] = std::ldexp(sums[i], to - scale);
    };
    for (const Estimate central : kCentralMoments) shift_all(moment(central), p);
    shift_all(deviation_sums(), 2 * p);
    if (has_cross) shift_all(cross(), p * p);
    scale = to;
  }
};

// Calls visit(sum, place in the exact copy) for every sum of weighted values that scales.
template <class T>
void for_each_carried_sum(const Request& request, EstimateSet sums, auto visit) {
  const i64 p = request.p, cross_products = SavedState<T>::kPair + kMomentCount * p;
  for (const Estimate moment : kMoments) {
    if (!(sums & set_of(sum_of(moment)))) continue;
    T* sum = request.buffer<T>(sum_of(moment));
    const i64 first = SavedState<T>::kPair + moment * p;
    request.for_each_selected([&](i64 j) { visit(sum[j], first + j); });
  }
  if (!(sums & set_of(kCrossProduct))) return;
  const SymmetricMatrix<T> products = request.matrix<T>(kCrossProduct);
  request.for_each_selected([&](i64 i) {
    for (i64 j = 0; j <= i; ++j) {
      if (!is_selected(request.task, j)) continue;
      T product = products(i, j);
      visit(product, cross_products + i * p + j);
      products.set(i, j, product);
    }
  });
}

Estimate carrier_of(const Request& request, Estimate moment) {
  return request.field(sum_of(moment)) ? sum_of(moment) : moment;
}

// One observation has no variance: the buffers hold 0/0, which stands for sums of zero.
template <class T>
bool variances_are_undefined(const Request& request, WeightSums<T> weights) {
  return request.method != Method::kGivenMean && weights.pair_products() <= 0;
}

// The sums of the earlier weights from which the buffers were written, at the scale at which they
// were formed, and the binary exponent that moves what they give to the request's scale. At that
// scale the squares of light earlier weights may lie below the range, beside a heavy weight of this
// call, and the divisors would lose them.
template <class T>
struct CarriedFactors {
  WeightSums<T> weights;
  int shift = 0;

  T degrees_of_freedom() const { return std::ldexp(weights.degrees_of_freedom(), shift); }
  T total() const { return std::ldexp(weights.total, shift); }
};

template <class T>
CarriedFactors<T> carried_factors(const Request& request, WeightSums<T> at_scale) {
  const T* pair = reals<T>(request.caller_pair);
  if (!pair) return {at_scale, 0};
  SavedState<T>* saved = SavedState<T>::find(request);
  if (const T* exact = saved ? saved->exact_sums() : nullptr) {
    return {saved->weights_of(exact, saved->exact_scale), request.scale - saved->exact_scale};
  }
  return {saved ? saved->weights_of(pair, 0) : WeightSums<T>::from_pair(pair[0], pair[1]),
          request.scale};
}

// The buffers of raw moments and of central sums hold the accumulators as they are; the others are
// a factor away. `accumulator` holds zeros.
template <class T>
void resume_moment(const Request& request, Estimate carrier, const CarriedFactors<T>& carried,
                   T* accumulator) {
  const T* source = request.buffer<T>(carrier);
  const bool sum = carrier >= kSum && carrier <= kRaw4Sum;
  if (sum && carried.weights.total > 0) {
    // A sum goes back to a mean at the scale of the weights it was formed from: at the request's
    // the total of light earlier weights beside heavy ones may lie below the normal numbers, and
    // its reciprocal overflow.
    const T inverse = 1 / carried.weights.total;
    for (i64 j = 0; j < request.p; ++j)
      accumulator[j] = std::ldexp(source[j], -carried.shift) * inverse;
    return;
  }
  T factor = 1;
  if (carried.weights.total > 0) {
    if (carrier == kCentral2 && variances_are_undefined(request, carried.weights)) return;
    if (carrier == kCentral2) factor = carried.degrees_of_freedom();
    if (carrier == kCentral3 || carrier == kCentral4) factor = carried.total();
  }
  for (i64 j = 0; j < request.p; ++j) accumulator[j] = source[j] * factor;
}

// A running mean goes on from its sum times 1/W, which may round it off the mean whose sum it is,
// and so give constant data a spread. The mean's own buffer holds that mean where its product with
// W is the sum.
template <class T>
void resume_mean_from_its_buffer(const Request& request, Accumulators<T>& state) {
  const T *sum = request.buffer<T>(kSum), *mean = request.buffer<T>(kMean);
  if (!sum || !mean) return;
  for (i64 j = 0; j < request.p; ++j) {
    if (mean[j] * state.weights.total == sum[j]) state.moment[kMean][j] = mean[j];
  }
}

// A pass from nothing takes the running mean about the origin of its data, from the observations
// whose weight is not 0: the kernels pass over those of weight 0 before the first other one, whose
// values may be anything. Data that are already moved to their origin take none again. Where `near`
// is given, a variable whose value of it lies in the middle half of the data takes that value.
template <class T>
void find_origin_of_data(const Request& request, T* origin, const T* near = nullptr) {
  if (request.origin == OriginRule::kZero) {
    std::fill_n(origin, request.p, T{0});
    return;
  }
  const T* weights = reals<T>(request.task.weights);
  if (!weights) return find_origin_of_every(observations<T>(request.task), origin, near);
  find_origin(observations<T>(request.task), origin,
              NonzeroWeights<T>{weights, request.weight_tally}, near);
}

// A call that goes on takes the running mean about the origin of the calls before, with the mean
// about it that they left, wherever the mean that it was handed is the one that they wrote: that is
// the same mean with more of its digits. Elsewhere, as where the caller wrote the buffers or the
// mean came from its sum, the mean that it was handed is the origin, or 0 if that is not a number.
template <class T>
void resume_origin(const Request& request, SavedState<T>* saved, Accumulators<T>& state) {
  const bool kept = saved && saved->origin_kept;
  const bool handed = request.field(carrier_of(request, kMean));
  T* mean = state.moment[kMean];
  for (i64 j = 0; j < request.p; ++j) {
    const bool as_left =
        kept && (!handed || saved->origin()[j] + saved->mean_about_origin()[j] == mean[j]);
    state.origin[j] = as_left ? saved->origin()[j] : std::isfinite(mean[j]) ? mean[j] : 0;
    mean[j] = as_left ? saved->mean_about_origin()[j] : mean[j] - state.origin[j];
  }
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
void resume_cross_products(const Request& request, Accumulators<T>& state,
                           const CarriedFactors<T>& carried) {
  const Estimate carrier = carrying_matrix(request);
  const WeightSums<T> weights = carried.weights;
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
    correlation_to_products<T>({state.cross, p}, carried.degrees_of_freedom(), request.method);
  } else if (carrier == kCovariance) {
    const T factor = carried.degrees_of_freedom();
    for (i64 i = 0; i < p * p; ++i) state.cross[i] *= factor;
  }
}

// About a given mean the variance of an early chunk can be infinite or negative. The sums behind it
// are not zero, and the results no longer tell them.
template <class T>
void recover_lost_sums(SavedState<T>& saved, Accumulators<T>& state) {
  T* sums = state.moment[kCentral2];
  for (i64 j = 0; j < saved.p; ++j) {
    if (!std::isfinite(sums[j])) sums[j] = saved.moment(kCentral2)[j];
  }
}

// Of the cells of the carrying matrix, eight bytes at a time, the last word padded with zeros: each
// step is one-to-one in the digest before it, so a change of any one word always changes it.
template <class T>
u64 digest_of_matrix(const Request& request) {
  const SymmetricMatrix<T> matrix = request.matrix<T>(carrying_matrix(request));
  const auto* bytes = reinterpret_cast<const unsigned char*>(matrix.cells);
  const i64 size = matrix.size() * i64{sizeof(T)};
  u64 digest = 0xCBF29CE484222325;  // FNV-1a's basis and prime, on words
  for (i64 i = 0; i < size; i += i64{sizeof(u64)}) {
    u64 word = 0;
    std::memcpy(&word, bytes + i, std::min<i64>(sizeof(u64), size - i));
    digest = (digest ^ word) * 0x100000001B3;
  }
  return digest;
}

// Under a given mean, the origin of the deviations whose products the pass adds: where a later
// call may go on from this one, that of the data, whose mean the products that the task keeps are
// taken about, whatever g each call takes, or g itself where it lies in the middle half of the
// data, so that the deviations from g serve both the moments and the products; elsewhere the g of
// this call, the only one that its products serve.
template <class T>
void find_origin_of_deviations(const Request& request, Accumulators<T>& state) {
  const T* given = state.moment[kMean];
  if (request.task.accumWeights) return find_origin_of_data(request, state.origin, given);
  std::copy_n(given, request.p, state.origin);
}

// Under a given mean, the products about the mean of the earlier data, which the pass adds this
// call's products about its origin to: those that the task keeps, or else the carrying matrix,
// whose Σ w x xᵀ - W g gᵀ are the products about the last call's g of data whose mean is g, with
// the same Σ w x xᵀ.
template <class T>
void resume_deviations(const Request& request, SavedState<T>* saved, Accumulators<T>& state) {
  if (saved && saved->mean_was_given && saved->deviations_kept)
    std::copy_n(saved->cross(), request.p * request.p, state.cross);
  find_origin_of_deviations(request, state);
}

// Under a given mean, the origin of the earlier data and the sums of their deviations from it,
// with what those lost: those that the task keeps, or else the last call's g and none, as the
// carrying matrix is taken.
template <class T>
struct EarlierDeviations {
  const T* origin;
  T* sums;  // null for sums of 0

  KeptSum<T> sum(i64 j, i64 p) const { return sums ? KeptSums<T>{sums, p}[j] : KeptSum<T>{}; }
};

template <class T>
EarlierDeviations<T> earlier_deviations(const Request& request, const Accumulators<T>& state) {
  SavedState<T>* saved = SavedState<T>::find(request);
  if (saved && saved->mean_was_given && saved->deviations_kept)
    return {saved->origin(), saved->deviation_sums()};
  const bool given_before = saved && saved->mean_was_given;
  return {given_before ? saved->moment(kMean) : state.moment[kMean], nullptr};
}

// The sum of this call's weights, kept as the kernels keep theirs.
template <class T>
T weight_of_call(const Request& request) {
  const T* weights = reals<T>(request.task.weights);
  const i64 n = observations<T>(request.task).n;
  if (!weights) return T(n);
  WeightAccumulator<T, true> sums;
  for (i64 i = 0; i < n; ++i) sums.add_without_earlier(weights[i]);
  return sums.kept().total;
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

// With e = x − o the deviations of this call's observations from its origin o, S = Σ w e eᵀ and
// s = Σ w e over its weight W_c, its products about its own mean are S − s sᵀ / W_c. Beside the
// earlier data's, of weight W_e and mean m_e, the products of all the data about their mean add
// (W_e W_c / W) d dᵀ, with d = m_c − m_e taken as (o − o_e) + (s / W_c − s_e / W_e), so that the
// size of neither origin rounds it. The sums of deviations are then moved to the first call's
// origin o_e: s_e + s + W_c (o − o_e), each term kept with what it rounds off.
template <class T>
void settle_deviations(const Request& request, T earlier_total, Accumulators<T>& state) {
  const i64 p = request.p;
  const T total = state.weights.total;
  const T own = earlier_total == 0 ? total : weight_of_call<T>(request);
  const EarlierDeviations<T> earlier = earlier_deviations(request, state);
  T *cross = state.cross, *origin = state.origin;
  const KeptSums<T> sums = {state.deviation_sums, p};
  const auto sum = [&](i64 j) { return sums[j].value(); };
  const auto own_mean = [&](i64 j) { return sum(j) / own; };
  // The difference of this call's mean from the earlier data's.
  const auto apart = [&](i64 j) {
    const T earlier_mean = earlier.sum(j, p).value() / earlier_total;
    return (origin[j] - earlier.origin[j]) + (own_mean(j) - earlier_mean);
  };
  const T factor = earlier_total * (own / total);
  for (i64 j = 0; own != 0 && j < p; ++j) {
    for (i64 k = 0; k <= j; ++k) {
      const T between = earlier_total == 0 ? T{0} : factor * apart(j) * apart(k);
      cross[j * p + k] += between - sum(j) * own_mean(k);
    }
  }
  if (earlier_total == 0) return;
  for (i64 j = 0; j < p; ++j) {
    const HiLo<T> moved = two_product(own, origin[j] - earlier.origin[j]);
    const KeptSum<T> before = earlier.sum(j, p), own_sum = sums[j];
    KeptSum<T> moved_sum = {before.hi, before.lo + moved.lo + own_sum.lo};
    moved_sum.add(moved.hi);
    moved_sum.add(own_sum.hi);
    sums.set(j, moved_sum);
    origin[j] = earlier.origin[j];
  }
}

template <class T>
const T* resume(const Request& request, EstimateSet kept, Accumulators<T>& state) {
  SavedState<T>* saved = SavedState<T>::find(request);
  if (saved) saved->rescale(request.scale);
  if (request.task.accumWeights) {
    state.weights = carried_weights<T>(request.task, request.p, request.scale);
  }
  const CarriedFactors<T> carried = carried_factors(request, state.weights);
  if (state.cross) resume_cross_products(request, state, carried);
  const bool running = request.method == Method::kRunning;
  const bool given_mean = request.method == Method::kGivenMean;
  if (state.weights.total == 0) {
    if (running) find_origin_of_data(request, state.origin);
    if (given_mean && state.cross) find_origin_of_deviations(request, state);
    return state.moment[kMean];
  }

  for (const Estimate moment : kMoments) {
    if (!(kept & set_of(moment))) continue;
    const Estimate carrier = carrier_of(request, moment);
    if (request.field(carrier)) {
      resume_moment(request, carrier, carried, state.moment[moment]);
    } else if (saved) {
      std::copy_n(saved->moment(moment), request.p, state.moment[moment]);
    }
  }
  if (running) {
    resume_mean_from_its_buffer(request, state);
    resume_origin(request, saved, state);
  }
  if (!given_mean) return state.moment[kMean];
  if (state.cross) resume_deviations(request, saved, state);
  if (saved && saved->mean_was_given) recover_lost_sums(*saved, state);
  return state.moment[kMean];
}

template <class T>
QlxStatus suspend(const Request& request, EstimateSet kept, const Accumulators<T>& state) {
  SavedState<T>* found = SavedState<T>::find(request);
  if (found) found->exact_kept = found->earlier_kept = found->span_kept = false;
  T* pair = reals<T>(request.task.accumWeights);
  if (pair) {
    pair[0] = state.weights.total;
    pair[1] = state.weights.squares;
  }

  const bool given_mean = request.method == Method::kGivenMean;
  const bool running = request.method == Method::kRunning;
  const bool all_carried = std::popcount(carrying_buffers(request, kept)) == std::popcount(kept);
  const bool keeps_earlier = pair && state.weights.total > 0 && state.weights.cancels();
  if (!given_mean && !keeps_earlier && !(running && pair) && (!pair || all_carried)) {
    return QLX_SS_OK;
  }

  const bool keeps_deviations = given_mean && pair && state.cross;
  SavedState<T>* saved =
      SavedState<T>::provide(request, keeps_deviations, found && found->has_exact);
  if (!saved) return QLX_SS_NO_MEMORY;
  saved->mean_was_given = given_mean;
  saved->origin_kept = running;
  if (running) {
    std::copy_n(state.origin, request.p, saved->origin());
    std::copy_n(state.moment[kMean], request.p, saved->mean_about_origin());
  }
  saved->scale = request.scale;
  if (keeps_earlier) saved->keep_earlier(state.weights, request.scale);
  for (const Estimate moment : kMoments) {
    std::copy_n(state.moment[moment], request.p, saved->moment(moment));
  }
  saved->deviations_kept = keeps_deviations;
  if (keeps_deviations) {
    std::copy_n(state.cross, request.p * request.p, saved->cross());
    std::copy_n(state.origin, request.p, saved->origin());
    std::copy_n(state.deviation_sums, 2 * request.p, saved->deviation_sums());
  }
  return QLX_SS_OK;
}

template <class T>
void forget_unless_as_left(const Request& request) {
  SavedState<T>* saved = SavedState<T>::find(request);
  if (!saved) return;
  saved->forget_unless_as_left(reals<T>(request.task.accumWeights));
  if (saved->deviations_kept &&
      (!request.needs_matrix() || saved->matrix_digest != digest_of_matrix<T>(request))) {
    saved->deviations_kept = false;
  }
}

template <class T>
void note_as_left(const Request& request) {
  SavedState<T>* saved = SavedState<T>::find(request);
  const T* pair = reals<T>(request.task.accumWeights);
  if (!saved) return;
  saved->pair_noted = pair != nullptr;
  if (pair) std::copy_n(pair, SavedState<T>::kPair, saved->left_pair);
  if (saved->deviations_kept) saved->matrix_digest = digest_of_matrix<T>(request);
}

template <class T>
WeightSums<T> carried_weights(const SSTask& task, i64 p, int scale) {
  const T* pair = reals<T>(task.accumWeights);
  const SavedState<T>* saved = SavedState<T>::find(task, p);
  return saved ? saved->weights_of(pair, scale) : WeightSums<T>::from_pair(pair[0], pair[1]);
}

template <class T>
std::optional<WeightSpan> kept_span(const Request& request) {
  const SavedState<T>* saved = SavedState<T>::find(request);
  if (!saved || !saved->span_kept) return std::nullopt;
  return saved->span;
}

template <class T>
QlxStatus keep_span(const Request& request, WeightSpan span) {
  const SavedState<T>* found = SavedState<T>::find(request);
  SavedState<T>* saved =
      SavedState<T>::provide(request, found && found->has_cross, found && found->has_exact);
  if (!saved) return QLX_SS_NO_MEMORY;
  saved->span_kept = true;
  saved->span = span;
  return QLX_SS_OK;
}

template <class T>
std::optional<std::pair<T, int>> kept_total(const Request& request) {
  SavedState<T>* saved = SavedState<T>::find(request);
  const T* exact = saved ? saved->exact_sums() : nullptr;
  if (!exact) return std::nullopt;
  return std::pair{exact[0], saved->exact_scale};
}

// Calls visit(scaled) with a function that gives a carried sum, the `place`th of the exact copy, at
// 2^shift times the caller's scale, taken exactly where it is still as the last call left it.
template <class T>
void with_carried_sums_at(const Request& request, int shift, auto visit) {
  const T* caller_pair = reals<T>(request.task.accumWeights);
  SavedState<T>* saved = SavedState<T>::find(request);
  const T* exact = saved && caller_pair ? saved->exact_sums() : nullptr;
  visit([&](T sum, i64 place, int power) {
    const int from = exact ? saved->exact_scale * power : 0;
    if (exact && std::ldexp(exact[place], -from) == sum) {
      return std::ldexp(exact[place], shift * power - from);
    }
    return std::ldexp(sum, shift * power);
  });
}

template <class T>
void scale_carried_sums(const Request& request, EstimateSet sums, int shift, T pair[2]) {
  const T* caller_pair = reals<T>(request.task.accumWeights);
  with_carried_sums_at<T>(request, shift, [&](auto scaled) {
    if (caller_pair) {
      pair[0] = scaled(caller_pair[0], 0, 1);
      pair[1] = scaled(caller_pair[1], 1, 2);
    }
    for_each_carried_sum<T>(request, sums, [&](T& sum, i64 place) { sum = scaled(sum, place, 1); });
  });
}

template <class T>
WeightSums<T> carried_weights_at(const Request& request, int shift) {
  const T* caller_pair = reals<T>(request.task.accumWeights);
  if (!caller_pair) return {};
  T pair[2];
  with_carried_sums_at<T>(request, shift, [&](auto scaled) {
    pair[0] = scaled(caller_pair[0], 0, 1);
    pair[1] = scaled(caller_pair[1], 1, 2);
  });
  const SavedState<T>* saved = SavedState<T>::find(request);
  return saved ? saved->weights_of(pair, shift) : WeightSums<T>::from_pair(pair[0], pair[1]);
}

template <class T>
QlxStatus unscale_carried_sums(const Request& request, EstimateSet sums, int shift,
                               const T pair[2]) {
  T* caller_pair = reals<T>(request.task.accumWeights);
  T* exact = nullptr;
  QlxStatus status = QLX_SS_OK;
  if (caller_pair && shift != 0) {
    const SavedState<T>* found = SavedState<T>::find(request);
    SavedState<T>* saved = SavedState<T>::provide(request, found && found->has_cross, true);
    if (saved) {
      saved->exact_kept = true;
      saved->exact_scale = shift;
      exact = saved->exact();
      // What this call does not carry is not taken from an earlier one.
      std::fill_n(exact, SavedState<T>::kPair + request.p * (kMomentCount + request.p),
                  std::numeric_limits<T>::quiet_NaN());
    } else {
      status = QLX_SS_NO_MEMORY;
    }
  }
  const auto unscaled = [&](T sum, i64 place, int power) {
    if (exact) exact[place] = sum;
    return std::ldexp(sum, -shift * power);
  };
  if (caller_pair) {
    caller_pair[0] = unscaled(pair[0], 0, 1);
    caller_pair[1] = unscaled(pair[1], 1, 2);
  }
  for_each_carried_sum<T>(request, sums, [&](T& sum, i64 place) { sum = unscaled(sum, place, 1); });
  return status;
}

template const float* resume(const Request&, EstimateSet, Accumulators<float>&);
template const double* resume(const Request&, EstimateSet, Accumulators<double>&);
template QlxStatus suspend(const Request&, EstimateSet, const Accumulators<float>&);
template QlxStatus suspend(const Request&, EstimateSet, const Accumulators<double>&);
template void forget_unless_as_left<float>(const Request&);
template void forget_unless_as_left<double>(const Request&);
template void note_as_left<float>(const Request&);
template void note_as_left<double>(const Request&);
template void settle_deviations(const Request&, float, Accumulators<float>&);
template void settle_deviations(const Request&, double, Accumulators<double>&);

template WeightSums<float> carried_weights<float>(const SSTask&, i64, int);
template WeightSums<double> carried_weights<double>(const SSTask&, i64, int);
template WeightSums<float> carried_weights_at<float>(const Request&, int);
template WeightSums<double> carried_weights_at<double>(const Request&, int);
template std::optional<WeightSpan> kept_span<float>(const Request&);
template std::optional<WeightSpan> kept_span<double>(const Request&);
template QlxStatus keep_span<float>(const Request&, WeightSpan);
template QlxStatus keep_span<double>(const Request&, WeightSpan);
template std::optional<std::pair<float, int>> kept_total<float>(const Request&);
template std::optional<std::pair<double, int>> kept_total<double>(const Request&);
template void scale_carried_sums(const Request&, EstimateSet, int, float[2]);
template void scale_carried_sums(const Request&, EstimateSet, int, double[2]);
template QlxStatus unscale_carried_sums(const Request&, EstimateSet, int, const float[2]);
template QlxStatus unscale_carried_sums(const Request&, EstimateSet, int, const double[2]);

}  // namespace zeb::stats
