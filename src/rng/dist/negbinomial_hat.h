// Rejection for the negative binomial distribution, from a hat of five regions: a rectangle about
// the mode, a trapezoid on either side, and two exponential tails. T is the precision of the stored
// constants and of the candidates' arithmetic; the set-up computes in double.
#pragma once

#include "rng/dist/counts.h"
#include "rng/dist/ratios.h"
#include "rng/dist/rejection.h"

namespace zeb::rng {

// The probability function f, with f(0) = p^a.
struct NegbinomialLaw {
  double a, p;
  double q = 1 - p;

  double mean() const { return a * q / p; }
  double mode_estimate() const { return (a - 1) * q / p; }

  // f(x) / f(x - 1) and its reciprocal.
  double rise(double x) const { return q * (x + a - 1) / x; }
  double fall(double x) const { return x / (q * (x + a - 1)); }

  // ln f(x) but for a constant, by Stirling's series. At 0, where that fails, it is exact.
  double ln_weight(double x) const {
    if (x == 0) return __qlxdLGamma(a) + 0.5 * __qlxdLn(q) + (a - 1);
    const double top = x + a - 1;
    return (x + 0.5) * __qlxdLn((a - 1) * q / x + q) + (a - 1) * __qlxdLn(top) + remainder(top) -
           remainder(x);
  }

  // Term by term, each power of t a product of its factors.
  static double remainder(double t) {
    return 1 / (12 * t) - 1 / (360 * (t * t * t)) + 1 / (1260 * (t * t * t * t * t));
  }
};

// Where the regions meet. The rectangle runs between the points of inflection, and each trapezoid
// follows the secant there down to the axis.
template <class T>
struct NegbinomialOutline {
  NegbinomialLaw law;
  double mu = static_cast<T>(double{T(law.a - 1)} * T(law.q) / law.p);
  double mode = __qlxdFloor(mu);
  double spread = __qlxdSqrt(mu / law.p + 0.25);
  double xl = __qlxdFloor(mu - 0.5 - spread), xr = -__qlxdFloor(-(mu - 0.5 + spread));
  double cl = xl + 1 + law.q * (xl + law.a - 1) / (xl - law.q * (xl + law.a - 1));
  double cr = xr + (xr + 1) / ((xr + 1) - law.q * (xr + law.a));

  // A skewed law has no room for the left regions. And the terms of ln_weight() grow with a and
  // with the mode, until their rounding errors would decide the tests.
  bool is_sound() const {
    constexpr double kLargest = 0x1p36;
    return law.a > 1 && xl >= 1 && cl >= 1 && cl <= xl + 1 && law.a <= kLargest && mu <= kLargest;
  }
};

template <class T>
struct NegbinomialHat {
  enum { kCentre, kRightSlope, kLeftSlope, kRightTail, kLeftTail, kRegions };

  struct Line {
    T slope, intercept;

    T operator()(T x) const { return slope * x + intercept; }
  };

  // With t = √radicand(u), the candidate is apex - width t and the hat's height there is t height.
  struct Trapezoid {
    Line radicand;
    T apex, width, height;
    Line squeeze;

    // From `inner` to `outer`, for u from `first` to `last`; a triangle of that height upon `base`.
    static Trapezoid between(double inner, double outer, double height, double base, double first,
                             double last) {
      const double e = base / height, width = outer - inner;
      const T slope = (1 + 2 * e) / (last - first);
      return {{slope, T(e * e - slope * first)},
              T(outer + e * width),
              T(width),
              T(height),
              {T(-height / width), T(height * outer / width)}};
    }
  };

  struct Tail {
    T inverse_ln_ratio, start;
    T height_scale;  // takes u onto the height at the start
  };

  T mode;
  T ends[kRegions];  // the share of the hat's area up to the end of each region
  RatioTables<T, 64> ratios;
  T ln_weight_of_mode;
  Line centre;  // from u to the candidate
  Line right_squeeze, left_squeeze;
  Trapezoid right_slope, left_slope;
  Tail right_tail, left_tail;

