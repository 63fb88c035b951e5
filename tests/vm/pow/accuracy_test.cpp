// Pow, Powr and Powx against MPFR.
#include <cfloat>
#include <cmath>

#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

Range integers(double low, double high) {
  return [range = linear(low, high)](Random& random) { return std::round(range(random)); };
}

// Results from beyond overflow to below the least subnormal, from bases of every size. The integers
// avoid the shortcuts of Powx.
const std::vector<Region> kFloats = {
    {linear(0.25, 4), linear(-80, 80)},
    {logarithmic(FLT_TRUE_MIN, FLT_MAX), linear(-1.3, 1.3)},
    {linear(-4, 4), either_sign(integers(10, 90))},
    {any_finite_float(), any_finite_float()},
};
const std::vector<Region> kDoubles = {
    {linear(0.25, 4), linear(-600, 600)},
    {logarithmic(DBL_TRUE_MIN, DBL_MAX), linear(-1.2, 1.2)},
    {linear(-4, 4), either_sign(integers(10, 700))},
    {any_finite_double(), any_finite_double()},
};

// Bases near 1 with huge exponents, which magnify the error of the logarithm.
const std::vector<Region> kFloatsNearOne = {{linear(0.97, 1.03), linear(-4000, 4000)},
                                            {linear(0.998, 1.002), linear(-1e5, 1e5)}};
const std::vector<Region> kDoublesNearOne = {{linear(0.97, 1.03), linear(-3e4, 3e4)},
                                             {linear(0.999, 1.001), linear(-2e6, 2e6)}};

// The chord is off by 7.2e-9, and the logarithm adds a little near 1.
constexpr double kDoubleEP = 7.5e-9 * 0x1p53;

// Besides the binades of base and exponent, the dense sweep cuts the base's leading bits, which
// pick the row of the logarithm's table, and the size of y log2 x, which picks the path and the row
// of the exponential's table.
bool has_binade(double x) { return std::isfinite(x) && x != 0; }

const SweepCut kLeadingBits = {
    [](const Numbers& e) {
      return has_binade(e[0]) ? std::ldexp(std::abs(e[0]), -std::ilogb(e[0])) : kNan;
    },
    [](Numbers& e, double m) {
      if (has_binade(e[0])) e[0] = std::copysign(std::ldexp(m, std::ilogb(e[0])), e[0]);
    }};

// A scalar exponent keeps its value, and the base moves instead.
SweepCut size_of_the_product(bool exponent_is_scalar) {
  return {[](const Numbers& e) { return e[1] * std::log2(std::abs(e[0])); },
          [=](Numbers& e, double w) {
            const double log_of_base = std::log2(std::abs(e[0]));
            if (!exponent_is_scalar && has_binade(log_of_base)) e[1] = w / log_of_base;
            if (exponent_is_scalar && has_binade(e[1]))
              e[0] = std::copysign(std::exp2(w / e[1]), e[0]);
          },
          0x1p-30, 0x1p11};
}

AccuracyRow dense(Function f, Reference reference, const std::vector<Region>& regions,
                  Bounds bounds) {
  return {.function = f,
          .reference = reference,
          .regions = regions,
          .bounds = bounds,
          .sweep_sixteenths = false,
          .sweep_cuts = {kLeadingBits, size_of_the_product(f.second_argument_is_scalar)}};
}

// Pow rounds a subnormal result twice, and the scalar routine of float Powr does not renormalise
// its product. That sets their bounds in HA. The dense sweep's cut of y log2 x also meets bases
// near 1 with huge exponents, where double Powr's HA reaches 0.60 ulp. Its cut of the exponent
// meets the exponents that Powx takes by repeated multiplication or hands to Sqrt: LA reaches 3.09
// ulp at b = 8, HA 0.524 at b = 0.5.
const bool registered = register_accuracy({
    {VM(sPow), mpfr_pow, kFloats, {3, 0.76, 2000}},
    {VM(sPow), mpfr_pow, kFloatsNearOne, {3, 1.03, 2000}},
    dense(VM(dPow), mpfr_pow, kDoubles, {1.1, 0.76, kDoubleEP}),
    dense(VM(dPow), mpfr_pow, kDoublesNearOne, {1.6, 1, kDoubleEP}),
    {VM(sPowr), mpfr_powr, kFloats, {3, 1.2, 2000}},
    dense(VM(dPowr), mpfr_powr, kDoubles, {1.1, 0.62, kDoubleEP}),
    {VM(sPowx), mpfr_pow, kFloats, {7.5, 0.62, 4200}},
    {VM(sPowx), mpfr_pow, kFloatsNearOne, {7.5, 1.03, 4200}},
    dense(VM(dPowx), mpfr_pow, kDoubles, {3.1, 0.54, kDoubleEP}),
    dense(VM(dPowx), mpfr_pow, kDoublesNearOne, {1.6, 1, kDoubleEP}),
});

}  // namespace
}  // namespace zeb::test
