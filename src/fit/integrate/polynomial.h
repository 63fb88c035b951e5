// The kinds of spline with one polynomial on each cell, in powers of the offset t from its left
// point. A derived class gives the mathematics:
//
//   antiderivative(j, t)   the integral of piece j from offset 0 to t
//   add_run(sum, run)      sum plus whole pieces
//
// and replaces those members of this class for which it has a form of its own.
#pragma once

#include <cmath>
#include <cstdlib>

#include "fit/integrate/kind_workers.h"

namespace zeb::fit {

// The antiderivatives of fixed order multiply by these and never divide.
template <class T>
inline constexpr T HALF = 0.5;
template <class T>
inline constexpr T THIRD = by_precision<T>(0x1.555556p-2f, 0x1.5555555555555p-2);
template <class T>
inline constexpr T QUARTER = 0.25;

// The integral of c[0] + c[1]·t + c[2]·t² from u to v, with v - u factored out.
template <class T>
T quadratic_between(const T* c, T u, T v) {
  const T s = u + v;
  return (v - u) * (c[0] + c[1] * HALF<T> * s + c[2] * THIRD<T> * (s * s - u * v));
}

// The integrals of t, t² and t³ from 0 to h, of which a kind of the given order uses the first
// order - 1. Cells can be so wide or so narrow that one of those leaves the normal numbers while
// every integral is in range: the weights are then unusable, and whole cells are integrated as
// parts of cells are, in powers of the offset.
template <class T>
struct StepWeights {
  StepWeights(T h, i64 order)
      : H2((h * h) * HALF<T>),
        H3((h * (h * h)) * THIRD<T>),
        H4(((h * h) * (h * h)) * QUARTER<T>),
        usable(std::isnormal(H2) && (order < 3 || std::isnormal(H3)) &&
               (order < 4 || std::isnormal(H4))) {}

  T H2, H3, H4;
  bool usable;
};

template <class Derived, class Route>
class PolynomialKind : public Route {
  using T = typename Route::Element;

 public:
  explicit PolynomialKind(const Integrand<T>& integrand)
      : task_(integrand.task), x_(integrand.partition) {}

  i64 piece(i64 cell, T) const { return x_.piece(cell); }

  Span<T> interior(const Span<T>& span) const {
    return span.clipped(Route::point(x_, span.first), Route::point(x_, span.last + 1));
  }

  void use_function(i64 function) { row_ = task_.coefficients(function); }

  // An empty part is 0 even where the powers of its offset overflow.
  T within(i64 j, T from, T to) const {
    return from == to ? T(0) : self().between(j, offset(j, from), offset(j, to));
  }
  T within_signed(i64 j, T l, T r) const { return within(j, l, r); }
  T head(i64 j, T s) const { return self().between(j, offset(j, s), end_offset(j)); }
  T add_tail(T sum, i64 j, T s) const { return sum + self().antiderivative(j, offset(j, s)); }
  T right_part(T from, T to) const { return within(x_.nx - 2, from, to); }

  // Starts from a cached integral if that leaves fewer pieces to add or take away.
  T cached_integral(const Span<T>& span, const CachedIntegrals<T>& cache, i64 function) const {
    const auto [lo, hi, first, last] = span;
    if (first == last) return within(first, lo, hi);
    if (first < cache.outer_from && last >= cache.outer_to) {
      return go_on(up_to(cache.outer_from, span) + cache.outer(function), cache.outer_to, span);
    }
    const bool covers_inner = first < cache.inner_from && last >= cache.inner_to;
    const i64 distance = std::abs(first - cache.inner_from) + std::abs(last - cache.inner_to);
    if (covers_inner || distance <= cache.inner_to - cache.inner_from) {
      return go_on(up_to(cache.inner_from, span) + cache.inner(function), cache.inner_to, span);
    }
    return integral(self(), span);
  }

 protected:
  // Whether offsets on a uniform partition are measured from its start before the steps come off.
  static constexpr bool kStartFirst = !Route::kCallbacks;

  T offset(i64 j, T s) const {
    if constexpr (!Route::kUniform) return s - x_.x[j];
    return Derived::kStartFirst ? (s - x_.a) - T(j) * x_.h : (s - T(j) * x_.h) - x_.a;
  }

  // The offset of the piece's right end, where a pair's limit lies in that piece.
  T end_offset(i64 j) const {
    if constexpr (!Route::kUniform || Derived::kStartFirst) return width(j);
    return ((T(j + 1) * x_.h - T(j) * x_.h) + x_.a) - x_.a;
  }

  T width(i64 j) const { return Route::width(x_, j); }

  T between(i64 j, T u, T v) const {
    return self().antiderivative(j, v) - self().antiderivative(j, u);
  }

  T whole(i64 j) const { return self().antiderivative(j, width(j)); }

  // What the functions of runs.h add with.
  auto add_whole() const {
    return [this](T sum, i64 j) { return sum + self().whole(j); };
  }

  // Whole pieces next to a cached integral.
  T add_beside_cache(T sum, auto run) const { return add_one_by_one(sum, run, self().add_whole()); }

  // sum less piece j from offset t to its end.
  T take_off_end(T sum, i64 j, T t) const {
    return (sum - self().antiderivative(j, end_offset(j))) + self().antiderivative(j, t);
  }

  const Task<T> task_;
  const Partition<T> x_;
  const T* row_ = nullptr;

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  // From the span's lower limit to a point, on either side of it.
  T up_to(i64 point, const Span<T>& span) const {
    const i64 j = span.first;
    if (j < point) return self().add_beside_cache(head(j, span.lo), ascending(j + 1, point));
    const T part = self().antiderivative(j, offset(j, span.lo));
    return -self().add_beside_cache(part, descending(j - 1, point - 1));
  }

  // Continues a sum that ends at a point to the span's upper limit, on either side of it.
  T go_on(T sum, i64 point, const Span<T>& span) const {
    const i64 j = span.last;
    if (j >= point) return add_tail(self().add_beside_cache(sum, ascending(point, j)), j, span.hi);
    const T excess = self().add_beside_cache(T(0), descending(point - 1, j));
    return self().take_off_end(sum - excess, j, offset(j, span.hi));
  }
};

}  // namespace zeb::fit
