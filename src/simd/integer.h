// Integer arithmetic that SSSE3 has only for narrow lanes.
#pragma once

#include "simd/lanes.h"

namespace zeb {

// n / 3 for lanes below 2^15, as the high half of a 16-bit product.
template <class Integers>
Integers third_of_small(Integers n) {
  return Integers(_mm_mulhi_epu16(__m128i(n), _mm_set1_epi16(0x5556)));
}

}  // namespace zeb
