// What every stage of the imputation works on.
#pragma once

#include "stats/covariance/missing/patterns.h"
#include "stats/origin.h"

namespace zeb::stats {

// The stages see each variable about an origin of its own, that of its observed values (0 if it has
// none), and keep the means of their parameters about it too. Sums of products about
// it do not cancel however far the data lie from zero, so that data moved by a constant give what
// they give moved back, to within the rounding of values of that size.
template <class T>
struct IncompleteData {
  explicit IncompleteData(const Table<T>& values)
      : values(values), patterns(values), observed_sums(values.p), origin(values.p) {
    if (origin) find_origin();
  }

  // False if memory ran short.
  bool ready() const { return patterns.ready() && observed_sums.ready() && origin; }

  T from_origin(i64 variable, T value) const { return value + origin[variable]; }

  // Parameters in the caller's terms, such as a start, with their means moved about the origin.
  void move_to_origin(Bordered<T>& theta) const {
    for (i64 v = 0; v < values.p; ++v) theta.set(v, kConstant, theta(v, kConstant) - origin[v]);
  }

  // An estimate's means, from about the origin back to the caller's terms.
  void move_from_origin(T* means) const {
    for (i64 v = 0; v < values.p; ++v) means[v] += origin[v];
  }

  Table<T> values;
  PatternList patterns;
  Bordered<T> observed_sums;  // of the observed values, the missing ones counting as at the origin
  Scratch<T> origin;

 private:
  void find_origin() {
    // A missing value is a NaN, which is never an origin.
    stats::find_origin_of_every(Observations<T>{values.x, values.p, values.n, values.by_variable},
                                origin.get());
  }
};

}  // namespace zeb::stats
