// The standard normal distribution function, Φ(x) = Q(-x) for the upper tail Q of gaussian_tail.h.
// Largest errors in ulp, and where the sweep found them:
//   sCdfNorm HA 0.84 at (-0x1.9e7dd8p+3)
//   sCdfNorm LA 1.60 at (-0x1.2c3c6p+3)
//   sCdfNorm EP 15.5 bits at (-0x1.897fecp+3)
//   dCdfNorm HA 0.79 at (-0x1.2c37ff2855a0cp+5)
//   dCdfNorm LA 1.87 at (-0x1.0907fffea022bp+5)
//   dCdfNorm EP 30.5 bits at (-0x1.292fffffffdf5p+5)
#include "vm/erf/gaussian_tail.h"
#include "vm/erf/tail_limits.h"
#include "vm/tables/cdf_norm_nodes.h"
#include "vm/tables/cdf_norm_nodes_f32.h"
#include "vm/tables/cdf_norm_packed_nodes.h"
#include "vm/tables/cdf_norm_packed_nodes_f32.h"

namespace zeb::vm {
namespace {

template <class T>
struct Normal {
  static constexpr T kRate = 0.5, kAtZero = 0.5;
  static constexpr T kLimit = kCdfNormLimit<T>;
  static constexpr bool kLimitVanishes = false;
  static constexpr T kLastNode = by_precision<T>(907.0f / 64, 4927.0 / 128);
  static constexpr int kExponentOffset = 1;

  static auto argument(auto x) { return -x; }
};

// The lower accuracies in double precision have polynomials of their own, in u = n d and d^2.
struct DoubleFast : TailKernel<double, Normal<double>> {
  static constexpr int kBlock = 8;

  static Lanes<f64x2> from_series(f64x2 x, u64x2 row, f64x2 d, f64x2 s) {
    const auto [value, density] = gather(ArqDCdfNormNodesLA, row);
    const f64x2 step = d * density;
    const f64x2 tail = value - (step + s * step);
    return {unscale_and_reflect<Normal<double>>(tail, 0x1p128, -x), beyond_limit(x)};
  }
};

struct DoubleLA : DoubleFast {
  static Lanes<f64x2> compute(f64x2 x) {
    const auto [row, node, d] = locate<128>(x, Normal<double>::kLastNode, 0x1p-128);
    const f64x2 u = node * d, d2 = d * d;
    const f64x2 in_u = horner(u, -0x1.282c89a04c65fp-22, 0x1.72360bac04e7p-19,
                              -0x1.a019f4f234617p-16, 0x1.a019f5aeed25fp-13, -0x1.6c16c16d0642p-10,
                              0x1.11111111ab082p-7, -0x1.555555555548ap-5, 0x1.55555555554cfp-3);
    const f64x2 with_d2 =
        horner(u, -0x1.441df86900a46p-14, 0x1.117abf1fea28cp-11, -0x1.8618412bc79ecp-9,
               0x1.c71c4b73b20b6p-7, -0x1.9999999f3d838p-5, 0x1.000000037973p-3) *
        u;
    const f64x2 with_d4 = horner(u, -0x1.56433674ba5c2p-9, 0x1.256e8e6045cdfp-7,
                                 -0x1.5554e249ff4a7p-6, 0x1.9998f9d0729dap-6);
    const f64x2 over_d2 = (with_d4 * d2 + -0x1.5555555554addp-3) + with_d2;
    return from_series(x, row, d, (d2 * over_d2 - 0.5 * u) + (u * u) * in_u);
  }
};

// Uses every other row. Relative error below 4e-10.
struct DoubleEP : DoubleFast {
  static Lanes<f64x2> compute(f64x2 x) {
    const auto [row, node, d] = locate<64>(x, last_node(ArqDCdfNormNodesLA, 128), 0x1p-128);
    const f64x2 u = node * d;
    const f64x2 in_u =
        horner(u, -0x1.a1fdd30652ea1p-16, 0x1.a1f05f5094fb6p-13, -0x1.6c15c3da087d4p-10,
               0x1.111066671a484p-7, -0x1.555555adc4eap-5, 0x1.555555933bc54p-3);
    const f64x2 with_d2 = horner(u, 0x1.cbc5887df9127p-7, -0x1.9e0a0fbe743d2p-5,
                                 0x1.fff6f976a22c5p-4, -0x1.554ee2f28f34dp-3);
    return from_series(x, row + row, d,
                       ((d * d) * with_d2 + -0x1.ffffffffeb794p-2 * u) + (u * u) * in_u);
  }
};

using DoubleHA = WithBlocks<TailHA<double, Normal<double>, ArqDCdfNormNodesHA>, 4>;
using FloatLA = WithBlocks<FloatTailLA<Normal<float>, ArqSCdfNormNodesLA>, 16>;
using FloatHA = WithBlocks<TailHA<float, Normal<float>, ArqSCdfNormNodesHA>, 16>;
using FloatEP = WithBlocks<FloatTailEP<Normal<float>, ArqSCdfNormNodesLA>, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, CdfNorm, FloatLA, FloatHA, FloatEP, 10.455f, 16.543f, 8.661f)
ZEB_VM_FUNCTION(d, CdfNorm, DoubleLA, DoubleHA, DoubleEP, 35.142f, 50.389f, 25.218f)

}  // namespace zeb::vm
