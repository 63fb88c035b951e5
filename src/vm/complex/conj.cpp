// The complex conjugate: one sign bit is flipped, so NaNs keep their payloads and no flag is
// raised.
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

template <class T>
struct Conj : Kernel<T> {
  static constexpr Sse kSse = Sse::kMaskOnly;

  static Register<T> compute(Register<T> z) { return {z.re, -z.im}; }
};

}  // namespace

ZEB_VM_ONE_KERNEL(c, Conj, Conj<ComplexFloat>, 3.11f)
ZEB_VM_ONE_KERNEL(z, Conj, Conj<ComplexDouble>, 3.63f)

}  // namespace zeb::vm
