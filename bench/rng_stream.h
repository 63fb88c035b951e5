// A stream for a benchmark's work to capture.
#pragma once

#include <memory>

#include "zeb/rng.h"

namespace zeb::bench {

inline std::shared_ptr<StreamState> new_stream(int32_t brng, uint32_t seed) {
  StreamState* stream;
  __qlxNewStreamEx(&stream, brng, 1, &seed);
  return {stream, [](StreamState* s) { __qlxDeleteStream(&s); }};
}

}  // namespace zeb::bench
