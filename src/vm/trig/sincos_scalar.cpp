// Sine and cosine of one double: a reduction by π/2 if it is large, another by π/32, a table of 64
// nodes, and Taylor polynomials for the remainder.
#include "vm/trig/sincos_scalar.h"

#include "vm/trig/reduce_scalar.h"
#include "vm/trig/sincos_coarse.h"

namespace zeb::vm {
namespace {

constexpr u32 kQuarterTurn = kCoarseNodes / 4;

// The angle node·π/32 + r.
struct CoarseAngle {
  u32 node;
  Remainder<double> r;
};

CoarseAngle reduce(double x) {
  const auto [quadrant, y] = abs(x) < kScalarReductionStart ? QuadrantAngle{0, {x, 0}}
                                                            : zeb_arq_kernel_dTrigReduceLarge(x);
  const double shifted = y.hi * kInvCoarseStep + kShifter<double>;
  const double n = shifted - kShifter<double>;
  const double rough = y.hi - n * kCoarseStep[0];
  const double hi = rough - n * kCoarseStep[1];
  const double lo = (((y.lo - n * kCoarseStep[1]) - n * kCoarseStep[2]) - hi) + rough;
  return {static_cast<u32>(bits(shifted)) + quadrant * kQuarterTurn, expand_by_taylor(hi, lo)};
}

double compensated_sine(u32 node, const Remainder<double>& r) {
  const auto t = sine_terms(coarse_node(node), r);
  return t.head + ((((t.sin_term + t.cos_term) + t.low) + t.lead_error) + t.tail_error);
}

double plain_sine(u32 node, const Remainder<double>& r) {
  const auto [sin_hi, sin_lo, cos_lead, cos_tail] = coarse_node(node);
  const double cos = cos_tail + cos_lead;
  const double partial = sin_hi + cos_lead * r.hi;
  const double head = partial + cos_tail * r.hi;

  double sum = ((r.sin_rest * cos + r.cos_rest * sin_hi) + cos_lead * r.hi) + cos_tail * r.hi;
  // These round the sum to the grids of the two leading sums, and so decide the last bits.
  sum = (sum + partial) - partial;
  sum = (sum + head) - head;
  return ((sum + r.lo * (cos - r.hi * sin_hi)) + sin_lo) + sin_hi;
}

}  // namespace

SineCosine<double> scalar_sincos(double x) {
  if (x == 0) return {x, 1};
  // x and 1, by inexact operations that avoid the polynomials' underflow.
  if (abs(x) < 0x1p-252) return {(x * 0x1p55 - x) * 0x1p-55, 1 - abs(x)};
  const auto [node, r] = reduce(x);
  return {compensated_sine(node, r), compensated_sine(node + kQuarterTurn, r)};
}

double scalar_sin(double x) {
  const auto [node, r] = reduce(x);
  return plain_sine(node, r);
}

double scalar_cos(double x) {
  const auto [node, r] = reduce(x);
  return plain_sine(node + kQuarterTurn, r);
}

}  // namespace zeb::vm
