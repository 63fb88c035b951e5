// The kernels of SinCos, which CIS shares.
#pragma once

#include "vm/trig/sincos_lanes.h"
#include "vm/trig/sincos_scalar.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {

// The three float kernels differ only in kModerate, the method for |x| up to 10000, where products
// with the leading parts of π stay exact. Larger arguments share sincos_of_large, so at 20000 LA
// and EP take the same table path as HA. Raising the limit would cost the polynomial methods their
// exact reduction.
template <auto kModerate>
using FloatSinCos = TrigKernel<kModerate, kSinCosPolynomialLimit<float>, sincos_of_large<f32x4>>;

using FloatSinCosLA = FloatSinCos<sincos_by_polynomial<kFloatSinCosLA, f32x4>>;
using FloatSinCosHA = FloatSinCos<sincos_in_double>;
using FloatSinCosEP = FloatSinCos<sincos_by_polynomial<kFloatSineEP, f32x4>>;

using DoubleSinCosLA = TrigKernel<sincos_by_polynomial<kDoubleSinCosLA, f64x2>,
                                  kSinCosPolynomialLimit<double>, sincos_of_large<f64x2>>;
using DoubleSinCosHA = TrigKernel<sincos_by_nodes, kNodeReductionLimit, sincos_of_large<f64x2>>;
using DoubleSinCosEP = TrigKernelWithScalar<sincos_by_polynomial<kDoubleSineEP, f64x2>,
                                            kSinCosPolynomialLimit<double>, scalar_sincos>;

}  // namespace zeb::vm
