// SinCos, by the methods of sincos_lanes.h. Its last bits need not be those of Sin and Cos.
//
// Largest errors in ulp: float HA 0.61, LA 2.9, EP 2525; double HA 0.51, LA 3.8, and 6.83e-9
// relative in EP.
#include "vm/trig/sincos_lanes.h"
#include "vm/trig/sincos_scalar.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {
namespace {

template <auto kModerate>
using FloatKernel = TrigKernel<kModerate, kSinCosPolynomialLimit<float>, sincos_of_large<f32x4>>;

using FloatLA = FloatKernel<sincos_by_polynomial<kFloatSinCosLA, f32x4>>;
using FloatHA = FloatKernel<sincos_in_double>;
using FloatEP = FloatKernel<sincos_by_polynomial<kFloatSineEP, f32x4>>;

using DoubleLA = TrigKernel<sincos_by_polynomial<kDoubleSinCosLA, f64x2>,
                            kSinCosPolynomialLimit<double>, sincos_of_large<f64x2>>;
using DoubleHA = TrigKernel<sincos_by_nodes, kNodeReductionLimit, sincos_of_large<f64x2>>;
using DoubleEP = TrigKernelWithScalar<sincos_by_polynomial<kDoubleSineEP, f64x2>,
                                      kSinCosPolynomialLimit<double>, scalar_sincos>;

}  // namespace

ZEB_VM_FUNCTION(s, SinCos, FloatLA, FloatHA, FloatEP, 13.854f, 21.091f, 12.386f)
ZEB_VM_FUNCTION(d, SinCos, DoubleLA, DoubleHA, DoubleEP, 38.884f, 44.539f, 29.299f)

}  // namespace zeb::vm
