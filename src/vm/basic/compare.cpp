// Fmax, Fmin, MaxMag and MinMag. The vector path is right for infinities; NaNs need a routine.
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

template <class V>
Lanes<V> unless_not_finite(V x, V y, V result) {
  return {result, not_finite(x) | not_finite(y)};
}

// One NaN gives the other argument; two give the second. A unit block is `kRegisters` registers,
// a strided one four elements, taken a register at a time as the arithmetic operations take
// theirs. Only a call whose results lie on its arguments a few elements on could tell them from
// other sizes: each block is read whole before any of its results is stored.
template <class T, int kRegisters>
struct Selection : Kernel<T> {
  static constexpr int kBlock = kRegisters * kLanes<T>, kStridedBlock = 4;
  static constexpr bool kTailAlone = true;

  static void special(T x, T y, T& result) {
    if (is_nan(y)) result = times_one(x);
    if (is_nan(x)) result = times_one(y);
  }
};

template <class T, class V = Vec<T>>
struct Fmax : Selection<T, 4> {
  using Strided = GatheredRegisterByRegister<Fmax>;
  static Lanes<V> compute(V x, V y) { return unless_not_finite(x, y, max(x, y)); }
};

template <class T, class V = Vec<T>>
struct Fmin : Selection<T, 4> {
  using Strided = GatheredRegisterByRegister<Fmin>;
  static Lanes<V> compute(V x, V y) { return unless_not_finite(x, y, min(x, y)); }
};

template <class T, class V = Vec<T>>
struct MaxMag : Selection<T, 2> {
  using Strided = GatheredRegisterByRegister<MaxMag>;
  static Lanes<V> compute(V x, V y) {
    const V larger = select(less(abs(y), abs(x)), x, y);
    return unless_not_finite(x, y, select(equal(abs(x), abs(y)), max(y, x), larger));
  }
};

template <class T, class V = Vec<T>>
struct MinMag : Selection<T, 2> {
  using Strided = GatheredRegisterByRegister<MinMag>;
  static Lanes<V> compute(V x, V y) {
    const V smaller = select(less(abs(x), abs(y)), x, y);
    return unless_not_finite(x, y, select(equal(abs(x), abs(y)), min(y, x), smaller));
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Fmax, Fmax<float>, 1.919f)
ZEB_VM_ONE_KERNEL(d, Fmax, Fmax<double>, 3.914f)
ZEB_VM_ONE_KERNEL(s, Fmin, Fmin<float>, 1.917f)
ZEB_VM_ONE_KERNEL(d, Fmin, Fmin<double>, 3.914f)
ZEB_VM_ONE_KERNEL(s, MaxMag, MaxMag<float>, 4.055f)
ZEB_VM_ONE_KERNEL(d, MaxMag, MaxMag<double>, 7.955f)
ZEB_VM_ONE_KERNEL(s, MinMag, MinMag<float>, 4.055f)
ZEB_VM_ONE_KERNEL(d, MinMag, MinMag<double>, 7.957f)

}  // namespace zeb::vm
