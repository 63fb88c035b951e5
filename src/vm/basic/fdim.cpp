// Fdim: a - b if that is positive. Exact but for the rounding of the difference.
// Largest errors in ulp, and where the sweep found them:
//   sFdim HA, LA, EP 0.50 at (0x1p-149, -0x1.aa713ep-125)
//   dFdim HA, LA, EP 0.50 at (0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019)
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

template <class T, class V = Vec<T>>
struct Fdim : Kernel<T> {
  // The strided tail an element at a time: an overlap test would cost more than it saves.
  static constexpr bool kTailAlone = true;

  static Lanes<V> compute(V x, V y) {
    return {where(less(y, x), x - y), not_finite(x) | not_finite(y)};
  }

  static void special(T x, T y, T& result) {
    if (is_nan(x)) result = times_one(x);
    if (is_nan(y)) result = times_one(y);
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Fdim, Fdim<float>, 2.748f)
ZEB_VM_ONE_KERNEL(d, Fdim, Fdim<double>, 5.702f)

}  // namespace zeb::vm
