// SLEEF's SSE4.1 forms; this file alone is compiled for SSE4.1 (bench/CMakeLists.txt).
#include "sleef_wide.h"

namespace zeb::bench {
namespace {

#define ZEB_SSE4_LOOPS(name, accuracy) ZEB_WIDE_LOOPS(name, accuracy, 2, 4, sse4)

const KeyedLoop kLoops[] = {ZEB_SLEEF_FUNCTIONS(ZEB_SSE4_LOOPS)};

}  // namespace

SleefLoop sse4_sleef_loop(SleefKey sse2) { return find(kLoops, sse2); }

}  // namespace zeb::bench
