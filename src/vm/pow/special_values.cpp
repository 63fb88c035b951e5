// The rules of Pow, Powr and Powx for zeros, infinities, NaNs and negative bases, and their
// statuses.
#include "vm/pow/special_values.h"

#include "simd/classify.h"
#include "simd/flags.h"
#include "vm/pow/scalar_power.h"

namespace zeb::vm {
namespace {

enum class PowIntegerClass { kNotInteger, kOdd, kEven };

// For a y that is not zero.
template <class T>
PowIntegerClass integer_class(T y) {
  const int exponent = exponent_field(y) - Ieee<T>::kBias;
  if (exponent < 0 || !is_finite(y)) return PowIntegerClass::kNotInteger;
  if (exponent > Ieee<T>::kFractionBits) return PowIntegerClass::kEven;

  // The units bit moves to the place of the hidden bit. For ±1 the odd bias supplies it.
  const Bits<T> shifted = bits(y) << exponent;
  if (shifted & Ieee<T>::kFractionMask) return PowIntegerClass::kNotInteger;
  return shifted & Ieee<T>::kHiddenBit ? PowIntegerClass::kOdd : PowIntegerClass::kEven;
}

// x^y for x >= 0, y other than zero, and no NaN.
template <class T>
ArqStatus power_of_magnitude(T x, T y, PowerVariant variant, T& result) {
  if (is_zero(x)) {
    result = sign_bit(y) ? raise_divide_by_zero<T>() : 0;
    return sign_bit(y) ? ARQ_DOMAIN_ERROR : ARQ_OK;
  }
  if (x == 1) {
    result = 1;
    return ARQ_OK;
  }
  if (is_infinite(x) || is_infinite(y)) {
    // The infinities are products, so that the square of a huge base raises the overflow flag. A
    // subnormal y, which flushing makes zero, must not multiply an infinite x.
    if ((x < 1) != sign_bit(y)) {
      result = 0;
    } else if (x < 1) {
      result = y * y;
    } else {
      result = is_infinite(y) ? (x * x) * y : x * x;
    }
    return ARQ_OK;
  }
  return power_of_positive(x, y, variant, result);
}

// The sign comes last, so that a result which is flushed or rounded to zero keeps it.
template <class T>
ArqStatus signed_power(T x, T y, PowerVariant variant, T& result) {
  x = times_one(x);
  y = times_one(y);
  if (is_zero(y) || bits(x) == Ieee<T>::kOne) {
    result = 1;
    return ARQ_OK;
  }
  if (is_nan(x) || is_nan(y)) {
    result = ordered_add(x, y);
    return ARQ_OK;
  }

  const PowIntegerClass kind = integer_class(y);
  if (x < 0 && is_finite(x) && is_finite(y) && kind == PowIntegerClass::kNotInteger) {
    result = raise_invalid<T>();
    return ARQ_DOMAIN_ERROR;
  }
  const ArqStatus status = power_of_magnitude(abs(x), y, variant, result);
  if (kind == PowIntegerClass::kOdd) result = or_sign(result, x);
  return status;
}

// NaN^y, 0^0, ∞^0, 1^∞ and 1^NaN.
template <class T>
bool is_undefined_form(T x, T y) {
  if (is_nan(x)) return true;
  if (bits(x) == Ieee<T>::kOne) return !is_finite(y);
  return is_zero(y) && (is_zero(x) || x == kInfinity<T>);
}

}  // namespace

template <class T>
ArqStatus pow_special(T x, T y, T& result) {
  const ArqStatus status = signed_power(x, y, PowerVariant::kPow, result);
  return status == ARQ_UNDERFLOW ? ARQ_OK : status;
}

template <class T>
ArqStatus powx_special(T x, T y, T& result) {
  double wide;
  const ArqStatus status = signed_power<double>(x, y, PowerVariant::kPowrAndPowx, wide);
  result = static_cast<T>(wide);
  return status == ARQ_DOMAIN_ERROR ? status : ARQ_OK;
}

// The rules look at encodings. So in flush mode a subnormal base passes them as the nonzero number
// it is, and only then counts as a zero, with the status of Pow.
template <class T>
ArqStatus powr_special(T x, T y, T& result) {
  if (is_undefined_form(x, y)) {
    result = raise_invalid<T>();
    return ARQ_OK;
  }
  if (is_zero(x) && !is_nan(y)) {
    result = sign_bit(y) ? raise_divide_by_zero<T>() : 0;
    return ARQ_OK;
  }
  if (sign_bit(x)) {
    result = raise_invalid<T>();
    return ARQ_DOMAIN_ERROR;
  }
  if (is_zero(y) || is_nan(y)) {
    result = is_nan(y) ? times_one(y) : 1;
    return ARQ_OK;
  }
  return power_of_magnitude(times_one(x), y, PowerVariant::kPowrAndPowx, result);
}

template ArqStatus pow_special(float, float, float&);
template ArqStatus pow_special(double, double, double&);
template ArqStatus powr_special(float, float, float&);
template ArqStatus powr_special(double, double, double&);
template ArqStatus powx_special(float, float, float&);
template ArqStatus powx_special(double, double, double&);

}  // namespace zeb::vm
