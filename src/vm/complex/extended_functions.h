// Complex elementary functions of one double-precision value, computed in 80 bits and rounded once
// in each part. The wide exponent range makes scaling needless. Zeros, infinities and NaNs give the
// values of C99 Annex G, and a subnormal part raises the underflow flag. Nothing is reported.
//
// The caller sets the x87 unit to kX87Extended.
#pragma once

#include "vm/complex/parts.h"

namespace zeb::vm {

// From here on in the real part cosh x overflows whatever multiplies it, and tanh x is ±1.
inline constexpr double kCoshLimit = 2048, kTanhLimit = 512;

// Where x/A is at least this, for x + iy on the ellipse with foci ±1 of mean distance A from them,
// the cores of Acos and Acosh take the angle whose cosine is x/A as an arctangent; from above the
// second, those of Asin and Asinh the angle whose sine it is.
inline constexpr Float80 kAcosCrossover = 0.6417L, kAsinCrossover = 0.9L;

// Within this distance of their singular points the formulas of atanh change.
inline constexpr double kAtanhThreshold = 0.03;

ComplexDouble zCosCore(ComplexDouble z);
ComplexDouble zSinCore(ComplexDouble z);
ComplexDouble zTanCore(ComplexDouble z);
ComplexDouble zCoshCore(ComplexDouble z);
ComplexDouble zSinhCore(ComplexDouble z);
ComplexDouble zTanhCore(ComplexDouble z);

ComplexDouble zAcosCore(ComplexDouble z);
ComplexDouble zAsinCore(ComplexDouble z);
ComplexDouble zAtanCore(ComplexDouble z);
ComplexDouble zAcoshCore(ComplexDouble z);
ComplexDouble zAsinhCore(ComplexDouble z);
ComplexDouble zAtanhCore(ComplexDouble z);

ComplexDouble zExpCore(ComplexDouble z);
ComplexDouble zLnCore(ComplexDouble z);
ComplexDouble zLog10Core(ComplexDouble z);
ComplexDouble zSqrtCore(ComplexDouble z);

// For kernels that leave the x87 precision as their caller had it: these raise it themselves.
// They rest on other forms of the real functions, so a last bit may differ from the above.
ComplexDouble zExpCore2(ComplexDouble z);
ComplexDouble zLnCoreI(ComplexDouble z);
ComplexDouble zSqrtCore2(ComplexDouble z);  // raises no underflow flag of its own

// In double precision, without the x87 unit.
ComplexFloat cExpCore(ComplexFloat z);
ComplexFloat cLnCore(ComplexFloat z);
ComplexFloat cSqrtScalar(ComplexFloat z);  // raises no underflow flag of its own

}  // namespace zeb::vm
