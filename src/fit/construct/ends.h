// The two ends of a partition. Each counts points and cells from its own side, so that one formula
// serves an end condition and its mirror image.
#pragma once

#include <array>

#include "fit/task.h"

namespace zeb::fit {

enum class DFBoundaryKind {
  kNotAKnot,
  kFree,
  kFirstDerivative,
  kSecondDerivative,
  kPeriodic,
  kNone,
};

class End {
 public:
  End(i64 nx, i64 bctype, bool is_left) : nx_(nx), bctype_(bctype), is_left_(is_left) {}

  bool is_left() const { return is_left_; }

  // The index of this end's boundary value.
  int side() const { return is_left_ ? 0 : 1; }

  // The direction that leads into the partition, 1 or -1.
  int inward() const { return is_left_ ? 1 : -1; }

  // The k-th point and the k-th cell from this end, counting from 0.
  i64 point(i64 k) const { return is_left_ ? k : nx_ - 1 - k; }
  i64 cell(i64 k) const { return is_left_ ? k : nx_ - 2 - k; }

  // The cells that periodicity puts beyond this end, nearest first.
  i64 wrapped_cell(i64 k) const { return nx_ - 2 - cell(k); }

  DFBoundaryKind kind() const {
    using enum DFBoundaryKind;
    switch (bctype_) {
      case FIT_BC_NONE: return kNone;
      case FIT_BC_NOT_A_KNOT: return kNotAKnot;
      case FIT_BC_FREE_ENDS: return kFree;
      case FIT_BC_PERIODIC: return kPeriodic;
    }
    const i64 first_derivative = is_left_ ? FIT_BC_FIRST_LEFT : FIT_BC_FIRST_RIGHT;
    return bctype_ & first_derivative ? kFirstDerivative : kSecondDerivative;
  }

 private:
  i64 nx_;
  i64 bctype_;
  bool is_left_;
};

// The left end, then the right.
template <class T>
std::array<End, 2> ends_of(Task<T> task) {
  return {End(task->nx, task->bctype, true), End(task->nx, task->bctype, false)};
}

// The boundary types that give a derivative at each end, named left then right.
inline constexpr i64 kFirstAndFirst = FIT_BC_FIRST_LEFT | FIT_BC_FIRST_RIGHT;
inline constexpr i64 kFirstAndSecond = FIT_BC_FIRST_LEFT | FIT_BC_SECOND_RIGHT;
inline constexpr i64 kSecondAndFirst = FIT_BC_SECOND_LEFT | FIT_BC_FIRST_RIGHT;
inline constexpr i64 kSecondAndSecond = FIT_BC_SECOND_LEFT | FIT_BC_SECOND_RIGHT;

inline bool gives_end_derivatives(i64 bctype) {
  return bctype == kFirstAndFirst || bctype == kFirstAndSecond || bctype == kSecondAndFirst ||
         bctype == kSecondAndSecond;
}

}  // namespace zeb::fit
