// The natural logarithm of floats: ln x = k ln 2 + ln(1 + f) with |f| <= 1/3.
// The accuracies differ in the degree of the polynomial; none reads a table.
//
// Largest errors in ulp, and where the sweep found them:
//   sLn HA 0.98 at (0x1.556f9p+0)
//   sLn LA 3.97 at (0x1.c3fd74p-1)
//   sLn EP 12.3 bits at (0x1.8ebf86p-1)

#include "vm/explog/constants.h"
#include "vm/explog/ln_series.h"
#include "vm/explog/scalar_log.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

// Highest degree first, and down to f².
constexpr float kCentredLnHA[] = {-0x1.08059p-3f, 0x1.1e66bap-3f,  -0x1.f3113cp-4f,
                                  0x1.1ed718p-3f, -0x1.559dccp-3f, 0x1.99d028p-3f,
                                  -0x1.fffefp-3f, 0x1.555506p-2f,  -0.5f};

// In double precision, where m has so few bits that u is exact.
float ln_of_subnormal(float x) {
  const Normalized<double> parts(x);
  const auto [c, ln_hi, ln_lo] = ln_node_table64[parts.node()];
  const auto [hi, lo] = parts.coarse_log(kLn2OnNodeGrid, {ln_hi, ln_lo});
  const double u = parts.m * c - 1;
  return static_cast<float>(((ln_curvature(u) * (u * u) + hi) + lo) + u);
}

struct Ln : Kernel<float> {
  static constexpr int kBlock = 32;

  // All that is not positive and normal, found without raising a flag.
  static i32x4 is_special(f32x4 x) { return top_word_outside(x, 0x00800000, 0x7F7FFFFF); }

  static ArqStatus special(float x, float& result) {
    return checked_log(x, result, ln_of_subnormal);
  }
};

// Its largest error lies near 4/3, where f + p is rounded in a binade above the result's.
struct HA : Ln {
  static Lanes<f32x4> compute(f32x4 x) {
    return {CentredReduction(x).careful_ln(kCentredLnHA), is_special(x)};
  }
};

template <auto& kSeries, int kStrided = 32>
struct Fast : Ln {
  static constexpr int kStridedBlock = kStrided;

  static Lanes<f32x4> compute(f32x4 x) { return {CentredReduction(x).ln(kSeries), is_special(x)}; }
};

// Its strided blocks two registers at a time and its unit blocks four, the faster count for each.
struct FastEP : Fast<kCentredLnEP, 16> {
  using Strided = WithRegistersAtOnce<Fast<kCentredLnEP, 16>, 2>;
};

}  // namespace

ZEB_VM_FUNCTION(s, Ln, Fast<kCentredLnLA>, HA, FastEP, 6.428f, 8.114f, 4.664f)

}  // namespace zeb::vm
