// The square root of one double without the hardware's: an 11-bit seed from a table, three coupled
// Newton steps, and a last correction by the residual.
#pragma once

#include "simd/classify.h"
#include "simd/double_double.h"
#include "simd/flags.h"
#include "vm/tables/rsqrt513.h"

namespace zeb::vm {

// For a positive normal x = 4^k · v with 1 <= v < 4.
struct NewtonRoot {
  int k;
  double v;
  double root, half_reciprocal;  // sqrt(v) and 1 / (2 sqrt(v)), each to a few ulp

  explicit NewtonRoot(double x) {
    using Format = Ieee<double>;
    const int e = exponent_field(x) - Format::kBias, odd = e & 1;
    const u64 fraction = bits(x) & Format::kFractionMask;
    k = e >> 1;
    v = from_bits(fraction | Format::kOne) * (1 + odd);

    const double seed = SqrtExt_RsqrtTable[256 * odd + (fraction >> 44)];
    root = seed * v;
    half_reciprocal = 0.5 * seed;
    for (int step = 0; step < 3; ++step) {
      const double error = 0.5 - root * half_reciprocal;
      root += root * error;
      half_reciprocal += half_reciprocal * error;
    }
  }

  // In halves whose products are exact, for the residual v - root^2.
  HiLo<double> root_parts() const { return split_by_factor(root, 0x1p27 + 1); }

  double corrected(double residual) const { return root + residual * half_reciprocal; }
};

// sqrt(x) of any x.
inline double dSqrtScalar(double x) {
  if (x == 0) return x;
  if (sign_bit(x) && !is_nan(x)) return raise_invalid<double>();
  if (!is_finite(x)) return x + x;

  const int lift = is_normal(x) ? 0 : 100;
  const NewtonRoot r(x * power_of_two<double>(2 * lift));
  const auto [hi, lo] = r.root_parts();
  return r.corrected(((r.v - hi * hi) - (hi * lo) * 2) - lo * lo) *
         power_of_two<double>(r.k - lift);
}

}  // namespace zeb::vm
