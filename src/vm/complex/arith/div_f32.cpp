// Div of single-precision complex elements: a·conj(b) / |b|². HA works in double precision. EP
// takes the processor's estimate of the reciprocal as it is, and has no special routine.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cDiv HA, LA 0.71 at (0x1.cc546ep-126, 0x1.cc4d9ap-126, -0x1p+1, 0x1.1ca61ep-53)
//   cDiv EP no bits at (0x1p-149, 0x1.308a92p+62, -0x1.40fb7cp+127, -0x1.0b29c2p-8), where
//     |b|² overflows
#include "simd/flags.h"
#include "vm/complex/arith/in_double.h"
#include "vm/complex/arith/rules.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

using Floats = Complex<f32x4>;

struct HA : Kernel<ComplexFloat> {
  static constexpr int kBlock = 4;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Lanes<Floats> compute(Floats a, Floats b) {
    return special_unless_finite(parts_in_double(a, b, [](auto x, auto y) {
      return times(plain_product(x, conjugate(y)), 1 / plain_norm(y));
    }));
  }

  static ArqStatus special(ComplexFloat a, ComplexFloat b, ComplexFloat& result) {
    a = parts_times_one(a), b = parts_times_one(b);
    if (!is_regular_quotient(a, b)) {
      result = irregular_quotient(a, b);
      return ARQ_OK;
    }
    result = parts_in_double(a, b, [](ComplexDouble x, ComplexDouble y) -> ComplexDouble {
      const auto [re, im] = plain_product(x, conjugate(y));
      return {re / plain_norm(y), im / plain_norm(y)};
    });
    return status_of(a, b, result);
  }
};

// EP's quotients in the order of operations of the unit form and of the strided one, whose sums
// are taken in another order. Each operand is taken where it is written, so that of two NaNs the
// first is the result's on every path.
constexpr auto kUnitEstimate = [](auto a, auto b) {
  const auto g = reciprocal_estimate(b.re * b.re + b.im * b.im);
  return decltype(a){ordered_mul(ordered_add(ordered_mul(a.re, b.re), ordered_mul(a.im, b.im)), g),
                     ordered_mul(g, ordered_mul(a.im, b.re) - ordered_mul(a.re, b.im))};
};
constexpr auto kStridedEstimate = [](auto a, auto b) {
  const auto g = reciprocal_estimate(b.im * b.im + b.re * b.re);
  return decltype(a){ordered_mul(ordered_add(ordered_mul(a.im, b.im), ordered_mul(a.re, b.re)), g),
                     ordered_mul(g, ordered_mul(a.im, b.re) - ordered_mul(a.re, b.im))};
};

struct StridedEP : Kernel<ComplexFloat> {
  static constexpr int kBlock = 16;
  // Each register takes four in double: four at a time move their values through the stack, and
  // two, copied one after the other, lose in calls that stay in the cache what they gain.
  static constexpr int kRegistersAtOnce = 2;
  static constexpr bool kSlicesInALoop = true;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Floats compute(Floats a, Floats b) { return parts_in_double(a, b, kStridedEstimate); }
};

struct EP : Kernel<ComplexFloat> {
  using Strided = StridedEP;
  static constexpr int kBlock = 16;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Floats compute(Floats a, Floats b) { return kUnitEstimate(a, b); }
};

}  // namespace

ZEB_VM_FUNCTION(c, Div, HA, HA, EP, 16.035f, 16.035f, 7.28f)

}  // namespace zeb::vm
