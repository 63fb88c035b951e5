// Where the kernels of Γ change path.
#pragma once

namespace zeb::vm {

// The fits of [1, 2) take x + 1 below kGammaFitsFrom, and from kGammaFirstBase on a product of
// quadratics around a base takes over.
inline constexpr int kGammaFitsFrom = 1, kGammaFirstBase = 2;

// Γ overflows for |x| up to kTinyOverflowsUpTo and from kOverflowsFrom on, and vanishes below
// kVanishesBelow. The bases are kGammaFirstBase and the multiples of kBaseStep.
template <class T>
struct GammaLimits;

template <>
struct GammaLimits<float> {
  static constexpr float kTinyOverflowsUpTo = 0x1p-128f, kOverflowsFrom = 0x1.18522p+5f;
  static constexpr float kVanishesBelow = -43;
  static constexpr int kBaseStep = 8;
};

template <>
struct GammaLimits<double> {
  static constexpr double kTinyOverflowsUpTo = 0x1p-1024, kOverflowsFrom = 0x1.573fae561f648p+7;
  static constexpr double kVanishesBelow = -185;
  static constexpr int kBaseStep = 16;
  // The fit of [1, 2) is in three pieces, the second and the third from these.
  static constexpr double kSecondPieceFrom = 1.25, kThirdPieceFrom = 1.5;
};

}  // namespace zeb::vm
