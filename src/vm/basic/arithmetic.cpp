// Add, Sub, Mul and Sqr: one IEEE operation each.
// Largest errors in ulp, and where the sweep found them:
//   sAdd HA, LA, EP 0.50 at (0x1p-149, -0x1.aa713ep-125)
//   sMul HA, LA, EP 0.50 at (0x1p-149, -0x1.93baa4p+21)
//   sSqr HA, LA, EP 0.50 at (0x1.44dp+5)
//   sSub HA, LA, EP 0.50 at (0x1p-149, -0x1.aa713ep-125)
//   dAdd HA, LA, EP 0.50 at (0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019)
//   dMul HA, LA, EP 0.50 at (0x0.00000000000fep-1022, -0x1.9p+2)
//   dSqr HA, LA, EP 0.50 at (0x1.fffffffffffep-515)
//   dSub HA, LA, EP 0.50 at (0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019)
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

// With so little work in a register, a longer unit block hides the loop's own instructions, and a
// strided tail is cheapest an element at a time. Strided blocks are of two registers, 8 floats or
// 4 doubles, which a call in place with increment 0 can tell from any other size. Those of two
// arguments go a register at a time: gathering more at once takes more addresses than there are
// registers, and the loop then reloads them from the stack.
template <class T>
struct OneOperation : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>, kStridedBlock = 2 * kLanes<T>;
  static constexpr bool kTailAlone = true;
};

template <class T>
struct Add : OneOperation<T> {
  using Strided = GatheredRegisterByRegister<Add>;
  static Vec<T> compute(Vec<T> a, Vec<T> b) { return a + b; }
};

template <class T>
struct Sub : OneOperation<T> {
  using Strided = GatheredRegisterByRegister<Sub>;
  static Vec<T> compute(Vec<T> a, Vec<T> b) { return a - b; }
};

template <class T>
struct Mul : OneOperation<T> {
  using Strided = GatheredRegisterByRegister<Mul>;
  static Vec<T> compute(Vec<T> a, Vec<T> b) { return a * b; }
};

template <class T>
struct Sqr : OneOperation<T> {
  static Vec<T> compute(Vec<T> x) { return x * x; }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Add, Add<float>, 0.92f)
ZEB_VM_ONE_KERNEL(d, Add, Add<double>, 1.62f)
ZEB_VM_ONE_KERNEL(s, Sub, Sub<float>, 0.92f)
ZEB_VM_ONE_KERNEL(d, Sub, Sub<double>, 1.62f)
ZEB_VM_ONE_KERNEL(s, Mul, Mul<float>, 0.92f)
ZEB_VM_ONE_KERNEL(d, Mul, Mul<double>, 1.62f)
ZEB_VM_ONE_KERNEL(s, Sqr, Sqr<float>, 0.52f)
ZEB_VM_ONE_KERNEL(d, Sqr, Sqr<double>, 0.75f)

}  // namespace zeb::vm
