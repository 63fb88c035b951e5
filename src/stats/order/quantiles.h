// Quantiles, for the routines that build on them.
#pragma once

#include <span>

#include "platform/threads.h"
#include "stats/observations.h"

namespace zeb::stats {

// False if there is a NaN.
template <class T>
bool are_valid_orders(std::span<const T> orders) {
  return std::ranges::all_of(orders, [](T order) { return order >= 0 && order <= 1; });
}

// The median of each variable.
template <class T>
QlxStatus medians(const Observations<T>& data, Threads threads, T* results);

// The weighted quantile of one order of each variable. `weights` may be null.
template <class T>
QlxStatus weighted_quantiles(const Observations<T>& data, const T* weights, T order, T* results);

}  // namespace zeb::stats
