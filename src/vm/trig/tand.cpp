// Tand. Every accuracy reduces x, with its sign, to the nearest node of the tangent table. They
// differ in the low parts that they carry and in how they form the pole term 1/(p - r).
//
// Largest errors in ulp, and where the sweep found them:
//   sTand HA 0.52 at (0x1.1e3f2p+5)
//   sTand LA 1.59 at (0x1.663556p+6)
//   sTand EP 5.66 at (0x1.65988p+5)
//   dTand HA 0.66 at (0x1.ca537cfe99cd4p-1002)
//   dTand LA 3.48 at (0x1.d0001562ad022p+22)
//   dTand EP 26.6 bits at (-0x1.8414c00000006p+11)
#include "vm/trig/exact_kernel.h"
#include "vm/trig/exact_tan.h"

namespace zeb::vm {
namespace {

template <class V>
V tand_ha(V a, V x) {
  constexpr Refinement kRefinement = by_precision<V>(Refinement::kSum, Refinement::kProduct);
  const auto [node, r] = to_radians(nearest_node_in_degrees(or_sign(a, x)), kDegrees<V>);
  return with_zeros_and_poles(tan_from_node<kRefinement>(tan_node(node), r), node, r.hi, x);
}

// LA and EP round the remainder to one number of radians, and give that to one of the sums below.
template <auto kSum, class V>
V tand_rounded(V a, V x) {
  const auto [node, rest] = nearest_node_in_degrees(or_sign(a, x));
  const V r = rest * kDegrees<V>.radians;
  return with_zeros_and_poles(kSum(tan_node(node), r), node, r, x);
}

f32x4 float_la_sum(const TanNode<f32x4>& node, f32x4 r) {
  return tan_from_node<Refinement::kSum>(node, {r, f32x4{}});
}

// One Newton step on the processor's estimate.
f32x4 float_ep_sum(const TanNode<f32x4>& node, f32x4 r) {
  const f32x4 distance = node.pole_hi - r;
  const f32x4 estimate = reciprocal_estimate(distance), rough = node.weight * estimate;
  const f32x4 pole = rough + (1 - distance * estimate) * rough;
  return pole + ((node.a0_hi + node.a1_lead * r) + tan_polynomial(node, r));
}

f64x2 double_la_sum(const TanNode<f64x2>& node, f64x2 r) {
  return plain_tan_from_node(node, r, 1 / (node.pole_hi - r));
}

// Only up to the cubic term.
f64x2 double_ep_sum(const TanNode<f64x2>& node, f64x2 r) {
  const f64x2 pole = node.weight * (1 / (node.pole_hi - r));
  const f64x2 linear = node.a0_hi + (node.a1_lead + node.a1_rest) * r;
  return (linear + pole) + (r * r) * (node.higher[0] + node.higher[1] * r);
}

// For an x that is tiny or not finite.
template <class T>
ArqStatus tand_special(T x, T& result) {
  if (!is_finite(x)) return trig_of_non_finite(x, result);
  result = x * kDegrees<double>.radians;
  return ARQ_OK;
}

template <auto kMethod, class T>
using Tand = ShrinkingKernel<kMethod, kDegreeLimit<T>, fold_exponent<Vec<T>>, tand_special<T>,
                             kTinyDegrees<T>>;

using FloatLA = WithBlocks<Tand<tand_rounded<float_la_sum, f32x4>, float>, 16>;
using FloatHA = WithBlocks<Tand<tand_ha<f32x4>, float>, 8>;
using FloatEP = WithBlocks<Tand<tand_rounded<float_ep_sum, f32x4>, float>, 16>;

using DoubleLA = WithBlocks<Tand<tand_rounded<double_la_sum, f64x2>, double>, 8>;
using DoubleHA = WithBlocks<Tand<tand_ha<f64x2>, double>, 8, 4>;
using DoubleEP = WithBlocks<Tand<tand_rounded<double_ep_sum, f64x2>, double>, 8>;

}  // namespace

ZEB_VM_FUNCTION(s, Tand, FloatLA, FloatHA, FloatEP, 35.563f, 38.694f, 26.202f)
ZEB_VM_FUNCTION(d, Tand, DoubleLA, DoubleHA, DoubleEP, 45.312f, 69.265f, 33.964f)

}  // namespace zeb::vm
