// How the cost of a site grows with the number of points when nothing hints at its cell: a natural
// cubic spline on a general partition, interpolated at random sites. Each ratio is the time of a
// site on a larger partition over that on 64 points.
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "zeb/fit.h"

namespace zeb::bench {
namespace {

constexpr int64_t kSites = 1'000'000;

struct Spline {
  explicit Spline(int64_t points) : x(points), y(points), coefficients(4 * points) {
    std::mt19937_64 random;
    std::uniform_real_distribution<double> around_one(0.5, 1.5);
    for (int64_t i = 1; i < points; ++i) x[i] = x[i - 1] + around_one(random);
    for (double& value : y) value = around_one(random);
    std::uniform_real_distribution<double> anywhere(0, x.back());
    for (double& site : sites) site = anywhere(random);

    zeb_df_kernel_dNewTask1D(&task, points, x.data(), FIT_GENERAL, 1, y.data(), FIT_BY_FUNCTION,
                             FIT_INT32);
    zeb_df_kernel_dEditPPSpline1D(task, FIT_ORDER_CUBIC, FIT_TYPE_NATURAL, FIT_BC_FREE_ENDS,
                                  nullptr, FIT_IC_NONE, nullptr, coefficients.data(),
                                  FIT_BY_FUNCTION);
    zeb_df_kernel_dDFNaturalCubicSpline1D(task, 0, nullptr, zeb_core_threading_table());
  }

  ~Spline() { zeb_df_kernel_DeleteTask(&task); }

  void interpolate() {
    static const ThreadingTable one_thread = [] {
      ThreadingTable table = *zeb_core_threading_table();
      table.max_threads = [] { return int64_t{1}; };
      return table;
    }();
    const DFStatus status = zeb_df_kernel_dDFInterpolate1D(
        task, FIT_VALUES, 0, kSites, sites.data(), FIT_NO_HINT, 0, nullptr, nullptr, results.data(),
        FIT_NO_HINT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, &one_thread);
    if (status != FIT_OK) std::abort();
  }

  std::vector<double> x, y, coefficients, sites = std::vector<double>(kSites), results = sites;
  DFTask* task = nullptr;
};

Prepare on(int64_t points) {
  return [=]() -> Work {
    return [spline = std::make_shared<Spline>(points)] { spline->interpolate(); };
  };
}

std::string label(int64_t points) { return std::to_string(points) + " points"; }

const Suite suite([] {
  Comparison comparison("fit/interpolate, no hint", kSites);
  comparison.ours(label(64), on(64));
  for (const int64_t points : {4096, 16384, 65536}) comparison.baseline(label(points), on(points));
});

}  // namespace
}  // namespace zeb::bench
