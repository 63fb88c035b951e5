// Logarithms of one element, for the arguments that are not positive and normal.
#pragma once

#include "simd/flags.h"
#include "simd/polynomial.h"
#include "vm/explog/normalized.h"
#include "vm/tables/ln_node_table64.h"
#include "zeb/vm.h"

namespace zeb::vm {

// A logarithm of any x, with its status, given one for positive finite arguments. In flush mode a
// subnormal compares as zero.
template <class T>
ArqStatus checked_log(T x, T& result, T (&log)(T)) {
  if (is_nan(x) || x == kInfinity<T>) {
    result = x * x;
    return ARQ_OK;
  }
  if (x > 0) {
    result = log(x);
    return ARQ_OK;
  }
  if (x == 0) {
    result = raise_divide_by_zero<T>(-1);
    return ARQ_SINGULARITY;
  }
  result = raise_invalid<T>();
  return ARQ_DOMAIN_ERROR;
}

// coarse + u + u · excess, for a base whose table makes the slope at u = 0 nearly 1.
template <class T>
T sum_of_parts(HiLo<T> coarse, HiLo<T> u, T excess) {
  return (coarse.hi + u.hi) + (u.hi * excess + ((coarse.lo + excess * u.lo) + u.lo));
}

// The logarithm of a positive finite float to the base of a table of nodes {s · c, hi, lo}. With
// m · s · c = s + u, the series is log(1 + u / s) / u - 1.
float log_by_scaled_nodes(float x, const auto& table, HiLo<float> log_of_two, const auto& series) {
  const Normalized<float> parts(x);
  const auto [factor, log_hi, log_lo] = table[parts.node()];
  const auto [factor_hi, factor_lo] = split_by_mask(factor, 0xFFFFE000);
  const auto [m_hi, m_lo] = parts.split(0x1p13f);
  const float s = table[0][0];
  const HiLo<float> u{m_hi * factor_hi - s, m_lo * factor + factor_lo * m_hi};
  return sum_of_parts(parts.coarse_log(log_of_two, {log_hi, log_lo}), u,
                      horner(u.hi + u.lo, series));
}

// ln 2 with its first part on the grid of ln_node_table64.
inline constexpr HiLo<double> kLn2OnNodeGrid{0x1.62e42fefa38p-1, 0x1.ef35793c7673p-45};

// (ln(1 + u) - u) / u² for |u| <= 1/128.
template <Real V>
V ln_curvature(V u) {
  return horner(u, -0x1.000b405a2836dp-3, 0x1.249c02481059dp-3, -0x1.555555228b38fp-3,
                0x1.9999997b36c81p-3, -0x1.0000000000262p-2, 0x1.5555555555613p-2, -0.5);
}

// ln x = k ln 2 - ln c + ln(1 + u) with m · c = 1 + u, for a positive finite x, in two parts. The
// first is exact, a sum of multiples of 2^-42 below 2^10.
inline HiLo<double> ln_of_positive_in_parts(double x) {
  const Normalized<double> parts(x);
  const auto [c, ln_hi, ln_lo] = ln_node_table64[parts.node()];
  const auto [m_hi, m_lo] = parts.split(0x1p21);
  const double u_hi = m_hi * c - 1, u_lo = c * m_lo;  // both exact
  const double u = u_hi + u_lo;
  const auto [hi, lo] = parts.coarse_log(kLn2OnNodeGrid, {ln_hi, ln_lo});
  return {hi + u_hi, ln_curvature(u) * u * u + (lo + u_lo)};
}

inline double ln_of_positive(double x) {
  const auto [hi, lo] = ln_of_positive_in_parts(x);
  return hi + lo;
}

// ln x of any x, with its status.
inline ArqStatus scalar_ln(double x, double& result) {
  return checked_log(x, result, ln_of_positive);
}

}  // namespace zeb::vm
