// The running method's kernels in float, apart from those in double: each set takes long to
// compile.
#include "stats/basic/running.h"

namespace zeb::stats {

template SSBasicKernel<float>* running_kernel(KernelChoice);

}  // namespace zeb::stats
