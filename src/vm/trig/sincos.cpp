// SinCos, by the methods of sincos_lanes.h. Its last bits need not be those of Sin and Cos.
//
// Largest errors in ulp, and where the sweep found them:
//   sSinCos HA 0.61 at (0x1.d044bep+12)
//   sSinCos LA 2.87 at (0x1.194614p+13)
//   sSinCos EP 11.6 bits at (0x1.fbd944p+12)
//   dSinCos HA 0.51 at (0x1.f1ac2926dd7dep+15)
//   dSinCos LA 3.84 at (0x1.c5eb395f4a7edp+19)
//   dSinCos EP 26.1 bits at (0x1.d90bc8ea88a65p+17)
#include "vm/trig/sincos_kernels.h"

namespace zeb::vm {
namespace {

// Both LA kernels overlap their registers better when a block is stored after its lane test.
using FloatLA = StoredAfterTest<WithBlocks<FloatSinCosLA, 16>>;
using FloatHA = WithBlocks<FloatSinCosHA, 16>;
using FloatEP = WithBlocks<FloatSinCosEP, 16>;
using DoubleLA = StoredAfterTest<WithBlocks<DoubleSinCosLA, 8>>;
using DoubleHA = WithRegistersAtOnce<WithBlocks<DoubleSinCosHA, 8>, 2>;  // four would spill
using DoubleEP = WithBlocks<DoubleSinCosEP, 8>;

// The strided blocks of float LA and EP take two registers at a time: four would move 76 and 90
// values through the stack in the loop. HA keeps four, the faster count for it.
struct FloatLAInPairs : FloatLA {
  using Strided = WithRegistersAtOnce<FloatLA, 2>;
};
struct FloatEPInPairs : FloatEP {
  using Strided = WithRegistersAtOnce<FloatEP, 2>;
};

}  // namespace

ZEB_VM_FUNCTION(s, SinCos, FloatLAInPairs, FloatHA, FloatEPInPairs, 13.854f, 21.091f, 12.386f)
ZEB_VM_FUNCTION(d, SinCos, DoubleLA, DoubleHA, DoubleEP, 38.884f, 44.539f, 29.299f)

}  // namespace zeb::vm
