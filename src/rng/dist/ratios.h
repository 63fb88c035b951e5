// The exact test of the discrete rejection methods: a candidate k with the height v is accepted if
// v <= f(k) / f(M), where f is the probability function and M its mode.
#pragma once

#include "platform/types.h"

namespace zeb::rng {

// Those ratios within kReach of the mode.
template <class T, i32 kReach>
struct RatioTables {
  T down[kReach];  // f(M - 1 - j) / f(M)
  T up[kReach];    // f(M + 1 + j) / f(M)

  // From rise(k) = f(k) / f(k - 1) and fall(k) = f(k - 1) / f(k), with running products of type
  // Work.
  template <class Work>
  void fill(i64 mode, auto rise, auto fall) {
    Work below = 1, above = 1;
    for (i32 j = 0; j < kReach; ++j) {
      down[j] = below *= fall(mode - j);
      up[j] = above *= rise(mode + 1 + j);
    }
  }

  static bool reaches(i64 offset) { return offset >= -kReach && offset <= kReach; }

  // f(M + offset) / f(M)
  T at(i64 offset) const {
    return offset > 0 ? up[offset - 1] : offset < 0 ? down[-offset - 1] : 1;
  }

  // Beyond the tables the product goes on, until it has fallen below v.
  bool accepts(i64 mode, i64 k, T v, auto rise, auto fall) const {
    if (k == mode) return true;
    if (reaches(k - mode)) return v <= at(k - mode);
    T ratio = at(k > mode ? kReach : -kReach);
    for (i64 i = mode + kReach + 1; i <= k && v <= ratio; ++i) ratio *= rise(i);
    for (i64 i = mode - kReach; i > k && v <= ratio; --i) ratio *= fall(i);
    return v <= ratio;
  }
};

}  // namespace zeb::rng
