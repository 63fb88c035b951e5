// SLEEF's SSE4.1 forms; this file alone is compiled for SSE4.1 (bench/CMakeLists.txt).
#include "sleef_wide.h"

namespace zeb::bench {
namespace {

#define ZEB_SSE4_LOOPS(name, accuracy)                          \
  {key_of(Sleef_##name##d2##accuracy##sse2),                    \
   on_arrays<f64x2, double, Sleef_##name##d2##accuracy##sse4>}, \
      {key_of(Sleef_##name##f4##accuracy##sse2),                \
       on_arrays<f32x4, float, Sleef_##name##f4##accuracy##sse4>},

const KeyedLoop kLoops[] = {ZEB_SLEEF_FUNCTIONS(ZEB_SSE4_LOOPS)};

}  // namespace

SleefLoop sse4_sleef_loop(SleefKey sse2) { return find(kLoops, sse2); }

}  // namespace zeb::bench
