// Γ(x), one element at a time: in double for floats, in 80 bits for doubles.
//
// Polynomials cover [1, 2), and Γ(y) = Γ(y + 1) / y what lies below. From 2 on, Γ(base + z) for the
// fraction z of y is a product of quadratics, and the recurrence climbs from the base to y. For
// x = -y the reflection formula gives |Γ(x)| = 1 / (y Γ(y) |sin(π y)| / π).
//
// Largest errors in ulp, and where the sweep found them:
//   sTGamma HA, LA, EP 0.51 at (-0x1.1f84e6p+0)
//   dTGamma HA, LA, EP 0.52 at (-0x1.9000032f04abep+3)
#include <array>

#include "simd/environment.h"
#include "vm/frame/frame.h"
#include "vm/special_functions/gamma_forms.h"
#include "vm/special_functions/gamma_limits.h"

namespace zeb::vm {
namespace {

template <class T>
struct Fits;

template <>
struct Fits<float> : GammaLimits<float> {
  using Wide = double;

  // The bases 2, 8, 16 ... 40. The last row is scaled.
  static constexpr double kLastBaseScale = 0x1.954eaedbcc44p-151;
  static constexpr QuadraticProduct<double, 6> kBases[] = {
      {0x1.21ad881741977p-17,
       {{0x1.9efd1ba0cb3b4p+1, 0x1.e17d2f0535c02p+1},
        {0x1.fb35378ff4822p+0, 0x1.0689240f7fac8p+2},
        {0x1.9ce68f695b198p-2, 0x1.48f8e197396acp+2},
        {-0x1.8c30ac900da03p+0, 0x1.c601959f1249cp+2},
        {-0x1.032270413b896p+2, 0x1.563147ddccf8dp+3},
        {-0x1.f171a4c0d6827p+2, 0x1.3406d0480a21cp+4}}},
      {0x1.6f6db91d0d4ccp-1,
       {{0x1.6222bae0b793bp+1, 0x1.0542098f53cfcp+1},
        {0x1.2452733473edap+1, 0x1.32c1309ad6c81p+1},
        {0x1.545828f7b73c5p+0, 0x1.99c905a249b75p+1},
        {-0x1.bd210578764dfp-4, 0x1.2b972ae0e533dp+2},
        {-0x1.10ef3326fddb3p+1, 0x1.d7331e19bd2e1p+2},
        {-0x1.492b817f99c0fp+2, 0x1.a06807295ef57p+3}}},
      {0x1.9b2b73795ed57p+31,
       {{0x1.0131002867596p+1, 0x1.14e07da5e9983p+0},
        {0x1.aa362d5d1b6f2p+0, 0x1.53b76bf81e2cp+0},
        {0x1.eb1f345bc2769p-1, 0x1.e62ff83456f73p+0},
        {-0x1.3bbe6e7f3316fp-3, 0x1.7e33478a114c4p+1},
        {-0x1.cb6985697db6dp+0, 0x1.4051e0269a3dcp+2},
        {-0x1.15bee3bfc3b3bp+2, 0x1.29d4227468edbp+3}}},
      {0x1.29d5b5167c6c3p+68,
       {{0x1.af7bd498384dep+0, 0x1.879af3243d8c1p-1},
        {0x1.62ad8b4d1c3d2p+0, 0x1.ec7debb14ce1ep-1},
        {0x1.8943cbbb4b727p-1, 0x1.6da9ed737707ep+0},
        {-0x1.b39d466e11756p-3, 0x1.2a29e9e0c782cp+1},
        {-0x1.abcadcd004c32p+0, 0x1.017b79ba80bcbp+2},
        {-0x1.fade97c097ec9p+1, 0x1.e941dc3c4de8p+2}}},
      {0x1.ff4ca9b0dddfp+107,
       {{0x1.7ecb3a0e8fe5cp+0, 0x1.35852df14e2p-1},
        {0x1.3815a8516316bp+0, 0x1.8c7610359f642p-1},
        {0x1.4ce76da1b5783p-1, 0x1.2e43139cbf563p+0},
        {-0x1.0524db460bc4ep-2, 0x1.f96dc3474a606p+0},
        {-0x1.9abd8fcc000c3p+0, 0x1.bcf750ec16173p+1},
        {-0x1.dd89969a4195bp+1, 0x1.ac14e02ea701cp+2}}},
      {0x1p+0,
       {{0x1.5dce4d8193097p+0, 0x1.0368ae288f6bfp-1},
        {0x1.1b0d8c4974ffap+0, 0x1.513ae4215a70cp-1},
        {0x1.231deb11d847ap-1, 0x1.068851118ab46p+0},
        {-0x1.251ecafd7e935p-2, 0x1.bf7c7bb46bf7dp+0},
        {-0x1.8fb450194caeap+0, 0x1.8f960f7141b8bp+1},
        {-0x1.c9658e030a6c4p+1, 0x1.83ba08134397bp+2}}}};