  void build(const NegbinomialOutline<T>& outline) {
    const NegbinomialLaw& law = outline.law;
    const double m = outline.mode, xl = outline.xl, xr = outline.xr;
    const double cl = T(outline.cl), cr = T(outline.cr);
    const double kl = integer_part(cl), kr = integer_part(cr);
    mode = m;
    ln_weight_of_mode = law.ln_weight(m);
    ratios.template fill<double>(
        m, [&](double x) { return law.rise(x); }, [&](double x) { return law.fall(x); });

    const double at_xl = ratio(law, xl), at_xr = ratio(law, xr);
    const double at_kl = ratio(law, kl), at_kr = ratio(law, kr);
    // f(kr - 1) / f(mode) and f(kl + 1) / f(mode) from the ratios at kr and kl; f(kr + 1) / f(kr).
    const double right_base = at_kr * kr / (law.q * (kr + law.a - 1));
    const double left_base = at_kl * law.q * (law.a + kl) / (kl + 1);
    const double decay[2] = {law.q * (law.a + kr) / (kr + 1), law.rise(kl)};
    double powers[2] = {cr - 1 - kr, cl - kl};
    kernel::pow.in_slot(ARQ_SLOT_HA, 2, decay, powers, powers);
    const double right_height = at_kr * powers[0], left_height = at_kl * powers[1];
    const double ln_right = __qlxdLn(decay[0]), ln_left = __qlxdLn(decay[1]);

    const double width = xr - xl - 1;
    share_out({T(width), T((cr - xr) * (at_xr / 2 + right_base)),
               T((xl + 1 - cl) * (at_xl / 2 + left_base)), T(-right_height / ln_right),
               T(left_height / ln_left)});
    const double right_drop = (at_xr - 1) / (xr - m), left_climb = (1 - at_xl) / (m - xl);
    centre = {T(width / ends[0]), T(xl + 1)};
    right_squeeze = {T(right_drop), T(1 - right_drop * m)};
    left_squeeze = {T(left_climb), T(1 - left_climb * (m + 1))};
    right_slope = Trapezoid::between(xr, cr, at_xr, right_base, ends[0], ends[1]);
    left_slope = Trapezoid::between(xl + 1, cl, at_xl, left_base, ends[1], ends[2]);
    right_tail = {T(1 / ln_right), T(cr), T(right_height / (ends[3] - ends[2]))};
    left_tail = {T(1 / ln_left), T(cl), T(left_height / (ends[4] - ends[3]))};
  }

 private:
  // f(x) / f(mode)
  T ratio(const NegbinomialLaw& law, double x) const {
    const i64 offset = x - mode;
    if (ratios.reaches(offset)) return ratios.at(offset);
    return kernel::exp.of(law.ln_weight(x) - law.ln_weight(mode));
  }

  void share_out(const T (&areas)[kRegions]) {
    double sum = 0;
    for (int i = 0; i < kRegions; ++i) ends[i] = sum += areas[i];
    const T total = sum;
    for (T& end : ends) end /= total;
  }
};
static_assert(sizeof(NegbinomialHat<float>) == 644 && sizeof(NegbinomialHat<double>) == 1288);

// Candidates, heights and squeezes are held as floats in both precisions.
template <class T>
class NegbinomialSampler {
  using Hat = NegbinomialHat<T>;

 public:
  static constexpr i32 kPairs = 1024;

  NegbinomialSampler(const Hat& hat, const NegbinomialLaw& law)
      : hat_(hat), law_(law), ln_weight_of_mode_(law.ln_weight(hat.mode)) {}

  void judge(i32 count, const float* pairs, Verdicts<i32>& verdicts) const {
    const T* const ends = hat_.ends;
    Region<float> regions[Hat::kRegions];
    sort_into_regions(count, pairs, regions, [&](T u) {
      return (u > ends[0]) + (u > ends[1]) + (u > ends[2]) + (u > ends[3]);
    });
    regions[Hat::kCentre].for_each([&](i32 place, float u, float v) {
      const float x = hat_.centre(u);
      const float squeeze = (x <= hat_.mode + 0.5 ? hat_.left_squeeze : hat_.right_squeeze)(x);
      verdicts.set(place, variate(x), v <= squeeze || accepts(x, v));
    });
    judge_slope(regions[Hat::kRightSlope], hat_.right_slope, verdicts);
    judge_slope(regions[Hat::kLeftSlope], hat_.left_slope, verdicts);
    judge_tail(regions[Hat::kRightTail], hat_.right_tail, ends[Hat::kLeftSlope], verdicts);
    judge_tail(regions[Hat::kLeftTail], hat_.left_tail, ends[Hat::kRightTail], verdicts);
  }

 private:
  void judge_slope(Region<float>& region, const typename Hat::Trapezoid& slope,
                   Verdicts<i32>& verdicts) const {
    for (i32 i = 0; i < region.count; ++i) region.u[i] = slope.radicand(region.u[i]);
    kernel::sqrt(region.count, region.u, region.u);
    region.for_each([&](i32 place, float t, float v) {
      const float x = slope.apex - slope.width * t, y = t * slope.height * v;
      verdicts.set(place, variate(x), y <= static_cast<float>(slope.squeeze(x)) || accepts(x, y));
    });
  }

  void judge_tail(const Region<float>& region, const typename Hat::Tail& tail, T first,
                  Verdicts<i32>& verdicts) const {
    region.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      const float x = tail.start + ln_v * tail.inverse_ln_ratio;
      verdicts.set(place, variate(x), accepts(x, (u - first) * tail.height_scale * v));
    });
  }

  // A candidate beyond the range of a count is tested where it lies, and only then cut, to the
  // float grid like every large candidate.
  static i32 variate(float x) { return std::min(to_count(x), kLargestFloatCount); }

  // A candidate from 2^63 on cannot be truncated to 64 bits, and is rejected; every variate past
  // 2^31 is cut to the largest count anyway.
  bool accepts(float x, float y) const {
    if (!(x >= 0 && x < 0x1p63f)) return false;
    const double k = integer_part(x);
    const i64 offset = k - hat_.mode;
    if (hat_.ratios.reaches(offset)) return y <= hat_.ratios.at(offset);
    return scalar_ln(y) <= law_.ln_weight(k) - ln_weight_of_mode_;
  }

  const Hat& hat_;
  NegbinomialLaw law_;
  double ln_weight_of_mode_;  // a float of it would lose the difference
};

}  // namespace zeb::rng
