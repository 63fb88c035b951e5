// The weighted sum and the scatter matrix of the observations that bear one label.
#pragma once

#include "stats/covariance/arrays.h"
#include "stats/observations.h"
#include "stats/symmetric.h"
#include "stats/weight_sums.h"

namespace zeb::stats {

template <class T>
struct Group {
  const SSTask& task;
  Observations<T> data;
  i64 label;
  T* buffer;               // p values
  const T* moved_weights;  // a copy of the task's a power of two away, or null

  // body(x, weight) for each member in turn, where x points at its p values.
  void for_each_member(auto body) const {
    const T* weights = moved_weights ? moved_weights : reals<T>(task.weights);
    for (i64 i = 0; i < data.n; ++i) {
      if (read_integer(task, task.groupIndices, i) != label) continue;
      for (i64 j = 0; data.by_variable && j < data.p; ++j) buffer[j] = data(i, j);
      body(data.by_variable ? buffer : &data(i, 0), weights ? weights[i] : T{1});
    }
  }
};

// Both kernels start from zeros, and return the sums of the weights. They leave Σ w x in `sum` and,
// unless it is null, Σ w (x - mean)(x - mean)ᵀ in the triangle of SymmetricMatrix in `scatter`.

// Adds plain products, and centres them at the end.
template <class T>
WeightSums<T> SSGroupSums(const Group<T>& group, T* sum, T* scatter) {
  const i64 p = group.data.p;
  WeightSums<T> weights;
  group.for_each_member([&](const T* x, T w) {
    add_multiple(sum, x, w, p);
    for (i64 j = 0; scatter && j < p; ++j) add_multiple(scatter + j * p, x, x[j] * w, j + 1);
    weights.add(w);
  });
  const T inverse = 1 / weights.total;
  for (i64 j = 0; scatter && j < p; ++j)
    add_multiple(scatter + j * p, sum, -(inverse * sum[j]), j + 1);
  return weights;
}

// Adds products of the deviations from the running mean, from the first positive weight on.
template <class T>
WeightSums<T> SSGroupRun(const Group<T>& group, T* sum, T* scatter, T* deviations) {
  const i64 p = group.data.p;
  T* mean = sum;
  WeightSums<T> weights;
  bool started = false;
  group.for_each_member([&](const T* x, T w) {
    started = started || w > 0;
    if (!started) return;
    const T before = weights.total, inverse = 1 / (before + w);
    if (scatter) {
      const T factor = w * before * inverse;
      for (i64 j = 0; j < p; ++j) deviations[j] = x[j] - mean[j];
      for (i64 j = 0; j < p; ++j)
        add_multiple(scatter + j * p + j, deviations + j, factor * deviations[j], p - j);
    }
    for (i64 j = 0; j < p; ++j) mean[j] = (before * mean[j] + x[j] * w) * inverse;
    weights.add(w);
  });
  for (i64 j = 0; j < p; ++j) sum[j] = weights.total * mean[j];
  if (scatter)
    SymmetricMatrix<T>{scatter, p}.fill([&](i64 i, i64 j) { return scatter[j * p + i]; });
  return weights;
}

}  // namespace zeb::stats
