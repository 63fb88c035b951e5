// The covariance routines of zeb/numeric.h under one name for both element types.
#pragma once

#include "platform/types.h"

namespace zeb::numeric {

// `lifted`, if given, tells whether the diagonal was lifted: whether the matrix was singular.
template <class T>
i32 test_covariance_rank(i64 n, T* a, bool* lifted = nullptr);

template <class T>
i32 invert_covariance(i64 n, T* a);

}  // namespace zeb::numeric
