// The double sums of products of each group's members, in a file of their own, as the float ones
// are in group_sums_f32.cpp.
#include "stats/covariance/group_sums.h"

namespace zeb::stats {

template std::optional<WeightSums<double>> SSGroupSums(const Group<double>&, double*, double*,
                                                       Origin<double>&, bool, double*);

}  // namespace zeb::stats
