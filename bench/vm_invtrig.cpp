/*
 * Times inverse sine, cosine and tangent, first in radians against SLEEF and libm, then in half
 * turns against libm alone.
 */
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

constexpr Interval kSines{-1, 1}, kTangents{-10, 10};

void radians() {
  row(VM(sAsin), kSines).sleef(Sleef_asinf4_u10sse2).libm(asinf);
  row(VM(dAsin), kSines).sleef(Sleef_asind2_u10sse2).libm(asin);
  row(VM(sAcos), kSines).sleef(Sleef_acosf4_u10sse2).libm(acosf);
  row(VM(dAcos), kSines).sleef(Sleef_acosd2_u10sse2).libm(acos);
  row(VM(sAtan), kTangents).sleef(Sleef_atanf4_u10sse2).libm(atanf);
  row(VM(dAtan), kTangents).sleef(Sleef_atand2_u10sse2).libm(atan);
  // The two arguments are drawn with different seeds, so the points fall in all four quadrants.
  row(VM(sAtan2), kTangents, kTangents).sleef(Sleef_atan2f4_u10sse2).libm(atan2f);
  row(VM(dAtan2), kTangents, kTangents).sleef(Sleef_atan2d2_u10sse2).libm(atan2);
}

// The baselines lack these, so theirs is the function in radians.
void half_turns() {
  // Asinpi(1) is 0.5 where asinf(1) is 1.5708: the baseline leaves out the division by pi, so
  // compare times, not values.
  row(VM(sAsinpi), kSines).libm(asinf);
  row(VM(dAsinpi), kSines).libm(asin);
  row(VM(sAcospi), kSines).libm(acosf);
  row(VM(dAcospi), kSines).libm(acos);
  row(VM(sAtanpi), kTangents).libm(atanf);
  row(VM(dAtanpi), kTangents).libm(atan);
  row(VM(sAtan2pi), kTangents, kTangents).libm(atan2f);
  row(VM(dAtan2pi), kTangents, kTangents).libm(atan2);
}

const Suite suite([] {
  radians();
  half_turns();
});

}  // namespace
}  // namespace zeb::bench
