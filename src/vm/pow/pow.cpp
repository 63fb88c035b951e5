// Pow and Powr. They share their vector paths, which serve positive bases only, and differ in the
// special routine.
//
// Largest errors in ulp, and where the sweep found them:
//   sPow HA 1.10 at (0x1.ff7076p-1, -0x1.3c4c76p+16)
//   sPow LA 3.74 at (0x1.020212p+0, -0x1.033402p+13)
//   sPow EP 11.9 bits at (0x1.55deccp+0, -0x1.20c1dap+8)
//   sPowr HA 1.54, in the special routine, at (0x1.44d78p-132, -0x1.e2302cp-1)
//   sPowr LA 3.74 at (0x1.020212p+0, -0x1.033402p+13)
//   sPowr EP 11.9 bits at (0x1.55deccp+0, -0x1.20c1dap+8)
//   dPow HA 1.25 at (0x1.002035e498517p+0, 0x1.58648f03874d6p+20)
//   dPow LA 1.67 at (0x1.00208937fc601p+0, 0x1.54ed57c8584p+20)
//   dPow EP 26.0 bits at (0x1.ff7d8ef700a31p-1, -0x1.53eacb99338bfp+19)
//   dPowr HA 1.25 at (0x1.002035e498517p+0, 0x1.58648f03874d6p+20)
//   dPowr LA 1.67 at (0x1.00208937fc601p+0, 0x1.54ed57c8584p+20)
//   dPowr EP 26.0 bits at (0x1.ff738a13c1b8ep-1, -0x1.3922339dfbd0bp+19)
#include "vm/pow/special_values.h"
#include "vm/pow/vector_power.h"

namespace zeb::vm {
namespace {

constexpr auto& double_ha = long_power<exp2_from_node_ha, kPowDoublingsLimit>;
constexpr auto& double_la = long_power<exp2_from_node_la, kPowDoublingsLimit>;
constexpr auto& double_ep = short_power;

// Overflow goes to the special routine, which reports it.
Lanes<f32x4> float_ha(f32x4 x, f32x4 y) {
  const auto [power, special] = widened_power(x, y);
  return {power, special | same_bits(power, splat<f32x4>(kInfinity<float>))};
}

Lanes<f32x4> float_la(f32x4 x, f32x4 y) {
  const LnTerms terms(x, 0x7FFFFF00);
  const auto first = fast_two_sum(terms.coarse_hi, terms.r_hi);
  const auto second = fast_two_sum(first.hi, terms.r_lo);
  const auto [hi, lo] = product_of_heads({second.hi, (terms.coarse_lo + first.lo) + second.lo}, y);
  return exp_of_long_product(x, y, fast_two_sum(hi, lo));
}

constexpr auto& float_ep = rough_power<kCentredLnLA>;

template <class T, auto& kVectorPath, ArqStatus (&kSpecial)(T, T, T&)>
struct Power : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static Lanes<Vec<T>> compute(Vec<T> x, Vec<T> y) { return kVectorPath(x, y); }
  static ArqStatus special(T x, T y, T& result) { return kSpecial(x, y, result); }
};

template <auto& kVectorPath>
using FloatPow = Power<float, kVectorPath, pow_special<float>>;
template <auto& kVectorPath>
using FloatPowr = Power<float, kVectorPath, powr_special<float>>;
template <auto& kVectorPath>
using DoublePow = Power<double, kVectorPath, pow_special<double>>;
template <auto& kVectorPath>
using DoublePowr = Power<double, kVectorPath, powr_special<double>>;

// EP takes blocks twice as long. Float computes their eight registers side by side, which overlaps
// their chains; double four at a time, since eight would move their values through the stack.
template <class Kernel>
using Longer = WithRegistersAtOnce<WithBlocks<Kernel, 2 * Kernel::kBlock>,
                                   by_precision<typename Kernel::Argument>(8, 4)>;

using FloatPowEP = Longer<FloatPow<float_ep>>;
using FloatPowrEP = Longer<FloatPowr<float_ep>>;
using DoublePowEP = Longer<DoublePow<double_ep>>;
using DoublePowrEP = Longer<DoublePowr<double_ep>>;

}  // namespace

ZEB_VM_FUNCTION(s, Pow, FloatPow<float_la>, FloatPow<float_ha>, FloatPowEP, 28.241f, 29.567f,
                13.044f)
ZEB_VM_FUNCTION(s, Powr, FloatPowr<float_la>, FloatPowr<float_ha>, FloatPowrEP, 28.414f, 29.537f,
                13.068f)
ZEB_VM_FUNCTION(d, Pow, DoublePow<double_la>, DoublePow<double_ha>, DoublePowEP, 53.816f, 56.302f,
                28.813f)
ZEB_VM_FUNCTION(d, Powr, DoublePowr<double_la>, DoublePowr<double_ha>, DoublePowrEP, 53.969f,
                56.266f, 28.988f)

}  // namespace zeb::vm
