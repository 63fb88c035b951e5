// The start of the robust covariance.
#pragma once

#include "platform/threads.h"
#include "stats/observations.h"

namespace zeb::stats {

// The squared distance of each observation by the orthogonalized Gnanadesikan-Kettenring estimate.
template <class T>
QlxStatus robust_init(const Observations<T>& data, Threads threads, T* squared_distances);

}  // namespace zeb::stats
