// Mul and MulByConj of single-precision complex elements. HA rounds each part from one addition of
// two exact products in double precision.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them. EP keeps the
// infinite part of a product of parts that overflows while the other product is finite: the exact
// part then has the infinity's sign and the modulus is at least 2^128, so that the error stays
// below 2^23 ulp, just short of no correct bit:
//   cMul HA, LA 0.71 at (0x1.03d16p+70, -0x1.a41228p+16, 0x1.28p-143, -0x1.38p-143)
//   cMul EP 0.0 bits at (-0x1.a07f02p+63, 0x1.a10442p+63, -0x1.3ab39cp+64, 0x1.3a4eeep+64)
//   cMulByConj HA, LA 0.71 at (0x1.03ccep+70, -0x1.8f942ap+16, 0x1.38p-143, -0x1.48p-143)
//   cMulByConj EP 0.0 bits at (0x1.f99a92p+63, 0x1.00756p+64, -0x1.033d12p+64, 0x1.fefa4cp+63)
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
  static constexpr TailLoop kTail = TailLoop::kSingles;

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
