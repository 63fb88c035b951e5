// Integrals of step functions. Piece j is the stretch that has the value at point j: the cell to
// the left of that point if the steps are continuous from the left, else the cell to its right. The
// first and the last value go on for ever.
#include "fit/integrate/kind_workers.h"

namespace zeb::fit {
namespace {

template <class Route, bool kFromLeft>
class Steps : public Route {
  using T = typename Route::Element;

 public:
  explicit Steps(const Integrand<T>& integrand) : task_(integrand.task), x_(integrand.partition) {}

  i64 piece(i64 cell, T s) const {
    if (cell == 0) return 0;
    if (!kFromLeft || cell == x_.nx) return cell - 1;
    const bool ends_step = s == point(cell - 1) && s != point(x_.nx - 1);
    return cell - ends_step;
  }

  Span<T> interior(Span<T> span) const {
    if constexpr (kFromLeft) return span.clipped(x_.a, point(x_.nx - 1));
    span.last = std::min(span.last, x_.nx - 2);
    return span.clipped(point(span.first), point(span.last + 1));
  }

  void use_function(i64 function) { y_ = task_.values(function); }

  // An empty part is 0 even at an infinite limit or value.
  T within(i64 j, T from, T to) const { return from == to ? T(0) : (to - from) * y_[j]; }
  T within_signed(i64 j, T l, T r) const { return within(j, l - point(j), r - point(j)); }
  T right_part(T from, T to) const { return within(x_.nx - 1, from, to); }

  T head(i64 j, T s) const {
    const i64 end = start(j) + 1;
    return (Route::kPlainUniform ? T(end) * x_.h + (x_.a - s) : point(end) - s) * y_[j];
  }

  T add_tail(T sum, i64 j, T s) const {
    const T length = Route::kPlainUniform ? (s - x_.a) - T(start(j)) * x_.h : s - point(start(j));
    return Route::kCallbacks ? add_in_double(sum, j, length) : sum + length * y_[j];
  }

  T add_run(T sum, PieceRun<1> run) const {
    if (Route::kPlainUniform && !kIsFloat<T> && !task_.by_point()) {
      for (; run.count >= 2; run.count -= 2, run.next += 2)
        sum += (y_[run.next] + y_[run.next + 1]) * x_.h;
    }
    return add_one_by_one(sum, run, [this](T partial, i64 j) {
      return add_in_double(partial, j, Route::width(x_, start(j)));
    });
  }

 private:
  // The point at which piece j starts.
  static i64 start(i64 j) { return kFromLeft ? j - 1 : j; }

  T point(i64 j) const { return Route::point(x_, j); }
  T add_in_double(T sum, i64 j, T length) const { return T(sum + double(length) * y_[j]); }

  const Task<T> task_;
  const Partition<T> x_;
  Values<T> y_{};
};

template <class Route>
using StepwiseLeft = Steps<Route, true>;
template <class Route>
using StepwiseRight = Steps<Route, false>;

}  // namespace

template <class T>
Workers<T> stepwise_left_workers(bool uniform) {
  return workers_of<StepwiseLeft, T>(uniform);
}

template Workers<float> stepwise_left_workers(bool);
template Workers<double> stepwise_left_workers(bool);

template <class T>
Workers<T> stepwise_right_workers(bool uniform) {
  return workers_of<StepwiseRight, T>(uniform);
}

template Workers<float> stepwise_right_workers(bool);
template Workers<double> stepwise_right_workers(bool);

}  // namespace zeb::fit
