// How a pair of limits becomes an integral, whatever the kind of spline: the part of the first
// piece, the whole pieces in between, and the part of the last.
//
// A kind is a class template over a Route, made from the Integrand. It offers
//
//   piece(cell, s)            the piece of a limit
//   interior(span)            the span, clipped to the partition
//   use_function(f)           whose integrals the following are:
//   within(j, from, to)       inside piece j
//   within_signed(j, l, r)    the same for limits that have not been put in order
//   head(j, s)                from s to the end of piece j
//   add_run(sum, run)         sum plus whole pieces
//   add_tail(sum, j, s)       sum plus piece j from its start to s
//   right_part(from, to)      right of the partition
#pragma once

#include <algorithm>

#include "fit/integrate/runs.h"
#include "fit/integrate/workers.h"
#include "simd/lanes.h"

namespace zeb::fit {

// What the arithmetic of a kind depends on.
template <class T, bool kIsUniform, bool kHasCallbacks>
struct Route {
  using Element = T;
  static constexpr bool kUniform = kIsUniform;
  static constexpr bool kCallbacks = kHasCallbacks;
  // Where the kinds make the most of the pieces' equal widths.
  static constexpr bool kPlainUniform = kUniform && !kCallbacks;

  static T point(const Partition<T>& x, i64 j) { return kUniform ? T(j) * x.h + x.a : x.x[j]; }
  static T width(const Partition<T>& x, i64 j) { return kUniform ? x.h : x.x[j + 1] - x.x[j]; }
};

// An interval, with the pieces of its ends.
template <class T>
struct Span {
  T lo, hi;
  i64 first, last;

  Span clipped(T from, T to) const { return {std::max(lo, from), std::min(hi, to), first, last}; }
};

template <class T>
struct OrderedPair {
  OrderedPair(const Pairs<T>& pairs, i64 p)
      : lo(pairs.llim[p]), hi(pairs.rlim[p]), lo_cell(pairs.lcell[p]), hi_cell(pairs.rcell[p]) {
    if (hi < lo) {
      std::swap(lo, hi);
      std::swap(lo_cell, hi_cell);
      sign = -1;
    }
    // A caller's search may put equal limits on either side of a point.
    hi_cell = std::max(hi_cell, lo_cell);
  }

  // Equal limits lie in one piece, whatever cells they were given: on a point, the offsets of one
  // limit in the pieces on either side of it need not round to a width and to 0.
  Span<T> span(const auto& kind) const {
    const i64 first = kind.piece(lo_cell, lo);
    return {lo, hi, first, lo == hi ? first : std::max(first, kind.piece(hi_cell, hi))};
  }

  T lo, hi;
  i64 lo_cell, hi_cell;
  T sign = 1;
};

// The rest of a span of several pieces, added to a sum that holds its head.
template <class T>
T add_rest(const auto& kind, T sum, const Span<T>& span) {
  return kind.add_tail(kind.add_run(sum, ascending(span.first + 1, span.last)), span.last, span.hi);
}

template <class T>
T integral(const auto& kind, const Span<T>& span) {
  if (span.first == span.last) return kind.within(span.first, span.lo, span.hi);
  return add_rest(kind, kind.head(span.first, span.lo), span);
}

// Lets the pieces, and not the limits, decide the direction.
template <class T>
T unordered_integral(const auto& kind, const Pairs<T>& pairs, i64 p) {
  const T l = pairs.llim[p], r = pairs.rlim[p];
  const i64 left = kind.piece(pairs.lcell[p], l), right = kind.piece(pairs.rcell[p], r);
  if (left == right || l == r) return kind.within_signed(left, l, r);
  const T upward =
      integral(kind, left < right ? Span<T>{l, r, left, right} : Span<T>{r, l, right, left});
  return left < right ? upward : -upward;
}

template <class Kind, class T>
void integrate_whole(const Integrand<T>& integrand, const Pairs<T>& pairs, i64 function, T* out) {
  Kind kind(integrand);
  kind.use_function(function);
  for (i64 p = 0; p < pairs.n; ++p) {
    const OrderedPair pair(pairs, p);
    if constexpr (requires { &Kind::cached_integral; }) {
      if (integrand.cache) {
        out[p] = pair.sign * kind.cached_integral(pair.span(kind), *integrand.cache, function);
        continue;
      }
    }
    if constexpr (Kind::kUniform) {
      out[p] = pair.sign * integral(kind, pair.span(kind));
    } else {
      out[p] = unordered_integral(kind, pairs, p);
    }
  }
}

// The integrals of all functions over one pair after another, in up to three parts each.
template <class Kind, class T>
class RegionIntegrator {
 public:
  RegionIntegrator(const Integrand<T>& integrand, T* answers)
      : integrand_(integrand), kind_(integrand), ny_(integrand.task->ny), answers_(answers) {}

