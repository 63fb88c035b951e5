#include "pinned_plans.h"

#include <map>
#include <stdexcept>

namespace zeb::test {
namespace {

// The lines of plans.txt, built into the program: the DLL's tests would find the tree by another
// path.
constexpr std::string_view kLines[] = {
#include "pinned_plan_lines.h"
};

// The text after `label` in `line`, up to the next "; " or the end; empty if there is no label.
std::string_view after(std::string_view line, std::string_view label) {
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = line.substr(at + label.size());
  return rest.substr(0, rest.find("; "));
}

// "vdExp HA unit: ..., blocks of 16, ...; seen: blocks through the buffer, tail masked groups; ..."
// under "dExp HA unit", and a strided form's "by a kernel of its own" under its plain name. A route
// that asks whether anyone sees the stores gives its tail where one does. The forms of an element
// at a time have no blocks, and no plan here; nor have the kernels that a form chooses for some
// calls, as "vdPowx HA unit, b = 2", which the function's name does not call up.
std::map<std::string, PinnedPlan, std::less<>> read_plans() {
  constexpr std::string_view kOwnKernel = ", by a kernel of its own";
  std::map<std::string, PinnedPlan, std::less<>> plans;
  for (const std::string_view line : kLines) {
    std::string_view form = line.substr(1, line.find(": ") - 1);
    if (form.ends_with(kOwnKernel)) form.remove_suffix(kOwnKernel.size());
    const std::string_view blocks = after(line, "blocks of ");
    if (blocks.empty()) continue;
    const size_t seen = line.find("seen: ");
    PinnedPlan plan;
    plan.block = std::stoi(std::string(blocks));
    plan.tail = after(line.substr(seen == std::string_view::npos ? 0 : seen), ", tail ");
    plan.special_by_block =
        line.find("; a block with a special lane by the special routine") != std::string_view::npos;
    plan.reports_inline = line.find(" inline;") != std::string_view::npos;
    plans.emplace(form, plan);
  }
  return plans;
}

}  // namespace

const PinnedPlan& pinned_plan(std::string_view name, int slot, bool strided) {
  static const auto plans = read_plans();
  constexpr const char* kAccuracies[] = {"LA", "HA", "EP"};
  const std::string form =
      std::string(name) + " " + kAccuracies[slot] + (strided ? " strided" : " unit");
  const auto plan = plans.find(form);
  if (plan == plans.end()) throw std::out_of_range("plans.txt pins no blocks of v" + form);
  return plan->second;
}

}  // namespace zeb::test
