// Arrays whose elements lie off the 16-byte lines that whole registers fill: every form reads and
// writes them as it does arrays on those lines. An instruction that takes its operand from memory
// without an unaligned load faults there.
#include <gtest/gtest.h>

#include "support/vm_exports.h"

namespace zeb::test {
namespace {

// Elements of moderate numbers, enough for the longest block and a tail.
Numbers moderate_arguments(const Function& f) {
  constexpr int kElements = 67;
  Numbers arguments;
  for (int i = 0; i < kElements * f.argument_numbers(); ++i) arguments.push_back(0.75 + i / 64.0);
  if (f.second_argument_is_scalar) {
    for (size_t i = f.argument_parts; i < arguments.size(); i += f.argument_numbers()) {
      for (int part = 0; part < f.argument_parts; ++part) arguments[i + part] = 0.5 + part;
    }
  }
  return arguments;
}

TEST(Alignment, ArraysOffTheLineGiveTheResultsOfArraysOnIt) {
  for (const Function& f : exported_vector_functions()) {
    const Numbers arguments = moderate_arguments(f);
    for (Form form : kAllForms) {
      const Numbers on_the_line = evaluate(f, arguments, form);
      form.off_the_line = true;
      const Numbers off_the_line = evaluate(f, arguments, form);
      EXPECT_TRUE(std::ranges::equal(on_the_line, off_the_line, same_number))
          << f.name << form.text();
    }
  }
}

}  // namespace
}  // namespace zeb::test
