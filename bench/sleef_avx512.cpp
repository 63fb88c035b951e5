// SLEEF's AVX-512F forms; this file alone is compiled for AVX-512F (bench/CMakeLists.txt).
#include "sleef_wide.h"

namespace zeb::bench {
namespace {

#define ZEB_AVX512_LOOPS(name, accuracy)                           \
  {key_of(Sleef_##name##d2##accuracy##sse2),                       \
   on_arrays<f64x8, double, Sleef_##name##d8##accuracy##avx512f>}, \
      {key_of(Sleef_##name##f4##accuracy##sse2),                   \
       on_arrays<f32x16, float, Sleef_##name##f16##accuracy##avx512f>},

const KeyedLoop kLoops[] = {ZEB_SLEEF_FUNCTIONS(ZEB_AVX512_LOOPS)};

}  // namespace

SleefLoop avx512_sleef_loop(SleefKey sse2) { return find(kLoops, sse2); }

}  // namespace zeb::bench
