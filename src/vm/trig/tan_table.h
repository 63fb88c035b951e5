// The tangent from the tables of nodes: tan(T + r) = w/(p - r) + a0 + a1·r + a2·r² + ..., where p
// is the distance from T to the pole and the weight w is 0 far from it. Every lane forms the pole
// term.
#pragma once

#include "simd/convert.h"
#include "simd/gather.h"
#include "vm/tables/tan.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {

// One row in each lane. a1_lead is a power of two, so that products with it are exact.
template <class V>
struct TanNode {
  V pole_hi, pole_lo, weight, a0_hi, a0_lo, a1_lead, a1_rest;
  V higher[by_precision<V>(3, 6)];  // a2, a3, ...
};

// The period is half a turn, so nodes that far apart share a row.
inline TanNode<f32x4> tan_node(u32x4 node) {
  return std::bit_cast<TanNode<f32x4>>(
      gather(zeb_arq_kernel_sTanTable, node % (kNodesPerTurn<float> / 2)));
}

inline TanNode<f64x2> tan_node(u64x2 node) {
  return std::bit_cast<TanNode<f64x2>>(
      gather(zeb_arq_kernel_dTan_Table256, node % (kNodesPerTurn<double> / 2)));
}

// a1_rest·r + a2·r² + ..., by Estrin's scheme.
template <RealVector V>
V tan_polynomial(const TanNode<V>& node, V r) {
  const auto& a = node.higher;
  const V z = r * r;
  V sum = (node.a1_rest + a[0] * r) + (a[1] + a[2] * r) * z;
  if constexpr (!kIsFloat<V>) sum += ((a[3] + a[4] * r) + a[5] * z) * (z * z);
  return r * sum;
}

// tan(T + r) without the low parts, given 1/(p - r).
inline f64x2 plain_tan_from_node(const TanNode<f64x2>& node, f64x2 r, f64x2 reciprocal) {
  return ((node.a0_hi + node.a1_lead * r) + node.weight * reciprocal) + tan_polynomial(node, r);
}

// About 1/x, short enough to multiply a head exactly.
inline f32x4 short_reciprocal(f32x4 x) {
  return keep_bits(reciprocal_estimate(x), kHeadMask<float>);
}
inline f64x2 short_reciprocal(f64x2 x) { return widen(reciprocal_estimate(narrow(x))).low; }

// How a reciprocal y is given its last factor, 1 + e²: as y + e²·y or as y·(1 + e²).
enum class Refinement { kSum, kProduct };

// 1/(p - r) without a division: the processor's estimate, and a correction to it.
template <Refinement kRefinement, RealVector V>
HiLo<V> pole_reciprocal(const TanNode<V>& node, HiLo<V> r) {
  const V distance = node.pole_hi - r.hi;
  const auto [head, tail] = split_by_mask(distance, kHeadMask<V>);
  const V rest = (((node.pole_hi - distance) - r.hi) - r.lo) + (node.pole_lo + tail);

  const V estimate = short_reciprocal(head);
  const V e = 1 - head * estimate;
  const V y = estimate * e + estimate;
  const V inverse = kRefinement == Refinement::kSum ? y + (e * e) * y : y * (1 + e * e);
  const V g = rest * inverse;
  return {estimate, inverse * (g * g - (g - e))};
}

// tan(T + r), with the rounding errors of the three leading terms kept until the last addition.
template <Refinement kRefinement, RealVector V>
V tan_from_node(const TanNode<V>& node, HiLo<V> r) {
  const HiLo<V> pole = pole_reciprocal<kRefinement>(node, r);
  const auto [linear, linear_error] = fast_two_sum(node.a0_hi, node.a1_lead * r.hi);
  const auto [head, pole_error] = fast_two_sum(node.weight * pole.hi, linear);
  const V low =
      ((node.weight * pole.lo + linear_error) + pole_error) + r.lo * (node.a1_lead + node.a1_rest);
  return head + ((node.a0_lo + low) + tan_polynomial(node, r.hi));
}

}  // namespace zeb::vm
