// NextAfter. Neighbouring numbers of one sign have neighbouring encodings.
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

template <class T, class V = Vec<T>>
struct NextAfter : Kernel<T> {
  static constexpr int kBlock = by_precision<T>(8, 4), kStridedBlock = 4;

  // Between encodings of one sign the difference cannot overflow, so its top bit is the comparison.
  static Lanes<V> compute(V x, V y) {
    const Mask<V> toward_zero = sign_mask(from_bits((bits(y) - bits(x)) | (bits(x) ^ bits(y))));
    const Mask<V> step = (toward_zero | 1) & ~same_bits(x, y);
    const V next = from_bits(bits(x) + Bits<V>(step));
    return {next, not_normal(x) | not_normal(y) | not_normal(next)};
  }

  static ArqStatus special(T x, T y, T& result) {
    if (is_nan(x) || is_nan(y)) {
      result = ordered_add(x, y);
      return ARQ_OK;
    }
    if (x == y) {
      result = y;
      return ARQ_OK;
    }
    result = neighbour(x, y);
    if (is_normal(result)) return ARQ_OK;
    if (is_infinite(result)) {
      raise_overflow<T>();
      return ARQ_OVERFLOW;
    }
    raise_underflow<T>();
    return ARQ_UNDERFLOW;
  }

  static T neighbour(T x, T y) {
    if (is_zero(x)) return or_sign(std::numeric_limits<T>::denorm_min(), y);
    const bool away_from_zero = sign_bit(x) == sign_bit(y) && bits(abs(x)) <= bits(abs(y));
    return from_bits(away_from_zero ? bits(x) + 1 : bits(x) - 1);
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, NextAfter, NextAfter<float>, 4.684f)
ZEB_VM_ONE_KERNEL(d, NextAfter, NextAfter<double>, 9.632f)

}  // namespace zeb::vm
