// The exponential: e^x = 2^m · 2^(j/N) · e^r with |r| <= ln 2 / 2N.
//
// The accuracies trade the size N of the table against the degree of the polynomial for e^r. Lanes
// whose results near the ends of the normal range go to a special routine.
//
// Largest errors in ulp, and where the sweep found them:
//   sExp HA 0.57 at (0x1.3bef32p+6)
//   sExp LA 2.94 at (-0x1.79109ap+2)
//   sExp EP 11.9 bits at (0x1.3d7624p+6)
//   dExp HA 0.53 at (0x1.e0f849e04ef02p+7)
//   dExp LA 3.20 at (0x1.a565f620d398fp+5)
//   dExp EP 27.1 bits at (0x1.587e27cf1257fp+9)

#include "vm/explog/exp_lanes.h"
#include "vm/explog/scalar_exp.h"
#include "vm/frame/frame.h"
#include "vm/tables/exp2_table1024.h"
#include "vm/tables/exp2_table128.h"

namespace zeb::vm {
namespace {

template <class T, ArqStatus (&kScalarExp)(T, T&) = scalar_exp<T>>
class Exp : public Kernel<T> {
 public:
  explicit Exp(Mode mode) : silent_(mode.skips_error_handling()) {}

  ArqStatus special(T x, T& result) const {
    // Without error handling, results out of range raise no flags either.
    if (silent_ && (x > kExpRange<T>.highest || x < kExpRange<T>.lowest)) {
      result = sign_bit(x) ? 0 : kInfinity<T>;
      return ARQ_OK;
    }
    return kScalarExp(x, result);
  }

 private:
  bool silent_;
};

// ---- Double precision ----

struct DoubleHA : Exp<double> {
  static constexpr int kBlock = 16, kStridedBlock = 8;

  using Exp::Exp;

  static Lanes<f64x2> compute(f64x2 x) { return {exp_by_table64(x), exp_out_of_range(x)}; }
};

struct DoubleLA : Exp<double> {
  static constexpr int kBlock = 8;

  using Exp::Exp;

  static Lanes<f64x2> compute(f64x2 x) {
    const auto steps = natural_steps<1024>(x);
    const f64x2 r = steps.remainder(x, kLn2By1024);
    const f64x2 p = horner(r, 0x1.5555555555556p-3, 0x1.0000001ebfbep-1, 1.0, 1.0);
    return {steps.scale(gather(exp2_table1024, steps.row()) * p), exp_out_of_range(x)};
  }
};

struct DoubleEP : Exp<double> {
  static constexpr int kBlock = 8;

  using Exp::Exp;

  static Lanes<f64x2> compute(f64x2 x) {
    const auto steps = natural_steps<128>(x);
    const f64x2 r = steps.remainder(x, kLn2<double> / 128);
    const f64x2 p = horner(r, 0x1.ffffc2808f7e8p-2, 1.0, 1.0);
    const auto [hi, lo] = gather(exp2_table128, steps.row());
    return {steps.scale(hi * p), exp_out_of_range(x)};
  }
};

// ---- Single precision ----

struct FloatHA : Exp<float> {
  static constexpr int kBlock = 16;

  using Exp::Exp;

  static Lanes<f32x4> compute(f32x4 x) { return {exp_by_table128(x), exp_out_of_range(x)}; }
};

// No table.
struct FloatLA : Exp<float, rough_scalar_exp> {
  static constexpr int kBlock = 32;

  using Exp::Exp;

  static Lanes<f32x4> compute(f32x4 x) {
    const auto steps = natural_steps<1>(x);
    const f32x4 r = steps.remainder(x, kLn2Parts<float>);
    return {steps.scale(horner(r, kExpQuintic)), exp_out_of_range(x)};
  }
};

// No table, and a polynomial for 2^f with f = x / ln 2 - m.
struct FloatEP : Exp<float, rough_scalar_exp> {
  static constexpr int kBlock = 16, kStridedBlock = 32;

  using Exp::Exp;

  static Lanes<f32x4> compute(f32x4 x) {
    const f32x4 doublings = x * kLog2E<float>;
    const Steps<f32x4, 1> steps(doublings);
    const f32x4 p =
        horner(doublings - steps.rounded(), 0x1.c6b056p-5f, 0x1.efacd4p-3f, 0x1.62e844p-1f, 1.0f);
    return {steps.scale(p), exp_out_of_range(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Exp, FloatLA, FloatHA, FloatEP, 5.636f, 7.703f, 3.598f)
ZEB_VM_FUNCTION(d, Exp, DoubleLA, DoubleHA, DoubleEP, 15.359f, 16.37f, 10.153f)

}  // namespace zeb::vm
