// The unit and the strided forms of the complex elementary functions, held to what vm.h says of
// them: the same bits, but for Sqrt, Exp and Ln, whose strided forms compute otherwise, and double
// Ln in EP, whose forms reduce an angle on the diagonal to either side of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/stated_figures.h"
#include "support/vm_errors.h"
#include "support/vm_exports.h"

namespace zeb::test {
namespace {

// How far apart two parts are, in ulps of the larger, at least of the least normal number's: 1 for
// a difference in the last bit, an infinity where one is not finite and they differ.
double ulps_apart(double a, double b, bool is_float) {
  if (same_number(a, b)) return 0;
  if (!std::isfinite(a) || !std::isfinite(b)) return kInf;
  const int digits = is_float ? 24 : 53, least = is_float ? -126 : -1022;
  const int exponent = std::max(std::ilogb(std::max(std::fabs(a), std::fabs(b))), least);
  return std::fabs(a - b) / std::ldexp(1.0, exponent - digits + 1);
}

// Parts of every size, of moderate size, and near 1; and the same with parts of one magnitude,
// whose angle lies on the edge of an octant, where a reduction of the angle chooses a side.
Numbers elements_of(const Function& f) {
  Random random(9);
  Numbers all;
  const Range any = f.is_float ? any_finite_float() : any_finite_double();
  for (const Region& region :
       {Region{any}, Region{either_sign(logarithmic(0x1p-40, 0x1p40))}, Region{linear(-4, 4)}}) {
    const Numbers drawn = draw(f, region, 1 << 15, random);
    all.insert(all.end(), drawn.begin(), drawn.end());
  }
  for (size_t i = 0, end = all.size(); i < end; i += 2) {
    all.push_back(all[i]);
    all.push_back(std::copysign(all[i], all[i + 1]));
  }
  return all;
}

// The farthest apart that the unit and the strided form of an accuracy put a part.
double farthest_apart(const Function& f, int slot, const Numbers& elements) {
  const Numbers unit = evaluate(f, elements, {slot, false});
  const Numbers strided = evaluate(f, elements, {slot, true});
  double farthest = 0;
  for (size_t i = 0; i < unit.size(); ++i)
    farthest = std::max(farthest, ulps_apart(unit[i], strided[i], f.is_float));
  return farthest;
}

TEST(UnitAndStrided, TheComplexElementaryFunctionsDifferOnlyAsTheHeaderSays) {
  const double sqrt_la = stated_in_header(
      "vm.h",
      "float Sqrt in LA and EP, whose strided forms divide where the unit ones refine "
      "the processor's estimate of a reciprocal root, by up to {} ulps of a part")[0];
  const double ln_ep = stated_in_header(
      "vm.h",
      "by up to {} million ulps of the imaginary part there, each within the half of the bits")[0];
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  for (const Function& f : exported_vector_functions()) {
    if (f.arguments != 1 || f.argument_parts != 2 || f.result_parts != 2) continue;
    const Numbers elements = elements_of(f);
    const std::string kind = f.name.substr(1);
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      SCOPED_TRACE(f.name + Form{slot}.text());
      const double apart = farthest_apart(f, slot, elements);
      if (f.name == "cSqrt" && slot != ARQ_SLOT_HA) {
        EXPECT_GT(apart, 1);
        EXPECT_LE(apart, sqrt_la);
      } else if (f.name == "zLn" && slot == ARQ_SLOT_EP) {
        EXPECT_GT(apart, (ln_ep - 1) * 1e6);
        EXPECT_LE(apart, ln_ep * 1e6);
      } else if (kind == "Sqrt" || kind == "Exp" || kind == "Ln") {
        EXPECT_LE(apart, 1) << "vm.h's complex functions say that these differ in the last bit";
      } else {
        EXPECT_EQ(apart, 0) << "vm.h's complex functions name no difference between the unit and "
                               "strided forms of "
                            << f.name << ": say there how far apart they lie, or mend the kernels";
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
