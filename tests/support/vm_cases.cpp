/*
 * Repeats one hand-written element into an array, runs a function on it and compares the numbers,
 * status, flags and error reports with the case. expect_cases picks the forms that the scope
 * allows and hands each case to check. A failed ASSERT there ends that case alone, and the next
 * one still runs.
 */
#include "support/vm_cases.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "simd/classify.h"
#include "simd/flags.h"

namespace zeb::test {

namespace {

constexpr size_t kCopies = 35;

bool matches(double result, double expected, bool is_float) {
  if (bits(expected) == bits(kNan)) return (bits(result) & bits(kNan)) == bits(kNan);
  // Results are compared as doubles, so an expected 0.1 must first become the nearest float, about
  // 0.10000000149. NaNs skip the conversion, which could change their bits.
  if (is_float && !is_nan(expected)) expected = static_cast<float>(expected);
  return bits(result) == bits(expected);
}

// Of two NaN operands a processor passes on the first. QEMU 7 chooses by payload instead.
bool is_beyond_this_emulator(const Case& c) {
  const double first = from_bits(bits(kNan) + 1), second = from_bits(bits(kNan) + 2);
  // The probe adds NaNs of payloads 1 and 2; cases with fewer than two NaN arguments run
  // regardless.
  return bits(ordered_add(first, second)) != bits(first) &&
         std::ranges::count_if(c.arguments, is_nan<double>) > 1;
}

void check(const Function& f, const Case& c, Form form, const Scope& scope) {
  if (is_beyond_this_emulator(c)) return;
  SCOPED_TRACE(f.name + form.text() + " of " + to_text(c.arguments));
  ASSERT_EQ(std::ssize(c.arguments), f.argument_numbers());
  ASSERT_EQ(std::ssize(c.results), f.result_numbers());
  Numbers arguments;
  for (size_t i = 0; i < kCopies; ++i) {
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  }

  const Outcome outcome = observe(f, arguments, form, scope.mode);
  for (size_t i = 0; i < outcome.results.size(); ++i) {
    // With two results per element, number 5 is held to results[5 % 2], the second.
    const double result = outcome.results[i], expected = c.results[i % c.results.size()];
    ASSERT_TRUE(matches(result, expected, f.is_float))
        << "number " << i << " is " << to_text({result}) << ", not " << to_text({expected});
  }
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.flags & c.flags, c.flags);
  if (c.status == ARQ_OK || (scope.mode & ARQ_ERRMODE_MASK)) return;
  // Every copy must report once, wherever it falls in the array.
  ASSERT_EQ(outcome.reports.size(), kCopies);
  EXPECT_EQ(outcome.reports[0].name, scope.reported_name ? scope.reported_name : "v" + f.name);
}

}  // namespace

void expect_cases(const Function& function, const std::vector<Case>& cases, Scope scope) {
  // Indexed by form.slot, so the order must follow the ARQ_SLOT_ values.
  const bool slots[] = {scope.la, scope.ha, scope.ep};
  for (const Form form : kAllForms) {
    if (!slots[form.slot] || !(form.strided ? scope.strided : scope.unit)) continue;
    for (const Case& c : cases) check(function, c, form, scope);
  }
}

void expect_costs(const std::vector<Costs>& rows) {
  for (const auto& [name, unit, strided, la, ha, ep] : rows) {
    for (const float* costs : {unit, strided}) {
      EXPECT_EQ(costs[ARQ_SLOT_LA], la) << name;
      EXPECT_EQ(costs[ARQ_SLOT_HA], ha) << name;
      EXPECT_EQ(costs[ARQ_SLOT_EP], ep) << name;
    }
  }
}

}  // namespace zeb::test
