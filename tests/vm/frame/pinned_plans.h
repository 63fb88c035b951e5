// The plan that plans.txt pins for each exported form, for the tests that check what a kernel's
// blocks and tail make a callback find: they read them here, and no test states them again.
#pragma once

#include <string>
#include <string_view>

namespace zeb::test {

// What a form's plan says of its blocks and its tail, where the order of stores is seen.
struct PinnedPlan {
  int block = 0;                  // "blocks of 16"
  std::string tail;               // "masked groups", "singles", "halvings", ...
  bool special_by_block = false;  // a block with a special lane goes whole to the special routine
  bool reports_inline = false;    // a block is stored before its reports
};

// The plan of function `name`, such as "dExp", in the kernel of a slot (ARQ_SLOT_HA), unit or
// strided. Throws where plans.txt has none.
const PinnedPlan& pinned_plan(std::string_view name, int slot, bool strided);

}  // namespace zeb::test
