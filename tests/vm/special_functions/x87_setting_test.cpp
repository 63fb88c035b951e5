// The functions that compute in the x87 unit do not depend on how the caller has set it.
#include "simd/environment.h"
#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

TEST(CallersX87Setting, ChangesNoResultAndIsRestored) {
  constexpr X87Setting kSinglePrecisionUpward{0xF00, 0x800};
  const Numbers arguments = {-20.1, -16.3, -2.45, 0.3, 1.7, 7.7, 30.1, 87.3, 160.9, 9000.5};

  for (const Function& f : {VM(sLGamma), VM(dLGamma), VM(dTGamma), VM(sExpInt1), VM(dExpInt1)}) {
    const Numbers usual = observe(f, arguments).results;
    const X87Precision caller(kSinglePrecisionUpward);
    const u16 control = read_x87_control();
    EXPECT_TRUE(std::ranges::equal(observe(f, arguments).results, usual, same_number)) << f.name;
    EXPECT_EQ(read_x87_control(), control);
  }
}

// A flag that the caller has unmasked, left pending, would trap at its next x87 instruction: the
// inexact flag that these functions raise is the caller's only where the caller masks it.
TEST(CallersX87Setting, OwnFlagsStayOnlyWhereMasked) {
  const Numbers arguments = {-2.45, 0.3, 1.7, 7.7, 30.1, 87.3};
  for (const Function& f : {VM(sLGamma), VM(dLGamma), VM(dTGamma), VM(sExpInt1), VM(dExpInt1)}) {
    for (const u16 masks : {u16{kAllFlags}, u16(kAllFlags & ~kInexactFlag)}) {
      const X87Precision caller({kAllFlags, masks});
      clear_x87_flags();
      observe(f, arguments);
      const u16 flags = read_x87_flags(), control = read_x87_control();
      clear_x87_flags();
      EXPECT_EQ(flags & kInexactFlag, masks & kInexactFlag) << f.name << " under masks " << masks;
      EXPECT_EQ(control & kAllFlags, masks);
    }
  }
}

}  // namespace
}  // namespace zeb::test
