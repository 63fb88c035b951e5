// The complex conjugate: one sign bit is flipped, so NaNs keep their payloads and no flag is
// raised.
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

template <class T, class V = Vec<Part<T>>>
struct Conj : Kernel<T> {
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr bool kInterleaved = true;
  static constexpr bool kUnitLoadsFirst = true;

  static Interleaved<V> compute(Interleaved<V> z) {
    const V signs = join_parts(Complex<V>{V{}, -V{}}).low;
    return {xor_sign(z.low, signs), xor_sign(z.high, signs)};
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(c, Conj, Conj<ComplexFloat>, 3.11f)
ZEB_VM_ONE_KERNEL(z, Conj, Conj<ComplexDouble>, 3.63f)

}  // namespace zeb::vm
