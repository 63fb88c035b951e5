// The route of every exported form: which block loop and which tail its calls take, and which of
// them depend on whether anyone can see the order of stores. plans.txt pins them, so that a change
// to a kernel's settings or to the frame shows what it changed; ZEB_REMAKE_PLANS=1 writes the file
// anew from the module's object files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The DLL's objects are not ELF, and hold no plans.
#if defined(__ELF__)
#include <elf.h>

namespace zeb::test {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The lines in section .zeb_plans of an ELF object file, whose texts are padded with zeros.
std::vector<std::string> plans_in(const std::string& object) {
  const std::string file = contents(object);
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return {};
  std::memcpy(&header, file.data(), sizeof header);
  const auto section = [&](int i) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  std::vector<std::string> lines;
  for (int i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    if (std::strcmp(file.data() + names.sh_offset + s.sh_name, ".zeb_plans") != 0) continue;
    std::string text = file.substr(s.sh_offset, s.sh_size);
    std::ranges::replace(text, '\0', '\n');
    const std::vector<std::string> more = lines_of(text);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

TEST(Plans, EveryFormTakesThePinnedRoute) {
  std::vector<std::string> found;
  for (const std::string& object : lines_of(contents(ZEB_KERNEL_OBJECTS))) {
    const std::vector<std::string> lines = plans_in(object);
    found.insert(found.end(), lines.begin(), lines.end());
  }
  std::ranges::sort(found);
  // Each exported function has six: unit and strided in three accuracies.
  ASSERT_GT(found.size(), 1200u);
  if (const char* remake = std::getenv("ZEB_REMAKE_PLANS"); remake && *remake == '1') {
    std::ofstream out(ZEB_PLANS);
    for (const std::string& line : found) out << line << "\n";
  }
  const std::vector<std::string> pinned = lines_of(contents(ZEB_PLANS));
  std::vector<std::string> gone, come;
  std::ranges::set_difference(pinned, found, std::back_inserter(gone));
  std::ranges::set_difference(found, pinned, std::back_inserter(come));
  for (const std::string& line : gone) ADD_FAILURE() << "pinned, not taken: " << line;
  for (const std::string& line : come) ADD_FAILURE() << "taken, not pinned: " << line;
}

}  // namespace
}  // namespace zeb::test
#endif
