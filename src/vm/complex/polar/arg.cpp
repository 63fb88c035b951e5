// The argument of complex elements: Atan2 of their parts, with its methods and its errors. Only
// double HA forms its numerator in another way, which may change a last bit.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cArg HA 0.88 at (0x1.947bbp+5, 0x1.3ade16p+6)
//   cArg LA 3.84 at (0x1.ffff9cp-1, 0x1.f0daf6p-1)
//   cArg EP 11.1 bits at (0x1.f95efp-37, 0x1.f95edcp-64)
//   zArg HA 0.75 at (-0x1.47a44d5ca4348p+7, -0x1.000009babbdf9p+8)
//   zArg LA 4.35 at (0x1.b9c0a755c0fccp-28, -0x1.ba2d34bb95eb5p-28)
//   zArg EP 27.6 bits at (0x1.100000000c66ep+776, -0x1.0fffff96bfddfp+43)
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_lanes.h"
#include "vm/invtrig/atan2_scalar.h"

namespace zeb::vm {
namespace {

struct DoubleHA {
  static Lanes<f64x2> compute(f64x2 y, f64x2 x) {
    return Atan2HA::with_numerator(y, x, short_head_by_difference);
  }
};

template <class T, class Method, class V = Vec<T>>
struct Arg : Kernel<ComplexOf<T>, T> {
  static constexpr int kBlock = 4 * kLanes<T>;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Lanes<V> compute(Complex<V> z) { return Method::compute(z.im, z.re); }

  [[gnu::noinline, gnu::flatten]] static Lanes<V> compute_in_full(Complex<V> z) {
    return settle_axes(z.im, z.re, compute(z));
  }

  static void special(ComplexOf<T> z, T& result) { result = scalar_atan2(z.im, z.re); }
};

template <class T>
using LA = Arg<T, Atan2LA>;
template <class T>
using HA = Arg<T, std::conditional_t<kIsFloat<T>, Atan2HA, DoubleHA>>;
template <class T>
using EP = Arg<T, Atan2EP>;
// Half as many elements in a block as the others.
using FloatHA = WithBlocks<HA<float>, 8>;

// Its four registers overlap better when the block is stored after its lane test.
struct DoubleHAAfterTest : HA<double> {
  static constexpr bool kStoresAsMade = false;
};

}  // namespace

ZEB_VM_FUNCTION(c, Arg, LA<float>, FloatHA, EP<float>, 12.31f, 33.7f, 10.99f)
ZEB_VM_FUNCTION(z, Arg, LA<double>, DoubleHAAfterTest, EP<double>, 38.101f, 79.901f, 34.706f)

}  // namespace zeb::vm
