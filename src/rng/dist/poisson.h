// The Poisson distribution's parts that its other methods and other distributions use.
#pragma once

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng {

// Every variate of this mean is beyond the range of a count, so it stands for all larger means.
inline constexpr double kLargestPoissonMean = 0x1p32;

// The approximate method.
QlxStatus __qlxiPoissonNorm(StreamState* stream, i32 n, i32* r, double lambda);

// r[i] of the mean lambda[i], by the exact method. It takes double uniform numbers only and leaves
// the stream's set-up alone. The caller provides the frame, with a callback for a float's ln 0.
QlxStatus exact_poisson_of_each(StreamState* stream, i32 n, i32* r, const double* lambda);

}  // namespace zeb::rng
