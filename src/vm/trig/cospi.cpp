// Cospi. With |x| = (n - 1/2) + r, cos πx = (-1)^n·sin πr, which one odd polynomial gives; double
// HA takes the nearest node of a table instead.
//
// Largest errors in ulp, and where the sweep found them:
//   sCospi HA 0.51 at (0x1.ff0e7cp-7)
//   sCospi LA 2.13 at (0x1.0b0538p-5)
//   sCospi EP 11.6 bits at (0x1.c223c2p-3)
//   dCospi HA 0.51 at (0x1.76020000edc23p+6)
//   dCospi LA 3.14 at (0x1.ac181491084abp+6)
//   dCospi EP 26.1 bits at (-0x1.6a1811debfd4ap+14)
#include "vm/trig/exact_sine.h"
#include "vm/trig/half_turn_kernel.h"

namespace zeb::vm {
namespace {

// sin πr as a polynomial of degree 17 in r itself.
constexpr OddPolynomial kDoubleCospiLA{
    std::array{0x1.9d46b06ce620ep-21, -0x1.6f7ad23b5cd51p-16, 0x1.e8f3677c334d3p-12,
               -0x1.e3074dfb5bb14p-8, 0x1.50783485523f4p-4, -0x1.32d2cce627c9ep-1,
               0x1.466bc6775aa7dp+1, -0x1.4abbce625be52p+2},
    kHalfTurns<double>.radians};

f64x2 cospi_by_polynomial(f64x2 a, f64x2) {
  return sine_polynomial<kDoubleCospiLA>(remainder_for_cosine(a, kHalfTurns<double>));
}

f64x2 cospi_by_nodes(f64x2 a, f64x2) {
  return cos_from_table(to_radians(nearest_node_in_half_turns(a), kHalfTurns<double>));
}

template <auto kMethod>
using FloatCospi = HalfTurnKernel<kMethod, kHalfTurnPolynomialLimit<float>>;
using FloatLA = WithBlocks<FloatCospi<exact_cos<kHalfTurns<float>, kFloatExactSineLA>>, 32>;
using FloatHA =
    WithBlocks<FloatCospi<exact_cos_in_double<kHalfTurns<float>, kHalfTurns<double>>>, 16>;
using FloatEP = WithBlocks<FloatCospi<exact_cos<kHalfTurns<float>, kFloatExactSineEP>>, 32>;

template <auto kMethod>
using DoubleCospi = HalfTurnKernel<kMethod, kHalfTurnLimit>;
using DoubleLA = WithBlocks<DoubleCospi<cospi_by_polynomial>, 16>;
using DoubleHA = WithBlocks<DoubleCospi<cospi_by_nodes>, 8>;
using DoubleEP = WithBlocks<DoubleCospi<exact_cos<kHalfTurns<double>, kDoubleExactSineEP>>, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, Cospi, FloatLA, FloatHA, FloatEP, 5.376f, 14.305f, 4.288f)
ZEB_VM_FUNCTION(d, Cospi, DoubleLA, DoubleHA, DoubleEP, 17.012f, 27.847f, 11.67f)

}  // namespace zeb::vm
