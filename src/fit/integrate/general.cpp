// Integrals of splines of any order. With order 0 the callbacks supply every part.
#include "fit/integrate/polynomial.h"

namespace zeb::fit {
namespace {

// Integrates pieces whose number of coefficients is read from the task at run time, and adds the
// cells of a run one at a time.
template <class Route>
struct General : PolynomialKind<General<Route>, Route> {
  using T = typename Route::Element;
  using Base = PolynomialKind<General, Route>;
  using Base::add_whole, Base::Base, Base::row_, Base::task_;

  static constexpr bool kStartFirst = false;

  T antiderivative(i64 j, T t) const {
    const i64 order = task_->order;
    const T* c = row_ + order * j;
    T sum = 0;
    // Starts at the highest power. With c = {1, 2} and t = 3 the sum is 3, then (3 + 1) * 3 = 12.
    // Order 0 skips the loop and gives 0 without reading c.
    for (i64 k = order - 1; k >= 0; --k) sum = (sum + c[k] / T(k + 1)) * t;
    return sum;
  }

  T add_run(T sum, PieceRun<1> run) const { return add_one_by_one(sum, run, add_whole()); }
};

}  // namespace

template <class T>
Workers<T> general_workers(bool uniform) {
  return workers_of<General, T>(uniform);
}

template Workers<float> general_workers(bool);
template Workers<double> general_workers(bool);

}  // namespace zeb::fit
