// The double-precision logarithm and exponential under the single-precision LGamma and ExpInt1.
#pragma once

namespace zeb::vm {

// ln x for a positive normal x, to about half an ulp.
double plain_log(double x);

// e^x for x < -1, to about 1.6 ulp.
double decaying_exp(double x);

}  // namespace zeb::vm
