// The chi-square distribution with df degrees of freedom at x is the gamma distribution of shape
// a = df/2 at x/2. P(a, x) and Q(a, x) = 1 - P(a, x) are the regularized incomplete gamma
// functions.
#include <limits>

#include "numeric/vector_functions.h"
#include "vm/special_functions/log_gamma.h"
#include "zeb/numeric.h"

namespace zeb::numeric {
namespace {

constexpr double kSmallChange = 9.999999999999999e-16;  // where sums and searches stop
constexpr double kLnOfLargest = 709.7827129;            // e^-kLnOfLargest counts as zero
constexpr double kBig = 4503599627185248.0, kInverseOfBig = 2.2204460491251566e-16;  // near 2^±52

// At high accuracy, keeping subnormals.
double ln(double x) { return kernel::ln.of(x); }
double exp(double x) { return kernel::exp.of(x); }

// ln(x^a e^-x / Γ(a)), the factor before both expansions.
double ln_factor(double a, double x) { return ln(x) * a - x - __qlxdLGamma(a); }

double lower_by_series(double a, double x) {
  const double logarithm = ln_factor(a, x);
  if (logarithm < -kLnOfLargest) return 0;
  double r = a, term = 1, sum = 1;
  do {
    r += 1;
    term = term * x / r;
    sum += term;
  } while (term / sum > kSmallChange);
  return exp(logarithm) * sum / a;
}

double upper_by_continued_fraction(double a, double x) {
  const double logarithm = ln_factor(a, x);
  if (logarithm < -kLnOfLargest) return 0;
  double c = 0, y = 1 - a, z = y + (x + 1);
  f64x2 previous = {1, x}, latest = {x + 1, z * x};  // numerator and denominator of two convergents
  double value = latest[0] / latest[1], change;
  do {
    c += 1, y += 1, z += 2;
    const f64x2 next = latest * z - previous * (c * y);
    change = 1;
    if (next[1] != 0) {
      const double ratio = next[0] / next[1];
      change = abs((value - ratio) / ratio);
      value = ratio;
    }
    const double rescale = abs(next[0]) > kBig ? kInverseOfBig : 1;
    previous = latest * rescale;
    latest = next * rescale;
  } while (change > kSmallChange);
  return value * exp(logarithm);
}

// Q(a, x).
double __qlxChi2Series(double a, double x) {
  if (x <= 0 || a <= 0) return 1;
  return x < 1 || x < a ? 1 - lower_by_series(a, x) : upper_by_continued_fraction(a, x);
}

// Solves Q(a, x) = target: by Newton's method while that behaves, and then within a bracket.
class UpperTailSearch {
 public:
  UpperTailSearch(double a, double target) : a_(a), target_(target) {}

  double solve() {
    double x = first_guess();
    if (converges_by_newton(x)) return x;
    if (right_.x == kBig) find_right_end(x);
    return search_bracket();
  }

 private:
  struct Point {
    double x, q;
  };

  // After Wilson and Hilferty, with a rough stand-in for the normal quantile.
  double first_guess() const {
    const double d = 0.1111111111111111 / a_;
    const double deviate = kernel::erf_inv.of(target_);
    const double y = (1 - d) - deviate * kernel::sqrt.of(d);
    return a_ * y * y * y;
  }

  Point at(double x) const { return {x, __qlxChi2Series(a_, x)}; }

  bool converges_by_newton(double& x) {
    constexpr int kIterations = 10;
    const double ln_gamma = __qlxdLGamma(a_);
    for (int i = 0; i < kIterations; ++i) {
      if (x > right_.x || x < left_.x) break;
      const Point point = at(x);
      if (point.q < right_.q || point.q > left_.q) break;
      (point.q < target_ ? right_ : left_) = point;
      const double ln_density = (ln(x) * (a_ - 1) - ln_gamma) - x;
      if (ln_density < -kLnOfLargest) break;
      const double step = (point.q - target_) / -exp(ln_density);
      if (abs(step / x) < kSmallChange) return true;
      x -= step;
    }
    return false;
  }

  void find_right_end(double x) {
    if (x <= 0) x = 1;
    double growth = 0.0625;
    do {
      x *= 1 + growth;
      right_ = at(x);
      growth *= 2;
    } while (right_.q >= target_);
  }

  // Interpolates, but bisects after a change of side and presses on after a run on one side.
  double search_bracket() {
    constexpr int kIterations = 400;
    constexpr double kTolerance = 5 * kSmallChange;
    double x = 0, fraction = 0.5;
    for (int i = 0, run = 0; i < kIterations; ++i) {
      x = left_.x + fraction * (right_.x - left_.x);
      const Point point = at(x);
      if (abs((right_.x - left_.x) / (right_.x + left_.x)) < kTolerance) break;
      if (abs((point.q - target_) / target_) < kTolerance || x <= 0) break;

      const int side = point.q >= target_ ? 1 : -1;
      (side > 0 ? left_ : right_) = point;
      if (run * side < 0) {
        fraction = 0.5;
        run = 0;
      } else if (run * side > 1) {
        fraction = 0.5 * fraction + (side > 0 ? 0.5 : 0);
      } else {
        fraction = (target_ - right_.q) / (left_.q - right_.q);
      }
      run += side;
    }
    return x;
  }

  double a_, target_;
  Point left_ = {0, 1}, right_ = {kBig, 0};
};

}  // namespace
}  // namespace zeb::numeric

using namespace zeb;

double __qlxdChi2CDF(double df, double x) {
  const double a = 0.5 * df, half = 0.5 * x;
  if (half <= 0 || a <= 0) return 0;
  if (x == kInfinity<double>) return 1;
  if (half > 1 && half > a) return 1 - numeric::__qlxChi2Series(a, half);
  return numeric::lower_by_series(a, half);
}

double __qlxdChi2PDF(double df, double x) {
  constexpr double kShortLn2 = 0.6931471805999999;  // ten digits, and results depend on that
  if (!(x > 0) || x == kInfinity<double>) return 0;
  const double a = 0.5 * df;
  return numeric::exp((a - 1) * numeric::ln(x) - 0.5 * x - a * kShortLn2 - __qlxdLGamma(a));
}

double __qlxdChi2ICDF(double df, double p) {
  const double a = 0.5 * df;
  if (!(a > 0) || p != p) return std::numeric_limits<double>::quiet_NaN();
  if (p <= 0) return 0;
  if (p >= 1) return kInfinity<double>;
  return 2 * numeric::UpperTailSearch(a, 1 - p).solve();
}

// Unlike the vector function, this keeps the caller's x87 precision and reports no errors.
double __qlxdLGamma(double x) {
  double result;
  vm::log_gamma(x, result);
  return result;
}
