// SLEEF's forms for the instruction sets after SSSE3, as loops over arrays, beside its SSE2 forms.
// The loops of each set are compiled in a file of their own, for that set alone
// (bench/CMakeLists.txt), and run only where the processor has it.
#pragma once

#include <string>
#include <vector>

namespace zeb::bench {

// The address of an SSE2 form, by which its wider forms are found.
using SleefKey = void (*)();

// r = f(a), or f(a, b), over n elements; a function of two results stores each register's pair
// as it comes, as the SSE2 form's loop does.
using SleefLoop = void (*)(int n, const void* a, const void* b, void* r);

struct SleefForm {
  std::string label;  // "SLEEF AVX2"
  SleefLoop loop;
};

// The wider forms of the function whose SSE2 form is `sse2` that this processor runs, narrowest
// first.
std::vector<SleefForm> wider_sleef_forms(SleefKey sse2);

// The loop of each set for a function's SSE2 form, or null. Call each only where the processor
// has its set.
SleefLoop sse4_sleef_loop(SleefKey sse2);
SleefLoop avx2_sleef_loop(SleefKey sse2);
SleefLoop avx512_sleef_loop(SleefKey sse2);

// The functions that the rows take from SLEEF, by its name and the accuracy in its names: expd2_u10
// is exp in double of 1.0 ulp, fabsd2_ an exact one.
// clang-format off
#define ZEB_SLEEF_FUNCTIONS(X)                                                                   \
  X(fabs, _) X(ceil, _) X(round, _) X(modf, _) X(fmax, _) X(nextafter, _) X(fmod, _)             \
  X(remainder, _) X(exp, _u10) X(exp2, _u10) X(exp10, _u10) X(expm1, _u10) X(log, _u10)          \
  X(log2, _u10) X(log10, _u10) X(log1p, _u10) X(pow, _u10) X(cbrt, _u10) X(hypot, _u05)          \
  X(sin, _u10) X(cos, _u10) X(tan, _u10) X(sincos, _u10) X(sinpi, _u05) X(cospi, _u05)           \
  X(asin, _u10) X(acos, _u10) X(atan, _u10) X(atan2, _u10) X(sinh, _u10) X(cosh, _u10)           \
  X(tanh, _u10) X(asinh, _u10) X(acosh, _u10) X(atanh, _u10) X(erf, _u10) X(erfc, _u15)          \
  X(lgamma, _u10) X(tgamma, _u10)
// clang-format on

}  // namespace zeb::bench
