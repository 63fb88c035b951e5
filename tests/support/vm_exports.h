// Every exported vector function, in the order of vm.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/vm_function.h"

namespace zeb::test {

// Every function that has a strided form, which is every one but the gathers and scatters of Pack
// and Unpack. LinearFrac takes fixed coefficients.
const std::vector<Function>& exported_vector_functions();

// Holds the forms in which each function does something to those that a list names, and says of
// each function where they differ what the search found, where the list is, and `mend(name,
// forms)`, what to write there. Forms are written as Form::text() writes them, one after another.
void expect_as_listed(
    const std::map<std::string, std::string>& found,
    const std::map<std::string, std::string>& listed, const std::string& does,
    const std::string& list,
    const std::function<std::string(const std::string&, const std::string&)>& mend);

}  // namespace zeb::test
