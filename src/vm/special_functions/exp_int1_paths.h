// Where the kernels of ExpInt1 change path.
#pragma once

namespace zeb::vm {

// The special routines sum the series up to kExpInt1SeriesUpTo and correct e^-x / x above it; the
// vector paths of EP take the normal numbers up to kExpInt1VectorLimit.
inline constexpr int kExpInt1SeriesUpTo = 1;
inline constexpr float kExpInt1VectorLimit = 10;

}  // namespace zeb::vm
