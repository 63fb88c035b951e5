// Integrals of quadratic splines whose pieces meet at knots between the points. Piece j runs from
// knot j to knot j + 1 and is written in powers of the offset from point j, which lies inside it.
#include "fit/integrate/polynomial.h"

namespace zeb::fit {
namespace {

template <class Route>
class QuadraticKnots : public Route {
  using T = typename Route::Element;

 public:
  explicit QuadraticKnots(const Integrand<T>& integrand)
      : task_(integrand.task), x_(integrand.partition), knots_(quadratic_knots(task_)) {}

  i64 piece(i64 cell, T s) const {
    if (cell == 0) return 0;
    return cell == x_.nx || s < knots_.inner(cell) ? cell - 1 : cell;
  }

  Span<T> interior(const Span<T>& span) const {
    return span.clipped(x_.a, Route::point(x_, x_.nx - 1));
  }

  void use_function(i64 function) { row_ = task_.coefficients(function); }

  // An empty part is 0 even where the powers of its offset overflow.
  T within(i64 j, T from, T to) const {
    return from == to ? T(0) : quadratic_between(row_ + 3 * j, offset(j, from), offset(j, to));
  }
  T within_signed(i64 j, T l, T r) const { return within(j, l, r); }
  T head(i64 j, T s) const { return within(j, s, knots_.inner(j + 1)); }
  T add_tail(T sum, i64 j, T s) const { return sum + within(j, knots_.inner(j), s); }

  T add_run(T start, PieceRun<1> run) const {
    return add_one_by_one(start, run,
                          [this](T sum, i64 j) { return add_tail(sum, j, knots_.inner(j + 1)); });
  }

  T right_part(T from, T to) const {
    const i64 j = x_.nx - 1;
    if (!Route::kUniform || from == to) return within(j, from, to);
    const T steps = T(j) * x_.h;
    return quadratic_between(row_ + 3 * j, (from - steps) - x_.a, (to - steps) - x_.a);
  }

 private:
  T offset(i64 j, T s) const { return Route::kUniform ? (s - x_.a) - T(j) * x_.h : s - x_.x[j]; }

  const Task<T> task_;
  const Partition<T> x_;
  const DFQuadraticKnots<T> knots_;
  const T* row_ = nullptr;
};

}  // namespace

template <class T>
Workers<T> quadratic_knots_workers(bool uniform) {
  return workers_of<QuadraticKnots, T>(uniform);
}

template Workers<float> quadratic_knots_workers(bool);
template Workers<double> quadratic_knots_workers(bool);

}  // namespace zeb::fit
