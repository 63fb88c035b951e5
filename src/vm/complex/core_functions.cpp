// The complex functions that have no vector arithmetic: the circular and hyperbolic functions,
// their inverses and Log10. One core serves both precisions and all accuracies.
#include "vm/complex/core_kernel.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

// The modulus grows as e^|Im z| / 2, so a finite argument can overflow: on the imaginary axis from
// about 89.4 in single precision and 710.5 in double.
template <class T>
using Cos = CoreKernel<T, zCosCore, Reports::kOverflow>;
template <class T>
using Sin = CoreKernel<T, zSinCore, Reports::kOverflow>;
// Tends to ±i away from the real axis, and its poles, the odd multiples of π/2, are irrational, so
// no finite argument hits one.
template <class T>
using Tan = CoreKernel<T, zTanCore>;
// cosh z = cos(iz): here a large real part makes the result overflow.
template <class T>
using Cosh = CoreKernel<T, zCoshCore, Reports::kOverflow>;
template <class T>
using Sinh = CoreKernel<T, zSinhCore, Reports::kOverflow>;
template <class T>
using Tanh = CoreKernel<T, zTanhCore>;
// The inverses grow only as a logarithm: near the largest double the imaginary part is about 710.
template <class T>
using Acos = CoreKernel<T, zAcosCore>;
template <class T>
using Asin = CoreKernel<T, zAsinCore>;
// The poles ±i are representable, but an infinity there is exact and no overflow.
template <class T>
using Atan = CoreKernel<T, zAtanCore>;
template <class T>
using Acosh = CoreKernel<T, zAcoshCore>;
template <class T>
using Asinh = CoreKernel<T, zAsinhCore>;
// As for Atan, with the poles at ±1.
template <class T>
using Atanh = CoreKernel<T, zAtanhCore>;
// Infinite only at zero among finite arguments; elsewhere the real part stays between about -324
// and 309 in double precision.
template <class T>
using Log10 = CoreKernel<T, zLog10Core>;

}  // namespace

// The prefix and the element type go together: c with ComplexFloat, z with ComplexDouble.
ZEB_VM_ONE_KERNEL(c, Cos, Cos<ComplexFloat>, 545.64f)
ZEB_VM_ONE_KERNEL(z, Cos, Cos<ComplexDouble>, 520.35f)
ZEB_VM_ONE_KERNEL(c, Sin, Sin<ComplexFloat>, 572.72f)
ZEB_VM_ONE_KERNEL(z, Sin, Sin<ComplexDouble>, 543.27f)
ZEB_VM_ONE_KERNEL(c, Tan, Tan<ComplexFloat>, 649.15f)
ZEB_VM_ONE_KERNEL(z, Tan, Tan<ComplexDouble>, 620.36f)
ZEB_VM_ONE_KERNEL(c, Cosh, Cosh<ComplexFloat>, 503.15f)
ZEB_VM_ONE_KERNEL(z, Cosh, Cosh<ComplexDouble>, 473.38f)
ZEB_VM_ONE_KERNEL(c, Sinh, Sinh<ComplexFloat>, 502.56f)
ZEB_VM_ONE_KERNEL(z, Sinh, Sinh<ComplexDouble>, 474.1f)
ZEB_VM_ONE_KERNEL(c, Tanh, Tanh<ComplexFloat>, 581.84f)
ZEB_VM_ONE_KERNEL(z, Tanh, Tanh<ComplexDouble>, 553.69f)
ZEB_VM_ONE_KERNEL(c, Acos, Acos<ComplexFloat>, 1228.68f)
ZEB_VM_ONE_KERNEL(z, Acos, Acos<ComplexDouble>, 1195.05f)
ZEB_VM_ONE_KERNEL(c, Asin, Asin<ComplexFloat>, 1321.69f)
ZEB_VM_ONE_KERNEL(z, Asin, Asin<ComplexDouble>, 1295.1f)
ZEB_VM_ONE_KERNEL(c, Atan, Atan<ComplexFloat>, 654.77f)
ZEB_VM_ONE_KERNEL(z, Atan, Atan<ComplexDouble>, 633.8f)
ZEB_VM_ONE_KERNEL(c, Acosh, Acosh<ComplexFloat>, 1238.17f)
ZEB_VM_ONE_KERNEL(z, Acosh, Acosh<ComplexDouble>, 1213.18f)
ZEB_VM_ONE_KERNEL(c, Asinh, Asinh<ComplexFloat>, 1218.69f)
ZEB_VM_ONE_KERNEL(z, Asinh, Asinh<ComplexDouble>, 1197.5f)
ZEB_VM_ONE_KERNEL(c, Atanh, Atanh<ComplexFloat>, 594.49f)
ZEB_VM_ONE_KERNEL(z, Atanh, Atanh<ComplexDouble>, 544.15f)
ZEB_VM_ONE_KERNEL(c, Log10, Log10<ComplexFloat>, 605.21f)
ZEB_VM_ONE_KERNEL(z, Log10, Log10<ComplexDouble>, 569.61f)

}  // namespace zeb::vm
