// The vector functions and the scalar logarithm as the distributions call them.
#pragma once

#include "numeric/vector_functions.h"
#include "zeb/numeric.h"

namespace zeb::rng {

namespace kernel = numeric::kernel;
using numeric::kLoopSlot;

// The scalar logarithm, which reports nothing and is finite at 0.
inline float scalar_ln(float x) { return __qlxsLn(x); }
inline double scalar_ln(double x) { return __qlxdLn(x); }

}  // namespace zeb::rng
