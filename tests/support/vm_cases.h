// Tables of single elements: special values, statuses and worked examples.
#pragma once

#include "support/vm_function.h"

namespace zeb::test {

// One number, or a list in braces.
struct Values : Numbers {
  Values(double x) : Numbers{x} {}
  Values(std::initializer_list<double> list) : Numbers(list) {}
};

// Results must match bit for bit, but kNan stands for any quiet NaN, of either sign and with any
// payload. Any other NaN is one bit pattern: -kNan is the NaN that the processor makes of an
// invalid operation, its sign set and no payload, and a result matches it only so. For a function
// of floats the numbers are first rounded to float.
struct Case {
  Values arguments, results;
  ArqStatus status = ARQ_OK;
  unsigned flags = 0;  // of MXCSR, that must be among those raised
};

// To which forms a table applies, and under which mode.
struct Scope {
  bool la = true, ha = true, ep = true;
  bool unit = true, strided = true;
  ArqMode mode = 0;
  const char* reported_name = nullptr;  // if not "v" and the function's name
};

inline constexpr Scope kOnlyLA{.ha = false, .ep = false};
inline constexpr Scope kOnlyHA{.la = false, .ep = false};
inline constexpr Scope kOnlyEP{.la = false, .ha = false};

// Runs each case on an array that is long enough for a block and a tail.
void expect_cases(const Function& function, const std::vector<Case>& cases, Scope scope = {});

// The costs per element of a function's slots, which its unit and strided tables both hold.
struct Costs {
  const char* name;
  const float *unit, *strided;
  float la, ha, ep;
};

#define VM_COSTS(name, la, ha, ep)                                                 \
  ::zeb::test::Costs {                                                             \
#name, zeb_arq_kernel_##name##_ctab, zeb_arq_kernel_##name##I_ctab, la, ha, ep \
  }

void expect_costs(const std::vector<Costs>& rows);

}  // namespace zeb::test
