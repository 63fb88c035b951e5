// The parameters of the MT2203 set, as found by tools/tables/mt2203_search.cpp.
#pragma once

#include "rng/generators/twister.h"

namespace zeb::rng {

extern const TwisterMember MT2203Params[QLX_MT2203_MEMBERS];

}  // namespace zeb::rng
