// The modulus of complex elements: Hypot of their parts, with its methods and its errors.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cAbs HA 0.66 at (-0x1.1ecd5ep+1, -0x1.9152f6p-3)
//   cAbs LA 1.43 at (-0x1.010c38p-34, -0x1.6c70f2p-34)
//   cAbs EP 10.9 bits at (-0x1.ee9ecap-31, -0x1.a5bb7p-35)
//   zAbs HA 1.00 at (0x1.fff8e7dbaf0c6p+388, -0x1.54ea00a93ec38p+382)
//   zAbs LA 2.15 at (0x1.24230e786b5bbp-4, -0x1.8fffffe7ffc4fp-4)
//   zAbs EP 33.5 bits at (-0x1.e5958d1974485p+3, -0x1.ef5275c520029p+23)
#include "vm/frame/frame.h"
#include "vm/root/hypot.h"

namespace zeb::vm {
namespace {

template <class T>
struct Abs : Kernel<ComplexOf<T>, T> {
  static constexpr int kBlock = 8 * kLanes<T>;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static void special(ComplexOf<T> z, T& result) { result = hypot_scalar(z.re, z.im); }
};

template <class T>
struct AbsHA : Abs<T> {
  static Lanes<Vec<T>> compute(Complex<Vec<T>> z) { return hypot_ha(z.im, z.re); }
};

template <class T>
struct AbsLA : Abs<T> {
  static constexpr int kStridedBlock = kIsFloat<T> ? 32 : 8;

  static Lanes<Vec<T>> compute(Complex<Vec<T>> z) { return hypot_la(z.im, z.re); }
};

// The high-accuracy kernel with each unit block computed in one slice, all eight of its registers
// side by side; the strided form keeps slices of four.
template <class T>
struct AbsHAInOneSlice : AbsHA<T> {
  using Strided = AbsHA<T>;
  static constexpr int kRegistersAtOnce = 8;
};

struct DoubleEP : Abs<double> {
  static constexpr int kStridedBlock = 8;

  static Lanes<f64x2> compute(Complex<f64x2> z) { return hypot_ep(z.im, z.re); }
};

struct FloatEP : Abs<float> {
  // Strided blocks two registers at a time: four, stored after their lane test, move their results
  // through the stack on their way out.
  using Strided = WithRegistersAtOnce<FloatEP, 2>;
  static constexpr int kStridedBlock = 16;
  u32 smallest;

  explicit FloatEP(Mode mode) : smallest(smallest_ep_sum(mode)) {}
  Lanes<f32x4> compute(Complex<f32x4> z) const { return hypot_ep(z.im, z.re, smallest); }
};

}  // namespace

ZEB_VM_FUNCTION(c, Abs, AbsLA<float>, AbsHAInOneSlice<float>, FloatEP, 5.392f, 11.998f, 3.065f)
ZEB_VM_FUNCTION(z, Abs, AbsLA<double>, AbsHAInOneSlice<double>, DoubleEP, 15.99f, 30.766f, 13.54f)

}  // namespace zeb::vm
