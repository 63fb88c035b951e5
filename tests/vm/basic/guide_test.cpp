// The kernel that docs/writing-a-kernel.md shows is the tree's, line for line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// Read once, on Linux: the DLL's tests would find the tree by another path.
#if !defined(_WIN32)
namespace zeb::test {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Guide, ShowsFdimAsTheTreeHasIt) {
  const std::string guide = contents(ZEB_SOURCE_DIR "/docs/writing-a-kernel.md");
  const std::string opening = "```cpp\n";
  const size_t start = guide.find(opening);
  ASSERT_NE(start, std::string::npos);
  const size_t first = start + opening.size();
  const std::string listing = guide.substr(first, guide.find("```\n", first) - first);
  EXPECT_EQ(listing, contents(ZEB_SOURCE_DIR "/src/vm/basic/fdim.cpp"));
}

}  // namespace
}  // namespace zeb::test
#endif
