// What every stage of the imputation works on.
#pragma once

#include "stats/covariance/missing/patterns.h"

namespace zeb::stats {

template <class T>
struct IncompleteData {
  explicit IncompleteData(const Table<T>& values)
      : values(values), patterns(values), observed_sums(values.p) {}

  // False if memory ran short.
  bool ready() const { return patterns.ready() && observed_sums.ready(); }

  Table<T> values;
  PatternList patterns;
  Bordered<T> observed_sums;  // the statistics of the data with zeros for the missing values
};

}  // namespace zeb::stats
