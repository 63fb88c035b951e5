// A table of n observations of p variables, in either layout.
#pragma once

#include <algorithm>
#include <cmath>

#include "stats/task.h"

namespace zeb::stats {

// T is const for a table that is only read.
template <class T>
struct Table {
  T* x;
  i64 p, n;
  bool by_variable;

  // The distances between successive observations and between successive variables.
  i64 observation_step() const { return by_variable ? 1 : p; }
  i64 variable_step() const { return by_variable ? n : 1; }

  T& operator()(i64 observation, i64 variable) const {
    return x[observation * observation_step() + variable * variable_step()];
  }

  // Both layouts hold the n·p values in one run.
  bool all_finite() const {
    return std::all_of(x, x + n * p, [](T value) { return std::isfinite(value); });
  }

  // Copies `count` values of one variable, from `first` on, to every `step`-th place of `out`.
  void copy_variable(i64 variable, i64 first, i64 count, auto* out, i64 step = 1) const {
    const T* source = &(*this)(first, variable);
    const i64 source_step = observation_step();
    if (source_step == 1 && step == 1) {
      std::copy_n(source, count, out);
    } else {
      for (i64 i = 0; i < count; ++i) out[i * step] = source[i * source_step];
    }
  }
};

template <class T>
using Observations = Table<const T>;

template <class T>
Observations<T> one_variable(const T* values, i64 n) {
  return {values, 1, n, true};
}

// The data of a task that has passed check_data(). One variable lies the same in both layouts.
template <class T>
Observations<T> observations(const SSTask& task, bool by_variable) {
  const i64 p = read_integer(task, task.dimension);
  return {reals<T>(task.x), p, read_integer(task, task.nObservations), by_variable || p == 1};
}

// The same, for the routines that test one bit of the storage code.
template <class T>
Observations<T> observations(const SSTask& task) {
  return observations<T>(task, is_by_variable(read_code(task.xStorage)));
}

// And for those that compare the whole code.
template <class T>
Observations<T> observations_by_exact_code(const SSTask& task) {
  return observations<T>(task, read_integer(task, task.xStorage) == QLX_SS_STORAGE_BY_VARIABLE);
}

// Observations first, first + 1, ... end - 1.
struct Range {
  i64 first, end;

  i64 size() const { return end - first; }

  // body(piece) for consecutive pieces of at most `length` observations.
  void for_each_piece(i64 length, auto body) const {
    for (i64 start = first; start < end; start += length) {
      body(Range{start, std::min(start + length, end)});
    }
  }
};

// One thread's share of n observations. The last thread takes the remainder too.
inline Range share_of(i64 thread, i64 threads, i64 n) {
  const i64 length = n / threads;
  return {thread * length, thread == threads - 1 ? n : (thread + 1) * length};
}

}  // namespace zeb::stats
