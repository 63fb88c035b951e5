// SLEEF's AVX2 with FMA forms; this file alone is compiled for AVX2 with FMA
// (bench/CMakeLists.txt).
#include "sleef_wide.h"

namespace zeb::bench {
namespace {

#define ZEB_AVX2_LOOPS(name, accuracy) ZEB_WIDE_LOOPS(name, accuracy, 4, 8, avx2)

const KeyedLoop kLoops[] = {ZEB_SLEEF_FUNCTIONS(ZEB_AVX2_LOOPS)};

}  // namespace

SleefLoop avx2_sleef_loop(SleefKey sse2) { return find(kLoops, sse2); }

}  // namespace zeb::bench
