// The quantile of the standard normal distribution, (2p - 1) · √2 F(2 min(p, 1 - p)), with the
// scheme of inverse_pieces.h and special routines for the tail beyond its tables.
// Largest errors in ulp, and where the sweep found them:
//   sCdfNormInv HA 0.51 at (0x1.419014p-2)
//   sCdfNormInv LA 2.90 at (0x1.af683p-6)
//   sCdfNormInv EP 13.3 bits at (0x1.3fffe8p-2)
//   dCdfNormInv HA 0.51 at (0x1.3f311af3ba8c8p-2)
//   dCdfNormInv LA 2.71 at (0x1.c0000002bb1b8p-6)
//   dCdfNormInv EP 26.5 bits at (0x1.7fffffffffb07p-1)
#include "vm/erf/inverse_pieces.h"
#include "vm/erf/inverse_tail.h"
#include "vm/frame/frame.h"
#include "vm/special_functions/cdf_norm_inv_limits.h"
#include "vm/tables/cdf_norm_inv_ep.h"
#include "vm/tables/cdf_norm_inv_ep_f32.h"
#include "vm/tables/cdf_norm_inv_ha.h"
#include "vm/tables/cdf_norm_inv_ha_f32.h"
#include "vm/tables/cdf_norm_inv_la.h"
#include "vm/tables/cdf_norm_inv_la_f32.h"

namespace zeb::vm {
namespace {

template <RealVector V>
Mask<V> outside(V p, u32 lowest_top_word) {
  return top_word_outside(p, lowest_top_word, top_word(Scalar<V>{1}) - 1);
}

double rational_tail(float p) { return scaled_erfc_inv_for_float(2.0 * p, -kRoot2); }
double rational_tail(double p) { return dCdfNormInvScalarDD(p); }

// A conversion would lose a subnormal if the caller has them treated as zeros.
double series_tail(float p) { return CdfNormInvTail(is_normal(p) ? p : bits(p) * 0x1p-149); }
double series_tail(double p) { return CdfNormInvTail(p); }

template <const auto& kTable, class T>
struct StridedCdfNormInv : Kernel<T> {
  static constexpr int kBlock = by_precision<T>(8, 4);
  static constexpr const char* kName = by_precision<T>("vsCdfNormInvI", "vdCdfNormInvI");

  static auto compute(Vec<T> p) {
    const auto special = outside(p, kStridedCdfNormInvLowestWord<T>);
    return InversePieces<kTable>::around_one(where(~special, p + p), special);
  }

  static ArqStatus special(T p, T& result) {
    return inverse_special(times_one(p), result, T{1}, T{-1}, [](T p) { return rational_tail(p); });
  }
};

// Keeps the caller's rounding, and no flush mode affects it.
template <const auto& kTable, class T = typename InversePieces<kTable>::T>
struct CdfNormInv : Kernel<T> {
  using Strided = StridedCdfNormInv<kTable, T>;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr Padding kPadding = Padding::kFirstOfGroup;
  static constexpr TailLoop kTail = TailLoop::kHalvings;
  static constexpr int kBlock = 4 * kLanes<T>;

  static auto compute(Vec<T> p) {
    const auto special = outside(p, kCdfNormInvLowestWord<T>);
    const Vec<T> safe = where(~special, p);
    return InversePieces<kTable>::around_one(safe + safe, special);
  }

  static ArqStatus special(T p, T& result) {
    return inverse_special(p, result, T{1}, T{-1}, [](T p) { return series_tail(p); });
  }
};

using FloatEP = WithBlocks<CdfNormInv<ArqCdfNormInvFloatEpTable>, 8>;

}  // namespace

ZEB_VM_FUNCTION(s, CdfNormInv, CdfNormInv<ArqCdfNormInvFloatLaTable>,
                CdfNormInv<ArqCdfNormInvFloatHaTable>, FloatEP, 9.87f, 18.88f, 8.03f)
ZEB_VM_FUNCTION(d, CdfNormInv, CdfNormInv<ArqCdfNormInvLaTable>, CdfNormInv<ArqCdfNormInvHaTable>,
                CdfNormInv<ArqCdfNormInvEpTable>, 28.07f, 42.53f, 14.82f)

}  // namespace zeb::vm
