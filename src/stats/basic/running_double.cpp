// The running method's kernels in double, apart from those in float: each set takes long to
// compile.
#include "stats/basic/running.h"

namespace zeb::stats {

template SSBasicKernel<double>* running_kernel(KernelChoice);

}  // namespace zeb::stats
