// Some of the variables, in their order, without a list of them.
#pragma once

#include "platform/types.h"

namespace zeb::stats {

// A variable, and its place among those of the subset.
struct Member {
  i64 slot, variable;
};

// Those variables among the first p for which contains(variable) holds.
template <class Test>
struct Subset {
  i64 p;
  Test contains;

  void for_each(auto body) const {
    for (i64 variable = 0, slot = 0; variable < p; ++variable) {
      if (contains(variable)) body(Member{slot++, variable});
    }
  }

  // body(later, earlier) for each pair, and for each member with itself.
  void for_each_pair(auto body) const {
    for_each([&](Member later) {
      Subset{later.variable + 1, contains}.for_each([&](Member earlier) { body(later, earlier); });
    });
  }

  i64 size() const {
    i64 count = 0;
    for_each([&](Member) { ++count; });
    return count;
  }
};

}  // namespace zeb::stats
