// Runs every input of the corpus kept in the repository through its driver once: a driver that
// finds a broken promise aborts, and the sanitizers report what they see.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/input.h"

namespace zeb::fuzz {
namespace {

class Replay : public testing::TestWithParam<Family> {};

TEST_P(Replay, HoldsOnEveryInputOfTheCorpus) {
  const std::filesystem::path folder = std::filesystem::path(ZEB_FUZZ_CORPUS) / GetParam().name;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << folder;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zeb::fuzz
