// erf x from the node n nearest to |x|. With d = |x| - n, u = n d and v = d^2,
//
//   erf(n + d) = erf n + erf'(n) d (1 + S),   S = -u + 2/3 u^2 - 1/3 v - 1/3 u^3 + 1/2 u v + ...
//
// The last node is where erf rounds to 1, so every argument takes the same path and none is
// special.
//
// Largest errors in ulp, and where the sweep found them:
//   sErf HA 0.79 at (0x1.c02de4p-7)
//   sErf LA 1.93 at (0x1.c373e6p-9)
//   sErf EP 14.8 bits at (0x1.c00012p-6)
//   dErf HA 0.78 at (0x1.c57e8ee5988b7p-17)
//   dErf LA 2.55 at (-0x1.00000bc8304aep-8)
//   dErf EP 33.7 bits at (0x1.c5bfffc49bee1p-9)
#include "vm/erf/nodes.h"
#include "vm/frame/frame.h"
#include "vm/tables/erf_nodes.h"
#include "vm/tables/erf_nodes_f32.h"
#include "vm/tables/erf_packed_nodes.h"
#include "vm/tables/erf_packed_nodes_f32.h"

namespace zeb::vm {
namespace {

template <class V>
struct Expansion {
  Bits<V> row;
  V d, u, v;
};

// Up to `tiny`, v is 0 so that it cannot underflow. Below `first_node_from` the node is 0.
template <int kPerUnit, RealVector V>
Expansion<V> expand(V x, Scalar<V> tiny, Scalar<V> first_node_from = 0) {
  const V t = min(abs(x), splat<V>(by_precision<V>(503.0f / 128, 767.0 / 128)));
  const auto [row, nearest] = nearest_node<kPerUnit>(t);
  const V node = first_node_from == 0 ? nearest : where(greater_equal(t, first_node_from), nearest);
  const V d = t - node, large_d = where(greater(t, tiny), d);
  return {row, d, node * d, large_d * large_d};
}

// The clamp has replaced a NaN argument. This brings it back, and leaves a value <= |x| alone.
template <RealVector V>
V or_nan(V value, V x) {
  return min(value, abs(x));
}

// ---- Single precision ----

// Linear interpolation.
struct FloatEP : Kernel<float> {
  static constexpr int kBlock = 16;
  // Four registers at once would reload two constants for each and move values through the stack.
  static constexpr int kRegistersAtOnce = 2;

  static f32x4 compute(f32x4 x) {
    const Expansion e = expand<128>(x, 0);
    const auto [value, slope] = gather(sErf_Nodes, e.row);
    return or_sign(value + slope * or_nan(e.d, x), x);
  }
};

struct FloatLA : Kernel<float> {
  static constexpr int kBlock = 16;

  static f32x4 compute(f32x4 x) {
    const Expansion e = expand<128>(x, 0x1p-32f);
    const auto [value, slope] = gather(sErf_Nodes, e.row);
    const f32x4 d = or_nan(e.d, x), s = -0x1.5555bcp-2f * e.v - e.u;
    return or_sign(value + slope * (d + d * s), x);
  }
};

// The table holds exp(-n^2), and the polynomial is (2 / √π) (1 + S) - 1. The correction is scaled
// by 64 until the end.
struct FloatHA : Kernel<float> {
  static constexpr int kBlock = 16;
  // Four registers at once would move values through the stack.
  static constexpr int kRegistersAtOnce = 2;

