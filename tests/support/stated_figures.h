// The figures that the public headers' comments state, read from the headers themselves: a test
// that measures one takes its bound from here, so that it fails where the code no longer meets the
// figure and where the header no longer states it in the same words. docs/reference.md copies
// those comments, and its writer counts a figure there as held where a test reads it so.
#pragma once

#include <string_view>
#include <vector>

namespace zeb::test {

// The numbers that stand for the marks {} in `words`, as the comments of include/zeb/`header` give
// them once, their lines joined by single spaces: stated_in_header("vm.h", "about {} bits in
// double") is {34}. A test failure, and NaNs, where the words are not there exactly once.
std::vector<double> stated_in_header(std::string_view header, std::string_view words);

}  // namespace zeb::test
