// Integrals of cubic splines.
#include "fit/integrate/polynomial.h"
#include "simd/polynomial.h"

namespace zeb::fit {
namespace {

// Integrates cubic pieces: antiderivative() serves a limit inside a cell, whole() a full cell, and
// add_run() a run of full cells, whose order of summation depends on the precision and the route.
template <class Route>
struct Cubic : PolynomialKind<Cubic<Route>, Route> {
  using T = typename Route::Element;
  using Base = PolynomialKind<Cubic, Route>;
  using Base::add_whole, Base::Base, Base::row_, Base::x_;

  T antiderivative(i64 j, T t) const {
    const T* c = row_ + 4 * j;
    // The factor t outside the polynomial makes the integral 0 at the cell's left point.
    return t * horner(t, c[3] * QUARTER<T>, c[2] * THIRD<T>, c[1] * HALF<T>, c[0]);
  }

  T whole(i64 j) const {
    if constexpr (!Route::kPlainUniform) return Base::whole(j);
    // Weights worked out once for the common width replace the evaluation, unless they are
    // unusable.
    if (!weights.usable) return Base::whole(j);
    const T* c = row_ + 4 * j;
    return ((c[3] * weights.H4 + c[2] * weights.H3) + c[1] * weights.H2) + c[0] * x_.h;
  }

  T add_run(T sum, PieceRun<1> run) const {
    if constexpr (kIsFloat<T> || (Route::kUniform && Route::kCallbacks))
      return add_one_by_one(sum, run, add_whole());
    if constexpr (Route::kUniform) sum = add_blocks<8, 4>(sum, run, add_whole());
    return add_grouped<2, 2>(sum, run, add_whole());
  }

  // Needs x_.h, which is ready because the base is constructed before this member.
  const StepWeights<T> weights{x_.h, FIT_ORDER_CUBIC};
};

}  // namespace

template <class T>
Workers<T> cubic_workers(bool uniform) {
  return workers_of<Cubic, T>(uniform);
}

template Workers<float> cubic_workers(bool);
template Workers<double> cubic_workers(bool);

}  // namespace zeb::fit
