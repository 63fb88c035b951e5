// ln |Γ(x)| for one float: the plan of log_gamma.cpp with shorter fits, which cover [1, 8192), and
// a double-precision logarithm. The reflection formula starts at -9.
#include <iterator>

#include "vm/special_functions/gamma_forms.h"
#include "vm/special_functions/log_gamma.h"
#include "vm/special_functions/scalar_log_exp.h"

namespace zeb::vm {
namespace {

// The quarters of [1, 2), the constant first. The second is in x - kGammaMinimumF64, the rest
// in x.
constexpr double kQuarters[4][9] = {
    {0x1.4f3942176555p+1, -0x1.f4732f1f3e423p+2, 0x1.88fcc5b1371aep+3, -0x1.c6004ca309876p+3,
     0x1.7cb007d9bf558p+3, -0x1.b63d2fd8b4838p+2, 0x1.48d48c3a02f1p+1, -0x1.22092fc0ee4dcp-1,
     0x1.c8cdfbc14d34p-5},
    {-0x1.f19b9bcc38a42p-4, 0x1.90b3daebc1dfcp-39, 0x1.ef72bc8f5287cp-2, -0x1.2e427a53eb83p-3,
     0x1.08b40196425dp-4, -0x1.0c90c9c223044p-5, 0x1.285dddc20d6c3p-6, -0x1.31bbbd61313b7p-7,
     0x1.38e0d35a6171ap-7},
    {0x1.1db08f9dfa0ccp+1, -0x1.5f83db73b57b7p+2, 0x1.85982877ae0a2p+2, -0x1.2a5cfe00a2522p+2,
     0x1.51fefe7a663d8p+1, -0x1.084af95883ba5p+0, 0x1.0e1583ab00e08p-2, -0x1.44eac9bfa7fdep-5,
     0x1.5d5a7eb31047fp-9},
    {0x1.0a0cb38d6cf0ap+1, -0x1.3284ce7cb0c39p+2, 0x1.2b408f02faf88p+2, -0x1.851bc418b8a25p+1,
     0x1.795400783be49p+0, -0x1.fa67e65e89b29p-2, 0x1.bc992783e8c5bp-4, -0x1.cbc9587eea5a3p-7,
     0x1.a9222032eb39ap-11}};

// ln Γ(x) / (x - 2) on [2, 4).
constexpr double kUpToFour[] = {
    -0x1.01e76d66f8d8ap+0,  0x1.c9d5d5b6cdeffp+0,  -0x1.51baa7fd27785p+0, 0x1.9f107fee8bd29p-1,
    -0x1.7a7041de592fep-2,  0x1.f7422445c946p-4,   -0x1.e1c289fb224abp-6, 0x1.437f2fa1436c6p-8,
    -0x1.21676f9cb46c7p-11, 0x1.35f2d1833bf4cp-15, -0x1.2cc7a38b9355fp-20};

// ln(sin(π f) / (π f)) in f^2, for |f| <= 1/2.
constexpr double kLogSinc[] = {0,
                               -0x1.a51a662480e35p+0,
                               -0x1.15132555c9eddp-1,
                               -0x1.5b3f19f7a341fp-2,
                               -0x1.013f6e1b86c4fp-2,
                               -0x1.93e08c9ee284bp-3,
                               -0x1.86a0d5252e778p-3,
                               -0x1.4452cc28e15a9p-5,
                               -0x1.58731a486e82p-2};

// Between low and high, ln |Γ| is a cubic in x - zero, given from the top.
struct Window {
  double low, zero, high, cubic[4];
};

// The two zeros in (-3, -2), and those in (-4, -3).
constexpr Window kWindows[2][2] = {
    {{-0x1.5fb43a9328a1dp+1,
      -0x1.5fb410a1bd901p+1,
      -0x1.5fb3e6b0527e5p+1,
      {-0x1.4185ac31314ffp+4, 0x1.3267f3c28dfe3p+3, -0x1.ea12da904b194p+0, 0x1.8fb8530ba7689p-53}},
     {-0x1.3a7ff3517a988p+1,
      -0x1.3a7fc9600f86cp+1,
      -0x1.3a7f9f6ea475p+1,
      {0x1.694a6058d9592p+0, 0x1.36eebb003a92bp+2, 0x1.83fe966af536p+0, 0x1.0323b6d1fe86dp-54}}},
    {{-0x1.fa47bd0d6f455p+1,
      -0x1.fa471547c2fe5p+1,
      -0x1.fa45d8p+1,
      {-0x1.d25359e70c888p+11, 0x1.f76deaea1b8c6p+7, -0x1.4b99d966c5644p+4,
       -0x1.ddc0336980b58p-52}},
     {-0x1.926105bb50acbp+1,
      -0x1.9260dbc9e59afp+1,
      -0x1.9260b1d87a893p+1,
      {0x1.c11371268da38p+6, 0x1.9d4d2977d2c23p+4, 0x1.f20a65f2fac62p+2, 0x1.e9605e3ae7a62p-50}}}};

constexpr int kStirlingFrom = 8192;

// ln Γ(x) for 1 <= x < 8192.
Float80 sLGamma_LgammaExt(Float80 x) {
  const double rounded = x;
  if (rounded >= 4) {
    const int e = exponent_field(rounded) - Ieee<double>::kBias;
    return even_and_odd((x - power_of_two<double>(e)) * power_of_two<double>(-e),
                        kLogGammaBinadesF32[e - 2]);
  }
  if (rounded >= 2) return (x - 2) * even_and_odd(x, kUpToFour);
  const int quarter = static_cast<int>(4 * rounded) - 4;
  return even_and_odd(quarter == 1 ? x - kGammaMinimumF64 : x, kQuarters[quarter]);
}

// Without its constant.
Float80 stirling(float x) { return (x - 0.5L) * sLGamma_Ln(abs(x)) - x; }

// Flattened, because a call passes 80-bit values through memory.
[[gnu::flatten]] Float80 positive(float x) {
  if (x >= kStirlingFrom) return stirling(x) + kHalfLog2Pi;
  if (x < 1) return sLGamma_LgammaExt(1.0L + x) - sLGamma_Ln(x);
  return x == 1 || x == 2 ? 0 : sLGamma_LgammaExt(x);
}

// ln |Γ(x)| = -ln y - ln Γ(y) - ln |sin(π y) / π| with y = -x.
Float80 reflected(float x) {
  const float y = -x;
  const float f = y - ((kShifter<float> + y) - kShifter<float>);
  const Float80 square = Float80{f} * f;
  if (y < kStirlingFrom) {
    return ((-sLGamma_Ln(y) - sLGamma_LgammaExt(y)) - sLGamma_Ln(abs(f))) -
           even_and_odd(square, kLogSinc);
  }
  return ((stirling(x) - kHalfLog2Pi) - sLGamma_Ln(abs(f))) -
         horner_ascending<std::size(kLogSinc)>(square, kLogSinc);
}

Float80 negative(float x) {
  if (x <= -9) return reflected(x);
  if (-4 < x && x <= -2) {
    for (const Window& window : kWindows[x < -3]) {
      if (window.low < x && x < window.high) return horner(Float80{x} - window.zero, window.cubic);
    }
  }
  const auto [shifted, product] = shift_up(x);
  return sLGamma_LgammaExt(shifted) - sLGamma_Ln(abs(static_cast<double>(product)));
}

}  // namespace

ArqStatus log_gamma(float x, float& result) {
  constexpr float kOverflowsFrom = 0x1.895f1cp+121f;

  if (!is_finite(x)) {
    result = x * x;
  } else if (x == 0 || is_negative_integer(x)) {
    result = raise_divide_by_zero<float>();
    return ARQ_SINGULARITY;
  } else if (x >= kOverflowsFrom) {
    result = raise_overflow<float>();
    return ARQ_OVERFLOW;
  } else {
    result = x < 0 ? negative(x) : positive(x);
  }
  return ARQ_OK;
}

}  // namespace zeb::vm
