// erfc x, the upper tail of the density (2 / √π) exp(-x^2). Doubles have one accuracy.
// Largest errors in ulp, and where the sweep found them:
//   sErfc HA 0.94 at (0x1.263d8ep+3)
//   sErfc LA 1.77 at (0x1.1dbfp+3)
//   sErfc EP 14.3 bits at (0x1.0e7ff8p+3)
//   dErfc HA, LA, EP 0.83 at (0x1.a8cffffff22dep+4)
#include "vm/erf/gaussian_tail.h"
#include "vm/erf/tail_limits.h"
#include "vm/tables/erfc_nodes_f32.h"
#include "vm/tables/erfc_packed_nodes.h"
#include "vm/tables/erfc_packed_nodes_f32.h"

namespace zeb::vm {
namespace {

template <class T>
struct Erfc {
  static constexpr T kRate = 1, kAtZero = 1;
  static constexpr T kLimit = kErfcLimit<T>;
  static constexpr bool kLimitVanishes = !kIsFloat<T>;
  static constexpr T kLastNode = 644.0 / 64;
  static constexpr int kExponentOffset = 0;

  static auto argument(auto x) { return x; }
};

struct FloatEP : FloatTailEP<Erfc<float>, sErfc_Nodes> {
  static constexpr int kBlock = 16;
};
// Float EP takes its unit blocks two registers at a time, and its strided blocks four at once.
struct FloatEPInPairs : WithRegistersAtOnce<FloatEP, 2> {
  using Strided = FloatEP;
};
struct FloatLA : FloatTailLA<Erfc<float>, sErfc_Nodes> {
  static constexpr int kBlock = 16;
};
struct FloatHA : TailHA<float, Erfc<float>, sErfc_HA_Nodes> {
  static constexpr int kBlock = 16, kStridedBlock = 8;
};
struct DoubleHA : TailHA<double, Erfc<double>, dErfc_Nodes> {
  static constexpr int kBlock = 8;
};

}  // namespace

ZEB_VM_FUNCTION(s, Erfc, FloatLA, FloatHA, FloatEPInPairs, 10.234f, 15.767f, 8.401f)
ZEB_VM_ONE_KERNEL(d, Erfc, DoubleHA, 49.709f)

}  // namespace zeb::vm
