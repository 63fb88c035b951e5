// Data in chunks: turning the results of earlier calls back into accumulators.
//
// A task carries its sums of weights from call to call. The rest of the state is in the caller's
// result buffers, and what has no buffer there is in the task's work buffer.
#pragma once

#include <optional>
#include <utility>

#include "stats/basic/accumulators.h"

namespace zeb::stats {

// The buffers that carry the kept moments: for each its sum if that is registered, needed or not,
// else the moment itself if that is. A call must leave their estimates in them.
EstimateSet carrying_buffers(const Request& request, EstimateSet kept);

// The matrix that carries the cross-products. It is the last of the needed ones to be written, so
// it may serve as the work matrix.
Estimate carrying_matrix(const Request& request);

// Sets up `state`, whose moments are zeros, to continue from the earlier calls if there were any,
// and gives the running method its origin. Its cross-products, if any, may be the carrying matrix
// itself. Returns the mean about which they were taken.
template <class T>
const T* resume(const Request& request, EstimateSet kept, Accumulators<T>& state);

// Under a given mean, turns the state that the pass left, the earlier data's products about their
// mean with this call's products about its origin added, and this call's sums of deviations from
// that origin, into the products of all the data about their mean and the sums of the deviations
// from the first call's origin, which the task keeps: no kept sum is moved to a call's g, which
// enters only the caller's results. `earlier_total` is the weight of the earlier calls.
template <class T>
void settle_deviations(const Request& request, T earlier_total, Accumulators<T>& state);

// Keeps in the task what the next call cannot find in the result buffers. The cross-products must
// not have been turned into results yet, nor the running mean moved from its origin.
template <class T>
QlxStatus suspend(const Request& request, EstimateSet kept, const Accumulators<T>& state);

// What the task keeps beside the pair holds for as long as the pair holds what the last call left,
// and under a given mean the products and sums of the deviations from it for as long as the
// carrying matrix does too. A call forgets them before anything else where either does not, and
// once it has succeeded notes both as it leaves them.
template <class T>
void forget_unless_as_left(const Request& request);
template <class T>
void note_as_left(const Request& request);

// The sums that scale with the weights are those of the weights, in the task's pair, and those of
// weighted values, in the buffers of `sums`. Between chunks the buffers hold them as T can at the
// caller's scale, perhaps rounded, infinite or 0, and the task keeps them exactly at the scale at
// which they were formed, for as long as the pair holds what the last call left.

// The sums of weights in the task's pair, which it must have, at 2^scale times the caller's. What
// they cannot give without cancelling, the task keeps beside them, for as long as the pair holds
// what the last call left.
template <class T>
WeightSums<T> carried_weights(const SSTask& task, i64 p, int scale);

// The sums of weights of the earlier calls at 2^shift times the caller's scale, as a call scaled by
// it takes them, none without the pair.
template <class T>
WeightSums<T> carried_weights_at(const Request& request, int shift);

// The span of the weights of the earlier calls, each counted as it came, as the task keeps it for
// as long as the pair holds what the last call left. None if it keeps none.
template <class T>
std::optional<WeightSpan> kept_span(const Request& request);

// Keeps `span`, that of the weights of this call and the earlier ones, beside the pair that this
// call left.
template <class T>
QlxStatus keep_span(const Request& request, WeightSpan span);

// The sum of weights that the task keeps, as 2^-scale times `total`. None if it keeps none.
template <class T>
std::optional<std::pair<T, int>> kept_total(const Request& request);

// Moves the sums to 2^shift times the caller's scale: the pair into `pair`, the others in place.
template <class T>
void scale_carried_sums(const Request& request, EstimateSet sums, int shift, T pair[2]);

// Moves them back from 2^shift times the caller's scale, keeping them exactly unless that is the
// caller's.
template <class T>
QlxStatus unscale_carried_sums(const Request& request, EstimateSet sums, int shift,
                               const T pair[2]);

}  // namespace zeb::stats