  static double from_one_to_two(double w) {
    static constexpr double kQuarters[4][8] = {
        {-0x1.9909648921868p-2, 0x1.96ffeeea8520fp-1, -0x1.e3720f7720b4dp-1, 0x1.f4857a010ca3bp-1,
         -0x1.d0800d93449b8p-1, 0x1.fa648d144911cp-1, -0x1.2788ccd545aa4p-1, 0x1.fffffffe9209ep-1},
        {-0x1.421236426936cp-4, 0x1.f237514f36691p-5, -0x1.7e7f83a546ebep-4, 0x1.496a01a545163p-3,
         -0x1.0bade710a10b9p-3, 0x1.b6c5465bbef1fp-2, -0x1.e86a39d8452ebp-33, 0x1.c56dc82a39aa2p-1},
        {-0x1.4730b51795867p-6, 0x1.f4203e3816c7bp-4, -0x1.59d31be3ab42ap-2, 0x1.3c90cc8f09147p-1,
         -0x1.85b427dbd23e4p-1, 0x1.e65557ab26771p-1, -0x1.245971df735b8p-1, 0x1.ffc613ae7fbc8p-1},
        {-0x1.746a85137617ep-8, 0x1.96e37d09735f3p-5, -0x1.6f0e707560916p-3, 0x1.b262d949175bep-2,
         -0x1.3c24ac40ac0bbp-1, 0x1.c56a80a977ca5p-1, -0x1.1c1aedfb25495p-1, 0x1.fee1e644b2022p-1}};
    constexpr double kMinimumLessOne = 0x1.d8b618d5af8fep-2;
    const int quarter = static_cast<int>(4 * w) - 4;
    return horner(quarter == 1 ? (w - 1) - kMinimumLessOne : w - 1,
                  kQuarters[std::min(quarter, 3)]);
  }

  // sin(π r) / π for 0 <= r <= 1/2.
  static double sine(double r) {
    constexpr QuadraticProduct<double, 3> kFactors = {
        1,
        {{-0x1.6fb0d377656ccp+3, 0x1.541d7abecefcap+6},
         {0x1.fb15f95a22324p+0, 0x1.ce58f4a41c6e7p+7},
         {-0x1.3d59a47dbfcd3p+3, 0x1.453786302c61ep+5}}};
    const double u = r * r;
    const double linear = horner(u, 0x1.0fc992ff39e13p-22, -0x1.144b2760626e2p-19);
    return r + times_quadratics(r * u * linear, kFactors, u);
  }
};

template <>
struct Fits<double> : GammaLimits<double> {
  using Wide = Float80;

  static constexpr Float80 kLastBaseScale = kGammaLastBaseScale;
  static constexpr auto& kBases = kGammaBases;

