// The float sums of products of each group's members, in a file of their own, so that their loops
// start where this file's setting in CMakeLists.txt puts them, each precision's on a multiple of
// its own, and the running forms' loops in pooled.cpp where the compiler puts them.
#include "stats/covariance/group_sums.h"

namespace zeb::stats {

template std::optional<WeightSums<float>> SSGroupSums(const Group<float>&, float*, float*,
                                                      Origin<float>&, bool, float*);

}  // namespace zeb::stats
