// erfcinv x = (x - 1) · -F(min(x, 2 - x)), with the tables and the accuracy of ErfInv, and scalar
// routines for the tail beyond the tables.
// Largest errors in ulp, and where the sweep found them:
//   sErfcInv HA 0.51 at (0x1.02723ep-1)
//   sErfcInv LA 2.99 at (0x1.0455bap-2)
//   sErfcInv EP 12.9 bits at (0x1.00002p-1)
//   dErfcInv HA 1.00, strided, at (0x1.000081c8f254p-956)
//   dErfcInv LA 2.50 at (0x1.c0e897c0c36cap-3)
//   dErfcInv EP 26.0 bits at (0x1.000000000009dp-1)
#include "vm/erf/inverse_pieces.h"
#include "vm/erf/inverse_tail.h"
#include "vm/frame/frame.h"
#include "vm/tables/erf_inv_ep.h"
#include "vm/tables/erf_inv_ep_f32.h"
#include "vm/tables/erf_inv_ha.h"
#include "vm/tables/erf_inv_ha_f32.h"
#include "vm/tables/erf_inv_la.h"
#include "vm/tables/erf_inv_la_f32.h"

namespace zeb::vm {
namespace {

// The vector path, for top words from `lowest` on.
template <const auto& kTable, Negated kNegated, RealVector V>
auto erfc_inv(V x, u32 lowest) {
  const Mask<V> outside = top_word_outside(x, lowest, top_word(Scalar<V>{2}) - 1);
  return InversePieces<kTable, kNegated>::around_one(where(~outside, x), outside);
}

template <const auto& kTable>
struct Float : Kernel<float> {
  static constexpr int kBlock = 16;

  static auto compute(f32x4 x) {
    return erfc_inv<kTable, Negated::kResult>(x, top_word(0x1p-24f) + 1);
  }

  static ArqStatus special(float x, float& result) {
    const auto tail = [](float y) { return scaled_erfc_inv_for_float(y, 1); };
    return inverse_special(times_one(x), result, 2.0f, 1.0f, tail);
  }
};

template <const auto& kTable>
struct StridedDouble : Kernel<double> {
  static constexpr int kBlock = 8;
  static constexpr const char* kName = "vdErfcInvI";

  static auto compute(f64x2 x) {
    return erfc_inv<kTable, Negated::kResult>(x, top_word(0x1p-53) + 1);
  }

  static ArqStatus special(double x, double& result) {
    return inverse_special(times_one(x), result, 2.0, 1.0, dErfcInvScalarDD);
  }
};

// Keeps the caller's rounding, and no flush mode affects it.
template <const auto& kTable>
struct Double : Kernel<double> {
  static constexpr int kBlock = 8;

  using Strided = StridedDouble<kTable>;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr Padding kPadding = Padding::kFirstOfGroup;
  static constexpr TailLoop kTail = TailLoop::kHalvings;

  static auto compute(f64x2 x) { return erfc_inv<kTable, Negated::kTable>(x, top_word(0x1p-53)); }

  static ArqStatus special(double x, double& result) {
    return inverse_special(x, result, 2.0, 1.0, dErfcInvTail);
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, ErfcInv, Float<sErfInv_LA_Coeffs>, Float<sErfInv_HA_Coeffs>,
                Float<sErfInv_EP_Coeffs>, 9.465f, 20.172f, 6.885f)
ZEB_VM_FUNCTION(d, ErfcInv, Double<dErfInv_LA_Coeffs>, Double<dErfInv_HA_Coeffs>,
                Double<dErfInv_EP_Coeffs>, 27.33f, 42.21f, 14.51f)

}  // namespace zeb::vm
