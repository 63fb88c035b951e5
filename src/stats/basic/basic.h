// The basic estimates, for the routines that build on them.
#pragma once

#include "platform/threads.h"
#include "stats/observations.h"
#include "stats/origin.h"
#include "stats/weight_sums.h"

namespace zeb::stats {

// The weighted mean of each variable and, unless `covariance` is null, their full p × p covariance
// matrix. `weights` may be null. The method is QLX_SS_METHOD_POWER_SUMS or QLX_SS_METHOD_RUNNING.
// `sums`, if given, receives those of the weights. `origin` is that of a sample of the data, or
// kZero where they are already moved to their origin.
template <class T>
QlxStatus mean_and_covariance(const Observations<T>& data, const T* weights, u64 method,
                              Threads threads, T* mean, T* covariance = nullptr,
                              WeightSums<T>* sums = nullptr,
                              OriginRule origin = OriginRule::kSample);

}  // namespace zeb::stats
