// The 80-bit routines against MPFR, binade by binade, so that every formula is reached.
#include "vm/extended/extended.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

namespace zeb::vm {
namespace {

using Routine = Float80 (*)(Float80);
using Reference = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Limits = std::numeric_limits<Float80>;

// Both macros-free constants come from the Float80 limits, and negating them gives the other
// infinity and a NaN with its sign bit set.
constexpr Float80 kInf = Limits::infinity(), kNan = Limits::quiet_NaN();
constexpr Float80 kPi = 3.14159265358979323846L;

// SinCosExt and SinCosExt2 return a pair, which Routine cannot hold. Taking the function as a
// template argument makes each instantiation a plain function whose address fits the tables.
template <SinCos80 f(Float80)>
Float80 sin_of(Float80 x) {
  return f(x).sin;
}
template <SinCos80 f(Float80)>
Float80 cos_of(Float80 x) {
  return f(x).cos;
}
Float80 joint_sinh(Float80 x) { return SinhCoshExt(x).sinh; }
Float80 joint_cosh(Float80 x) { return SinhCoshExt(x).cosh; }

// A 128-bit MPFR number. It owns its limbs and frees them in the destructor, so pass it by
// reference: a copied struct would free the same limbs again.
struct Precise {
  mpfr_t value;
  explicit Precise(Float80 x = 0) {
    mpfr_init2(value, 128);
    // Exact for finite x, subnormals included: 64 significant bits fit in 128, and MPFR's exponent
    // range is far wider than Float80's.
    mpfr_set_ld(value, x, MPFR_RNDN);
  }
  ~Precise() { mpfr_clear(value); }
};

// In units of the last place of the exact value.
double error(Float80 result, const Precise& exact) {
  // Zero has no exponent to scale by, so only a zero result, of either sign, counts as right.
  if (mpfr_zero_p(exact.value)) return result == 0 ? 0 : HUGE_VAL;
  Precise difference(result);
  mpfr_sub(difference.value, difference.value, exact.value, MPFR_RNDN);
  // MPFR puts the mantissa in [1/2, 1), the convention of min_exponent too. The clamp to -16381
  // keeps the unit of a subnormal result at 2^(-16381 - 64) = 2^-16445, the smallest Float80,
  // instead of letting it shrink further.
  const int exponent = std::max<int>(mpfr_get_exp(exact.value), Limits::min_exponent);
  // For an exact value in [1, 2) the exponent is 1, so the difference is multiplied by 2^63, the
  // inverse of the spacing there.
  mpfr_mul_2si(difference.value, difference.value, 64 - exponent, MPFR_RNDN);
  // A NaN error would compare false with the worst so far and pass unnoticed, so it becomes
  // infinite.
  return std::isnan(result) ? HUGE_VAL : std::fabs(mpfr_get_d(difference.value, MPFR_RNDN));
}

// A random number in [2^e, 2^(e+1)).
Float80 in_binade(std::mt19937_64& random, int e) {
  // Setting the top bit puts the integer in [2^63, 2^64), which Float80 holds exactly. Scaling by
  // e - 63 then rounds only where the result is subnormal.
  return std::ldexp(static_cast<Float80>(random() | u64{1} << 63), e - 63);
}

enum Signs { kPositive, kNegative, kBoth };

// Arguments are centre ± t with 2^from <= t < 2^to. The bounds fit these samples; extended.h gives
// the errors that rarer arguments reach.
struct Sweep {
  const char* name;
  Routine routine;
  Reference reference;
  int from, to;
  double bound;
  // The sign of t, not of the argument: with centre 1, kNegative keeps x below 1, where asin and
  // atanh are still defined.
  Signs signs = kBoth;
  Float80 centre = 0;
};

// Sweeps around 1 start at its nearest neighbours: Float80 values are 2^-64 apart just below 1 and
// 2^-63 just above. Those of sinh, cosh and exp stop at 2^13 = 8192, short of overflow near 11357.
// The subnormal exp sweeps cover -11370 ± 32, which spans the subnormal results, from about -11399
// to -11355.
const Sweep kSweeps[] = {
    {"sin", SinExt, mpfr_sin, -80, 30, 0.51},
    {"cos", CosExt, mpfr_cos, -80, 30, 0.51},
    {"tan", TanExt, mpfr_tan, -80, 30, 1.7},
    {"joint sin", sin_of<SinCosExt>, mpfr_sin, -80, 30, 0.51},
    {"joint cos", cos_of<SinCosExt>, mpfr_cos, -80, 30, 0.51},
    {"large sin", SinExt, mpfr_sin, 30, 16384, 4},
    {"large tan", TanExt, mpfr_tan, 30, 16384, 6},
    {"large joint cos", cos_of<SinCosExt>, mpfr_cos, 30, 16384, 4},
    {"careful sin", sin_of<SinCosExt2>, mpfr_sin, 20, 16384, 0.51},
    {"careful cos", cos_of<SinCosExt2>, mpfr_cos, 20, 16384, 0.51},
    {"sinh", SinhExt, mpfr_sinh, -80, 13, 1.1},
    {"cosh", CoshExt, mpfr_cosh, -80, 13, 1.1},
    {"joint sinh", joint_sinh, mpfr_sinh, -80, 13, 1.1},
    {"joint cosh", joint_cosh, mpfr_cosh, -80, 13, 1.1},
    {"tanh", TanhExt, mpfr_tanh, -80, 8, 1.8},
    {"atan", AtanExt, mpfr_atan, -80, 70, 1},
    {"asin", AsinExt, mpfr_asin, -80, 0, 1.5},
    {"acos", AcosExt, mpfr_acos, -80, 0, 1.5},
    {"asin near 1", AsinExt, mpfr_asin, -64, -1, 2.2, kNegative, 1},
    {"acos near 1", AcosExt, mpfr_acos, -64, -1, 1.5, kNegative, 1},
    {"acosh", AcoshExt, mpfr_acosh, -63, 45, 2, kPositive, 1},
    {"asinh", AsinhExt, mpfr_asinh, -80, 45, 2.5},
    {"atanh", AtanhExt, mpfr_atanh, -80, 0, 3},
    {"atanh near 1", AtanhExt, mpfr_atanh, -64, -1, 2.5, kNegative, 1},
    {"exp", ExpExt, mpfr_exp, -70, 13, 1.1},
    {"careful exp", ExpExt2, mpfr_exp, -70, 13, 0.6},
    {"subnormal exp", ExpExt, mpfr_exp, -2, 5, 1.1, kBoth, -11370},
    {"careful subnormal exp", ExpExt2, mpfr_exp, -2, 5, 1, kBoth, -11370},
    {"sqrt", SqrtExt, mpfr_sqrt, -16445, 16384, 1.5, kPositive},
    {"second sqrt", SqrtExt2, mpfr_sqrt, -16445, 16384, 1.5, kPositive},
    {"ln of small", LnExt, mpfr_log, -16445, -2, 1.5, kPositive},
    {"ln above 1", LnExt, mpfr_log, -63, 20, 1.5, kPositive, 1},
    {"ln just below 1", LnExt, mpfr_log, -64, -5, 1.1, kNegative, 1},
    {"ln below 1", LnExt, mpfr_log, -5, -1, 20, kNegative, 1},
    {"second ln", LnExtI, mpfr_log, -63, -5, 1.1, kBoth, 1},
    {"log1p", Log1pExt, mpfr_log1p, -80, 80, 1.5, kPositive},
    {"log1p of small negative", Log1pExt, mpfr_log1p, -80, -4, 1.1, kNegative},
    {"log1p of negative", Log1pExt, mpfr_log1p, -4, 0, 10, kNegative},
};

TEST(Extended, Accuracy) {
  constexpr int kSamples = 6000;
  // Seeded by default and shared by the sweeps, so runs repeat exactly, but adding or moving a
  // row, or changing kSamples, gives the later rows other arguments.
  std::mt19937_64 random;
  for (const Sweep& sweep : kSweeps) {
    double worst = 0;
    Float80 worst_argument = 0;
    for (int i = 0; i < kSamples; ++i) {
      // The sum is unsigned 64-bit and wraps for a negative start, and the conversion to int
      // brings it back: -80 + 5 arrives as -75.
      const Float80 t = in_binade(random, sweep.from + random() % (sweep.to - sweep.from));
      const bool negative = sweep.signs == kBoth ? i % 2 : sweep.signs == kNegative;
      // The sum may round. That costs no accuracy, since the reference is given this same rounded
      // x.
      const Float80 x = sweep.centre + (negative ? -t : t);
      Precise exact(x);
      sweep.reference(exact.value, exact.value, MPFR_RNDN);
      if (const double e = error(sweep.routine(x), exact); e > worst) worst = e, worst_argument = x;
    }
    EXPECT_LE(worst, sweep.bound) << sweep.name << " at " << std::hexfloat << worst_argument;
  }
}

// Random arguments never need the last columns of the reduction.
TEST(Extended, CosineOfTheDoubleNearestToAMultipleOfARightAngle) {
  // The integer is below 2^53, so the product is exact. The cosine is only about 2^-61, so the
  // reduction loses some 60 leading bits to cancellation and must supply as many more.
  constexpr Float80 kArgument = 6381956970095103 * 0x1p797L;
  Precise exact(kArgument);
  mpfr_cos(exact.value, exact.value, MPFR_RNDN);
  EXPECT_LE(error(SinCosExt(kArgument).cos, exact), 4);
  EXPECT_LE(error(SinCosExt2(kArgument).cos, exact), 0.51);
}

TEST(Extended, Atan2InEveryOctantAndAtEveryScale) {
  std::mt19937_64 random;
  for (int i = 0; i < 20000; ++i) {
    // Ordinary numbers, then pairs near the bottom and the top of the range, whose quotients are
    // still moderate. The largest exponent drawn is 16290 + 89 = 16379, short of overflow.
    const int scale = std::array{0, -16340, 16290}[i % 3];
    // Every fifth pair may differ by up to 89 binades, the others by up to 13. As 3 and 5 have no
    // common factor, each scale meets both spreads.
    const int spread = i % 5 ? 14 : 90;
    const auto part = [&] {
      return in_binade(random, scale + random() % spread) * (random() % 2 ? 1 : -1);
    };
    const Float80 y = part(), x = part();
    Precise exact(y);
    mpfr_atan2(exact.value, exact.value, Precise(x).value, MPFR_RNDN);
    // Only next to the positive real axis does the rounding of a reciprocal reach the result.
    const double bound = x > std::fabs(y) * 32 ? 3 : 1.6;
    ASSERT_LE(error(Atan2Ext(y, x), exact), bound) << std::hexfloat << y << ", " << x;
  }
}

// Any NaN matches any other, whatever its sign or payload. The sign bits are compared because 0 ==
// -0.
bool same(Float80 a, Float80 b) {
  return std::isnan(b) ? std::isnan(a) : a == b && std::signbit(a) == std::signbit(b);
}

TEST(Extended, SpecialValuesAndTheirFlags) {
  constexpr Float80 kSubnormal = 3 * Limits::denorm_min();
  // The mantissa fills 64 bits and the value lies in [2^13, 2^14), so 2^-50 is one unit in the
  // last place and these two are neighbours. The limit is ln 2 above that of exp, since cosh is
  // about half of it.
  constexpr Float80 kLastFinite = 0xB174DDC031AEC0E9p-50L, kFirstInfinite = kLastFinite + 0x1p-50L;
  constexpr int kUnderflow = FE_UNDERFLOW | FE_INEXACT, kOverflow = FE_OVERFLOW | FE_INEXACT;
  // Windows counts the x87 unit's denormal-operand flag among all exceptions; it is no result.
  constexpr int kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
  const struct {
    std::vector<Routine> routines;
    Float80 x, expected;
    // The exact set: a flag raised without cause fails as surely as a missing one.
    int flags;
  } cases[] = {
      {{SinExt, sin_of<SinCosExt>, TanExt, SinhExt, joint_sinh, TanhExt, AtanExt, AsinExt, AsinhExt,
        AtanhExt, Log1pExt, SqrtExt},
       -0.0L,
       -0.0L,
       0},
      {{SinExt, TanExt, SinhExt, joint_sinh, TanhExt, AtanExt, AsinExt, AsinhExt, AtanhExt,
        Log1pExt},
       -kSubnormal,
       -kSubnormal,
       kUnderflow},
      {{CosExt, cos_of<SinCosExt>, CoshExt, joint_cosh, ExpExt, ExpExt2}, -0.0L, 1, 0},
      {{CosExt, CoshExt}, kSubnormal, 1, FE_INEXACT},
      {{SinExt, CosExt, sin_of<SinCosExt>, TanExt, AsinExt, AcosExt, AcoshExt, AtanhExt, SqrtExt,
        LnExt, Log1pExt},
       -kInf,
       kNan,
       FE_INVALID},
      {{SinExt, CosExt, cos_of<SinCosExt>, TanExt, SinhExt, CoshExt, TanhExt, AtanExt, AsinExt,
        AcosExt, AcoshExt, AsinhExt, AtanhExt, ExpExt, ExpExt2, SqrtExt, LnExt, Log1pExt},
       -kNan,
       kNan,
       0},
      {{SinhExt, CoshExt, joint_cosh, AcoshExt, AsinhExt, ExpExt, SqrtExt, LnExt, Log1pExt},
       kInf,
       kInf,
       0},
      {{CoshExt, joint_cosh}, -kFirstInfinite, kInf, kOverflow},
      {{SinhExt, joint_sinh}, -kFirstInfinite, -kInf, kOverflow},
      {{ExpExt, ExpExt2}, 11357, kInf, kOverflow},
      {{ExpExt, ExpExt2}, -11401, 0, kUnderflow},
      {{ExpExt, ExpExt2}, -kInf, 0, 0},
      {{TanhExt}, -kInf, -1, 0},
      {{AtanExt}, -kInf, -kPi / 2, FE_INEXACT},
      {{AsinExt}, -1, -kPi / 2, FE_INEXACT},
      {{AcosExt}, -1, kPi, FE_INEXACT},
      {{AcosExt, AcoshExt, LnExt}, 1, 0, 0},
      {{AsinExt, AcosExt, AtanhExt}, 1 + Limits::epsilon(), kNan, FE_INVALID},
      {{AtanhExt, Log1pExt}, -1, -kInf, FE_DIVBYZERO},
      {{LnExt, LnExtI}, -0.0L, -kInf, FE_DIVBYZERO},
  };
  for (const auto& [routines, x, expected, flags] : cases) {
    for (size_t i = 0; i < routines.size(); ++i) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const Float80 result = routines[i](x);
      // The flags are read straight after the call, before the comparison and the printing can
      // raise others.
      EXPECT_EQ(std::fetestexcept(kFlags), flags) << "routine " << i << " at " << x;
      EXPECT_TRUE(same(result, expected)) << "routine " << i << " at " << x << ": " << result;
    }
  }
  // With the rows for -kFirstInfinite, this pins the overflow threshold of cosh to a single step.
  EXPECT_TRUE(std::isfinite(CoshExt(kLastFinite)));
}

TEST(Extended, Atan2OnTheAxesAndAtInfinity) {
  const Float80 values[] = {0.0L, -0.0L, 2, -2, kInf, -kInf, kNan};
  for (const Float80 y : values) {
    for (const Float80 x : values) {
      // The library's long double atan2 is the reference here, and the match must be exact, also
      // for finite pairs such as (2, -2), which gives 3π/4.
      EXPECT_TRUE(same(Atan2Ext(y, x), std::atan2(y, x))) << y << ", " << x;
    }
  }
}

}  // namespace
}  // namespace zeb::vm
