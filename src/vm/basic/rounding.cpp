// Rounding to integers, and the fractional part. All are exact.
//
// With S = 2^23 or 2^52, (|x| + S) - S is |x| rounded to nearest, ties to even. From S on every
// number is an integer. A comparison then moves the result one step where the direction needs it.
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

template <class V>
constexpr Scalar<V> kAllIntegers = by_precision<V>(0x1p23f, 0x1p52);

template <class V>
V nearest_magnitude(V x) {
  return (abs(x) + kAllIntegers<V>)-kAllIntegers<V>;
}

template <class V>
V unless_huge(V x, V rounded) {
  return select(greater(abs(x), kAllIntegers<V>), x, rounded);
}

template <class V>
V one_where(Mask<V> mask) {
  return where(mask, splat<V>(1));
}

template <class V>
V integer_part(V x) {
  const V t = nearest_magnitude(x);
  return unless_huge(x, or_sign(t - one_where<V>(less(abs(x), t)), x));
}

template <class T, class V = Vec<T>>
struct Rint : Kernel<T> {
  static V compute(V x) { return unless_huge(x, or_sign(nearest_magnitude(x), x)); }
};

// Adding +0 would lose the sign of -0; subtracting it does not.
template <class T, class V = Vec<T>>
struct Ceil : Kernel<T> {
  static V compute(V x) {
    const V y = or_sign(nearest_magnitude(x), x);
    return unless_huge(x, y - where(less(y, x), splat<V>(-1)));
  }
};

template <class T, class V = Vec<T>>
struct Floor : Kernel<T> {
  static V compute(V x) {
    const V y = or_sign(nearest_magnitude(x), x);
    return unless_huge(x, y - one_where<V>(less(x, y)));
  }
};

template <class T, class V = Vec<T>>
struct Trunc : Kernel<T> {
  static V compute(V x) { return integer_part(x); }
};

// Only a half that went down to an even number needs the step away from zero.
template <class T, class V = Vec<T>>
struct Round : Kernel<T> {
  static V compute(V x) {
    const V v = unless_huge(abs(x), nearest_magnitude(x));
    return or_sign(v + one_where<V>(equal(abs(x) - v, T{0.5})), x);
  }
};

// Two registers at once, a block at a time: four, two blocks side by side, would move values
// through the stack, with a fourteenth more instructions.
template <class T, class V = Vec<T>>
struct Modf : Kernel<T> {
  static constexpr int kRegistersAtOnce = 2;

  static Lanes<Pair<V>> compute(V x) {
    const V integer = integer_part(x);
    return {{integer, or_sign(x - integer, x)}, not_finite(x)};
  }

  static void special(T x, T& integer, T& fraction) {
    integer = is_nan(x) ? x + x : x;
    fraction = is_nan(x) ? integer : sign_of(x);
  }
};

template <class T, class V = Vec<T>>
struct Frac : Kernel<T> {
  static Lanes<V> compute(V x) {
    const auto [parts, special] = Modf<T>::compute(x);
    return {parts.second, special};
  }

  static void special(T x, T& fraction) {
    T integer;
    Modf<T>::special(x, integer, fraction);
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Ceil, Ceil<float>, 2.605f)
ZEB_VM_ONE_KERNEL(d, Ceil, Ceil<double>, 6.03f)
ZEB_VM_ONE_KERNEL(s, Floor, Floor<float>, 2.629f)
ZEB_VM_ONE_KERNEL(d, Floor, Floor<double>, 5.954f)
ZEB_VM_ONE_KERNEL(s, Trunc, Trunc<float>, 2.685f)
ZEB_VM_ONE_KERNEL(d, Trunc, Trunc<double>, 5.99f)
ZEB_VM_ONE_KERNEL(s, Round, Round<float>, 3.11f)
ZEB_VM_ONE_KERNEL(d, Round, Round<double>, 6.662f)
ZEB_VM_ONE_KERNEL(s, Rint, Rint<float>, 2.021f)
ZEB_VM_ONE_KERNEL(d, Rint, Rint<double>, 4.445f)
ZEB_VM_ONE_KERNEL(s, NearbyInt, Rint<float>, 2.021f)
ZEB_VM_ONE_KERNEL(d, NearbyInt, Rint<double>, 4.445f)
ZEB_VM_ONE_KERNEL(s, Frac, Frac<float>, 1.0f)
ZEB_VM_ONE_KERNEL(d, Frac, Frac<double>, 1.0f)
ZEB_VM_ONE_KERNEL(s, Modf, Modf<float>, 4.192f)
ZEB_VM_ONE_KERNEL(d, Modf, Modf<double>, 9.059f)

}  // namespace zeb::vm
