// Cell search, interpolation and integration on a natural cubic spline of 4096 points, in
// nanoseconds for each site or pair of limits.
#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "one_thread.h"
#include "threads.h"
#include "zeb/fit.h"

namespace zeb::bench {
namespace {

// Times three jobs on a finished spline: finding cells, interpolating and integrating, each
// against a counterpart from GSL or the standard library. A Problem holds the data, the sites and
// both libraries' splines, all built before the timing starts, and each job is a pair of functions
// that read the same sites and overwrite its result arrays. The contenders get Problems of their
// own, alike because the random generator starts from its default seed.
constexpr int64_t kPoints = 4096, kSites = 1'000'000;
// A random pair spans a third of the pieces, so far fewer make a run.
constexpr int64_t kPairs = 10'240;

// One spline, built by both libraries, with random sites on it.
struct Problem {
  explicit Problem(bool uniform) {
    std::mt19937_64 random;
    std::uniform_real_distribution<double> around_one(0.5, 1.5);
    // A uniform partition has x[i] = i, so its ends are 0 and 4095.
    for (int64_t i = 1; i < kPoints; ++i) x[i] = x[i - 1] + (uniform ? 1 : around_one(random));
    for (double& value : y) value = around_one(random);
    // The assignment inside the call also sets the partition's right end for the task below. Sites
    // stay within the points, as GSL's evaluation requires.
    std::uniform_real_distribution<double> anywhere(0, ends[1] = x.back());
    for (double& site : sites) site = anywhere(random);

    // A uniform partition is described by its two ends alone, a general one by all its points. GSL
    // and upper_bound read the full x in both cases.
    zeb_df_kernel_dNewTask1D(&task, kPoints, uniform ? ends : x.data(),
                             uniform ? FIT_UNIFORM : FIT_GENERAL, 1, y.data(), FIT_BY_FUNCTION,
                             FIT_INT32);
    zeb_df_kernel_dEditPPSpline1D(task, FIT_ORDER_CUBIC, FIT_TYPE_NATURAL, FIT_BC_FREE_ENDS,
                                  nullptr, FIT_IC_NONE, nullptr, coefficients.data(),
                                  FIT_BY_FUNCTION);
    // Construction is not timed here, so it may use the full threading table.
    zeb_df_kernel_dDFNaturalCubicSpline1D(task, 0, nullptr, zeb_core_threading_table());
    gsl_spline_init(spline, x.data(), y.data(), kPoints);
  }

  ~Problem() {
    zeb_df_kernel_DeleteTask(&task);
    gsl_spline_free(spline);
    gsl_interp_accel_free(last_cell);
  }

  using Numbers = std::vector<double>;
  // The order of these members matters: y copies its size from x, and results from sites.
  Numbers x = Numbers(kPoints), y = x, coefficients = Numbers(4 * kPoints);
  Numbers sites = Numbers(kSites), results = sites;
  std::vector<int32_t> cells = std::vector<int32_t>(kSites);
  double ends[2] = {};
  DFTask* task = nullptr;
  gsl_spline* spline = gsl_spline_alloc(gsl_interp_cspline, kPoints);
  gsl_interp_accel* last_cell = gsl_interp_accel_alloc();
};

using Ours = DFStatus (*)(Problem&, const ThreadingTable*);
using Baseline = void (*)(Problem&);

DFStatus search(Problem& p, const ThreadingTable* threads) {
  return zeb_df_kernel_dDFSearch1D(p.task, 0, kSites, p.sites.data(), FIT_NO_HINT, nullptr,
                                   p.cells.data(), nullptr, nullptr, threads);
}

void search_with_upper_bound(Problem& p) {
  // The index found is the count of points at or below the site: on the uniform partition, 2.5
  // gives 3.
  for (int64_t k = 0; k < kSites; ++k)
    p.cells[k] = std::upper_bound(p.x.begin(), p.x.end(), p.sites[k]) - p.x.begin();
}

DFStatus interpolate(Problem& p, const ThreadingTable* threads) {
  return zeb_df_kernel_dDFInterpolate1D(p.task, FIT_VALUES, 0, kSites, p.sites.data(), FIT_NO_HINT,
                                        0, nullptr, nullptr, p.results.data(), FIT_NO_HINT, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, threads);
}

void interpolate_with_gsl(Problem& p) {
  for (int64_t k = 0; k < kSites; ++k)
    p.results[k] = gsl_spline_eval(p.spline, p.sites[k], p.last_cell);
}

DFStatus integrate(Problem& p, const ThreadingTable* threads) {
  // The first kPairs sites are one limit of each integral and the next kPairs the other, in no
  // particular order, so kSites must be at least 2 * kPairs.
  return zeb_df_kernel_dDFIntegrate1D(p.task, 0, kPairs, &p.sites[0], FIT_NO_HINT, &p.sites[kPairs],
                                      FIT_NO_HINT, nullptr, nullptr, p.results.data(),
                                      FIT_BY_FUNCTION, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, threads);
}

void integrate_with_gsl(Problem& p) {
  for (int64_t k = 0; k < kPairs; ++k) {
    // GSL rejects a lower limit above the upper one, so each pair is sorted first. Both names
    // refer to elements of sites, which the loop does not write.
    const auto [lo, hi] = std::minmax(p.sites[k], p.sites[kPairs + k]);
    p.results[k] = gsl_spline_eval_integ(p.spline, lo, hi, p.last_cell);
  }
}

Prepare ours_on(const ThreadingTable* threads, Ours run, bool uniform) {
  return [=]() -> Work {
    // Copies of this closure share one Problem, whose destructor frees raw handles and so must run
    // once.
    return [=, problem = std::make_shared<Problem>(uniform)] {
      if (run(*problem, threads) != FIT_OK) std::abort();
    };
  };
}

void compare(const std::string& job, int64_t items, Ours ours, const char* label,
             Baseline baseline) {
  for (const bool uniform : {false, true}) {
    Comparison("fit/" + job + (uniform ? " uniform" : " general"), items)
        .ours("zeb", ours_on(one_thread(), ours, uniform))
        .baseline(label, [=]() -> Work {
          return [=, problem = std::make_shared<Problem>(uniform)] { baseline(*problem); };
        });
  }
  on_threads("fit/" + job + " general", items,
             [=](const ThreadingTable* threads) { return ours_on(threads, ours, false); });
}

const Suite suite([] {
  // The count given here divides the measured time, so it must match the number of sites or pairs
  // that both functions of the job go through.
  compare("search", kSites, search, "upper_bound", search_with_upper_bound);
  compare("interpolate", kSites, interpolate, "GSL", interpolate_with_gsl);
  compare("integrate", kPairs, integrate, "GSL", integrate_with_gsl);
});

}  // namespace
}  // namespace zeb::bench
