// Mul and MulByConj of single-precision complex elements. HA rounds each part from one addition of
// two exact products in double precision.
#include "vm/complex/arith/in_double.h"
#include "vm/complex/arith/mul_kernels.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

ComplexFloat careful_product(ComplexFloat a, ComplexFloat b) {
  if (!are_finite(a, b)) return non_finite_product(a, b);
  return parts_in_double(a, b, plain_product<ComplexDouble>);
}

struct HA : Kernel<ComplexFloat> {
  static constexpr int kBlock = 4, kStridedBlock = 2;
  static constexpr TailGroups kTailGroups = TailGroups::kSingles;

  static Lanes<Complex<f32x4>> compute(Complex<f32x4> a, Complex<f32x4> b) {
    return special_unless_finite(
        parts_in_double(a, b, [](auto x, auto y) { return plain_product(x, y); }));
  }

  static ArqStatus special(ComplexFloat a, ComplexFloat b, ComplexFloat& result) {
    result = careful_product(a, b);
    return status_of(a, b, result);
  }
};

using EP = WithBlocks<MulEP<ComplexFloat, careful_product>, 4>;

}  // namespace

ZEB_VM_FUNCTION(c, Mul, HA, HA, EP, 12.285f, 12.285f, 5.26f)
ZEB_VM_FUNCTION(c, MulByConj, ByConj<HA>, ByConj<HA>, ByConj<EP>, 12.285f, 12.285f, 5.262f)

}  // namespace zeb::vm