  static f32x4 compute(f32x4 x) {
    constexpr int kHeadBits = 26;

    const auto [row, d, u, v] = expand<256>(x, 0x1p-48f, 3.5f / 256);
    const auto [word, gaussian] = gather(sErf_HA_Nodes, row);
    const f32x4 hi = or_nan(keep_bits(word, (1 << kHeadBits) - 1), x) * 0x1p120f;
    const f32x4 lo = from_bits(bits(word) >> kHeadBits | Ieee<float>::kOne) * hi - hi;

    const f32x4 p =
        horner(v, -0x1.812764p-2f, 0x1.06eba8p-3f) + u * horner(u, 0x1.81274cp-1f, -0x1.20dd78p+0f);
    const f32x4 step = d * gaussian;
    return xor_sign(((p * step + lo) + step) * 0x1p-6f + hi, x);
  }
};

// ---- Double precision ----

// Relative error 5e-11.
f64x2 short_series(f64x2 u, f64x2 v) {
  return u * horner(u, 0x1.55557bbbbdca6p-1, -0x1.0000180001429p+0) +
         v * horner(u, 0x1.0000400005666p-1, -0x1.5555c88892f64p-2);
}

// About 2.5 ulp, just above 1/256, where the correction takes away half of the node's value.
f64x2 long_series(f64x2 u, f64x2 v) {
  const f64x2 in_u = horner(u, -0x1.6c16db05bdea5p-5, 0x1.1111235a363b1p-3, -0x1.55555555547f6p-2,
                            0x1.5555555554b0cp-1) *
                         (u * u) -
                     u;
  const f64x2 with_u =
      horner(u, 0x1.c71ca1c71eb57p-3, -0x1.9999c2be2dda8p-2, 0x1.fffffffffd4cdp-2) * u;
  const f64x2 with_v =
      horner(u, -0x1.5555800001b4fp-3, 0x1.9999e2be2f122p-4) * v + -0x1.5555555555555p-2;
  return in_u + (with_u + with_v) * v;
}

template <auto kSeries, int kStrided>
struct DoubleFast : Kernel<double> {
  static constexpr int kBlock = 8, kStridedBlock = kStrided;

  static f64x2 compute(f64x2 x) {
    const auto [row, d, u, v] = expand<128>(x, 0x1p-256);
    const auto [value, slope] = gather(dErf_Nodes, row);
    const f64x2 step = or_nan(d, x) * slope;
    return or_sign(value + (step * kSeries(u, v) + step), x);
  }
};

using DoubleEP = DoubleFast<short_series, 8>;
using DoubleLA = DoubleFast<long_series, 4>;

// As for floats, with the correction scaled by 2^32.
struct DoubleHA : Kernel<double> {
  static constexpr int kBlock = 8;
  // Four registers at once would move values through the stack.
  static constexpr int kRegistersAtOnce = 2;

  static f64x2 polynomial(f64x2 u, f64x2 v) {
    const f64x2 in_u = horner(u, -0x1.9ad4ac8de7654p-5, 0x1.341f806247cecp-3, -0x1.812746b036adp-2,
                              0x1.812746b036e4cp-1, -0x1.20dd750429b6dp+0, 0x1.06eba8214db69p-3);
    const f64x2 with_v = horner(u, 0x1.00c4f4df93fe6p-2, -0x1.ce2f500d00e98p-2,
                                0x1.20dd75042830ep-1, -0x1.812746b0379e7p-2);
    const f64x2 with_v2 =
        horner(u, 0x1.4a21da72d2522p-3, -0x1.81277cd9c0edfp-3, 0x1.ce2f21a042be2p-4);
    const f64x2 in_v = horner(v, 0x1.565bcd0e6a53fp-8, -0x1.b82ce31288b51p-6);
    return in_u + v * (with_v + (with_v2 + in_v * v) * v);
  }

  static f64x2 compute(f64x2 x) {
    constexpr int kHeadBits = 55;

    const auto [row, d, u, v] = expand<128>(x, 0x1p-256, 3.5 / 128);
    const auto [word, gaussian] = gather(dErf_HA_Nodes, row);
    const f64x2 hi = or_nan(keep_bits(word, (u64{1} << kHeadBits) - 1), x) * 0x1p1016;
    const f64x2 lo = from_bits(bits(word) >> 32 | Ieee<double>::kOne) * hi - hi;

    const f64x2 step = d * gaussian;
    return xor_sign(hi + (step + (lo + polynomial(u, v) * step)) * 0x1p-32, x);
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Erf, FloatLA, FloatHA, FloatEP, 6.869f, 9.793f, 5.525f)
ZEB_VM_FUNCTION(d, Erf, DoubleLA, DoubleHA, DoubleEP, 21.755f, 30.707f, 15.658f)

}  // namespace zeb::vm
