// SLEEF's AVX2 with FMA forms; this file alone is compiled for AVX2 with FMA
// (bench/CMakeLists.txt).
#include "sleef_wide.h"

namespace zeb::bench {
namespace {

#define ZEB_AVX2_LOOPS(name, accuracy)                          \
  {key_of(Sleef_##name##d2##accuracy##sse2),                    \
   on_arrays<f64x4, double, Sleef_##name##d4##accuracy##avx2>}, \
      {key_of(Sleef_##name##f4##accuracy##sse2),                \
       on_arrays<f32x8, float, Sleef_##name##f8##accuracy##avx2>},

const KeyedLoop kLoops[] = {ZEB_SLEEF_FUNCTIONS(ZEB_AVX2_LOOPS)};

}  // namespace

SleefLoop avx2_sleef_loop(SleefKey sse2) { return find(kLoops, sse2); }

}  // namespace zeb::bench
