// Mul and MulByConj of single-precision complex elements. HA rounds each part from one addition of
// two exact products in double precision.
// Largest errors, as docs/accuracy.md gives them, and where a quicker look of the sweep, of 300
// arguments a piece, found them:
//   cMul HA, LA 0.71 at (-0x1.cp-147, 0x1.2p-146, 0x1.50e138p+62, 0x1.872aa8p-50)
//   cMul EP 0.0 bits at (0x1.72cb8ap+63, 0x1.796244p+63, -0x1.617d32p+64, -0x1.5b3532p+64)
//   cMulByConj HA, LA 0.71 at (-0x1.cp-147, 0x1.2p-146, 0x1.50e138p+62, 0x1.872aa8p-50)
//   cMulByConj EP 0.0 bits at (0x1.bf7942p+64, -0x1.d9e0fcp+64, 0x1.24ea62p+63, 0x1.13a14p+63)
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
