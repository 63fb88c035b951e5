// A number of MPFR's at a fixed precision, with the arithmetic that the tests' exact sums need, and
// the raw pointer for MPFR's other functions.
#pragma once

#include <mpfr.h>

#include <type_traits>

namespace zeb::test {

template <mpfr_prec_t kBits>
class MpfrNumber {
 public:
  MpfrNumber(double x = 0) {
    mpfr_init2(v_, kBits);
    mpfr_set_d(v_, x, MPFR_RNDN);
  }
  MpfrNumber(const MpfrNumber& other) : MpfrNumber() { mpfr_set(v_, other.v_, MPFR_RNDN); }
  MpfrNumber& operator=(const MpfrNumber& other) {
    mpfr_set(v_, other.v_, MPFR_RNDN);
    return *this;
  }
  ~MpfrNumber() { mpfr_clear(v_); }

  operator mpfr_ptr() { return v_; }

  friend MpfrNumber operator+(MpfrNumber a, const MpfrNumber& b) { return a.apply(mpfr_add, b); }
  friend MpfrNumber operator-(MpfrNumber a, const MpfrNumber& b) { return a.apply(mpfr_sub, b); }
  friend MpfrNumber operator*(MpfrNumber a, const MpfrNumber& b) { return a.apply(mpfr_mul, b); }
  friend MpfrNumber operator/(MpfrNumber a, const MpfrNumber& b) { return a.apply(mpfr_div, b); }
  friend int compare(const MpfrNumber& a, const MpfrNumber& b) { return mpfr_cmp(a.v_, b.v_); }

  // Rounded once, to nearest.
  template <class T = double>
  T rounded() const {
    return std::is_same_v<T, float> ? mpfr_get_flt(v_, MPFR_RNDN) : mpfr_get_d(v_, MPFR_RNDN);
  }

 private:
  MpfrNumber& apply(auto operation, const MpfrNumber& b) {
    operation(v_, v_, b.v_, MPFR_RNDN);
    return *this;
  }

  mpfr_t v_;
};

}  // namespace zeb::test
