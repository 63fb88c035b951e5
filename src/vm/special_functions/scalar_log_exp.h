// The double-precision logarithm and exponential under the single-precision LGamma and ExpInt1.
#pragma once

namespace zeb::vm {

// ln x for a positive normal x, to about half an ulp.
double sLGamma_Ln(double x);

// e^x for x < -1, to about 1.6 ulp.
double sExpInt1_EP_Exp(double x);

}  // namespace zeb::vm
