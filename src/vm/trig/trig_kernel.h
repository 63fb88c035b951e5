// What the kernels of Sin, Cos, Tan and SinCos have in common: a quick path up to a limit, another
// for the finite arguments beyond it, and one treatment of infinities and NaNs.
#pragma once

#include "vm/frame/frame.h"
#include "vm/trig/reduce.h"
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

// Marks the lanes beyond the limit. The comparison is what raises the invalid flag for a quiet NaN.
template <auto kModerate, auto kLimit, class T = Scalar<decltype(kLimit)>>
struct ModerateKernel : Kernel<T> {
  // Four registers side by side hide the latency of the polynomial chains. The double paths that
  // reduce to a node of the table run out of registers beyond two.
  static constexpr int kBlock =
      (std::same_as<T, double> && kLimit == kNodeReductionLimit ? 2 : 4) * kLanes<T>;

  static auto compute(Vec<T> x) {
    using Results = decltype(as_results(kModerate(x)));
    return Lanes<Results>{as_results(kModerate(x)), beyond_limit(x)};
  }

  static Mask<Vec<T>> beyond_limit(Vec<T> x) { return ~less_equal(abs(x), kLimit); }
};

}  // namespace trig_detail

// kModerate serves |x| <= kLimit and kLarge the rest; both compute a register, or a SineCosine.
template <auto kModerate, auto kLimit, auto kLarge, class T = Scalar<decltype(kLimit)>>
struct TrigKernel : trig_detail::ModerateKernel<kModerate, kLimit> {
  [[gnu::noinline, gnu::flatten]] static auto compute_in_full(Vec<T> x) {
    auto lanes = TrigKernel::compute(x);
    if (!any(lanes.special_lanes)) return lanes;
    lanes.value = trig_detail::with_large_lanes<kLarge>(x, lanes.special_lanes, lanes.value);
    lanes.special_lanes = not_finite(x);
    return lanes;
  }

  // The quick path has raised its flags in the first pass. Where every lane is beyond the limit,
  // running it again would only be thrown away. Out of line for the loops; in line where a slice is
  // made again out of its loop, whose registers then overlap their reductions, and share their
  // constants, rather than going through a call each.
  [[gnu::noinline, gnu::flatten]] static auto second_pass(Vec<T> x) {
    return second_pass_in_line(x);
  }

  [[gnu::always_inline]] static auto second_pass_in_line(Vec<T> x) {
    using Computed = decltype(TrigKernel::compute(x));
    if (all(TrigKernel::beyond_limit(x))) {
      return Computed{trig_detail::as_results(kLarge(x)), not_finite(x)};
    }
    return compute_in_full(x);
  }

  static ArqStatus special(T x, auto&... results) { return trig_of_non_finite(x, results...); }
};

// The same with a special routine for large arguments, as the double EP kernels have.
template <auto kModerate, double kLimit, auto kScalar>
struct TrigKernelWithScalar : trig_detail::ModerateKernel<kModerate, kLimit> {
  static ArqStatus special(double x, double& result) {
    if (!is_finite(x)) return trig_of_non_finite(x, result);
    result = kScalar(x);
    return ARQ_OK;
  }

  static ArqStatus special(double x, double& sin, double& cos) {
    if (!is_finite(x)) return trig_of_non_finite(x, sin, cos);
    const SineCosine<double> results = kScalar(x);
    sin = results.sin;
    cos = results.cos;
    return ARQ_OK;
  }
};

}  // namespace zeb::vm
