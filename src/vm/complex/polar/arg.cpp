// The argument of complex elements: Atan2 of their parts, with its methods and its errors. Only
// double HA forms its numerator in another way, which may change a last bit.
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
  static constexpr TailGroups kTailGroups = TailGroups::kSingles;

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
