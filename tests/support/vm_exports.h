// Every exported vector function, in the order of vm.h.
#pragma once

#include <vector>

#include "support/vm_function.h"

namespace zeb::test {

// The functions of the common shapes, then LinearFrac, with fixed coefficients, and zPowx. The
// gathers and scatters of Pack and Unpack are not among them.
const std::vector<Function>& exported_vector_functions();

}  // namespace zeb::test
