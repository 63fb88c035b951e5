/*
 * Pits complex elementwise routines in both precisions against scalar loops over the C library. A
 * small adapter turns a library function into a loop over untyped arrays, and the rows pass that
 * loop as their rival; where the library has no complex function to wrap, the loop is written out.
 * One suite covers modulus, argument and points on the unit circle, the other conjugate, root,
 * exponential, logarithm, trigonometric and hyperbolic functions.
 */
#include <complex.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

// A loop over a function of the C library, whose complex type has the layout of ours.
template <class R, class C>
auto libm(R (*f)(C)) {
  // R and C are deduced from the function, so cabsf reads complex values and writes floats, while
  // csqrtf writes complex ones. The casts drop all type checks: the row's arrays must hold n
  // elements of exactly these types.
  return [f](int n, const void* a, void* r) {
    for (int i = 0; i < n; ++i) static_cast<R*>(r)[i] = f(static_cast<const C*>(a)[i]);
  };
}

const Suite polar([] {
  constexpr Interval kWide{-100, 100}, kModerate{-10, 10};
  row(VM(cAbs), kWide).loop("libm", libm(cabsf));
  row(VM(zAbs), kWide).loop("libm", libm(cabs));
  row(VM(cArg), kWide).loop("libm", libm(cargf));
  row(VM(zArg), kWide).loop("libm", libm(carg));
  row(VM(cCIS), kModerate).loop("libm", [](int n, const float* a, ComplexFloat* r) {
    // sincosf stores the sine first, so the imaginary part comes before the real one: an angle of
    // 0 gives re = 1, im = 0.
    for (int i = 0; i < n; ++i) sincosf(a[i], &r[i].im, &r[i].re);
  });
  row(VM(zCIS), kModerate).loop("libm", [](int n, const double* a, ComplexDouble* r) {
    for (int i = 0; i < n; ++i) sincos(a[i], &r[i].im, &r[i].re);
  });
});

const Suite elementary([] {
  // Functions that grow exponentially take kModerate: e^10 is about 22026, but e^100 would
  // overflow a float. kSmall spans the branch points of the inverse functions, at 1 and -1 or at i
  // and -i.
  constexpr Interval kWide{-100, 100}, kModerate{-10, 10}, kSmall{-2, 2};
  row(VM(cConj), kWide).loop("libm", libm(conjf));
  row(VM(zConj), kWide).loop("libm", libm(conj));
  row(VM(cSqrt), kWide).loop("libm", libm(csqrtf));
  row(VM(zSqrt), kWide).loop("libm", libm(csqrt));
  row(VM(cExp), kModerate).loop("libm", libm(cexpf));
  row(VM(zExp), kModerate).loop("libm", libm(cexp));
  row(VM(cLn), kWide).loop("libm", libm(clogf));
  row(VM(zLn), kWide).loop("libm", libm(clog));
  // clog10f and clog10 are GNU extensions, not standard C, so these two rows need a C library that
  // has them.
  row(VM(cLog10), kWide).loop("libm", libm(clog10f));
  row(VM(zLog10), kWide).loop("libm", libm(clog10));
  row(VM(cSin), kModerate).loop("libm", libm(csinf));
  row(VM(zSin), kModerate).loop("libm", libm(csin));
  row(VM(cCos), kModerate).loop("libm", libm(ccosf));
  row(VM(zCos), kModerate).loop("libm", libm(ccos));
  row(VM(cTan), kModerate).loop("libm", libm(ctanf));
  row(VM(zTan), kModerate).loop("libm", libm(ctan));
  row(VM(cSinh), kModerate).loop("libm", libm(csinhf));
  row(VM(zSinh), kModerate).loop("libm", libm(csinh));
  row(VM(cCosh), kModerate).loop("libm", libm(ccoshf));
  row(VM(zCosh), kModerate).loop("libm", libm(ccosh));
  row(VM(cTanh), kModerate).loop("libm", libm(ctanhf));
  row(VM(zTanh), kModerate).loop("libm", libm(ctanh));
  row(VM(cAsin), kSmall).loop("libm", libm(casinf));
  row(VM(zAsin), kSmall).loop("libm", libm(casin));
  row(VM(cAcos), kSmall).loop("libm", libm(cacosf));
  row(VM(zAcos), kSmall).loop("libm", libm(cacos));
  row(VM(cAtan), kSmall).loop("libm", libm(catanf));
  row(VM(zAtan), kSmall).loop("libm", libm(catan));
  row(VM(cAsinh), kSmall).loop("libm", libm(casinhf));
  row(VM(zAsinh), kSmall).loop("libm", libm(casinh));
  row(VM(cAcosh), kSmall).loop("libm", libm(cacoshf));
  row(VM(zAcosh), kSmall).loop("libm", libm(cacosh));
  row(VM(cAtanh), kSmall).loop("libm", libm(catanhf));
  row(VM(zAtanh), kSmall).loop("libm", libm(catanh));
});

}  // namespace
}  // namespace zeb::bench
