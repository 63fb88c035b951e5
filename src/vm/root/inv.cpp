// Inv, by the kernels of division.h.
// Largest errors in ulp, and where the sweep found them:
//   sInv HA, LA 0.50 at (0x1.f8646ep-126)
//   sInv EP 10.7 bits at (0x1.0d2ffep-126)
//   dInv HA 0.50 at (0x1.fffffffffffffp-1022)
//   dInv LA 1.75 at (-0x1.005e00ff78a3p+1020)
//   dInv EP 34.1 bits at (-0x1.31effffff9762p+1019)
#include "vm/root/division.h"

namespace zeb::vm {

ZEB_VM_FUNCTION(s, Inv, FloatHA, FloatHA, FloatEP, 1.525f, 1.525f, 1.275f)
ZEB_VM_FUNCTION(d, Inv, InvLA, InvHA, InvEP, 8.995f, 15.7f, 7.291f)

}  // namespace zeb::vm
