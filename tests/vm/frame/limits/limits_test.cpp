// Calls at the limits of the int that counts elements: strided calls whose offsets n·increment
// leave 32 bits, in either direction, and unit calls of 2^31 - 1 elements.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "support/address_space.h"
#include "support/allocations.h"
#include "support/vm_exports.h"

namespace zeb::test {
namespace {

constexpr int kFarCount = 3;

// One operand of a strided call: its elements far apart, and nothing else of its range mapped.
class FarOperand {
 public:
  FarOperand(const Function& f, bool is_argument, int increment)
      : part_size_(f.is_float ? sizeof(float) : sizeof(double)),
        parts_(is_argument ? f.argument_parts : f.result_parts),
        increment_(increment),
        elements_(kFarCount, increment, part_size_ * parts_) {}

  bool mapped() const { return elements_.mapped(); }
  Operand operand() const { return {elements_.at(0), increment_}; }

  void set(int i, const double* parts) const {
    for (int p = 0; p < parts_; ++p) {
      char* const at = static_cast<char*>(elements_.at(i)) + p * part_size_;
      if (part_size_ == sizeof(float)) {
        const float part = float(parts[p]);
        std::memcpy(at, &part, sizeof part);
      } else {
        std::memcpy(at, &parts[p], sizeof parts[p]);
      }
    }
  }

  void append(int i, Numbers& numbers) const {
    for (int p = 0; p < parts_; ++p) {
      const char* const at = static_cast<const char*>(elements_.at(i)) + p * part_size_;
      if (part_size_ == sizeof(float)) {
        float part;
        std::memcpy(&part, at, sizeof part);
        numbers.push_back(part);
      } else {
        double part;
        std::memcpy(&part, at, sizeof part);
        numbers.push_back(part);
      }
    }
  }

