// The natural logarithm of doubles: ln x = k ln 2 - ln c + ln(1 + r), with 513 factors c.
// Largest errors in ulp, and where the sweep found them:
//   dLn HA 0.75 at (0x1.ff8037e0cbd34p-1)
//   dLn LA 1.59 at (0x1.001fff79b8f84p+0)
//   dLn EP 20.5 bits at (0x1.003ffffffffffp+0)

#include "vm/explog/constants.h"
#include "vm/explog/ln_series.h"
#include "vm/explog/scalar_log.h"
#include "vm/frame/frame.h"
#include "vm/tables/ln_node_table512.h"

namespace zeb::vm {
namespace {

struct Ln : Kernel<double> {
  static constexpr int kBlock = 8;

  static ArqStatus special(double x, double& result) { return scalar_ln(x, result); }
};

struct HA : Ln {
  static Lanes<f64x2> compute(f64x2 x) {
    const ReciprocalReduction reduced(x);
    const f64x2 r = reduced.remainder();
    return {compensated_sum(coarse_ln(reduced), r, ln_tail(r)), not_positive_normal(x)};
  }
};

struct LA : Ln {
  static Lanes<f64x2> compute(f64x2 x) {
    const ReciprocalReduction reduced(x);
    const f64x2 r = reduced.remainder();
    return {folded_ln(reduced, r + ln_tail(r)), not_positive_normal(x)};
  }
};

// Beside 1 the cubic leaves out r^4/4, at most 2^21 ulp, just inside 1 - 2^-10.
struct StridedEP : Ln {
  static constexpr const char* kName = "vdLnI";

  static Lanes<f64x2> compute(f64x2 x) {
    const ReciprocalReduction reduced(x);
    const f64x2 r = reduced.rough_remainder();
    return {folded_ln(reduced, r + rough_ln_tail(r)), not_positive_normal(x)};
  }
};

// The distributions' logarithm, made to be cheap: it reads no mode and keeps the caller's rounding,
// takes c from the leading bits of x, and ends with a quadratic, whose error is largest near 1.
struct EP : Kernel<double> {
  using Strided = StridedEP;
  static constexpr X87Setting kX87 = kX87Double;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr int kBlock = 4;
  // A block at a time, its two registers side by side and stored after its lane test: two blocks
  // at once would move values through the stack.
  static constexpr int kRegistersAtOnce = 2;
  static constexpr bool kStoresAsMade = false;
  static constexpr bool kSpecialByBlock = true;
  static constexpr TailLoop kTail = TailLoop::kBySpecialRoutine;

  // k ln 2 - ln c, and ln(1 + r).
  static HiLo<f64x2> terms(f64x2 x) {
    constexpr u32 kFold = 0x3FE7FC00;  // significands from row 256 on count as halves
    constexpr int kRowShift = Ieee<double>::kFractionBits - 9;

    const u64x2 fraction = bits(x) & Ieee<double>::kFractionMask;
    const auto [c, ln_inverse] =
        gather(ln_node_table512, (fraction + (u64{1} << (kRowShift - 1))) >> kRowShift);
    const f64x2 k = to_double(i32x4(high_word(x) - kFold) >> 20);
    const f64x2 r = significand(x) * c - 1;
    return {ln_inverse + k * kLn2OnNodeGrid.hi, r + (r * r) * -0.5};
  }

  static Lanes<f64x2> compute(f64x2 x) {
    const auto [coarse, fine] = terms(x);
    return {coarse + fine, top_word_outside(x, 0x00100001, 0x7FEFFFFF)};
  }

  // Errors raise no flag here: their results are constants.
  static ArqStatus special(double x, double& result) {
    if (is_zero(x)) {
      result = -kInfinity<double>;
      return ARQ_SINGULARITY;
    }
    if (sign_bit(x) && !is_nan(x)) {
      result = -std::numeric_limits<double>::quiet_NaN();
      return ARQ_DOMAIN_ERROR;
    }
    result = is_finite(x) ? of_positive(x) : times_one(x);
    return ARQ_OK;
  }

  static double of_positive(double x) {
    constexpr double kLnOfLift = 0x1.205966f2b4f12p+5;  // 52 ln 2

    // 2^52 x is made from the encoding, because the caller may have subnormals read as zeros.
    const bool lift = !is_normal(x);
    if (lift) x = static_cast<double>(signed_bits(x)) * std::numeric_limits<double>::min();
    const auto [coarse, fine] = terms(splat<f64x2>(x));
    return coarse[0] + (fine[0] - (lift ? kLnOfLift : 0));
  }
};

}  // namespace

ZEB_VM_FUNCTION(d, Ln, LA, HA, EP, 19.927f, 22.095f, 10.85f)

}  // namespace zeb::vm