  static Float80 from_one_to_two(Float80 w) {
    // [1, 1.25), [1.25, 1.5) and [1.5, 2)
    static constexpr Float80 kPieces[3][16] = {
        {-0x1.480aa6160cfd9a78p-3L, 0x1.eb6a827f2bc38504p-2L, -0x1.89bdae38f05eed9p-1L,
         0x1.d9efbbbfa4f92446p-1L, -0x1.f6e7a62f260d08c6p-1L, 0x1.fe2e76fccdfa3ac2p-1L,
         -0x1.ff4bde72b2113d28p-1L, 0x1.ff02a77a85ce349ep-1L, -0x1.fdf395dc596b6a66p-1L,
         0x1.fc7e05cbdb6d023cp-1L, -0x1.f6c80e99da4cb1f6p-1L, 0x1.f6a5105412b63148p-1L,
         -0x1.d0a118f32141b58p-1L, 0x1.fa658c23b15103ap-1L, -0x1.2788cfc6fb618a6cp-1L, 0x1p+0L},
        {-0x1.a070124800c32ceep-8L, 0x1.d4dbd24bcdd7191ep-12L, -0x1.8a7f06c8ba8b2ff8p-8L,
         0x1.c6cdb65f64f6fd9ap-8L, -0x1.591fabc23eddd5bp-7L, 0x1.f628021f66d2ef0ap-7L,
         -0x1.6df2396b86e22ef6p-6L, 0x1.0b44c58df1fddee2p-5L, -0x1.8071cdc64c2ad1f2p-5L,
         0x1.1e97bd11064646c8p-4L, -0x1.79f77aaf0ca6fd34p-4L, 0x1.4981175e14ab28f2p-3L,
         -0x1.0bae9f40c7d028ecp-3L, 0x1.b6c53f7377b8389cp-2L, 0x1.e9f1f78f8193a62ep-57L,
         0x1.c56dc82a74aee8d8p-1L},
        {-0x1.2a67f3a6e4768918p-13L, 0x1.e3eeba78ac39775ep-10L, -0x1.74ab5343f9106a46p-7L,
         0x1.6babd3ca209f532ap-5L, -0x1.fb09e6b6e19b35c4p-4L, 0x1.0e88a46be8d1198ap-2L,
         -0x1.cfe46dd7f73eee9cp-2L, 0x1.4cc0be4e43ef0f9cp-1L, -0x1.9eaf26255afd5ae4p-1L,
         0x1.d2c4a94480f4bd58p-1L, -0x1.e8262550ae5da68cp-1L, 0x1.f2a6a04f8363ef2ap-1L,
         -0x1.cfd05a18c2751bc8p-1L, 0x1.fa479b2e8368c17p-1L, -0x1.27861fb2f03b751p-1L,
         0x1.ffffe2f03fb7dd08p-1L}};
    const int piece = (w >= kSecondPieceFrom) + (w >= kThirdPieceFrom);
    const double v = w - (piece == 1 ? kGammaMinimum : 1);
    return horner(Float80{v}, kPieces[piece]);
  }

