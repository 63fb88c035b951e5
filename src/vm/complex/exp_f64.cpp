// Exp of double-precision complex elements: e^x (cos y + i sin y), each factor from a table. HA
// carries the factors as heads and tails, so that a part is rounded only once.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   zExp HA 0.73 at (0x1.e93e2b15c4728p+7, -0x1.5cb749e6ae06ep+2)
//   zExp LA, EP 1.90 at (-0x1.997d310a84e42p-21, -0x1.8aab104de913ep+55)
#include "vm/complex/extended_functions.h"
#include "vm/complex/part_limits.h"
#include "vm/complex/sincos32.h"
#include "vm/explog/exp_lanes.h"
#include "vm/explog/scalar_exp.h"
#include "vm/frame/frame.h"
#include "vm/trig/reduce_large.h"
#include "vm/trig/short_heads.h"

namespace zeb::vm {
namespace {

ArqStatus zExp_LA_Special(ComplexDouble z, ComplexDouble& result) {
  result = zExpCore2(z);
  return overflow_status(z, result);
}

// Its strided blocks a register at a time, which gathers and scatters them with a twentieth fewer
// instructions than four at once.
struct ExpLA : Kernel<ComplexDouble> {
  using Strided = WithRegistersAtOnce<ExpLA, 1>;
  static constexpr int kBlock = 8;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  [[gnu::noinline]] static NodeAngle<f64x2> with_large_lanes(NodeAngle<f64x2> angle, f64x2 t,
                                                             i64x2 large) {
    const NodeAngle<f64x2> other = reduce_large(t);
    return {select(large, other.node, angle.node),
            {select(large, other.r.hi, angle.r.hi), select(large, other.r.lo, angle.r.lo)}};
  }

  static Lanes<Complex<f64x2>> compute(Complex<f64x2> z) {
    const f64x2 t = abs(z.im);
    NodeAngle<f64x2> angle = reduce_to_node(t);
    if (const i64x2 large = greater(t, kNodeReductionLimit); any(large)) [[unlikely]] {
      angle = with_large_lanes(angle, t, large);
    }
    const Remainder<f64x2> r = expand_remainder(angle.r);
    const auto sine = [&r](u64x2 node) {
      const auto s = sine_terms(sincos_node(node), r);
      return s.head + (s.cos_term + (((s.sin_term + s.low) + s.tail_error) + s.lead_error));
    };
    const f64x2 modulus = exp_by_table64(z.re);
    return {{modulus * sine(angle.node + kNodesPerTurn<double> / 4),
             modulus * xor_sign(sine(angle.node), z.im)},
            exp_out_of_range(z.re) | not_finite(z.im)};
  }

  static constexpr auto& special = zExp_LA_Special;
};

struct StridedExpHA : BlockedScalarKernel<ComplexDouble> {
  static constexpr const char* kName = "vzExpI";
  static constexpr int kBlock = 4;
  static constexpr auto& special = zExp_LA_Special;
};

// A group with a special element is finished one element at a time, in index order, the others by
// the vector arithmetic on copies of each. The arithmetic keeps the caller's rounding, but for the
// two shifts that pick the rows, which give the nearest integers under any rounding: a neighbour
// would leave a remainder beyond the tables' half step, and a tiny sine to cancel against a row's.
struct ExpHA : Kernel<ComplexDouble> {
  using Strided = StridedExpHA;
  static constexpr X87Setting kX87 = kX87Extended;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr int kBlock = 4;
  // Four registers at once move some 370 values a loop through the stack.
  static constexpr int kRegistersAtOnce = 2;
  static constexpr bool kSpecialByBlock = true;
  // The lanes past the last element hold 0.5 + 0.5i, whose inexact flag reaches the caller.
  static constexpr Padding kPadding = Padding::kFiller;
  static constexpr double kFiller = 0.5;

  static HiLo<f64x2> product(HiLo<f64x2> a, HiLo<f64x2> b) {
    return {a.hi * b.hi, a.hi * b.lo + (b.hi * a.lo + b.lo * a.lo)};
  }

  static Lanes<Complex<f64x2>> compute(Complex<f64x2> z) {
    // Keeps a tiny sine and its products normal until the last multiplication.
    constexpr double kLift = 0x1p100;

    const i64x2 x_fits = less(abs(z.re), kDoubleExpHAPartLimit),
                y_fits = less(abs(z.im), kDoubleExpHAPartLimit);
    const f64x2 x = where(x_fits, z.re), y = where(y_fits, z.im);

    const auto steps = natural_steps_to_nearest<64>(x);
    const auto [hi, lo] = gather(exp2_table64_relative, steps.row());
    const HiLo<f64x2> modulus =
        short_head_of_sum(hi, (lo + expm1_within_step(steps.remainder(x, kLn2By64))) * hi);
    const f64x2 scale = steps.scale(splat<f64x2>(1)), lowered_scale = scale * (1 / kLift);

    const auto [sin, cos] = sincos_in_parts(reduce_to_nearest_coarse_node(y));
    const HiLo<f64x2> re = product(modulus, short_head_of_sum(cos.hi, cos.lo));
    const HiLo<f64x2> im = product(modulus, short_head_of_sum(sin.hi * kLift, sin.lo * kLift));
    const auto [im_head, im_tail] = split_by_mask(im.hi, ~u64{0} << 32);
    const f64x2 im_sum = im_head * lowered_scale + lowered_scale * (im.lo + im_tail);
    // The sums would lose the sign of a zero.
    return {{(re.hi + re.lo) * scale, select(equal(y, 0), sign_of(y), im_sum)}, ~(x_fits & y_fits)};
  }

  static ArqStatus special(ComplexDouble z, ComplexDouble& result) {
    if (const auto copies = compute({splat<f64x2>(z.re), splat<f64x2>(z.im)});
        !any(copies.special_lanes)) {
      result = {copies.value.re[0], copies.value.im[0]};
      return ARQ_OK;
    }
    result = zExpCore(z);
    return overflow_status(z, result);
  }
};

}  // namespace

ZEB_VM_FUNCTION(z, Exp, ExpLA, ExpHA, ExpLA, 66.065f, 83.48f, 66.065f)

}  // namespace zeb::vm
