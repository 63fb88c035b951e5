// Data in chunks: turning the results of earlier calls back into accumulators.
//
// A task carries its sums of weights from call to call. The rest of the state is in the caller's
// result buffers, and what has no buffer there is in the task's work buffer.
#pragma once

#include "stats/basic/accumulators.h"

namespace zeb::stats {

// The buffers that carry the kept moments: for each its sum if that is registered, needed or not,
// else the moment itself if that is. A call must leave their estimates in them.
EstimateSet carrying_buffers(const Request& request, EstimateSet kept);

// The matrix that carries the cross-products. It is the last of the needed ones to be written, so
// it may serve as the work matrix.
Estimate carrying_matrix(const Request& request);

// Sets up `state`, whose moments are zeros, to continue from the earlier calls if there were any.
// Its cross-products, if any, may be the carrying matrix itself. Returns the mean about which they
// were taken.
template <class T>
const T* resume(const Request& request, EstimateSet kept, Accumulators<T>& state);

// Keeps in the task what the next call cannot find in the result buffers. The cross-products must
// not have been turned into results yet.
template <class T>
QlxStatus suspend(const Request& request, EstimateSet kept, const Accumulators<T>& state);

// Multiplies by 2^shift the sums of weighted values that the task's work buffer keeps.
template <class T>
void shift_saved_sums(const Request& request, int shift);

}  // namespace zeb::stats
