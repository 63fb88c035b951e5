// Fits cover [7/8, 512) and Stirling's series the rest of the positive axis. Small arguments of
// either sign are shifted up by Γ(x + 1) = x Γ(x), except near the zeros of ln |Γ|, where that
// would cancel; from -17 down the reflection formula takes over.
#include "vm/special_functions/log_gamma.h"

#include "simd/double_double.h"
#include "vm/extended/extended.h"
#include "vm/special_functions/gamma_forms.h"

namespace zeb::vm {
namespace {

// Around 1, the minimum and 2, the constant first. The first and last are exactly zero there.
constexpr Float80 kAroundOne[] = {0x0p+0,
                                  -0x1.2788cfc6fb618f4ep-1L,
                                  0x1.a51a6625307d3088p-1L,
                                  -0x1.9a4d55beab2cedap-2L,
                                  0x1.151322ac7d9774bap-2L,
                                  -0x1.a8b9c17aa97c7acep-3L,
                                  0x1.5b40cb0fd353cp-3,
                                  -0x1.2703a1d85497ep-3,
                                  0x1.010b36cda773ap-3,
                                  -0x1.c806766f48c41p-4,
                                  0x1.9a01dee29966ap-4,
                                  -0x1.748a3cfce4717p-4,
                                  0x1.5564ea1675539p-4,
                                  -0x1.3b63609ca0cbdp-4,
                                  0x1.2669dad69a12dp-4,
                                  -0x1.10c251723b123p-4,
                                  0x1.b79d8d9380f03p-5,
                                  -0x1.a04f7e40c8498p-6};
constexpr Float80 kAroundMinimum[] = {
    -0x1.f19b9bcc38a41c1ep-4L, 0x1.1514854803b2f36ep-56L, 0x1.ef72bc8ee38ab932p-2L,
    -0x1.2e4278dc6bc24086p-3L, 0x1.08b4294d50360c7p-4L,   -0x1.0c9a8df512b30b82p-5L,
    0x1.266e797a1433fp-6,      -0x1.51f9f9516a98fp-7,     0x1.8fce02a032428p-8,
    -0x1.e2f1a1f804b5dp-9,     0x1.283126f58d7f4p-9,      -0x1.6f9849d3bc6ccp-10,
    0x1.cc70680768857p-11,     -0x1.22633da3a1496p-11,    0x1.70e61b73b205cp-12,
    -0x1.e098a8a2332a8p-13,    0x1.3c51fc332cd9dp-13,     -0x1.2680486396de6p-14};
constexpr Float80 kAroundTwo[] = {0x0p+0,
                                  0x1.b0ee6072093ce16cp-2L,
                                  0x1.4a34cc4a60fa646p-2L,
                                  -0x1.13e001a557606802p-4L,
                                  0x1.51322ac7d8486706p-6L,
                                  -0x1.e404fc218f60a3d8p-8L,
                                  0x1.7add6eadb5718p-9,
                                  -0x1.38ac5c2bf540dp-10,
                                  0x1.0b36af884ae9ap-11,
                                  -0x1.d3fd4c7f68563p-13,
                                  0x1.a127ad811a53dp-14,
                                  -0x1.78de5618d8c9fp-15,
                                  0x1.580f6d9d0f72dp-16,
                                  -0x1.3cbedb4c918aap-17,
                                  0x1.2528a428d30e1p-18,
                                  -0x1.112cd07cfc31ap-19,
                                  0x1.1010986e60253p-20,
                                  -0x1.01d7afa5d8f52p-21};

// ln Γ(x) / (x - 2) on [2.25, 4). The first quadratic holds the zero at 1.
constexpr QuadraticProduct<Float80, 11> kUpToFour = {
    -0x1.0744eeebb0df3502p-40L,
    {{-0x1.f111d1af124e3144p+2L, 0x1.b1116d9e682b36a8p+2L},
     {0x1.ec5e4e7742548c72p-2L, 0x1.796f390653fb3e88p-1L},
     {-0x1.52758a146fd91a7p-3L, 0x1.97112df5ad388abap+1L},
     {-0x1.699887a582c3c0aep+0L, 0x1.ca214848c73d7ebcp+2L},
     {-0x1.8d58ce5e1827258ep+1L, 0x1.8cbda83612e90d66p+3L},
     {-0x1.4525735c64ed285cp+2L, 0x1.2875eeeec6c02882p+4L},
     {-0x1.caa9c99994d8f6f6p+2L, 0x1.91527f3d960dd122p+4L},
     {-0x1.25e1eabf790ff0cp+3L, 0x1.f85cb495a67bc33ap+4L},
     {-0x1.5ec1a0225087ed82p+3L, 0x1.2a4d6eb670ce0232p+5L},
     {-0x1.8b2aca01f47b25cep+3L, 0x1.4eceb0f3ad16b0fcp+5L},
     {-0x1.a7645997b0b0eeap+3L, 0x1.663bf4ce5aff718p+5L}}};

// ln(sin(π f) / (π f)) in f^2, for |f| <= 1/2.
constexpr Float80 kLogSinc[] = {0,
                                -0x1.a51a6625307d314p+0L,
                                -0x1.151322ac7d8fd666p-1L,
                                -0x1.5b40cb0ff59acd16p-2L,
                                -0x1.010b36b8631c334ap-2L,
                                -0x1.9a01dfe5f1f0d132p-3L,
                                -0x1.556b4799df9a6c5p-3L,
                                -0x1.248dec29cac4ap-3,
                                -0x1.007b324e2304p-3,
                                -0x1.be1703f315086p-4,
                                -0x1.d516f4fd9fb18p-4,
                                -0x1.957f5146fc7afp-6,
                                -0x1.23ab9e6cc88acp-2,
                                0x1.36d6d6ce263d7p-2,
                                -0x1.c1bf0931ae591p-2};

// ln Γ(x) for 7/8 <= x < 512.
Float80 dLGamma_LgammaExt(Float80 x) {
  const double rounded = x;
  if (rounded >= kLogGammaBinadesFrom) {
    const int e = exponent_field(rounded) - Ieee<double>::kBias;
    return evaluate(kLogGammaBinades[e - 2],
                    (x - power_of_two<double>(e)) * power_of_two<double>(-e));
  }
  if (rounded >= kUpToFourFrom) return times_quadratics(kUpToFour.factor * (x - 2), kUpToFour, x);
  if (rounded >= kAroundTwoFrom) return even_and_odd(x - 2, kAroundTwo);
  if (rounded >= kAroundMinimumFrom) return even_and_odd(x - kGammaMinimum, kAroundMinimum);
  return even_and_odd(x - 1, kAroundOne);
}

// ln Γ(x) for a large x; for a large -x it gives -ln(-x) - ln Γ(-x), which the reflection needs.
Float80 stirling(Float80 x, Float80 constant) {
  constexpr Float80 kTwelfth = 0x1.5555555555555556p-4L;
  constexpr double kMinus360th = -0x1.6c16c16c16c17p-9;
  const Float80 v = 1 / x;
  return (((x - 0.5) * LnExtI(AbsExt(x)) - x) + constant) + v * (kTwelfth + v * v * kMinus360th);
}

// Flattened, because a call passes 80-bit values through memory.
[[gnu::flatten]] Float80 positive(Float80 x) {
  if (x >= kLogGammaStirlingFrom) return stirling(x, kHalfLog2Pi);
  if (x < kLogGammaShiftedBelow) return dLGamma_LgammaExt(1 + x) - LnExtI(x);
  return x == 1 ? 0 : dLGamma_LgammaExt(x);
}

Float80 from_recurrence(Recurrence r) {
  return dLGamma_LgammaExt(r.shifted) - LnExtI(AbsExt(r.product));
}

// a · b as an exact product of two short heads, and the rest.
HiLo<Float80> dLGamma_MulExt2(Float80 a, HiLo<Float80> b) {
  const auto head = [](Float80 v) { return (v + (0x1p33L + 1) * v) - (0x1p33L + 1) * v; };
  const Float80 a_head = head(a), a_rest = a - a_head;
  const Float80 b_head = head(b.hi), b_rest = (b.hi - b_head) + b.lo;
  return {a_head * b_head, a_head * b_rest + a_rest * (b_head + b_rest)};
}

// The product of sixteen or more factors, with its rounding errors carried along.
Recurrence shift_up_carefully(Float80 x) {
  HiLo<Float80> product{1, 0};
  for (; x < 1; x += 1) {
    const auto [exact, rest] = dLGamma_MulExt2(x, product);
    product = fast_two_sum(exact, rest);
  }
  return {x, product.hi};
}

// ln |Γ(x)| = -ln y - ln Γ(y) - ln |sin(π y) / π| with y = -x.
Float80 reflected(Float80 x) {
  const Float80 y = -x;
  const double shifted = kShifter<double> + y;
  const Float80 f = y - (shifted - kShifter<double>);
  const Float80 smooth =
      y < kLogGammaStirlingFrom ? -(dLGamma_LgammaExt(y) + LnExtI(y)) : stirling(x, -kHalfLog2Pi);
  return (smooth - LnExtI(AbsExt(f))) - even_and_odd(f * f, kLogSinc);
}

Float80 negative(Float80 x) {
  if (x <= kReflectedFrom) return reflected(x);
  if (x <= kCarefulShiftFrom) return from_recurrence(shift_up_carefully(x));
  if (x <= kWindowsFrom) {
    for (const LogGammaWindow& window : kLogGammaWindows[static_cast<int>(-double(x)) - 2]) {
      if (window.low < x && x < window.high) return even_and_odd(x - window.zero, window.c);
    }
  }
  return from_recurrence(shift_up(x));
}

}  // namespace

ArqStatus log_gamma(double x, double& result) {
  if (!is_finite(x)) {
    result = x * x;
  } else if (is_zero(x) || is_negative_integer(x)) {
    result = raise_divide_by_zero<double>();
    return ARQ_SINGULARITY;
  } else if (x > kLogGammaOverflowsAbove) {
    result = raise_overflow<double>();
    return ARQ_OVERFLOW;
  } else {
    result = sign_bit(x) ? negative(x) : positive(x);
  }
  return ARQ_OK;
}

}  // namespace zeb::vm
