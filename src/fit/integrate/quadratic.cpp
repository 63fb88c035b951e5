// Integrals of quadratic splines with one piece on each cell.
#include "fit/integrate/polynomial.h"
#include "simd/polynomial.h"

namespace zeb::fit {
namespace {

template <class Route>
struct Quadratic : PolynomialKind<Quadratic<Route>, Route> {
  using T = typename Route::Element;
  using Base = PolynomialKind<Quadratic, Route>;
  using Base::Base, Base::end_offset, Base::offset, Base::row_, Base::width, Base::x_;

  // In float, whole pieces are mostly added in double.
  static constexpr bool kWidened = kIsFloat<T> && !Route::kPlainUniform;

  // Integrates c[0] + c[1]·t + c[2]·t² term by term, with one factor t taken out.
  T antiderivative(i64 j, T t) const {
    const T* c = row_ + 3 * j;
    return t * horner(t, c[2] * THIRD<T>, c[1] * HALF<T>, c[0]);
  }

  // Replaces the base's difference of two antiderivatives, which cancels digits when u and v are
  // close. For c = {0, 0, 3}, u = 1 and v = 2 it gives 1 · (9 - 2) = 7, the same as 8 - 1.
  T between(i64 j, T u, T v) const { return quadratic_between(row_ + 3 * j, u, v); }

  T whole(i64 j) const {
    if constexpr (!Route::kPlainUniform) return Base::whole(j);
    // In float, a step of 1e-13 leaves H2 normal but makes H3 about 3e-40, which is subnormal, so
    // the powers of the offset are used instead.
    if (!weights.usable) return Base::whole(j);
    const T* c = row_ + 3 * j;
    return (c[2] * weights.H3 + c[1] * weights.H2) + c[0] * x_.h;
  }

  // sum + antiderivative(j, t), rounded to float once at the end.
  T add_widened(T sum, i64 j, T t) const {
    const T* c = row_ + 3 * j;
    // This right side is still evaluated in T; the arithmetic becomes double from the next line
    // on.
    const double low_terms = c[0] + c[1] * HALF<T> * t;
    return T(sum + t * (low_terms + double(c[2] * THIRD<T>) * (t * t)));
  }

  auto add_whole() const {
    return
        [this](T sum, i64 j) { return kWidened ? add_widened(sum, j, width(j)) : sum + whole(j); };
  }

  // In double, pieces that are added in pairs on a general partition have a form of their own.
  auto add_paired() const {
    return [this](T sum, i64 j) {
      if constexpr (kIsFloat<T> || Route::kUniform) return add_whole()(sum, j);
      const T* c = row_ + 3 * j;
      const T w = width(j);
      return sum + w * ((c[0] + c[1] * HALF<T> * w) + c[2] * THIRD<T> * w * w);
    };
  }

  // add_blocks takes the run by reference and advances it, so each stage starts where the last one
  // stopped. In double on a plain uniform partition, 23 pieces go as two blocks of 8, three pairs
  // and one single piece.
  T add_run(T sum, PieceRun<1> run) const {
    if constexpr (Route::kUniform && (kIsFloat<T> || Route::kCallbacks))
      return add_beside_cache(sum, run);
    if constexpr (Route::kUniform) sum = add_blocks<8, 4>(sum, run, add_whole());
    sum = add_blocks<2, 2>(sum, run, add_paired());
    return add_one_by_one(sum, run, add_whole());
  }

  // InOrder accepts exactly four sums, so it ties the second grouping number to 4.
  T add_beside_cache(T sum, auto run) const {
    if constexpr (kIsFloat<T> && Route::kPlainUniform)
      return add_grouped<4, 4, InOrder>(sum, run, add_whole());
    return add_one_by_one(sum, run, add_whole());
  }

  T add_tail(T sum, i64 j, T s) const {
    if constexpr (kWidened && Route::kCallbacks) return add_widened(sum, j, offset(j, s));
    return Base::add_tail(sum, j, s);
  }

  // Subtracts the stretch from t to the piece's end as one factored integral, where the base takes
  // off the whole piece and adds the part before t back.
  T take_off_end(T sum, i64 j, T t) const { return sum - between(j, t, end_offset(j)); }

  const StepWeights<T> weights{x_.h, FIT_ORDER_QUADRATIC};
};

}  // namespace

template <class T>
Workers<T> quadratic_workers(bool uniform) {
  return workers_of<Quadratic, T>(uniform);
}

template Workers<float> quadratic_workers(bool);
template Workers<double> quadratic_workers(bool);

}  // namespace zeb::fit