  DFStatus status() const { return status_; }

  void integrate(const OrderedPair<T>& pair, T* row) {
    std::fill_n(row, ny_, T(0));
    // Cells from the caller may put equal limits in any region, and so make parts of other lengths.
    if (pair.lo == pair.hi) return;
    if (pair.lo_cell == 0) add_left(pair, row);
    if (status_ >= 0 && pair.hi_cell == integrand_.partition.nx) add_right(pair, row);
    if (status_ >= 0 && pair.lo_cell < integrand_.partition.nx && pair.hi_cell > 0)
      add_interior(pair, row);
    for (i64 f = 0; f < ny_; ++f) row[f] *= pair.sign;
  }

 private:
  struct Part {
    i64 lcell;
    T llim;
    i64 rcell;
    T rlim;
  };

  void add_left(const OrderedPair<T>& pair, T* row) {
    const T to = std::min(pair.hi, integrand_.partition.a);
    add(integrand_.callbacks.le, {0, pair.lo, 0, to}, row,
        [&](T sum) { return sum + kind_.within(0, pair.lo, to); });
  }

  void add_right(const OrderedPair<T>& pair, T* row) {
    const Partition<T>& x = integrand_.partition;
    const T from = std::max(pair.lo, x.point(x.nx - 1));
    add(integrand_.callbacks.re, {x.nx, from, x.nx, pair.hi}, row,
        [&](T sum) { return sum + kind_.right_part(from, pair.hi); });
  }

  void add_interior(const OrderedPair<T>& pair, T* row) {
    const Span<T> span = kind_.interior(pair.span(kind_));
    add(integrand_.callbacks.i, {pair.lo_cell, span.lo, pair.hi_cell, span.hi}, row, [&](T sum) {
      if (span.first == span.last) return sum + kind_.within(span.first, span.lo, span.hi);
      return add_rest(kind_, sum + kind_.head(span.first, span.lo), span);
    });
  }

  void add(Callback<DFIntegrateCallback<T>> callback, Part part, T* row, auto add_spline) {
    if (callback) {
      i64 n = 1;
      status_ = callback.function(&n, &part.lcell, &part.llim, &part.rcell, &part.rlim, answers_,
                                  callback.params, nullptr);
      for (i64 f = 0; f < ny_; ++f) row[f] += answers_[f];
    } else if (integrand_.row_status != FIT_OK) {
      status_ = integrand_.row_status;
    } else {
      for (i64 f = 0; f < ny_; ++f) {
        kind_.use_function(f);
        row[f] = add_spline(row[f]);
      }
    }
  }

  const Integrand<T>& integrand_;
  Kind kind_;
  i64 ny_;
  T* answers_;
  DFStatus status_ = FIT_OK;
};

template <class Kind, class T>
DFStatus integrate_by_region(const Integrand<T>& integrand, const Pairs<T>& pairs, T* work) {
  const i64 ny = integrand.task->ny;
  std::fill_n(work, ny, T(0));
  RegionIntegrator<Kind, T> integrator(integrand, work);
  for (i64 p = 0; p < pairs.n && integrator.status() >= 0; ++p) {
    integrator.integrate(OrderedPair(pairs, p), work + ny * (1 + p));
  }
  return integrator.status();
}

template <template <class> class Kind, class T>
Workers<T> workers_of(bool uniform) {
  if (uniform) {
    return {integrate_whole<Kind<Route<T, true, false>>>,
            integrate_by_region<Kind<Route<T, true, true>>>};
  }
  return {integrate_whole<Kind<Route<T, false, false>>>,
          integrate_by_region<Kind<Route<T, false, true>>>};
}

}  // namespace zeb::fit
