// From accumulated sums to the estimates in the caller's buffers.
#pragma once

#include "stats/basic/accumulators.h"

namespace zeb::stats {

// Writes the needed matrices, for the pairs of selected variables, from p × p cross-products. Those
// may be in the buffer of the last one written: the order is correlation, covariance, products.
template <class T>
QlxStatus store_matrices(const Request& request, T* cross, WeightSums<T> weights);

// Completes the needed sums, central moments and shapes of the selected variables. On entry the
// buffer of a raw sum holds the mean, and that of a central moment the sum; but by power sums the
// central ones all come from the raw moments.
template <class T>
void finish_moments(const Request& request, WeightSums<T> weights);

}  // namespace zeb::stats
