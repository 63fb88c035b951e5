// The special routines of float Sind and of Cosd: a reduction by right angles and a polynomial, in
// the next wider format. From 2^52 on every argument is a whole number, and a table has the result.
#include "vm/trig/degrees_scalar.h"

#include "vm/tables/whole_degrees.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {
namespace {

constexpr float QuadrantSign[] = {1, -1};

// Below this the sine is linear and the cosine 1.
constexpr double kTiny = 0x1p-64;
// From here on every double is a whole number of degrees, whose sine a table holds.
constexpr double kWholeFrom = 0x1p52;

// Fits on |r| <= 45 degrees, lowest degree first: sin r = r·S(r²), cos r = 1 + r²·C(r²).
constexpr Float80 kSine[] = {0x1.1df46a2529d3915cp-6L,   -0x1.dbb820d942f78732p-21L,
                             0x1.dad94eae10d629c8p-37L,  -0x1.c368d9fa935078b6p-54L,
                             0x1.f4a604c8248657b2p-72L,  -0x1.6b7117a52694e302p-90L,
                             0x1.740ff6efefeb4ddep-109L, -0x1.1861295bbe574fe2p-128L};
constexpr Float80 kCosine[] = {-0x1.3f6a1db141fb98fcp-13L, 0x1.09b116a83dc852bp-28L,
                               -0x1.619b85bbc8fe05cep-45L, 0x1.f83ab5c225f88fb2p-63L,
                               -0x1.bf623b640d0a95b6p-81L, 0x1.0ea1b29153c3945p-99L,
                               -0x1.d64b9d4313fefef4p-119L};

template <class W, const auto& kFit>
constexpr auto kRounded = [] {
  std::array<W, std::size(kFit)> rounded;
  std::ranges::copy(kFit, rounded.begin());
  return rounded;
}();

// sin(90·quadrant + r), in the precision of W.
template <class W>
W sine_in_quadrant(u32 quadrant, W r) {
  const W sign = QuadrantSign[quadrant / 2 % 2];
  if (r == 0) return quadrant % 2 ? sign : 0;
  const W z = r * r, z4 = (z * z) * (z * z);
  if (quadrant % 2) {
    const auto& c = kRounded<W, kCosine>;
    const W rest = horner(z, c[6], c[5], c[4]) * z4 + horner(z, c[3], c[2], c[1], c[0]);
    return sign + rest * (sign * z);
  }
  const auto& s = kRounded<W, kSine>;
  const W rest = horner(z, s[7], s[6], s[5], s[4]) * z4 + horner(z, s[3], s[2], s[1]) * z;
  return s[0] * (r * sign) + (r * sign) * rest;
}

// sin(a + 90·right_angles) for 0 <= a < kWholeFrom.
template <class W>
double sine_of_moderate(double a, u32 right_angles) {
  constexpr W kWideShifter = 3 * W{u64{1} << (std::numeric_limits<W>::digits - 2)};
  const W n = (a * (W{1} / 90) + kWideShifter) - kWideShifter;
  return sine_in_quadrant<W>(static_cast<i64>(n) + right_angles, a - 90 * n);
}

// a modulo 360, for a >= kWholeFrom. From 2^3 on, the powers of two repeat with period 12.
u32 whole_degrees(double a) {
  const int scale = exponent_field(a) - exponent_field(kWholeFrom);
  const u64 significand = (bits(a) & Ieee<double>::kFractionMask) | Ieee<double>::kHiddenBit;
  return (significand % 360 << (scale < 3 ? scale : 3 + (scale - 3) % 12)) % 360;
}

// sin(a + 90·right_angles) for a >= kWholeFrom.
double sine_of_whole(double a, u32 right_angles) {
  const u32 degrees = whole_degrees(a), quadrant = degrees / 90 + right_angles;
  if (degrees % 90 == 0 && quadrant % 2 == 0) return 0;
  const auto [sin_hi, sin_lo, cos_hi, cos_lo] = WholeDegreeTable[degrees % 90];
  return QuadrantSign[quadrant / 2 % 2] * (quadrant % 2 ? cos_hi + cos_lo : sin_hi + sin_lo);
}

double sine_in_extended(double a, u32 right_angles) {
  return with_guard<X87Precision>(kX87LongSignificand, sine_of_moderate<Float80>, a, right_angles);
}

template <auto kModerate>
double shifted_sine(double a, u32 right_angles) {
  return a < kWholeFrom ? kModerate(a, right_angles) : sine_of_whole(a, right_angles);
}

template <auto kModerate, class T>
ArqStatus cosine(T x, T& result) {
  if (!is_finite(x)) return trig_of_non_finite(x, result);
  result = abs(x) < kTiny ? 1.0 - x : shifted_sine<kModerate>(abs(x), 1);
  return ARQ_OK;
}

}  // namespace

ArqStatus zeb_arq_kernel_sSind_HA_Special(float x, float& result) {
  if (!is_finite(x)) return trig_of_non_finite(x, result);
  const double a = abs(x);
  const double sine =
      a < kTiny ? a * double(kSine[0]) : shifted_sine<sine_of_moderate<double>>(a, 0);
  result = xor_sign<float>(sine, x);
  return ARQ_OK;
}

ArqStatus zeb_arq_kernel_sCosd_HA_Special(float x, float& result) {
  return cosine<sine_of_moderate<double>>(x, result);
}

ArqStatus zeb_arq_kernel_dCosd_HA_Special(double x, double& result) {
  return cosine<sine_in_extended>(x, result);
}

}  // namespace zeb::vm
