// Sqrt, from the processor's estimate of 1/√x. No accuracy uses the square-root instruction.
// Largest errors in ulp, and where the sweep found them:
//   sSqrt HA 0.75 at (0x1.ffd2c2p-125)
//   sSqrt LA 2.23 at (0x1.df2fcep-125)
//   sSqrt EP 10.9 bits at (0x1.df2ffep-125)
//   dSqrt HA 0.53 at (0x1.ffe202c18c0dep+537)
//   dSqrt LA 2.24 at (0x1.fde1ff16a0cffp+789)
//   dSqrt EP 33.9 bits at (0x1.f9605072a97aep+33)
#include "vm/frame/frame.h"
#include "vm/root/inverse_root.h"
#include "vm/root/scalar_root.h"

namespace zeb::vm {

namespace {

template <class T>
struct Sqrt : Kernel<T> {
  static ArqStatus special(T x, T& result) {
    if (is_nan(x) || x == kInfinity<T>) {
      result = x + x;
    } else if (x == 0) {
      result = opaque(x);
    } else if (sign_bit(x)) {
      result = raise_invalid<T>();
      return ARQ_DOMAIN_ERROR;
    } else {
      result = root_of_positive(x);
    }
    return ARQ_OK;
  }
};

// ---- Float ----

// Above this the square of an estimated root may overflow.
constexpr u32 kLargestFloat = 0x7F7FC000;

// A NaN in the special lanes keeps them from raising flags.
Lanes<f32x4> estimate(f32x4 x, u32 smallest) {
  const i32x4 special = top_word_outside(x, smallest, kLargestFloat);
  return {from_bits(signed_bits(inverse_root_estimate(x)) | special), special};
}

struct FloatEP : Sqrt<float> {
  static constexpr int kBlock = 16, kStridedBlock = 4;

  static Lanes<f32x4> compute(f32x4 x) {
    const auto [y, special] = estimate(x, top_word(0x1p-126f));
    return {x * y, special};
  }
};

template <bool kImproved>
struct FloatCorrected : Sqrt<float> {
  static constexpr int kBlock = 16, kStridedBlock = kImproved ? 16 : 4;

  u32 smallest;

  // Flushing would take the residual off the root of a tiny argument.
  explicit FloatCorrected(Mode mode) : smallest(top_word(mode.flushes() ? 0x1p-100f : 0x1p-126f)) {}

  Lanes<f32x4> compute(f32x4 x) const {
    const auto [y, special] = estimate(x, smallest);
    const auto seed = CoupledRoot<f32x4>::from_estimate(x, y);
    const auto [g, h] = kImproved ? seed.improved() : seed;
    return {g + h * (x - g * g), special};
  }
};

// ---- Double ----

struct DoubleSqrt : Sqrt<double> {
  u32 smallest, limit;

  // Flushing would take the low part of a tiny argument, and the square of a huge one's seed.
  explicit DoubleSqrt(Mode mode)
      : smallest(top_word(mode.flushes() ? 0x1p-970 : 0x1p-1022)),
        limit(top_word(mode.flushes() ? 0x1p1021 : 0x1p1022)) {}

  i64x2 out_of_range(f64x2 x) const { return top_word_outside(x, smallest, limit - 1); }
};

struct DoubleEP : DoubleSqrt {
  static constexpr int kBlock = 8, kStridedBlock = 16;

  using DoubleSqrt::DoubleSqrt;

  Lanes<f64x2> compute(f64x2 x) const {
    const f64x2 y = inverse_root_seed(x);
    const f64x2 p =
        horner(1.0 - x * (y * y), 0x1.80000c4cd9197p-2, 0x1.000004379adb7p-1, 0x1.fffffffffff4fp-1);
    return {(x * p) * y, out_of_range(x)};
  }
};

struct DoubleLA : DoubleSqrt {
  static constexpr int kBlock = 16;

  using DoubleSqrt::DoubleSqrt;

  Lanes<f64x2> compute(f64x2 x) const {
    const f64x2 y = inverse_root_seed(x);
    return {(x * (inverse_root_series(1.0 - x * (y * y)) + 1.0)) * y, out_of_range(x)};
  }
};

struct DoubleHA : DoubleSqrt {
  static constexpr int kBlock = 16, kStridedBlock = 8;

  using DoubleSqrt::DoubleSqrt;

  Lanes<f64x2> compute(f64x2 x) const {
    const f64x2 y = inverse_root_seed(x);
    const HiLo<f64x2> parts = truncated_halves(x);
    const f64x2 correction = x * (inverse_root_series(seed_error(parts, y)) * y);
    return {(correction + y * parts.lo) + parts.hi * y, out_of_range(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Sqrt, FloatCorrected<false>, FloatCorrected<true>, FloatEP, 2.605f, 4.419f,
                1.527f)
ZEB_VM_FUNCTION(d, Sqrt, DoubleLA, DoubleHA, DoubleEP, 15.522f, 18.299f, 13.235f)

}  // namespace zeb::vm
