// Every exported vector function, in the order of vm.h.
#pragma once

#include <vector>

#include "support/vm_function.h"

namespace zeb::test {

// Every function that has a strided form, which is every one but the gathers and scatters of Pack
// and Unpack. LinearFrac takes fixed coefficients.
const std::vector<Function>& exported_vector_functions();

}  // namespace zeb::test
