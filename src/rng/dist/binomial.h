// The binomial distribution as other distributions draw it.
#pragma once

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng {

// One variate of ntrial trials of probability p, set up afresh, so that nothing is kept on the
// stream.
QlxStatus binomial_variate(StreamState* stream, i32 ntrial, double p, i32& variate);

}  // namespace zeb::rng
