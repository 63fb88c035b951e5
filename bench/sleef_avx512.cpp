// SLEEF's AVX-512F forms; this file alone is compiled for AVX-512F (bench/CMakeLists.txt).
#include "sleef_wide.h"

namespace zeb::bench {
namespace {

#define ZEB_AVX512_LOOPS(name, accuracy) ZEB_WIDE_LOOPS(name, accuracy, 8, 16, avx512f)

const KeyedLoop kLoops[] = {ZEB_SLEEF_FUNCTIONS(ZEB_AVX512_LOOPS)};

}  // namespace

SleefLoop avx512_sleef_loop(SleefKey sse2) { return find(kLoops, sse2); }

}  // namespace zeb::bench
