// LinearFrac: (scale_a·a + shift_a) / (scale_b·b + shift_b), by a refined reciprocal estimate.
// A few ulp in float; about 34 bits in double.
#include "vm/frame/frame.h"
#include "vm/root/reciprocal.h"

namespace zeb::vm {

namespace {

template <class T>
struct Line {
  T scale, shift;

  Vec<T> operator()(Vec<T> x) const { return scale * x + shift; }
};

// Subnormal, huge and infinite denominators lie outside the estimate's range and are divided by.
// A zero is not among them: it gives a NaN in float and an infinity in double.
template <class V>
[[gnu::cold, gnu::noinline]] V quotient_with_extremes(V numerator, V d, Mask<V> outside) {
  const Mask<V> extreme = outside & ~same_bits(abs(d), V{});
  const V one = splat<V>(1);
  return select(extreme, where(extreme, numerator) / select(extreme, d, one),
                quick_reciprocal(select(extreme, one, d)) * numerator);
}

template <class V>
V quotient(V numerator, V d) {
  constexpr u32 kSmallest = top_word(std::numeric_limits<Scalar<V>>::min());
  constexpr u32 kLimit = top_word(by_precision<V>(0x1p125f, 0x1p1021));
  const Mask<V> outside = magnitude_outside(d, kSmallest, kLimit - 1);
  if (any(outside)) return quotient_with_extremes(numerator, d, outside);
  return quick_reciprocal(d) * numerator;
}

template <class T>
struct Path : Kernel<T> {
  static constexpr Variant kVariant = kIsFloat<T> ? Variant::kStandard : Variant::kFixedTarget;
  static constexpr Padding kPadding = Padding::kFirstOfGroup;
};

template <class T>
struct General : Path<T> {
  Line<T> numerator, denominator;

  General(Line<T> top, Line<T> bottom) : numerator(top), denominator(bottom) {}
  Vec<T> compute(Vec<T> a, Vec<T> b) const { return quotient(numerator(a), denominator(b)); }
};

template <class T>
struct ConstantNumerator : Path<T> {
  T numerator;
  Line<T> denominator;

  ConstantNumerator(T top, Line<T> bottom) : numerator(top), denominator(bottom) {}
  Vec<T> compute(Vec<T> b) const { return quotient(splat<Vec<T>>(numerator), denominator(b)); }
};

template <class T>
struct ConstantDenominator : Path<T> {
  Line<T> numerator;
  T reciprocal;

  ConstantDenominator(Line<T> top, T bottom) : numerator(top), reciprocal(opaque(1 / bottom)) {}
  Vec<T> compute(Vec<T> a) const { return numerator(a) * reciprocal; }
};

// A zero scale spares its array from being read. The environment comes first, since it decides
// whether a subnormal scale is zero.
template <class T>
void linear_frac(i32 n, const T* a, const T* b, T scale_a, T shift_a, T scale_b, T shift_b, T* r) {
  Environment environment(Path<T>::kX87, Path<T>::kVariant);
  const Line<T> numerator{scale_a, shift_a}, denominator{scale_b, shift_b};
  if (opaque(scale_b) == 0) {
    const UnaryCall<T> call{nullptr, n, {{a}}, {{r}}};
    walk<ConstantDenominator<T>, Layout::kUnit>(call, environment, numerator, shift_b);
  } else if (opaque(scale_a) == 0) {
    const UnaryCall<T> call{nullptr, n, {{b}}, {{r}}};
    walk<ConstantNumerator<T>, Layout::kUnit>(call, environment, shift_a, denominator);
  } else {
    const BinaryCall<T> call{nullptr, n, {{a}, {b}}, {{r}}};
    walk<General<T>, Layout::kUnit>(call, environment, numerator, denominator);
  }
}

// One function fills every slot, and the strided form hands over to the HA slot.
template <class T>
using UnitLinearFrac =
    UnitSlot<of_precision<T>(zeb_arq_kernel_sLinearFrac_ttab, zeb_arq_kernel_dLinearFrac_ttab),
             ARQ_SLOT_HA>;

template <class T>
void linear_frac(i32 n, const T* a, i32 inca, const T* b, i32 incb, T scale_a, T shift_a, T scale_b,
                 T shift_b, T* r, i32 incr) {
  const BinaryCall<T> call{nullptr, n, {{a, inca}, {b, incb}}, {{r, incr}}};
  if (handed_over<UnitLinearFrac<T>>(call, n, a, b, scale_a, shift_a, scale_b, shift_b, r)) return;
  run<General<T>, Layout::kStrided>(call, Line<T>{scale_a, shift_a}, Line<T>{scale_b, shift_b});
}

}  // namespace

ZEB_VM_TABLE(s, LinearFrac, linear_frac, linear_frac, linear_frac, 2.717f, 2.717f, 2.717f)
ZEB_VM_TABLE(s, LinearFracI, linear_frac, linear_frac, linear_frac, 2.717f, 2.717f, 2.717f)
ZEB_VM_TABLE(d, LinearFrac, linear_frac, linear_frac, linear_frac, 9.033f, 9.033f, 9.033f)
ZEB_VM_TABLE(d, LinearFracI, linear_frac, linear_frac, linear_frac, 9.033f, 9.033f, 9.033f)

// The plans of the kernels among which a call chooses, in every slot.
template <class T>
constexpr PlanText<> linear_frac_plans(std::string_view name) {
  PlanText text;
  for (const std::string_view accuracy : {"LA", "HA", "EP"}) {
    describe<General<T>, BinaryCall<T>, Layout::kUnit>(text, name, accuracy, " unit");
    describe<ConstantNumerator<T>, UnaryCall<T>, Layout::kUnit>(text, name, accuracy,
                                                                " unit, scale_a 0");
    describe<ConstantDenominator<T>, UnaryCall<T>, Layout::kUnit>(text, name, accuracy,
                                                                  " unit, scale_b 0");
    describe<General<T>, BinaryCall<T>, Layout::kStrided>(text, name, accuracy, " strided", true);
  }
  return text;
}

ZEB_VM_PLAN_LINES(sLinearFrac, linear_frac_plans<float>("vsLinearFrac"))
ZEB_VM_PLAN_LINES(dLinearFrac, linear_frac_plans<double>("vdLinearFrac"))

}  // namespace zeb::vm
