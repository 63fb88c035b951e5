// Quadratic splines whose pieces meet at knots between the points of the partition.
//
// Piece k is y[k] + m[k] s + c[k] s², where s is the distance from x[k]. The unknowns are the
// slopes m. Continuity of value and slope at either knot of an inner piece gives an expression for
// its c, and equating the two gives a row of a tridiagonal system.
#pragma once

#include "fit/construct/checks.h"
#include "fit/construct/series.h"
#include "fit/construct/tridiagonal.h"
#include "fit/knots.h"
#include "fit/partition.h"
#include "platform/memory.h"

namespace zeb::fit {

template <class T>
class QuadraticOnKnots {
 public:
  static i64 scratch_size(i64 nx) { return 8 * (nx + 1); }

  QuadraticOnKnots(Task<T> task, const DFQuadraticKnots<T>& knots, T* scratch)
      : task_(task),
        knots_(knots),
        last_(task->nx - 1),
        left_slope_given_(task->bctype & FIT_BC_FIRST_LEFT),
        right_slope_given_(task->bctype & FIT_BC_FIRST_RIGHT) {
    Shelf<T> shelf = {scratch, task->nx + 1};
    for (Series<T>* array : {&h_, &a_, &b_, &rise_, &lower_, &diagonal_, &upper_, &m_}) {
      *array = shelf.take();
    }
    task.uniform() ? measure_uniform() : measure_general();
  }

  // The solver consumes the matrix, so each function fills it anew.
  bool build(i64 function) const {
    const Samples<T> y = {task_.values(function)};
    for_each_group<T>(1, last_ + 1, [y, rise = rise_](auto j) { rise.set(j, y[j] - y[j - 1]); });
    fill_inner_rows();
    apply_left_condition(task_.bcvals()[0]);
    apply_right_condition(task_.bcvals()[1]);

    const i64 first = left_slope_given_, order = last_ + 1 - first - right_slope_given_;
    const Tridiagonal<T> matrix = {order, &lower_[first + 1], &diagonal_[first], &upper_[first]};
    if (!matrix.factor_and_solve(&m_[first])) return false;
    write_pieces(y, task_.coefficients(function));
    return true;
  }

 private:
  void measure_general() const {
    const T* x = task_.x();
    for (i64 j = 1; j <= last_; ++j) {
      h_[j] = x[j] - x[j - 1];
      a_[j] = knots_.inner(j) - x[j - 1];
      b_[j] = end_gap(j);
    }
  }

  // The points are not stored, and the order in which their terms are summed varies with the place.
  void measure_uniform() const {
    const T h = knots_.uniform_width(), x0 = task_.first();
    const i64 last_grouped = kIsFloat<T> || !task_.by_point() ? task_->nx / 8 * 8 : 0;
    for (i64 j = 1; j <= last_; ++j) {
      const T knot = knots_.inner(j), offset = T(j - 1) * h;
      h_[j] = h;
      a_[j] = j <= last_grouped ? knot - (offset + x0) : (knot - x0) - offset;
      b_[j] = (T(j) * h + x0) - knot;
    }
    if (left_slope_given_) {
      b_[2] = ((h - knots_.inner(2)) + h) + x0;
    } else {
      b_[1] = end_gap(1);
    }
    if (right_slope_given_) b_[last_] = end_gap(last_);
  }

  // b[j], as the end rows and the last two pieces form it.
  T end_gap(i64 j) const {
    if (!task_.uniform()) return task_.x()[j] - knots_.inner(j);
    return (T(j) * knots_.uniform_width() - knots_.inner(j)) + task_.first();
  }

  void fill_inner_rows() const {
    const Series<const T> x = {task_.x()};
    for_each_group<T>(1, last_, [*this, x, uniform = task_.uniform()](auto j) {
      const auto span = uniform ? h_[j] + h_[j] : x[j + 1] - x[j - 1];
      const auto p = h_[j + 1] / span / b_[j], q = h_[j] / span / a_[j + 1];
      const auto lower = a_[j] * p, upper = b_[j + 1] * q;
      lower_.set(j, lower);
      diagonal_.set(j, (lower + 2) + upper);
      upper_.set(j, upper);
      m_.set(j, (rise_[j] * p + rise_[j + 1] * q) * 2);
    });
  }

  // A given slope leaves the system. A given second derivative adds the row 2 c[0] = given.
  void apply_left_condition(T given) const {
    if (left_slope_given_) {
      m_[0] = given;
      m_[1] -= lower_[1] * given;
    } else {
      upper_[0] = b_[1] / h_[1];
      diagonal_[0] = 2 - upper_[0];
      m_[0] = rise_[1] * 2 / h_[1] - given * a_[1];
    }
  }

  void apply_right_condition(T given) const {
    if (right_slope_given_) {
      m_[last_] = given;
      m_[last_ - 1] -= upper_[last_ - 1] * given;
    } else {
      const T gap = end_gap(last_), share = gap / h_[last_];
      lower_[last_] = 1 - share;
      diagonal_[last_] = 1 + share;
      m_[last_] = rise_[last_] * 2 / h_[last_] + given * gap;
    }
  }

  // c comes from the knot on a piece's right; for the last two, from the knot on their left.
  void write_pieces(Samples<T> y, T* row) const {
    for_each_group<T>(0, last_ - 1, [*this, y, row](auto k) {
      const auto h = h_[k + 1], m0 = m_[k], m1 = m_[k + 1];
      const auto excess = rise_[k + 1] * 2 - h * (m1 + m0);
      store_piece(row, k, y[k], m0,
                  quick_quotient(m1 - m0, 2 * h) + quick_quotient(excess, 2 * h * a_[k + 1]));
    });
    for (i64 k = last_ - 1; k <= last_; ++k) {
      const T gap = end_gap(k), excess = rise_[k] - T(0.5) * h_[k] * (m_[k - 1] + m_[k]);
      store_piece(row, k, y[k], m_[k], row[3 * (k - 1) + 2] + excess / (gap * (gap - h_[k])));
    }
  }

  Task<T> task_;
  DFQuadraticKnots<T> knots_;
  i64 last_;
  bool left_slope_given_, right_slope_given_;
  // Entry j describes the cell (x[j - 1], x[j]): its width h, the distances a and b from its left
  // and right points to its knot, and the function's rise across it.
  Series<T> h_, a_, b_, rise_;
  // Entry j belongs to the row of m[j]. Until the solve, m holds the right-hand side.
  Series<T> lower_, diagonal_, upper_, m_;
};

template <class T>
DFStatus construct_quadratic_on_knots(Task<T> task) {
  if (!(task->ictype & FIT_IC_KNOTS)) return FIT_BAD_IC_TYPE;
  if (!gives_end_derivatives(task->bctype)) return FIT_BAD_BC_TYPE;
  if (!task->bcvals) return FIT_NO_BC_VALUES;
  if (task->nx < 3) return FIT_TOO_FEW_POINTS;
  if (const DFStatus status = check_rows(task, FIT_ORDER_QUADRATIC)) return status;

  const Scratch<T> scratch(QuadraticOnKnots<T>::scratch_size(task->nx));
  if (!scratch) return FIT_NO_MEMORY;
  const DFQuadraticKnots<T> knots = quadratic_knots(task);
  if (!knots.fit_partition()) return FIT_BAD_IC_VALUES;

  const QuadraticOnKnots<T> spline(task, knots, scratch.get());
  for (i64 function = 0; function < task->ny; ++function) {
    if (!spline.build(function)) return FIT_SOLVER_FAILED;
  }
  return FIT_OK;
}

}  // namespace zeb::fit
