// Real elementary functions in the x87 80-bit format, for scalar code that needs eleven guard bits
// or the wider exponent range.
//
// They expect the x87 unit set to 64-bit precision and rounding to nearest, with exceptions masked,
// and report nothing but floating-point flags. Errors are in units of the 64th bit. None is inline,
// so the compiler cannot move their arithmetic across a caller's change of the control word.
//
// Functions that come in two or three forms share constants and tables and group their sums
// differently, which decides the last bit of the kernels built on them.
#pragma once

#include "platform/types.h"

namespace zeb::vm {

struct SinCos80 {
  Float80 sin, cos;
};

struct SinhCosh80 {
  Float80 sinh, cosh;
};

// Half a unit for |x| < 2^30 (the tangent: 2.2) and a few units beyond (the tangent: 14), except
// that SinCosExt2 reduces large arguments more carefully and loses nothing there.
SinCos80 SinCosExt(Float80 x);
SinCos80 SinCosExt2(Float80 x);
Float80 SinExt(Float80 x);
Float80 CosExt(Float80 x);
Float80 TanExt(Float80 x);

// About one unit; tanh 2.5.
SinhCosh80 SinhCoshExt(Float80 x);
Float80 SinhExt(Float80 x);
Float80 CoshExt(Float80 x);
Float80 TanhExt(Float80 x);

// The arctangent within one unit, atanh within five, the others within about three.
Float80 AtanExt(Float80 x);
Float80 Atan2Ext(Float80 y, Float80 x);
Float80 AsinExt(Float80 x);
Float80 AcosExt(Float80 x);
Float80 AcoshExt(Float80 x);
Float80 AsinhExt(Float80 x);
Float80 AtanhExt(Float80 x);

// About one unit; the roots 1.5.
Float80 ExpExt(Float80 x);
Float80 ExpExt2(Float80 x);
Float80 dExpInt1_EP_Exp(Float80 x);
Float80 SqrtExt(Float80 x);
Float80 SqrtExt2(Float80 x);

// About one unit, but up to 20 for the logarithm of a number between 1/2 and 31/32, where ln 2 in
// one piece cancels against the table.
Float80 LnExt(Float80 x);
Float80 LnExtI(Float80 x);
Float80 Log1pExt(Float80 x);

// Both clear the sign bit and nothing else.
inline Float80 AbsExt(Float80 x) { return __builtin_fabsl(x); }
inline double dAbsBits(double x) { return __builtin_fabs(x); }

}  // namespace zeb::vm
