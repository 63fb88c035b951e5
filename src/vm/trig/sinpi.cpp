// Sinpi. With |x| = n + r, sin π|x| = (-1)^n·sin πr, which one odd polynomial gives; double HA
// takes the nearest node of a table instead.
//
// Largest errors in ulp, and where the sweep found them:
//   sSinpi HA 0.51 at (0x1.bef812p-2)
//   sSinpi LA 2.14 at (0x1.45f3ep-9)
//   sSinpi EP 11.6 bits at (0x1.1f1872p-2)
//   dSinpi HA 0.75 at (-0x0.31aeafc9e057cp-1022)
//   dSinpi LA 3.50 at (0x1.041269c4d3525p+5)
//   dSinpi EP 26.1 bits at (-0x1.6f7109141a31p+3)
#include "vm/trig/exact_sine.h"
#include "vm/trig/half_turn_kernel.h"

namespace zeb::vm {
namespace {

f64x2 sinpi_by_nodes(f64x2 a, f64x2 x) {
  return xor_sign(sin_from_table(to_radians(nearest_node_in_half_turns(a), kHalfTurns<double>)), x);
}

template <auto kMethod>
using FloatSinpi = HalfTurnKernel<kMethod, kHalfTurnPolynomialLimit<float>>;
using FloatLA = WithBlocks<FloatSinpi<exact_sin<kHalfTurns<float>, kFloatExactSineLA>>, 32>;
using FloatHA =
    WithBlocks<FloatSinpi<exact_sin_in_double<kHalfTurns<float>, kHalfTurns<double>>>, 32>;
using FloatEP = WithBlocks<FloatSinpi<exact_sin<kHalfTurns<float>, kFloatExactSineEP>>, 8>;

template <const auto& kFit>
using DoubleByPolynomial = WithBlocks<
    HalfTurnKernel<exact_sin<kHalfTurns<double>, kFit>, kHalfTurnPolynomialLimit<double>>, 16>;
using DoubleLA = DoubleByPolynomial<kDoubleSineLA>;
// Two registers of the table's path at a time, each with its branch for large arguments, overlap
// better than four.
using DoubleHA = WithRegistersAtOnce<
    WithBlocks<HalfTurnKernel<sinpi_by_nodes, kHalfTurnLimit, kTinyHalfTurns<double>>, 8>, 2>;
using DoubleEP = DoubleByPolynomial<kDoubleExactSineEP>;

}  // namespace

ZEB_VM_FUNCTION(s, Sinpi, FloatLA, FloatHA, FloatEP, 5.415f, 11.618f, 4.351f)
ZEB_VM_FUNCTION(d, Sinpi, DoubleLA, DoubleHA, DoubleEP, 15.542f, 29.67f, 11.931f)

}  // namespace zeb::vm
