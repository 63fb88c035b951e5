#include <complex.h>

#include <bit>

#include "vm_row.h"

namespace zeb::bench {
namespace {

// A function of the C library, on one element.
template <class C>
auto libm(C (*f)(C)) {
  return [f](auto z) { return f(std::bit_cast<C>(z)); };
}

const Suite suite([] {
  constexpr Interval kWide{-100, 100}, kModerate{-10, 10}, kSmall{-2, 2};
  row(VM(cConj), kWide).each("libm", libm(conjf));
  row(VM(zConj), kWide).each("libm", libm(conj));
  row(VM(cSqrt), kWide).each("libm", libm(csqrtf));
  row(VM(zSqrt), kWide).each("libm", libm(csqrt));
  row(VM(cExp), kModerate).each("libm", libm(cexpf));
  row(VM(zExp), kModerate).each("libm", libm(cexp));
  row(VM(cLn), kWide).each("libm", libm(clogf));
  row(VM(zLn), kWide).each("libm", libm(clog));
  row(VM(cLog10), kWide).each("libm", libm(clog10f));
  row(VM(zLog10), kWide).each("libm", libm(clog10));
  row(VM(cSin), kModerate).each("libm", libm(csinf));
  row(VM(zSin), kModerate).each("libm", libm(csin));
  row(VM(cCos), kModerate).each("libm", libm(ccosf));
  row(VM(zCos), kModerate).each("libm", libm(ccos));
  row(VM(cTan), kModerate).each("libm", libm(ctanf));
  row(VM(zTan), kModerate).each("libm", libm(ctan));
  row(VM(cSinh), kModerate).each("libm", libm(csinhf));
  row(VM(zSinh), kModerate).each("libm", libm(csinh));
  row(VM(cCosh), kModerate).each("libm", libm(ccoshf));
  row(VM(zCosh), kModerate).each("libm", libm(ccosh));
  row(VM(cTanh), kModerate).each("libm", libm(ctanhf));
  row(VM(zTanh), kModerate).each("libm", libm(ctanh));
  row(VM(cAsin), kSmall).each("libm", libm(casinf));
  row(VM(zAsin), kSmall).each("libm", libm(casin));
  row(VM(cAcos), kSmall).each("libm", libm(cacosf));
  row(VM(zAcos), kSmall).each("libm", libm(cacos));
  row(VM(cAtan), kSmall).each("libm", libm(catanf));
  row(VM(zAtan), kSmall).each("libm", libm(catan));
  row(VM(cAsinh), kSmall).each("libm", libm(casinhf));
  row(VM(zAsinh), kSmall).each("libm", libm(casinh));
  row(VM(cAcosh), kSmall).each("libm", libm(cacoshf));
  row(VM(zAcosh), kSmall).each("libm", libm(cacosh));
  row(VM(cAtanh), kSmall).each("libm", libm(catanhf));
  row(VM(zAtanh), kSmall).each("libm", libm(catanh));
});

}  // namespace
}  // namespace zeb::bench
