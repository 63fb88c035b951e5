// Complex Pow and Powx: exp(b·ln a), element by element through the 80-bit cores. The product is
// taken in double precision, and special values simply pass through the three steps.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cPow HA, LA, EP 0.71 at (-0x1.c4319ep+16, -0x1.62bdccp+0, -0x1.152ce2p+3, -0x1.b9271cp-2)
//   cPowx HA, LA, EP 0.71 at (0x1.c50634p+1, 0x1.a75852p+20, -0x1.93a526p+2, 0x1.093e48p+3)
//   zPow HA, LA, EP 41.2 bits at (0x1.e1f16e087bd25p+2, 0x1.1d1c266f16094p-3,
//     -0x1.5c062a3fc69afp+8, 0x1.05a7ce9e2817bp+3)
//   zPowx HA, LA, EP 41.2 bits at (0x1.fa6888826870dp+2, 0x1.97d0bddfca82ep-1,
//     -0x1.5153878ea278fp+8, -0x1.e11664d9606f6p+2)
#include "vm/complex/arith/in_double.h"
#include "vm/complex/arith/rules.h"
#include "vm/complex/extended_kernel.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

ComplexDouble zPowCore(ComplexDouble a, ComplexDouble b) {
  return zExpCore(plain_product(b, zLnCore(a)));
}

template <class T>
struct Pow : ExtendedKernel<T> {
  static ArqStatus special(T a, T b, T& result) {
    if constexpr (kIsFloat<Part<T>>) {
      result = flag_subnormal(parts_in_double(a, b, zPowCore));
    } else {
      result = zPowCore(a, b);
    }
    return is_ordinary(b) ? overflow_status(a, result) : ARQ_OK;
  }
};

template <class T>
struct Powx : ExtendedKernel<T> {
  T exponent;

  explicit Powx(T b) : exponent(b) {}
  ArqStatus special(T a, T& result) const { return Pow<T>::special(a, exponent, result); }
};

// In the tables of zPowx the exponent comes by address.
using Z = ComplexDouble;
constexpr char kDoublePowxName[] = "vzPowx";
using DoublePowx = Shapes<Powx<Z>, kDoublePowxName>;

void powx(i32 n, const Z* a, const Z* b, Z* r) {
  DoublePowx::call(n, a, Array<const Z>{b}.get(0), r);
}

void powx(i32 n, const Z* a, i32 inca, const Z* b, Z* r, i32 incr) {
  DoublePowx::call(n, a, inca, Array<const Z>{b}.get(0), r, incr);
}

}  // namespace

ZEB_VM_ONE_KERNEL(c, Pow, Pow<ComplexFloat>, 1077.27f)
ZEB_VM_ONE_KERNEL(z, Pow, Pow<ComplexDouble>, 1049.38f)
ZEB_VM_ONE_KERNEL(c, Powx, Powx<ComplexFloat>, 1071.19f)

ZEB_VM_DEFINE_TABLE(zPowx, powx, powx, powx, 1044.89f, 1044.89f, 1044.89f)
ZEB_VM_DEFINE_TABLE(zPowxI, powx, powx, powx, 1044.89f, 1044.89f, 1044.89f)
ZEB_VM_PLAN_LINES(zPowx, (plans<UnaryCall<Z>, kDoublePowxName, Powx<Z>, Powx<Z>, Powx<Z>>()))

// These entries are no plain jumps: they take the exponent by value.
#define ZEB_POWX_ENTRIES(suffix, slot)                                                           \
  extern "C" ZEB_API void _arqzPowx##suffix(i32 n, const Z* a, Z b, Z* r) {                      \
    zPowx_pair.kernels[slot](n, a, &b, r);                                                       \
  }                                                                                              \
  extern "C" ZEB_API void _arqzPowxI##suffix(i32 n, const Z* a, i32 inca, Z b, Z* r, i32 incr) { \
    zPowxI_pair.kernels[slot](n, a, inca, &b, r, incr);                                          \
  }

ZEB_POWX_ENTRIES(_50, ARQ_SLOT_LA)
ZEB_POWX_ENTRIES(, ARQ_SLOT_HA)
ZEB_POWX_ENTRIES(_26, ARQ_SLOT_EP)
ZEB_EXPORT_ALIAS("_arqzPowx_HA", "_arqzPowx");
ZEB_EXPORT_ALIAS("_arqzPowxI_HA", "_arqzPowxI");

}  // namespace zeb::vm
