// How the costs of fitting grow when nothing hints at the cells: of a site with the number of
// points, and of an integral with the pieces between its limits; and what the hint of sorted sites
// costs where a few sites span many points. Natural cubic splines on general partitions; each ratio
// is a cost over that of the smallest case.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "one_thread.h"
#include "zeb/fit.h"

namespace zeb::bench {
namespace {

constexpr int64_t kSites = 1'000'000, kPairs = 10'240, kSortedSites = 1000;

// Widths from 0.5 to 1.5, so that limits `span` apart have about that many pieces between them.
struct Spline {
  Spline(int64_t points, double span, int64_t site_count = kSites)
      : x(points), y(points), coefficients(4 * points), sites(site_count), results(site_count) {
    std::mt19937_64 random;
    std::uniform_real_distribution<double> around_one(0.5, 1.5);
    for (int64_t i = 1; i < points; ++i) x[i] = x[i - 1] + around_one(random);
    for (double& value : y) value = around_one(random);
    std::uniform_real_distribution<double> anywhere(0, x.back() - span);
    for (double& site : sites) site = anywhere(random);
    for (int64_t k = 0; k < kPairs; ++k) ends[k] = sites[k] + span;

    zeb_df_kernel_dNewTask1D(&task, points, x.data(), FIT_GENERAL, 1, y.data(), FIT_BY_FUNCTION,
                             FIT_INT32);
    zeb_df_kernel_dEditPPSpline1D(task, FIT_ORDER_CUBIC, FIT_TYPE_NATURAL, FIT_BC_FREE_ENDS,
                                  nullptr, FIT_IC_NONE, nullptr, coefficients.data(),
                                  FIT_BY_FUNCTION);
    zeb_df_kernel_dDFNaturalCubicSpline1D(task, 0, nullptr, one_thread());
  }

  ~Spline() { zeb_df_kernel_DeleteTask(&task); }

  void interpolate(int64_t site_hint = FIT_NO_HINT) {
    const DFStatus status = zeb_df_kernel_dDFInterpolate1D(
        task, FIT_VALUES, 0, std::ssize(sites), sites.data(), site_hint, 0, nullptr, nullptr,
        results.data(), FIT_NO_HINT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, one_thread());
    if (status != FIT_OK) std::abort();
  }

  void integrate() {
    const DFStatus status = zeb_df_kernel_dDFIntegrate1D(
        task, 0, kPairs, sites.data(), FIT_NO_HINT, ends.data(), FIT_NO_HINT, nullptr, nullptr,
        results.data(), FIT_BY_FUNCTION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, one_thread());
    if (status != FIT_OK) std::abort();
  }

  std::vector<double> x, y, coefficients, sites, results, ends = std::vector<double>(kPairs);
  DFTask* task = nullptr;
};

Prepare interpolating(int64_t points) {
  return [=]() -> Work {
    return [spline = std::make_shared<Spline>(points, 0)] { spline->interpolate(); };
  };
}

// Sorted sites spread over all the points: the hint's scan passes every point, bisection a few.
Prepare interpolating_sorted(int64_t points, int64_t site_hint) {
  return [=]() -> Work {
    auto spline = std::make_shared<Spline>(points, 0, kSortedSites);
    std::ranges::sort(spline->sites);
    return [=] { spline->interpolate(site_hint); };
  };
}

Prepare integrating(int64_t span) {
  return [=]() -> Work {
    return [spline = std::make_shared<Spline>(4096, span)] { spline->integrate(); };
  };
}

const Suite suite([] {
  const auto points = [](int64_t count) { return std::to_string(count) + " points"; };
  Comparison interpolation("fit/interpolate, no hint", kSites);
  interpolation.ours(points(64), interpolating(64));
  for (const int64_t count : {4096, 16384, 65536})
    interpolation.baseline(points(count), interpolating(count));

  const auto pieces = [](int64_t span) {
    return std::to_string(span) + (span > 1 ? " pieces" : " piece");
  };
  Comparison integration("fit/integrate, no hint", kPairs);
  integration.ours(pieces(1), integrating(1));
  for (const int64_t span : {16, 256, 2048}) integration.baseline(pieces(span), integrating(span));

  Comparison sorted("fit/interpolate, 1000 sorted sites", kSortedSites);
  for (const auto& [count, words] :
       {std::pair{1'000'000, "10^6 points"}, {10'000'000, "10^7 points"}}) {
    sorted.ours(std::string("FIT_SORTED, ") + words, interpolating_sorted(count, FIT_SORTED));
    sorted.ours(std::string("no hint, ") + words, interpolating_sorted(count, FIT_NO_HINT));
  }
});

}  // namespace
}  // namespace zeb::bench
