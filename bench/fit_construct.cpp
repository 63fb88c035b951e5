// Spline construction, in nanoseconds for each point of each function.
#include <gsl/gsl_spline.h>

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

// Times how fast the coefficients of several kinds of spline are built, two of them against GSL.
// Each row pairs a kernel with its settings; preparing a case fills random data and sets up a task
// or GSL's objects, and the timed work then reruns only the construction on them. Registering a
// case builds no data, so its arrays come into being only when its preparation is called.
constexpr int64_t kPoints = 100'000;

struct Spline {
  const char* name;
  decltype(&zeb_df_kernel_dDFAkimaCubicSpline1D) construct;
  const gsl_interp_type* gsl = nullptr;
  int64_t order = FIT_ORDER_CUBIC, type = FIT_TYPE_DEFAULT, bctype = FIT_BC_FREE_ENDS;
};

// Random values on a general partition.
struct Data {
  Data(int64_t nx, int64_t ny) : x(nx), y(nx * ny) {
    // The default seed gives every Data of one size the same numbers, so both libraries fit the
    // same points. x[0] stays 0 and each step is at least 0.5, which keeps the partition strictly
    // increasing.
    std::mt19937 random;
    std::uniform_real_distribution<double> around_one(0.5, 1.5);
    for (int64_t i = 1; i < nx; ++i) x[i] = x[i - 1] + around_one(random);
    for (double& value : y) value = around_one(random);
  }

  std::vector<double> x, y;
};

// Its first values double as boundary values and inner derivatives.
struct Construction : Data {
  Construction(const Spline& spline, int64_t nx, int64_t ny)
      : Data(nx, ny), coefficients(spline.order * nx * ny) {
    zeb_df_kernel_dNewTask1D(&task, nx, x.data(), FIT_GENERAL, ny, y.data(), FIT_BY_FUNCTION,
                             FIT_INT64);
    // The construct call later receives only the task, so the coefficient vector must not be
    // resized while the task is in use. It has room for nx pieces, one more than the partition
    // has.
    zeb_df_kernel_dEditPPSpline1D(task, spline.order, spline.type, spline.bctype, y.data(),
                                  FIT_IC_NONE, nullptr, coefficients.data(), FIT_BY_FUNCTION);
    if (spline.type == FIT_TYPE_KNOTS) {
      zeb_df_kernel_iEditVal(task, FIT_ATTR_IC_TYPE, FIT_IC_KNOTS);
    } else {
      zeb_df_kernel_iEditVal(
          task, FIT_ATTR_IC_TYPE,
          spline.type == FIT_TYPE_DEFAULT ? FIT_IC_SECOND_DERIVATIVES : FIT_IC_FIRST_DERIVATIVES);
      zeb_df_kernel_dEditPtr(task, FIT_ATTR_IC_VALUES, y.data());
    }
  }
  // Runs before the vectors are destroyed, so the task goes first. A copy of this object would
  // delete the same task again; share it by pointer instead.
  ~Construction() { zeb_df_kernel_DeleteTask(&task); }

  std::vector<double> coefficients;
  DFTask* task = nullptr;
};

// The C library's allocator hands out fresh pages for the first few large blocks, then reuses them.
Work warmed_up(Work work) {
  for (int i = 0; i < 12; ++i) work();
  return work;
}

Prepare ours(Spline spline, int64_t nx, int64_t ny, const ThreadingTable* threads = one_thread()) {
  return [=]() -> Work {
    return warmed_up([=, job = std::make_shared<Construction>(spline, nx, ny)] {
      // A kernel that fails early would otherwise show as a fast one.
      if (spline.construct(job->task, 0, nullptr, threads) != FIT_OK) std::abort();
    });
  };
}

Prepare gsl(Spline spline, int64_t nx, int64_t ny) {
  return [=]() -> Work {
    std::vector<std::shared_ptr<gsl_interp>> functions;
    for (int64_t f = 0; f < ny; ++f) {
      functions.emplace_back(gsl_interp_alloc(spline.gsl, nx), gsl_interp_free);
    }
    return warmed_up([=, data = Data(nx, ny)] {
      for (int64_t f = 0; f < ny; ++f) {
        // Function f begins at f * nx: with nx = 100,000, function 3 starts at y[300,000].
        gsl_interp_init(functions[f].get(), data.x.data(), &data.y[f * nx], nx);
      }
    });
  };
}

void compare_with_gsl(const Spline& spline) {
  const std::string name = std::string("fit/construct/") + spline.name;
  for (const int64_t ny : {1, 16}) {
    Comparison(name + " ny=" + std::to_string(ny), kPoints * ny)
        .ours("zeb", ours(spline, kPoints, ny))
        .baseline("GSL", gsl(spline, kPoints, ny));
  }
  // Linear growth shows as the same time for each point.
  for (const int64_t nx : {kPoints / 100, kPoints / 10, kPoints * 10}) {
    Comparison(name + " nx=" + std::to_string(nx), nx).ours("zeb", ours(spline, nx, 1));
  }
  // The capture copies the row itself, not the reference, because the caller's row is a temporary
  // that is gone once this function has returned.
  on_threads(name + " ny=16", kPoints * 16,
             [=](const ThreadingTable* threads) { return ours(spline, kPoints, 16, threads); });
}

const Suite suite([] {
  compare_with_gsl({"natural", zeb_df_kernel_dDFNaturalCubicSpline1D, gsl_interp_cspline});
  compare_with_gsl({"akima", zeb_df_kernel_dDFAkimaCubicSpline1D, gsl_interp_akima});
  const Spline others[] = {
      {"bessel", zeb_df_kernel_dDFBesselCubicSpline1D},
      {"hyman", zeb_df_kernel_dDFHymanCubicSpline1D},
      {"hermite", zeb_df_kernel_dDFHermiteCubicSpline1D},
      {"default cubic", zeb_df_kernel_dDFDefaultCubicSpline1D},
      {"quadratic", zeb_df_kernel_dDFQuadraticSpline1D, nullptr, FIT_ORDER_QUADRATIC,
       FIT_TYPE_DEFAULT, FIT_BC_MIDPOINT_VALUE},
      {"quadratic on knots", zeb_df_kernel_dDFQuadraticSpline1D, nullptr, FIT_ORDER_QUADRATIC,
       FIT_TYPE_KNOTS, FIT_BC_FIRST_LEFT | FIT_BC_FIRST_RIGHT}};
  for (const Spline& spline : others) {
    Comparison(std::string("fit/construct/") + spline.name, kPoints)
        .ours("zeb", ours(spline, kPoints, 1));
  }
});

}  // namespace
}  // namespace zeb::bench
