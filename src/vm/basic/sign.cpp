// Abs and CopySign.
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

// Both forms of Abs pass through arithmetic, which quiets a NaN and may flush a subnormal.
template <class T>
struct AbsStrided : Kernel<T> {
  static constexpr bool kTailAlone = true;

  static Vec<T> compute(Vec<T> x) { return abs(x) + T{0}; }
};

// x · ±1, so a NaN keeps its sign.
template <class T>
struct Abs : Kernel<T> {
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr Padding kPadding = Padding::kFirstOfGroup;
  using Strided = AbsStrided<T>;

  static Vec<T> compute(Vec<T> x) { return x * or_sign(splat<Vec<T>>(1), x); }
};

template <class T>
struct CopySign : Kernel<T> {
  static constexpr bool kTailAlone = true;

  static Vec<T> compute(Vec<T> a, Vec<T> b) { return copy_sign(a, b); }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Abs, Abs<float>, 1.88f)
ZEB_VM_ONE_KERNEL(d, Abs, Abs<double>, 2.26f)
ZEB_VM_ONE_KERNEL(s, CopySign, CopySign<float>, 1.05f)
ZEB_VM_ONE_KERNEL(d, CopySign, CopySign<double>, 3.176f)

}  // namespace zeb::vm
