// The complex functions that have no vector arithmetic: the circular and hyperbolic functions,
// their inverses and Log10. One core serves both precisions and all accuracies.
// Largest errors, as docs/accuracy.md gives them, and where a quicker look of the sweep, of 300
// arguments a piece, found them:
//   cAcos HA, LA, EP 0.71 at (0x1.ffe628p-1, 0x1.0000c2p+1)
//   cAcosh HA, LA, EP 0.71 at (0x1.ffe628p-1, 0x1.0000c2p+1)
//   cAsin HA, LA, EP 0.71 at (0x1.8ea7ecp+0, 0x1.3e4d5ap-12)
//   cAsinh HA, LA, EP 0.71 at (0x1.ffdf32p-3, 0x1.02b1c4p+1)
//   cAtan HA, LA, EP 0.71 at (0x1.00071p-11, -0x1.322ae2p+0)
//   cAtanh HA, LA, EP 0.71 at (0x1.33e5dap+0, 0x1.ffffcep-14)
//   cCos HA, LA, EP 0.71 at (-0x1.ec7708p+13, 0x1.2d733ep+6)
//   cCosh HA, LA, EP 0.71 at (-0x1.1fcc94p+6, -0x1.c1adep+51)
//   cLog10 HA, LA, EP 0.71 at (-0x1.fffed4p-11, -0x1.facd04p+1)
//   cSin HA, LA, EP 0.71 at (0x1.6129cep+35, -0x1.38faep+6)
//   cSinh HA, LA, EP 0.71 at (-0x1.625d5p-1, -0x1.52790cp+28)
//   cTan HA, LA, EP 0.71 at (-0x1.b6da6ep-8, 0x1.0001a6p-8)
//   cTanh HA, LA, EP 0.71 at (0x1.00199ap-4, 0x1.9be6ep-4)
//   zAcos HA, LA, EP 0.71 at (-0x1.0a3e33ecdd6cp+2, -0x1.5be44a3947d8p+0)
//   zAcosh HA, LA, EP 0.71 at (-0x1.0a3e33ecdd6cp+2, -0x1.5be44a3947d8p+0)
//   zAsin HA, LA, EP 0.71 at (-0x1.a70b44bf9d3f2p+0, 0x1.424e7d6c53e08p-1)
//   zAsinh HA, LA, EP 0.71 at (0x1.cc5568da7d6b3p-1, 0x1.fffff9965d50dp+0)
//   zAtan HA, LA, EP 0.73 at (0x1.0000000006a51p-7, -0x1.80cc8b8d17cb1p-7)
//   zAtanh HA, LA, EP 0.73 at (0x1.80cc8b8d17cb1p-7, 0x1.0000000006a51p-7)
//   zCos HA, LA, EP 0.71 at (0x1.ffffffffffffdp+53, -0x1.331cfe7b0192p+6)
//   zCosh HA, LA, EP 0.71 at (0x1.437d3496621dp+8, -0x1.094ce8398d0ddp+41)
//   zLog10 HA, LA, EP 0.73 at (0x1.03cc6dd89a325p+0, -0x1.5251f3b709ee6p-7)
//   zSin HA, LA, EP 0.71 at (0x1.00000a115228fp+7, -0x1.a3313918d7a17p+8)
//   zSinh HA, LA, EP 0.71 at (0x1.a08e1b9bae124p+8, 0x1.be6d928ecb4a6p+64)
//   zTan HA, LA, EP 0.71 at (-0x1.00007036afccep+1, -0x1.d97630e5e8c7ep-3)
//   zTanh HA, LA, EP 0.71 at (-0x1.d96f567fb1e27p-4, 0x1.1a3bd249a0c88p+16)
#include "vm/complex/extended_kernel.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

template <class T>
using Cos = CoreKernel<T, zCosCore, Reports::kOverflow>;
template <class T>
using Sin = CoreKernel<T, zSinCore, Reports::kOverflow>;
template <class T>
using Tan = CoreKernel<T, zTanCore>;
template <class T>
using Cosh = CoreKernel<T, zCoshCore, Reports::kOverflow>;
template <class T>
using Sinh = CoreKernel<T, zSinhCore, Reports::kOverflow>;
template <class T>
using Tanh = CoreKernel<T, zTanhCore>;
template <class T>
using Acos = CoreKernel<T, zAcosCore>;
template <class T>
using Asin = CoreKernel<T, zAsinCore>;
template <class T>
using Atan = CoreKernel<T, zAtanCore>;
template <class T>
using Acosh = CoreKernel<T, zAcoshCore>;
template <class T>
using Asinh = CoreKernel<T, zAsinhCore>;
template <class T>
using Atanh = CoreKernel<T, zAtanhCore>;
template <class T>
using Log10 = CoreKernel<T, zLog10Core>;

}  // namespace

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
