// The plans of every exported form: which block loop and which tail its calls take, and which of
// them depend on whether anyone can see the order of stores. plans.txt pins them, so that a change
// to a kernel's settings or to the frame shows what it changed; ZEB_REMAKE_PLANS=1 writes the file
// anew from the module's object files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The section headers of an ELF file, none if it is not one.
std::vector<Elf64_Shdr> sections_of(const std::string& file) {
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return {};
  std::memcpy(&header, file.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  // The names of the sections are in one of them, which the header names last.
  sections.push_back(sections[header.e_shstrndx]);
  return sections;
}

// The lines in section .zeb_plans of an ELF object file, whose texts are padded with zeros.
std::vector<std::string> plans_in(const std::string& object) {
  const std::string file = contents(object);
  std::vector<Elf64_Shdr> sections = sections_of(file);
  if (sections.empty()) return {};
  const Elf64_Shdr names = sections.back();
  sections.pop_back();
  std::vector<std::string> lines;
  for (const Elf64_Shdr& s : sections) {
    if (std::strcmp(file.data() + names.sh_offset + s.sh_name, ".zeb_plans") != 0) continue;
    std::string text = file.substr(s.sh_offset, s.sh_size);
    std::ranges::replace(text, '\0', '\n');
    const std::vector<std::string> more = lines_of(text);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

// The functions whose dispatch tables the module exports, as "dExp" for zeb_arq_kernel_dExp_ttab
// and "dExpI" for its strided form's.
std::set<std::string> tables_of(const std::string& module) {
  const std::string file = contents(module);
  std::vector<Elf64_Shdr> sections = sections_of(file);
  const std::string prefix = "zeb_arq_kernel_", suffix = "_ttab";
  std::set<std::string> tables;
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNSYM) continue;
    const char* names = file.data() + sections[s.sh_link].sh_offset;
    for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + s.sh_offset + at, sizeof symbol);
      const std::string name = names + symbol.st_name;
      if (name.starts_with(prefix) && name.ends_with(suffix)) {
        tables.insert(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
      }
    }
  }
  return tables;
}

// "vdExp HA strided" of a line "vdExp HA strided, by a kernel of its own: ...".
std::string form_of(const std::string& line) {
  std::istringstream words(line);
  std::string name, accuracy, form;
  words >> name >> accuracy >> form;
  while (!form.empty() && (form.back() == ':' || form.back() == ',')) form.pop_back();
  return name + " " + accuracy + " " + form;
}

// The command that writes the pinned plans anew, which each failure gives.
std::string remaking() {
  return "ZEB_REMAKE_PLANS=1 " + std::filesystem::read_symlink("/proc/self/exe").string() +
         " --gtest_filter='Plans.*' writes " ZEB_PLANS " anew from the module's objects";
}

// This test comes first, so that a run that remakes the file holds the exported forms to the new
// one.
TEST(Plans, EveryFormTakesItsPinnedPlans) {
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
  std::string differences;
  for (const std::string& line : gone) differences += "\n  pinned, not taken: " + line;
  for (const std::string& line : come) differences += "\n  taken, not pinned: " + line;
  EXPECT_TRUE(differences.empty())
      << "the plans taken differ from " ZEB_PLANS ":" << differences << "\n"
      << remaking();
}

// Each exported function has its unit and strided forms in three accuracies; a table whose name
// is another's with an I after it holds the strided form.
TEST(Plans, EveryExportedFormHasItsLines) {
  std::set<std::string> forms;
  for (const std::string& line : lines_of(contents(ZEB_PLANS))) forms.insert(form_of(line));
  const std::set<std::string> tables = tables_of(ZEB_MODULE);
  ASSERT_GT(tables.size(), 400u);
  std::string unpinned;
  for (const std::string& table : tables) {
    const std::string unit = table.substr(0, table.size() - 1);
    const bool strided = table.ends_with('I') && tables.contains(unit);
    for (const char* accuracy : {"LA", "HA", "EP"}) {
      const std::string form =
          "v" + (strided ? unit : table) + " " + accuracy + (strided ? " strided" : " unit");
      if (!forms.contains(form)) unpinned += "\n  " + form;
    }
  }
  EXPECT_TRUE(unpinned.empty()) << "exported forms without lines in " ZEB_PLANS ":" << unpinned
                                << "\n"
                                << remaking();
}

}  // namespace
}  // namespace zeb::test
#endif
