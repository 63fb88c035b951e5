// Sine and cosine of one double: a reduction by π/2 if it is large, another by π/32, a table of 64
// nodes, and Taylor polynomials for the remainder.
#include "vm/trig/sincos_scalar.h"

#include "vm/trig/reduce_scalar.h"

namespace zeb::vm {
namespace {

constexpr u32 kNodes = 64, kQuarterTurn = kNodes / 4;

// The angle node·π/32 + r.
struct CoarseAngle {
  u32 node;
  Remainder<double> r;
};

Remainder<double> expand_by_taylor(double hi, double lo) {
  const double z = hi * hi;
  return {hi, lo, (horner(z, 1.0 / 362880, -1.0 / 5040, 1.0 / 120, -1.0 / 6) * z) * hi,
          horner(z, 1.0 / 40320, -1.0 / 720, 1.0 / 24, -1.0 / 2) * z};
}

CoarseAngle reduce(double x) {
  constexpr double kInvStep = 0x1.45f306dc9c883p+3;  // 32/π
  constexpr double kStep[] = {0x1.921fb544p-4, 0x1.0b4611a6p-38, 0x1.3198a2e037073p-73};

  const auto [quadrant, y] = abs(x) < kScalarReductionStart ? QuadrantAngle{0, {x, 0}}
                                                            : zeb_arq_kernel_dTrigReduceLarge(x);
  const double shifted = y.hi * kInvStep + kShifter<double>;
  const double n = shifted - kShifter<double>;
  const double rough = y.hi - n * kStep[0];
  const double hi = rough - n * kStep[1];
  const double lo = (((y.lo - n * kStep[1]) - n * kStep[2]) - hi) + rough;
  return {static_cast<u32>(bits(shifted)) + quadrant * kQuarterTurn, expand_by_taylor(hi, lo)};
}

double compensated_sine(u32 node, const Remainder<double>& r) {
  const auto [cos_tail, sin_hi, sin_lo, cos_lead] = zeb_arq_kernel_dSinCos_Table64[node % kNodes];
  const auto t = sine_terms<double>({sin_hi, sin_lo, cos_lead, cos_tail}, r);
  return t.head + ((((t.sin_term + t.cos_term) + t.low) + t.lead_error) + t.tail_error);
}

double plain_sine(u32 node, const Remainder<double>& r) {
  const auto [cos_tail, sin_hi, sin_lo, cos_lead] = zeb_arq_kernel_dSinCos_Table64[node % kNodes];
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
