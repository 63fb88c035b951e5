/*
 * Registers accuracy rows for basic arithmetic, rounding, remainder and min/max functions, each
 * judged against an MPFR reference. A table pairs the float and double forms of a function; rows()
 * expands each pair into two rows with arguments drawn for their format. NextAfter gets its rows
 * separately, because its reference depends on the format.
 */
#include <cfloat>

#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

// The step is taken in the function's own format: after 1 towards 2 comes 1 + 2^-23 for float, but
// 1 + 2^-52 for double.
void next_after(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, bool is_float) {
  const double from = mpfr_get_d(x, MPFR_RNDN), to = mpfr_get_d(y, MPFR_RNDN);
  mpfr_set_d(r, is_float ? nextafterf(from, to) : nextafter(from, to), MPFR_RNDN);
}

// The same rows serve both precisions. No table cuts their binades.
struct Twin {
  Function of_floats, of_doubles;
  Reference reference;
  Bounds bounds = kExact;
};

const Twin kTwins[] = {
    {VM(sAdd), VM(dAdd), mpfr_add, kCorrectlyRounded},
    {VM(sSub), VM(dSub), mpfr_sub, kCorrectlyRounded},
    {VM(sMul), VM(dMul), mpfr_mul, kCorrectlyRounded},
    {VM(sSqr), VM(dSqr), mpfr_sqr, kCorrectlyRounded},
    {VM(sFdim), VM(dFdim), mpfr_dim, kCorrectlyRounded},
    {VM(sAbs), VM(dAbs), mpfr_abs},
    {VM(sCopySign), VM(dCopySign), mpfr_copysign},
    {VM(sCeil), VM(dCeil), mpfr_rint_ceil},
    {VM(sFloor), VM(dFloor), mpfr_rint_floor},
    {VM(sTrunc), VM(dTrunc), mpfr_rint_trunc},
    {VM(sRound), VM(dRound), mpfr_rint_round},
    {VM(sRint), VM(dRint), mpfr_rint},
    {VM(sNearbyInt), VM(dNearbyInt), mpfr_rint},
    {VM(sFrac), VM(dFrac), mpfr_frac},
    {VM(sModf), VM(dModf), mpfr_modf},
    {VM(sFmax), VM(dFmax), mpfr_max},
    {VM(sFmin), VM(dFmin), mpfr_min},
    {VM(sMaxMag), VM(dMaxMag),
     [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t mode) {
       // Equal magnitudes fall to the signed maximum, so -3 and 3 give 3.
       const int order = mpfr_cmpabs(x, y);
       order == 0 ? mpfr_max(r, x, y, mode) : mpfr_set(r, order > 0 ? x : y, mode);
     }},
    {VM(sMinMag), VM(dMinMag),
     [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t mode) {
       const int order = mpfr_cmpabs(x, y);
       order == 0 ? mpfr_min(r, x, y, mode) : mpfr_set(r, order < 0 ? x : y, mode);
     }},
    {VM(sRemainder), VM(dRemainder), mpfr_remainder},
    {VM(sFmod), VM(dFmod), mpfr_fmod},
};

// Quarters meet ties and exact quotients; scaled, they meet them among the subnormals.
Range quarters(double scale) {
  // The cast to int comes before the subtraction, which could wrap in an unsigned type. A draw of
  // 103 gives 3, hence 0.75 times the scale; the range is -25 to 25 times it.
  return [=](Random& random) { return (static_cast<int>(random() % 201) - 100) * 0.25 * scale; };
}

std::vector<Region> regions(bool is_float) {
  // From 2^23 in float and 2^52 in double every number is an integer, so the upper ends also reach
  // arguments with no fraction left to round.
  return {linear(-100, 100), either_sign(logarithmic(0x1p-4, is_float ? 0x1p26 : 0x1p55)),
          is_float ? any_finite_float() : any_finite_double(), quarters(1),
          quarters(4 * (is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN))};
}

std::vector<AccuracyRow> rows() {
  std::vector<AccuracyRow> rows;
  for (const Twin& twin : kTwins) {
    rows.push_back({twin.of_floats, twin.reference, regions(true), twin.bounds});
    rows.push_back({.function = twin.of_doubles,
                    .reference = twin.reference,
                    .regions = regions(false),
                    .bounds = twin.bounds,
                    .sweep_sixteenths = false});
  }
  for (const Function& f : {VM(sNextAfter), VM(dNextAfter)}) {
    // Captures the flag by value, since the row's reference outlives the loop variable.
    const auto reference = [is_float = f.is_float](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y,
                                                   mpfr_rnd_t) { next_after(r, x, y, is_float); };
    rows.push_back({.function = f,
                    .reference = reference,
                    .regions = regions(f.is_float),
                    .bounds = kExact,
                    .sweep_sixteenths = false});
  }
  return rows;
}

// Runs at static initialization, and must stay below kTwins, which rows() reads.
const bool registered = register_accuracy(rows());

}  // namespace
}  // namespace zeb::test
