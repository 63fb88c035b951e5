// What the roots and fractional powers share: their cost rows, and calls with nothing to do.
#include "support/vm_cases.h"

#include <gtest/gtest.h>

namespace zeb::test {
namespace {

// No kernel reads or writes an element when n is not positive, whatever its form.
TEST(RootsAndPowers, NoLengthReachesAnArray) {
  for (const Function& f :
       {VM(sInv), VM(dInv), VM(sDiv), VM(dDiv), VM(sSqrt), VM(dSqrt), VM(sInvSqrt), VM(dInvSqrt),
        VM(sHypot), VM(dHypot), VM(sCbrt), VM(dCbrt), VM(sInvCbrt), VM(dInvCbrt), VM(sPow2o3),
        VM(dPow2o3), VM(sPow3o2), VM(dPow3o2)}) {
    for (const Form form : kAllForms) {
      for (const int n : {0, -1, -33}) {
        const Operand nowhere{nullptr, 2};
        f.invoke({form.slot, form.strided, n, {nowhere, nowhere}, {nowhere, nowhere}});
      }
    }
  }
}

TEST(RootsAndPowers, CostRows) {
  expect_costs(
      {VM_COSTS(sInv, 1.525f, 1.525f, 1.275f), VM_COSTS(sDiv, 1.567f, 1.567f, 1.531f),
       VM_COSTS(dInv, 8.995f, 15.7f, 7.291f), VM_COSTS(dDiv, 10.153f, 17.91f, 8.51f),
       VM_COSTS(sSqrt, 2.605f, 4.419f, 1.527f), VM_COSTS(dSqrt, 15.522f, 18.299f, 13.235f),
       VM_COSTS(sInvSqrt, 1.997f, 3.693f, 1.995f), VM_COSTS(dInvSqrt, 14.892f, 16.877f, 14.892f),
       VM_COSTS(sHypot, 5.121f, 11.871f, 2.599f), VM_COSTS(dHypot, 14.709f, 30.052f, 12.46f),
       VM_COSTS(sCbrt, 12.645f, 14.319f, 12.456f), VM_COSTS(dCbrt, 22.195f, 26.461f, 22.195f),
       VM_COSTS(sInvCbrt, 12.802f, 14.238f, 12.37f), VM_COSTS(dInvCbrt, 22.195f, 26.465f, 22.195f),
       VM_COSTS(sPow2o3, 10.358f, 13.138f, 8.315f), VM_COSTS(dPow2o3, 20.409f, 24.368f, 16.95f),
       VM_COSTS(sPow3o2, 2.701f, 8.017f, 1.663f), VM_COSTS(dPow3o2, 16.264f, 26.325f, 13.074f)});
}

}  // namespace
}  // namespace zeb::test
