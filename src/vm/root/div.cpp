// Div, by the kernels of division.h.
// Largest errors in ulp, and where the sweep found them:
//   sDiv HA, LA 0.50 at (-0x1.5f2362p-1, 0x1p+126)
//   sDiv EP 10.6 bits at (-0x1.31ef7cp-43, -0x1.31effep+5)
//   dDiv HA 0.50 at (-0x1.7657867003cfap-1009, 0x1.8p+16)
//   dDiv LA 2.99 at (-0x1.fedaf33274da2p+47, 0x1.feeeab5eb9aa8p+1020)
//   dDiv EP 33.8 bits at (-0x1.31efffffd2018p+286, 0x1.31effffffaae5p+492)
#include "vm/root/division.h"

namespace zeb::vm {

ZEB_VM_FUNCTION(s, Div, FloatHA, FloatHA, FloatEP, 1.567f, 1.567f, 1.531f)
ZEB_VM_FUNCTION(d, Div, DivLA, DivHA, DivEP, 10.153f, 17.91f, 8.51f)

}  // namespace zeb::vm
