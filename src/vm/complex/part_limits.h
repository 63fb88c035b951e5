// The magnitudes of a part at which the vector kernels of complex Exp, Ln and Sqrt hand an element
// to their special routines.
#pragma once

#include "simd/lanes.h"

namespace zeb::vm {

// Double Exp in high accuracy: both parts below this, where e^x and the reduction of y by pi/32
// need no care.
inline constexpr double kDoubleExpHAPartLimit = 512;

// Float Exp in high accuracy: real parts up to this, where e^x is a normal double.
inline constexpr float kFloatExpHALargestExponent = 0x1.6232aep+9f;

// Double Ln: parts from the least (the second in flush mode, which would take the low products out
// of the square of a tiny part) to below the limit.
inline constexpr double kDoubleLnSmallestPart = 0x1p-500, kDoubleLnSmallestWhenFlushing = 0x1p-450,
                        kDoubleLnPartLimit = 0x1p500;

// Float Ln: parts from the least to below the limit.
inline constexpr float kFloatLnSmallestPart = 0x1p-125f, kFloatLnPartLimit = 0x1p123f;

// Double Sqrt lifts parts below the least normal number before it takes their exponents.
inline constexpr double kDoubleSqrtLiftedBelow = 0x1p-1022;

// Float Sqrt's unit forms: parts above the least normal number, and in low accuracy below 2^127.
inline constexpr u32 kFloatSqrtAboveSmallestNormal = Ieee<float>::kHiddenBit + 1;
inline constexpr float kFloatSqrtLALargestPart = 0x1p127f;

}  // namespace zeb::vm
