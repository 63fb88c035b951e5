// What the kernels of Sin, Cos, Tan and SinCos have in common: a quick path up to a limit, another
// for the finite arguments beyond it, and one treatment of infinities and NaNs.
#pragma once

#include <tuple>

#include "vm/frame/frame.h"
#include "vm/trig/sincos_table.h"

namespace zeb::vm {

// For an x that is not finite. An infinity gives the default NaN; a NaN keeps its payload.
template <class T>
ArqStatus trig_of_non_finite(T x, std::same_as<T> auto&... results) {
  const T nan = is_infinite(x) ? x * 0 : x * x;
  ((results = nan), ...);
  return is_infinite(x) ? ARQ_DOMAIN_ERROR : ARQ_OK;
}

namespace trig_detail {

template <RealVector V>
V as_results(V value) {
  return value;
}

template <RealVector V>
Pair<V> as_results(SineCosine<V> value) {
  return {value.sin, value.cos};
}

// Out of line, so that the accuracies of a function share one copy.
template <auto kLarge, RealVector V, class Results>
[[gnu::noinline, gnu::flatten]] Results with_large_lanes(V x, Mask<V> large, Results others) {
  const Results results = as_results(kLarge(x));
  if constexpr (RealVector<Results>) {
    return select(large, results, others);
  } else {
    return {select(large, results.first, others.first),
            select(large, results.second, others.second)};
  }
}

}  // namespace trig_detail

// kModerate serves |x| <= kLimit and kLarge the rest; both compute a register, or a SineCosine.
// The test for the limit is what raises the invalid flag for a quiet NaN.
template <auto kModerate, auto kLimit, auto kLarge, class T = Scalar<decltype(kLimit)>>
struct TrigKernel : Kernel<T> {
  static auto compute(Vec<T> x) {
    const auto results = trig_detail::as_results(kModerate(x));
    using Computed = Lanes<std::remove_const_t<decltype(results)>>;
    const auto moderate = less_equal(abs(x), kLimit);
    if (all(moderate)) [[likely]]
      return Computed{results, {}};
    return Computed{trig_detail::with_large_lanes<kLarge>(x, ~moderate, results), not_finite(x)};
  }

  static ArqStatus special(T x, auto&... results) { return trig_of_non_finite(x, results...); }
};

// The same with a scalar routine for large arguments, as the double EP kernels have.
template <auto kModerate, double kLimit, auto kScalar>
struct TrigKernelWithScalar : Kernel<double> {
  static auto compute(f64x2 x) {
    using Results = decltype(trig_detail::as_results(kModerate(x)));
    return Lanes<Results>{trig_detail::as_results(kModerate(x)), ~less_equal(abs(x), kLimit)};
  }

  static ArqStatus special(double x, auto&... results) {
    if (!is_finite(x)) return trig_of_non_finite(x, results...);
    if constexpr (sizeof...(results) == 1) {
      std::tie(results...) = std::tuple(kScalar(x));
    } else {
      const auto [sin, cos] = kScalar(x);
      std::tie(results...) = std::tuple(sin, cos);
    }
    return ARQ_OK;
  }
};

}  // namespace zeb::vm
