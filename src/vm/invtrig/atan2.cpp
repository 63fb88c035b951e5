// Atan2, from the lane functions of atan2_lanes.h.
// Largest errors in ulp, and where the sweep found them:
//   sAtan2 HA 0.88 at (-0x1.381152p+1, 0x1.90d798p+0)
//   sAtan2 LA 3.84 at (0x1.f0daf6p-1, 0x1.ffff9cp-1)
//   sAtan2 EP 11.1 bits at (0x1.c02ab2p-71, 0x1.c031d8p-34)
//   dAtan2 HA 0.75 at (0x1.dcf66daa172dap+0, -0x1.31424c86dbeb1p+0)
//   dAtan2 LA 4.35 at (-0x1.ba2d34bb95eb5p-28, 0x1.b9c0a755c0fccp-28)
//   dAtan2 EP 27.6 bits at (-0x1.0fffff96bc025p-37, 0x1.1000000007b4ap-16)
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_lanes.h"
#include "vm/invtrig/atan2_scalar.h"

namespace zeb::vm {
namespace {

template <class T, class Method, class V = Vec<T>>
struct Atan2 : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static Lanes<V> compute(V y, V x) { return Method::compute(y, x); }

  [[gnu::noinline, gnu::flatten]] static Lanes<V> compute_in_full(V y, V x) {
    return settle_axes(y, x, compute(y, x));
  }

  static void special(T y, T x, T& result) { result = scalar_atan2(y, x); }
};

// Float LA takes its unit blocks four registers at a time, which overlap better than two though
// they move some values through the stack, and its strided blocks two at a time.
template <class T>
struct LA : Atan2<T, Atan2LA> {
  using Strided = WithRegistersAtOnce<Atan2<T, Atan2LA>, by_precision<T>(2, 4)>;
};
// Four float registers of EP would move their values through the stack.
// HA reads both coordinates again in its last steps: stored as made, its registers would keep them
// in the stack.
template <class T>
struct HA : WithBlocks<Atan2<T, Atan2HA>, 8> {
  static constexpr bool kStoresAsMade = false;
};
template <class T>
using EP = WithRegistersAtOnce<Atan2<T, Atan2EP>, by_precision<T>(2, 4)>;

}  // namespace

ZEB_VM_FUNCTION(s, Atan2, LA<float>, HA<float>, EP<float>, 11.787f, 33.519f, 10.371f)
ZEB_VM_FUNCTION(d, Atan2, LA<double>, HA<double>, EP<double>, 36.546f, 77.737f, 33.66f)

}  // namespace zeb::vm
