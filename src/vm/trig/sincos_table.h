// Sine and cosine from the tables of nodes, to a little over half an ulp:
//   sin(T + r) = sin T + r·cos T + (sin r - r)·cos T + (cos r - 1)·sin T.
// The first two terms are added with their rounding errors kept. The cosine is the sine a quarter
// turn further on.
#pragma once

#include "simd/gather.h"
#include "simd/polynomial.h"
#include "vm/tables/sincos.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {

template <class V>
struct SineCosine {
  V sin, cos;
};

// A row of a table, or one row in each lane.
template <class V>
struct SinCosNode {
  V sin_hi, sin_lo, cos_lead, cos_tail;
};

inline SinCosNode<f32x4> sincos_node(u32x4 node) {
  const auto [cos_tail, sin_hi, sin_lo, cos_lead] =
      gather(zeb_arq_kernel_sSinCosTable, node % kNodesPerTurn<float>);
  return {sin_hi, sin_lo, cos_lead, cos_tail};
}

inline SinCosNode<f64x2> sincos_node(u64x2 node) {
  const auto [cos_tail, cos_lead, sin_hi, sin_lo] =
      gather(zeb_arq_kernel_dSinCos_Table512, node % kNodesPerTurn<double>);
  return {sin_hi, sin_lo, cos_lead, cos_tail};
}

// A remainder with the polynomials that both the sine and the cosine need.
template <class V>
struct Remainder {
  V hi, lo;
  V sin_rest, cos_rest;  // sin hi - hi, cos hi - 1
};

// For |r| <= π/256.
inline Remainder<f32x4> expand_remainder(HiLo<f32x4> r) {
  const f32x4 z = r.hi * r.hi;
  return {r.hi, r.lo, (horner(z, 0x1.1110b8p-7f, -0x1.555556p-3f) * z) * r.hi,
          horner(z, 0x1.5554f8p-5f, -0.5f) * z};
}

// For |r| <= π/512.
inline Remainder<f64x2> expand_remainder(HiLo<f64x2> r) {
  const f64x2 z = r.hi * r.hi;
  return {r.hi, r.lo, (horner(z, 0x1.1110fabb3551cp-7, -0x1.5555555554448p-3) * z) * r.hi,
          horner(z, -0x1.6c16ab163b2d7p-10, 0x1.5555555554ccfp-5, -0.5) * z};
}

// The terms of sin(T + r). Callers differ in the order in which they add the five small ones.
template <class V>
struct SineTerms {
  V head;                    // sin_hi + r·cos_lead + r·cos_tail
  V lead_error, tail_error;  // of these two additions
  V low;                     // from the low parts of sin T and of r
  V sin_term, cos_term;      // from sin r - r and from cos r - 1
};

template <Real V>
SineTerms<V> sine_terms(const SinCosNode<V>& node, const Remainder<V>& r) {
  const auto [partial, lead_error] = fast_two_sum(node.sin_hi, r.hi * node.cos_lead);
  const auto [head, tail_error] = fast_two_sum(partial, r.hi * node.cos_tail);
  const V cos = node.cos_tail + node.cos_lead;
  const V slope = cos - r.hi * node.sin_hi;  // cos(T + r), to first order
  return {head,
          lead_error,
          tail_error,
          node.sin_lo + r.lo * slope,
          r.sin_rest * (kIsFloat<V> ? slope : cos),
          r.cos_rest * node.sin_hi};
}

// ---- One result, summed as Sin and Cos do ----

inline f32x4 sin_from_table(const NodeAngle<f32x4>& angle) {
  const auto t = sine_terms(sincos_node(angle.node), expand_remainder(angle.r));
  return t.head + ((t.low + t.cos_term) + ((t.lead_error + t.tail_error) + t.sin_term));
}

inline f64x2 sin_from_table(const NodeAngle<f64x2>& angle) {
  const auto t = sine_terms(sincos_node(angle.node), expand_remainder(angle.r));
  return t.head + ((((t.lead_error + t.tail_error) + t.sin_term) + t.cos_term) + t.low);
}

template <RealVector V>
V cos_from_table(const NodeAngle<V>& angle) {
  return sin_from_table(NodeAngle<V>{angle.node + kNodesPerTurn<V> / 4, angle.r});
}

// ---- Both results, summed as SinCos does ----

inline f32x4 zeb_arq_kernel_sSinCosEvalRow(u32x4 node, const Remainder<f32x4>& r) {
  const auto t = sine_terms(sincos_node(node), r);
  return t.head + ((t.lead_error + t.tail_error) + ((t.low + t.cos_term) + t.sin_term));
}

inline f64x2 zeb_arq_kernel_dSinCosEvalRow(u64x2 node, const Remainder<f64x2>& r) {
  const auto t = sine_terms(sincos_node(node), r);
  return t.head + (t.lead_error + (((t.low + t.sin_term) + t.tail_error) + t.cos_term));
}

template <RealVector V>
SineCosine<V> sincos_from_table(const NodeAngle<V>& angle) {
  constexpr auto kEvalRow =
      by_precision<V>(zeb_arq_kernel_sSinCosEvalRow, zeb_arq_kernel_dSinCosEvalRow);
  const Remainder<V> r = expand_remainder(angle.r);
  return {kEvalRow(angle.node, r), kEvalRow(angle.node + kNodesPerTurn<V> / 4, r)};
}

}  // namespace zeb::vm