 private:
  size_t part_size_;
  int parts_, increment_;
  FarElements elements_;
};

// The increments of the arguments and of the results, and whether the first result is written
// over the first argument.
struct Layout {
  int a, b, r1, r2;
  bool in_place;
};

constexpr Layout kFarLayouts[] = {
    {1 << 30, 1 << 30, 1 << 30, 1 << 30, false},
    {-(1 << 30), -(1 << 30), -(1 << 30), -(1 << 30), false},
    {1 << 30, -(1 << 30), -(1 << 30), 1 << 30, false},
    {INT_MIN, INT_MAX, INT_MAX, INT_MIN, false},
    {-(1 << 30), 1 << 30, -(1 << 30), 1 << 30, true},
};

// Ordinary arguments, a different one for each element, so that a mixed-up element shows.
constexpr double kArguments[] = {0.5, 1.25, 3, 0.75, 2.5, 1.5, 0.25, 2, 1.75, 0.625, 1, 1.125};

void expect_far_elements(const Function& f, int slot, const Layout& layout) {
  const FarOperand a(f, true, layout.a), b(f, true, layout.b), r1(f, false, layout.r1),
      r2(f, false, layout.r2);
  if (!a.mapped() || !b.mapped() || !r1.mapped() || !r2.mapped())
    GTEST_SKIP() << "the address space is limited";
  const FarOperand& result = layout.in_place ? a : r1;

  const int parts = f.argument_parts, scalar = f.second_argument_is_scalar;
  Numbers arguments;
  for (int i = 0; i < kFarCount; ++i) {
    const double* const first = &kArguments[(i * 2 * parts) % 12];
    const double* const second = scalar ? &kArguments[6] : first + parts;
    a.set(i, first);
    if (f.arguments == 2) b.set(i, second);
    arguments.insert(arguments.end(), first, first + parts);
    if (f.arguments == 2) arguments.insert(arguments.end(), second, second + parts);
  }
  const Outcome expected = observe(f, arguments, {.slot = slot, .strided = true});

  _arqClearErrStatus();
  f.invoke({slot, true, kFarCount, {a.operand(), b.operand()}, {result.operand(), r2.operand()}});
  const ArqStatus status = _arqClearErrStatus();

  Numbers results;
  for (int i = 0; i < kFarCount; ++i) {
    result.append(i, results);
    if (f.results == 2) r2.append(i, results);
  }
  ASSERT_EQ(results.size(), expected.results.size());
  for (size_t k = 0; k < results.size(); ++k) {
    EXPECT_TRUE(same_number(results[k], expected.results[k]))
        << f.name << " in slot " << slot << " with increments " << layout.a << ", " << layout.b
        << ", " << layout.r1 << ", " << layout.r2 << (layout.in_place ? " in place" : "")
        << ": number " << k << " is " << to_text({results[k]}) << " for "
        << to_text({expected.results[k]});
  }
  EXPECT_EQ(status, expected.status) << f.name;
}

void expect_far_elements(const Function& f) {
  for (const Layout& layout : kFarLayouts) {
    if (layout.in_place && f.argument_parts != f.result_parts) continue;
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      expect_far_elements(f, slot, layout);
    }
  }
}

TEST(Limits, StridedCallsReachElementsBeyond32BitOffsets) {
  const ScopedMode mode(ARQ_ERRMODE_IGNORE);
  for (const Function& f : exported_vector_functions()) expect_far_elements(f);
}

// Sets every number of an array to pattern[k mod the pattern's length], or says whether it still
// holds them, in the type of the function's parts.
void fill(const RepeatedArray& array, bool is_float, const Numbers& pattern) {
  const auto value = [&](size_t k) { return pattern[k]; };
  if (is_float) return array.fill<float>(pattern.size(), value);
  array.fill<double>(pattern.size(), value);
}

bool holds(const RepeatedArray& array, bool is_float, const Numbers& pattern) {
  const auto value = [&](size_t k) { return pattern[k]; };
  return is_float ? array.holds<float>(pattern.size(), value)
                  : array.holds<double>(pattern.size(), value);
}

// A unit call of INT_MAX elements on arrays whose pages repeat one block: each element has the
// arguments of its place in a period of kPeriod, and must get what a call of one period gives.
void expect_longest_unit_call(const Function& f, int slot) {
  constexpr int kPeriod = 8, n = INT_MAX;
  const size_t part_size = f.is_float ? sizeof(float) : sizeof(double);
  const int parts = f.argument_parts, result_parts = f.result_parts;
  const RepeatedArray a(n * part_size * parts), b(n * part_size * parts),
      r1(n * part_size * result_parts), r2(n * part_size * result_parts);
  if (!a.mapped() || !b.mapped() || !r1.mapped() || !r2.mapped())
    GTEST_SKIP() << "the system cannot map one block many times";

  Numbers first, second, arguments;
  for (int i = 0; i < kPeriod * parts; ++i) {
    first.push_back(kArguments[i % 12]);
    second.push_back(f.second_argument_is_scalar ? kArguments[6 + i % parts]
                                                 : kArguments[(i + 5) % 12]);
  }
  for (int i = 0; i < kPeriod; ++i) {
    arguments.insert(arguments.end(), &first[i * parts], &first[i * parts] + parts);
    if (f.arguments == 2)
      arguments.insert(arguments.end(), &second[i * parts], &second[i * parts] + parts);
  }
  fill(a, f.is_float, first);
  fill(b, f.is_float, second);
  const Outcome expected = observe(f, arguments, {.slot = slot});

  _arqClearErrStatus();
  f.invoke({slot,
            false,
            n,
            {Operand{a.get<char>(), 1}, Operand{b.get<char>(), 1}},
            {Operand{r1.get<char>(), 1}, Operand{r2.get<char>(), 1}}});
  EXPECT_EQ(_arqClearErrStatus(), expected.status) << f.name;

  for (int result = 0; result < f.results; ++result) {
    Numbers pattern;
    for (int i = 0; i < kPeriod; ++i) {
      const double* const numbers = &expected.results[(i * f.results + result) * result_parts];
      pattern.insert(pattern.end(), numbers, numbers + result_parts);
    }
    EXPECT_TRUE(holds(result == 0 ? r1 : r2, f.is_float, pattern))
        << f.name << " in slot " << slot << ", result " << result;
  }
}

// One function of each shape. Each takes seconds, most of them in a fault for every page of its
// arrays.
TEST(Limits, DISABLED_UnitCallsOfTheMostElements) {
  const ScopedMode mode(ARQ_ERRMODE_IGNORE);
  const AllocationLimit limit(1 << 28);
  for (const Function& f : {VM(dAdd), VM(sExp), VM(dSinCos), VM(cMul), VM(zAbs), VM(sPowx)}) {
    expect_longest_unit_call(f, ARQ_SLOT_HA);
  }
}

}  // namespace
}  // namespace zeb::test