  static Float80 sine(Float80 r) {
    const Float80 u = r * r;
    return r + r * u *
                   horner(u, 0x1.79788684225ea544p-33L, -0x1.f5f9d970ca6decaap-28L,
                          0x1.0fc992ff39e13724p-22L, -0x1.d42498d1ce098b96p-18L,
                          0x1.374719fab391543ap-13L, -0x1.33816aa4607ab642p-9L,
                          0x1.ac6805cf350a62eap-6L, -0x1.86a8e4720db66d74p-3L,
                          0x1.9f9cb402bc46c522p-1L, -0x1.a51a6625307d323p+0L);
  }
};

template <class T>
using Wide = typename Fits<T>::Wide;

// Γ(y) = at_base · climb, but scaled from the last base on.
template <class T>
struct Factors {
  Wide<T> at_base, climb;
};

// The climb from the base to y: the product of the factors (y - 1) ... (y - steps), steps being
// under kBaseStep. Floats make the products of the first j factors for every j below kBaseStep,
// in order, and take that of `steps`: those after it lie off its chain, and a loop of as many
// turns as steps would end on a branch that arguments at random mispredict about once an element.
// The factors are exact in doubles, and the products stay far from overflow and underflow.
template <class T>
Wide<T> climb(T y, int steps) {
  if constexpr (kIsFloat<T>) {
    std::array<double, Fits<T>::kBaseStep> products;
    products[0] = 1;
    unrolled<Fits<T>::kBaseStep - 1>(
        [&](int j) { products[j + 1] = products[j] * (double{y} - (j + 1)); });
    return products[steps];
  } else {
    Wide<T> product = 1;
    for (int j = 1; j <= steps; ++j) product *= y - j;
    return product;
  }
}

template <class T>
Factors<T> from_two_on(T y) {
  const int whole = static_cast<int>(y);
  const int row = whole / Fits<T>::kBaseStep;
  const int base = row == 0 ? kGammaFirstBase : row * Fits<T>::kBaseStep;
  return {evaluate(Fits<T>::kBases[row], Wide<T>{y - whole}), climb(y, whole - base)};
}

template <class T>
T of_positive(T y) {
  if (y < kGammaFitsFrom) return Fits<T>::from_one_to_two(Wide<T>{y} + 1) / y;
  if (y < kGammaFirstBase) return Fits<T>::from_one_to_two(y);
  const auto [at_base, climb] = from_two_on(y);
  return at_base * climb;
}

// |Γ(-y)|
template <class T>
T reflected(T y) {
  constexpr T kRounder = Ieee<T>::kHiddenBit;
  constexpr int kLastBase = (std::size(Fits<T>::kBases) - 1) * Fits<T>::kBaseStep;

  const Wide<T> sine = Fits<T>::sine(abs(y - ((y + kRounder) - kRounder)));
  if (y < kGammaFitsFrom) return 1 / (sine * Fits<T>::from_one_to_two(Wide<T>{y} + 1));
  if (y < kGammaFirstBase) return 1 / (sine * y * Fits<T>::from_one_to_two(y));
  const auto [at_base, climb] = from_two_on(y);
  const Wide<T> quotient = 1 / (sine * y * at_base * climb);
  return y > kLastBase ? quotient * Fits<T>::kLastBaseScale : quotient;
}

template <class T>
T at_full_precision(auto f, T y) {
  if constexpr (kIsFloat<T>) {
    return f(y);
  } else {
    return with_guard<X87Precision>(kX87Extended, f, y);
  }
}

template <class T>
ArqStatus gamma_of_negative(T x, T& result) {
  if (is_negative_integer(x)) {
    result = raise_invalid<T>();
    return ARQ_DOMAIN_ERROR;
  }
  const bool vanishes = x < Fits<T>::kVanishesBelow;
  const T magnitude = vanishes ? raise_underflow<T>() : at_full_precision(reflected<T>, -x);
  result = static_cast<i64>(x) % 2 == 0 ? -magnitude : magnitude;
  return vanishes ? ARQ_UNDERFLOW : ARQ_OK;
}

template <class T>
struct TGamma : BlockedScalarKernel<T> {
  static constexpr int kBlock = 8, kStridedBlock = by_precision<T>(4, 32);

  static ArqStatus special(T x, T& result) {
    if (is_nan(x) || x == kInfinity<T>) {
      result = x + x;
    } else if (x == 0) {
      result = raise_divide_by_zero(copy_sign(T{1}, x));
      return ARQ_SINGULARITY;
    } else if (bits(abs(x)) <= bits(Fits<T>::kTinyOverflowsUpTo) || x >= Fits<T>::kOverflowsFrom) {
      result = copy_sign(raise_overflow<T>(), x);
      return ARQ_OVERFLOW;
    } else if (x < 0) {
      return gamma_of_negative(x, result);
    } else {
      result = at_full_precision(of_positive<T>, x);
    }
    return ARQ_OK;
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, TGamma, TGamma<float>, 131.537f)
ZEB_VM_ONE_KERNEL(d, TGamma, TGamma<double>, 341.913f)

}  // namespace zeb::vm
