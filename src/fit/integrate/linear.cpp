// Integrals of linear splines.
#include "fit/integrate/polynomial.h"

namespace zeb::fit {
namespace {

// Eight sums as four registers of two lanes: neighbouring registers first, the lanes last.
struct ByNeighbours {
  // With two lanes to a register, the even indices are lane 0 and the odd ones lane 1, so each
  // lane is reduced separately and the two lane totals meet in the last addition.
  double operator()(const std::array<double, 8>& s) const {
    return ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7]));
  }
};

template <class Route>
struct Linear : PolynomialKind<Linear<Route>, Route> {
  using T = typename Route::Element;
  using Base = PolynomialKind<Linear, Route>;
  using Base::add_whole, Base::Base, Base::row_, Base::x_;

  T antiderivative(i64 j, T t) const {
    const T* c = row_ + 2 * j;
    return t * (c[0] + c[1] * HALF<T> * t);
  }

  // Other routes, and steps whose weights are not normal numbers, go through the antiderivative.
  // In float, a step of 1e-20 makes H2 about 5e-41, which is subnormal and would lose digits.
  T whole(i64 j) const {
    if constexpr (!Route::kPlainUniform) return Base::whole(j);
    if (!weights.usable) return Base::whole(j);
    const T* c = row_ + 2 * j;
    return c[1] * weights.H2 + c[0] * x_.h;
  }

  // Regrouping changes the last bits of the result. Blocks of 8 split a run of 19 into two blocks
  // and 3 pieces added singly.
  T add_run(T sum, PieceRun<1> run) const {
    if constexpr (Route::kUniform && Route::kCallbacks) {
      return add_one_by_one(sum, run, add_whole());
    } else if constexpr (kIsFloat<T>) {
      return add_grouped<8, 8>(sum, run, add_whole());
    } else if constexpr (Route::kUniform) {
      return add_grouped<8, 8, ByNeighbours>(sum, run, add_whole());
    } else {
      return add_grouped<8, 4>(sum, run, add_whole());
    }
  }

  T add_beside_cache(T sum, auto run) const {
    if constexpr (!Route::kUniform) {
      return add_one_by_one(sum, run, add_whole());
    } else if constexpr (kIsFloat<T>) {
      return add_grouped<2, 2>(sum, run, add_whole());
    } else {
      return add_grouped<4, 4, InOrder>(sum, run, add_whole());
    }
  }

  // The base class is constructed first, so x_.h is already set here.
  const StepWeights<T> weights{x_.h, FIT_ORDER_LINEAR};
};

}  // namespace

template <class T>
Workers<T> linear_workers(bool uniform) {
  return workers_of<Linear, T>(uniform);
}

// The template is defined only in this source file, so other files can link to just these two
// instantiations.
template Workers<float> linear_workers(bool);
template Workers<double> linear_workers(bool);

}  // namespace zeb::fit
