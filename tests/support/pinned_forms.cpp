#include "support/pinned_forms.h"

#include <map>
#include <stdexcept>

namespace zeb::test {
namespace {

// The lines of plans.txt, built into the program: the DLL's tests would find the tree by another
// path.
constexpr std::string_view kLines[] = {
#include "support/plans_lines.h"
};

// The text after `label` in `line`, up to the next "; " or the end; empty if there is no label.
std::string_view after(std::string_view line, std::string_view label) {
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = line.substr(at + label.size());
  return rest.substr(0, rest.find("; "));
}

// "vdExp HA unit: ..., blocks of 16, ...; seen: blocks through the buffer, tail masked groups; ..."
// under "dExp HA unit", and a strided form's "by a kernel of its own" under its plain name. Of two
// plans, seen and unseen, the seen one gives the tail. The forms of an element at a time have no
// blocks, and no entry here; nor have the kernels that a form chooses for some calls, as
// "vdPowx HA unit, b = 2", which the function's name does not call up.
std::map<std::string, PinnedForm, std::less<>> read_forms() {
  constexpr std::string_view kOwnKernel = ", by a kernel of its own";
  std::map<std::string, PinnedForm, std::less<>> forms;
  for (const std::string_view line : kLines) {
    std::string_view form = line.substr(1, line.find(": ") - 1);
    if (form.ends_with(kOwnKernel)) form.remove_suffix(kOwnKernel.size());
    const std::string_view blocks = after(line, "blocks of ");
    if (blocks.empty()) continue;
    const size_t seen = line.find("seen: ");
    PinnedForm pinned;
    pinned.block = std::stoi(std::string(blocks));
    pinned.tail = after(line.substr(seen == std::string_view::npos ? 0 : seen), ", tail ");
    pinned.special_by_block =
        line.find("; a block with a special lane by the special routine") != std::string_view::npos;
    pinned.reports_inline = line.find(" inline;") != std::string_view::npos;
    forms.emplace(form, pinned);
  }
  return forms;
}

}  // namespace

const PinnedForm& pinned_form(std::string_view name, int slot, bool strided) {
  static const auto forms = read_forms();
  constexpr const char* kAccuracies[] = {"LA", "HA", "EP"};
  const std::string form =
      std::string(name) + " " + kAccuracies[slot] + (strided ? " strided" : " unit");
  const auto pinned = forms.find(form);
  if (pinned == forms.end()) throw std::out_of_range("plans.txt pins no blocks of v" + form);
  return pinned->second;
}

}  // namespace zeb::test
