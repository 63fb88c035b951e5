// The binomial distribution as other distributions draw it.
#pragma once

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng {

class RejectionRun;

// One variate of ntrial trials of probability p, set up afresh, so that nothing is kept on the
// stream. A caller that draws several keeps one `run` over them all.
QlxStatus binomial_variate(StreamState* stream, i32 ntrial, double p, i32& variate,
                           RejectionRun& run);

}  // namespace zeb::rng
