// The long form of the accuracy tests, which ./dev sweep runs.
#pragma once

#include <map>

#include "support/vm_accuracy.h"

namespace zeb::test {

using RowsByName = std::map<std::string, std::vector<AccuracyRow>>;

// Holds a function to its rows, also in flush mode: one of a single float on large samples and on
// every float, any other densely. Prints its largest errors.
void sweep(const RowsByName& all_rows, const std::string& name);

}  // namespace zeb::test
