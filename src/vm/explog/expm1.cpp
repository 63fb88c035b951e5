// e^x - 1 = (t - 1) + t · p with t = 2^m · 2^(j/N) and p = e^r - 1.
//
// For a small x, t is 1 and the result is p, so nothing cancels. It takes the sign of x.
//
// Largest errors in ulp, and where the sweep found them:
//   sExpm1 HA 0.57 at (0x1.d1384ep+5)
//   sExpm1 LA 2.62 at (0x1.5c24bap+6)
//   sExpm1 EP 14.8 bits at (0x1.62e47ap-7)
//   dExpm1 HA 0.62 at (-0x1.00030f15fa2adp-10)
//   dExpm1 LA 2.96 at (0x1.7ff3ed57b8c3cp-9)
//   dExpm1 EP 29.6 bits at (0x1.62e42ff0d5e7dp-9)

#include "vm/explog/constants.h"
#include "vm/explog/scalar_exp.h"
#include "vm/frame/frame.h"
#include "vm/tables/exp2_table128.h"
#include "vm/tables/exp2_table128_f32.h"
#include "vm/tables/exp2_table128_short.h"
#include "vm/tables/exp2_table64_short_f32.h"

namespace zeb::vm {
namespace {

// (e^r - 1 - r) / r², highest degree first.
constexpr float kFloatSeries[] = {0x1.55557ep-3f, 0x1.00001ep-1f};
constexpr double kDoubleSeries[] = {0x1.1111168877f38p-7, 0x1.55555c2a9c0f3p-5,
                                    0x1.555555555541dp-3, 0x1.ffffffffffe5cp-2};

f32x4 beyond_linear(f32x4 r) { return horner(r, kFloatSeries) * (r * r); }
f64x2 beyond_linear(f64x2 r) { return in_pairs(r, kDoubleSeries) * (r * r); }

// The reduction of LA and HA, with a t whose first part has half of the significand's bits.
template <class V>
struct FineReduction {
  static constexpr unsigned kSteps = by_precision<V>(64, 128);
  static constexpr auto kStep =
      by_precision<V>(divided(kLn2NineBits, 64), HiLo{0x1.62e42fef8p-8, 0x1.1cf79abc9e3b4p-43});

  V exact;       // x less the large part of the steps
  V correction;  // their small part
  HiLo<V> t;

  explicit FineReduction(V x) {
    const auto steps = natural_steps<kSteps>(x);
    exact = steps.remainder(x, kStep.hi);
    correction = steps.rounded() * kStep.lo;
    const auto [hi, lo] =
        gather(*by_precision<V>(&exp2_table64_short_f32, &exp2_table128_short), steps.row());
    t = {steps.scale(hi), steps.power() * lo};
  }

  V r() const { return exact - correction; }
};

template <class T, ArqStatus (&kScalarExp)(T, T&)>
struct Expm1 : Kernel<T> {
  using V = Vec<T>;
  static constexpr int kBlock = 4 * kLanes<T>;

  static Lanes<V> finish(V x, V value) {
    return {or_sign(value, x), ~less_equal(abs(x), kExpm1Largest<T>)};
  }

  // So far from zero, the smaller of the two terms is lost in rounding.
  static ArqStatus special(T x, T& result) {
    if (!(x < 0)) return kScalarExp(x, result);
    result = -1;
    return ARQ_OK;
  }
};

// The leading terms are exact, and the errors of their sums are kept.
template <class T, class V = Vec<T>>
struct HA : Expm1<T, scalar_exp<T>> {
  static constexpr int kBlock = by_precision<T>(16, 4), kStridedBlock = by_precision<T>(8, 4);

  static Lanes<V> compute(V x) {
    constexpr auto kHalfTheBits = by_precision<T>(0xFFFFF000u, 0xFFFFFFFFF8000000);

    const FineReduction<V> reduced(x);
    const HiLo<V> t = reduced.t;
    const V r_hi =
        from_bits(bits(reduced.exact) & (Bits<V>(equal(reduced.exact, x)) | kHalfTheBits));
    const V p_lo = ((reduced.exact - r_hi) - reduced.correction) + beyond_linear(reduced.r());

    const V minus_one = splat<V>(-1);
    const Mask<V> small = less_equal(abs(t.hi), 1);
    const auto [base, base_error] =
        fast_two_sum(select(small, minus_one, t.hi), select(small, t.hi, minus_one));
    const auto [sum, sum_error] = fast_two_sum(base, t.hi * r_hi);
    return HA::finish(
        x, sum + ((sum_error + t.hi * p_lo) + ((base_error + t.lo) + t.lo * (r_hi + p_lo))));
  }
};

template <class T, ArqStatus (&kScalarExp)(T, T&), class V = Vec<T>>
struct LA : Expm1<T, kScalarExp> {
  static Lanes<V> compute(V x) {
    const FineReduction<V> reduced(x);
    const V p = reduced.r() + beyond_linear(reduced.r());
    const V base = (reduced.t.hi - 1) + reduced.t.lo;
    return LA::finish(x, base + (base + 1) * p);
  }
};

// Four float registers at once would move values through the stack.
using FloatLA = WithRegistersAtOnce<LA<float, rough_scalar_exp>, 2>;
// Its block of one slice overlaps better stored after its lane test: stored as made, its loop
// would move more values through the stack.
using DoubleLA = StoredAfterTest<LA<double, scalar_exp<double>>>;

struct FloatEP : Expm1<float, rough_scalar_exp> {
  static Lanes<f32x4> compute(f32x4 x) {
    const auto steps = natural_steps<32>(x);
    const f32x4 r = steps.remainder(x, kLn2<float> / 32);
    const f32x4 t = steps.scale(gather(exp2_table128_f32, 4 * steps.row())[0]);
    return finish(x, (t - 1) + t * (r + (r * r) * kFloatSeries[1]));
  }
};

struct DoubleEP : Expm1<double, scalar_exp<double>> {
  // Its strided blocks two registers at a time, and its blocks stored after the lane test: the
  // faster settings for it.
  using Strided = WithRegistersAtOnce<DoubleEP, 2>;
  static constexpr bool kStoresAsMade = false;

  static Lanes<f64x2> compute(f64x2 x) {
    const auto steps = natural_steps<128>(x);
    const f64x2 r = steps.remainder(x, kLn2<double> / 128);
    const f64x2 t = steps.scale(gather(exp2_table128, steps.row())[0]);
    return finish(x, (t - 1) + t * (r + horner(r, kDoubleSeries[2], kDoubleSeries[3]) * (r * r)));
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Expm1, FloatLA, HA<float>, FloatEP, 8.955f, 14.594f, 7.058f)
ZEB_VM_FUNCTION(d, Expm1, DoubleLA, HA<double>, DoubleEP, 17.73f, 29.605f, 13.186f)

}  // namespace zeb::vm
