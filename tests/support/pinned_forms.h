// What plans.txt pins of each exported form, for the tests whose calls depend on a kernel's blocks
// or tail: they read them here, and none states them again.
#pragma once

#include <string>
#include <string_view>

namespace zeb::test {

// A form's blocks, its tail where the order of stores is seen, and the settings that decide when a
// block's results are stored.
struct PinnedForm {
  int block = 0;                  // "blocks of 16"
  std::string tail;               // "masked groups", "singles", "halvings", ...
  bool special_by_block = false;  // a block with a special lane goes whole to the special routine
  bool reports_inline = false;    // a block is stored before its reports
};

// The form of function `name`, such as "dExp", in the kernel of a slot (ARQ_SLOT_HA), unit or
// strided. Throws where plans.txt has none.
const PinnedForm& pinned_form(std::string_view name, int slot, bool strided);

}  // namespace zeb::test
