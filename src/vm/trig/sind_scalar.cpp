// The special routine of double Sind. The angle is folded into the first quadrant without error, in
// fixed point, and split into an even number of degrees T and a rest r:
//   sin(T + r) = sin T + r·s + sin T·(cos r - 1) + s·r³·S(r²), for the slope s = (π/180)·cos T.
#include "vm/tables/even_degrees.h"
#include "vm/trig/degrees_scalar.h"
#include "vm/trig/exact_reduce.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {
namespace {

constexpr HiLo<double> kSlope = kDegrees<double>.split_radians;  // at 0

// Heads of 29 and of 21 bits, whose products with the high part of a slope are exact.
constexpr u64 kLongHead = ~u64{0xFFFFFF}, kShortHead = ~u64{0xFFFFFFFF};

// r³·S(r²) and cos r - 1, by Taylor's series in degrees.
double sine_rest(double r) {
  const double z = r * r;
  return (r * z) * horner(z, 0x1.c0342fcd0b7bdp-66, -0x1.941f74445580ep-48, 0x1.a91b5773960e3p-31,
                          -0x1.a9e2d241ad4f7p-15);
}

double cosine_rest(double r) {
  const double z = r * r;
  return z * horner(z, 0x1.f83ab5c6aceb4p-63, -0x1.619b85bbcad0cp-45, 0x1.09b116a83dc8ep-28,
                    -0x1.3f6a1db141fbap-13);
}

// Takes away turns in multiples of the spacing above `shifter`, a power of two. Adding the number
// just below it makes the quotient round down.
double subtract_turns(double a, double shifter) {
  const double turns = (a * (1.0 / 360) + from_bits(bits(shifter) - 1)) - shifter;
  return a - 360 * turns;
}

// The same angle in [0, 720], for a finite a >= 512.
double within_two_turns(double a) {
  if (a >= kDegreeLimit<double>) a = fold_exponent(splat<f64x2>(a))[0];
  const double binade = keep_bits(a, Ieee<double>::kExponentMask);
  const double shifter = binade < kSindGrowingShifterFrom ? 0x1p52 : 0x1p9 * binade;
  return subtract_turns(subtract_turns(a, shifter), 0x1p53);
}

// For 0 <= node <= 45 and |r| <= 1.
double sine_from_node(i64 node, double r) {
  const auto [sin_hi, sin_lo, slope_hi, slope_lo] = EvenDegreeTable[node];
  const auto [head, tail] = split_by_mask(r, kLongHead);
  const auto [sum, error] = fast_two_sum(sin_hi, slope_hi * head);
  const double low = ((error + sin_lo) + tail * slope_hi) + r * slope_lo;
  return ((low + sin_hi * cosine_rest(r)) + (slope_hi + slope_lo) * sine_rest(r)) + sum;
}

// For 1/2 <= a <= 720. The integers count units in the last place of a.
double sine_by_table(double a) {
  const int point = exponent_field(0x1p52) - exponent_field(a);
  const i64 degree = i64{1} << point;
  const i64 angle = static_cast<i64>(a * power_of_two<double>(point));
  const i64 half_turns = angle / (180 * degree), in_half_turn = angle % (180 * degree);
  const i64 acute = std::min(in_half_turn, 180 * degree - in_half_turn);
  const i64 node = ((acute >> point) + 1) / 2;
  const double sine =
      sine_from_node(node, (acute - 2 * node * degree) * power_of_two<double>(-point));
  return half_turns % 2 && acute != 0 ? -sine : sine;
}

// a·π/180, for 0 <= a < 2^-23. The scale keeps the low parts from underflowing.
double sine_of_tiny(double a) {
  constexpr double kUp = 0x1p120, kDown = 0x1p-120;
  if (!is_normal(a)) {
    const auto [head, tail] = split_by_mask(a, kShortHead);
    return ((tail * kUp) * kSlope.hi + kSlope.lo * (a * kUp)) * kDown + kSlope.hi * head;
  }
  const auto [head, tail] = split_by_mask(a * kUp, kShortHead);
  const double lo = kSlope.hi * tail + kSlope.lo * (a * kUp), hi = kSlope.hi * head;
  const double product = (lo + hi) * kDown;
  return is_normal(product) ? product : lo * kDown + hi * kDown;
}

// For 2^-23 <= a < 1/2.
double sine_of_small(double a) {
  const auto [head, tail] = split_by_mask(a, kLongHead);
  const double low = tail * kSlope.hi + a * kSlope.lo;
  return (low + (kSlope.hi + kSlope.lo) * sine_rest(a)) + kSlope.hi * head;
}

}  // namespace

ArqStatus zeb_arq_kernel_dSind_HA_Special(double x, double& result) {
  if (!is_finite(x)) return trig_of_non_finite(x, result);
  const double a = abs(x) < 512 ? abs(x) : within_two_turns(abs(x));
  const double sine = a >= 0.5       ? sine_by_table(a)
                      : a >= 0x1p-23 ? sine_of_small(a)
                                     : sine_of_tiny(a);
  result = xor_sign(sine, x);
  return ARQ_OK;
}

}  // namespace zeb::vm
