// Sine and cosine of one finite double, for the arguments that the EP vector paths leave.
#pragma once

#include "vm/trig/sincos_table.h"

namespace zeb::vm {

// Any finite x; largest error about 1.5 ulp.
SineCosine<double> scalar_sincos(double x);

// Finite x, |x| >= 2^-252. A cheaper final sum: largest error about 2.9 ulp.
double scalar_sin(double x);
double scalar_cos(double x);

}  // namespace zeb::vm
