// Sind. With |x| = 180 n + r, sin |x| = (-1)^n·sin r, which one odd polynomial gives; a scalar
// routine takes the large arguments. Double HA takes the nearest node of a table, at any size.
//
// Largest errors in ulp, and where the sweep found them:
//   sSind HA 0.51 at (0x1.5ba6e4p+6)
//   sSind LA 2.11 at (0x1.4ba3b4p+6)
//   sSind EP 11.6 bits at (0x1.92b45cp+5)
//   dSind HA 0.51 at (-0x1.674bfda403b79p+7)
//   dSind LA 2.95 at (-0x1.927e11cc09ebap+9)
//   dSind EP 26.1 bits at (-0x1.bedbd41f238c1p+8)
#include "vm/trig/degrees_scalar.h"
#include "vm/trig/exact_kernel.h"
#include "vm/trig/exact_sine.h"

namespace zeb::vm {
namespace {

// Degree 5. It gives 0.9999962 at 90, and so needs no clamp.
constexpr OddPolynomial kFloatSindEP{std::array{0x1.f0634ap-8f, -0x1.53e4p-3f}};

f64x2 sind_by_polynomial(f64x2 a, f64x2 x) {
  const f64x2 r = remainder_for_sine(a, kDegrees<double>);
  return xor_sign(sine_of_degrees(r, greater(abs(r), kSindPeakFrom)), x);
}

f64x2 sind_by_nodes(f64x2 a, f64x2 x) {
  return xor_sign(sin_from_table(to_radians(nearest_node_in_degrees(a), kDegrees<double>)), x);
}

template <auto kMethod>
using FloatSind = BoundedKernel<kMethod, kFloatDegreeLimit, zeb_arq_kernel_sSind_HA_Special>;
using FloatLA = WithBlocks<FloatSind<exact_sin<kDegrees<float>, kFloatExactSineLA>>, 32>;
using FloatHA = WithBlocks<FloatSind<exact_sin_in_double<kDegrees<float>, kDegrees<double>>>, 32>;
using FloatEP = WithBlocks<FloatSind<exact_sin<kDegrees<float>, kFloatSindEP>>, 32>;

template <auto kMethod>
using DoubleSind = BoundedKernel<kMethod, kDoubleSindLimit, zeb_arq_kernel_dSind_HA_Special>;
using DoubleLA = WithBlocks<DoubleSind<sind_by_polynomial>, 16>;
using DoubleHA =
    WithBlocks<ShrinkingKernel<sind_by_nodes, kDegreeLimit<double>, fold_exponent<f64x2>,
                               zeb_arq_kernel_dSind_HA_Special, kTinyDegrees<double>>,
               8>;
using DoubleEP = WithBlocks<DoubleSind<exact_sin<kDegrees<double>, kDoubleExactSineEP>>, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, Sind, FloatLA, FloatHA, FloatEP, 5.67f, 11.682f, 4.701f)
ZEB_VM_FUNCTION(d, Sind, DoubleLA, DoubleHA, DoubleEP, 19.975f, 35.03f, 12.927f)

}  // namespace zeb::vm
