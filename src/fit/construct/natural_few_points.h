// The derivatives of a natural cubic spline through two or three points, in closed form.
//
// m0 and m1 are the slopes of the chords, h0 and h1 the widths of the cells. Each formula solves
// the equations that natural.cpp sets up for more points.
#pragma once

#include <array>

#include "fit/construct/ends.h"
#include "simd/lanes.h"

namespace zeb::fit {

// Gives the derivatives at two or three points straight from the chord slopes and the end
// conditions, without a matrix or a solver. The constructor keeps the kind of end condition and,
// where that kind has them, the two end values; two(), three() and three_uniform() then pick a
// formula by that kind. three_uniform() is three() with both widths equal to h, which turns the
// divisors into constants. Nothing changes after construction, so the calls may come in any order.
template <class T>
class FewPoints {
 public:
  using Derivatives = std::array<T, 3>;

  explicit FewPoints(Task<T> task) : bctype_(task->bctype) {
    // For the other kinds bcvals is not read and both values stay 0.
    if (gives_end_derivatives(bctype_)) left_ = task.bcvals()[0], right_ = task.bcvals()[1];
  }

  Derivatives two(T m, T h, bool uniform) const {
    switch (bctype_) {
      case FIT_BC_FREE_ENDS: return {m, m};
      case kFirstAndFirst: return {left_, right_};
      case kFirstAndSecond: {
        // Solves the end row 2 d0 + 4 d1 = 6 m + h right for d1. With m = 2, h = 4, left 1 and
        // right 2, turn is 2 and d1 = 3 + 2 - 0.5 = 4.5.
        const T turn = T(0.25) * right_ * h;
        return {left_, uniform ? (T(1.5) * m - T(0.5) * left_) + turn
                               : (T(1.5) * m + turn) - T(0.5) * left_};
      }
      case kSecondAndFirst: return {(T(1.5) * m - T(0.25) * left_ * h) - T(0.5) * right_, right_};
      case kSecondAndSecond: {
        const auto turn = [&](T sum) {
          // The two orders agree in exact arithmetic but may round differently.
          return kIsFloat<T> && uniform ? h * kSixth * sum : sum * kSixth * h;
        };
        return {m - turn(2 * left_ + right_), m + turn(2 * right_ + left_)};
      }
      default: return {0, 0};  // periodic
    }
  }

  // Not-a-knot ends admit every cubic through three points. This takes the one that is level at the
  // middle point.
  Derivatives three(T m0, T m1, T h0, T h1, T span) const {
    switch (bctype_) {
      case FIT_BC_NOT_A_KNOT:
        return {(m1 * h0 * h0 + (h0 + 2 * span) * h1 * m0) / (h1 * span), 0,
                (m1 * (2 * span + h1) * h0 + h1 * h1 * m0) / (h0 * span)};
      case FIT_BC_FREE_ENDS: return with_free_ends(m0, m1, (h0 * m1 + h1 * m0) / span);
      case kFirstAndFirst:
        return {left_, (T(1.5) * (h0 * m1 + h1 * m0) - T(0.5) * (h0 * right_ + h1 * left_)) / span,
                right_};
      case kFirstAndSecond: {
        // The last slope, 1.5 m1 - 0.5 middle + 0.25 h1 right, is put into the middle row, which
        // leaves one unknown over this divisor.
        const T shared = m1 * (3 * h0), divisor = 3 * h0 + 4 * h1;
        return {left_, ((-(2 * left_) - h0 * T(0.5) * right_ + 6 * m0) * h1 + shared) / divisor,
                ((span * right_ + left_ + 6 * m1 - 3 * m0) * h1 + shared) / divisor};
      }
      case kSecondAndFirst: {
        const T shared = m0 * (3 * h1), divisor = 3 * h1 + 4 * h0;
        return {(shared - ((3 * m1 - 6 * m0) + (span * left_ - right_)) * h0) / divisor,
                ((6 * m1 + h1 * (T(0.5) * left_) - 2 * right_) * h0 + shared) / divisor, right_};
      }
      case kSecondAndSecond: {
        const T middle = (h0 * (m1 + kSixth * h1 * (left_ - right_)) + h1 * m0) / span;
        const Derivatives free = with_free_ends(m0, m1, middle);
        return {free[0] - h0 * (T(0.25) * left_), middle, free[2] + h1 * T(0.25) * right_};
      }
      default: return periodic((m0 * h1 + m1 * h0) / (h1 + h0));
    }
  }

  Derivatives three_uniform(T m0, T m1, T h) const {
    switch (bctype_) {
      case FIT_BC_NOT_A_KNOT: {
        // Works in double for both precisions, so float results are rounded to float once, at the
        // cast. Chord slopes 1 and 3 give 4, 0, 8.
        const auto end = [](double near, double far) { return T((5 * near + far) * 0.5); };
        return {end(m0, m1), 0, end(m1, m0)};
      }
      case FIT_BC_FREE_ENDS: return with_free_ends(m0, m1, T(0.5) * (m0 + m1));
      case kFirstAndFirst: return {left_, T(0.75) * (m0 + m1) - T(0.25) * (left_ + right_), right_};
      case kFirstAndSecond:
        return {left_, (3 * m1 - 2 * left_ - T(0.5) * h * right_ + 6 * m0) / 7,
                (2 * h * right_ + left_ + 3 * (3 * m1 - m0)) / 7};
      case kSecondAndFirst: {
        // The precisions differ in the sign that they give a zero.
        const T sum = 2 * h * left_ + 3 * (m1 - 3 * m0);
        // If right_ equals sum, float gets +0 and double gets -0.
        return {(kIsFloat<T> ? right_ - sum : -(sum - right_)) / 7,
                (6 * m1 + T(0.5) * h * left_ + 3 * m0 - 2 * right_) / 7, right_};
      }
      case kSecondAndSecond: {
        const T middle = T(0.5) * (m0 + m1 + kSixth * h * (left_ - right_));
        return {T(1.5) * m0 - T(0.25) * h * left_ - T(0.5) * middle, middle,
                T(1.5) * m1 - T(0.5) * middle + T(0.25) * h * right_};
      }
      default: return periodic((m0 + m1) * T(0.5));
    }
  }

 private:
  static constexpr T kSixth = T(1) / 6;

  // A zero second derivative at an end makes its slope 1.5 times the chord's less half the middle
  // one. Chord slopes 1 and 3 with middle 2 give 0.5, 2, 3.5.
  static Derivatives with_free_ends(T m0, T m1, T middle) {
    return {T(1.5) * m0 - T(0.5) * middle, middle, T(1.5) * m1 - T(0.5) * middle};
  }

  // The row where the ends join has the same right-hand side as the middle row, so the slopes come
  // out equal.
  static Derivatives periodic(T everywhere) { return {everywhere, everywhere, everywhere}; }

  i64 bctype_;
  T left_ = 0;
  T right_ = 0;
};

}  // namespace zeb::fit
