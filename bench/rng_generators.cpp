// The basic generators against GSL's nearest kinds, and a jump against drawing.
#include <gsl/gsl_qrng.h>
#include <gsl/gsl_rng.h>

#include <vector>

#include "harness.h"
#include "rng_stream.h"

namespace zeb::bench {
namespace {

constexpr int kValues = 4096;

// A quasi-random stream, whose seed is its dimension, starts again at the end of its period.
template <class T>
Prepare draws(int32_t brng, uint32_t seed) {
  return [=] {
    BrngProperties row;
    __qlxGetBrngProperties(brng, &row);
    // The work keeps its stream from run to run, so each run draws the next 4096 values rather
    // than the same ones again. Making the stream and the array falls in the preparation, outside
    // the work.
    return [=, stream = new_stream(brng, seed), r = std::vector<T>(kValues)]() mutable {
      QlxStatus status;
      if constexpr (std::is_same_v<T, float>) {
        status = row.sBRng(stream.get(), kValues, r.data(), 0, 1);
      } else {
        status = row.dBRng(stream.get(), kValues, r.data(), 0, 1);
      }
      // The assignment drops this work's hold on the spent stream; later runs draw from the start
      // of the new one.
      if (status == QLX_PERIOD_ELAPSED) stream = new_stream(brng, seed);
    };
  };
}

Prepare gsl_draws(const gsl_rng_type* type) {
  return [=] {
    // A std::function must be copyable, so the generator is held by a shared_ptr, which a
    // unique_ptr could not replace.
    const std::shared_ptr<gsl_rng> generator(gsl_rng_alloc(type), gsl_rng_free);
    return [=, r = std::vector<double>(kValues)]() mutable {
      for (double& value : r) value = gsl_rng_uniform(generator.get());
      keep(r);
    };
  };
}

Prepare gsl_points(const gsl_qrng_type* type, int dimension) {
  return [=] {
    const std::shared_ptr<gsl_qrng> sequence(gsl_qrng_alloc(type, dimension), gsl_qrng_free);
    // The last point may begin just below kValues and run past it, hence the extra room: in 40
    // dimensions it starts at 4080 and fills up to 4119, within the 4136 elements.
    return [=, r = std::vector<double>(kValues + dimension)]() mutable {
      for (int i = 0; i < kValues; i += dimension) {
        if (gsl_qrng_get(sequence.get(), &r[i]) != 0) gsl_qrng_init(sequence.get());
      }
    };
  };
}

Comparison generator(const std::string& name, int32_t brng, uint32_t seed = 1) {
  return Comparison("rng/" + name, kValues)
      .ours("double", draws<double>(brng, seed))
      .ours("float", draws<float>(brng, seed));
}

void compare_jump(const std::string& name, int32_t brng) {
  const auto jump = [=] {
    // Jumps add up, as each run moves the same stream on from where the last left it.
    return [stream = new_stream(brng, 1)] { __qlxSkipAheadStream(stream.get(), 1ull << 60); };
  };
  const auto draw = [=] {
    // The inner preparation is called here, once, so that the work times only the drawing.
    return [work = draws<float>(brng, 1)()] {
      // The division rounds down to 24414 runs, which draw 99,999,744 values.
      for (int i = 0; i < 100'000'000 / kValues; ++i) work();
    };
  };
  Comparison("rng/skip/" + name, 1).ours("2^60", jump).baseline("drawing 10^8", draw);
}

const Suite suite([] {
  generator("MT19937", QLX_BRNG_MT19937).baseline("GSL", gsl_draws(gsl_rng_mt19937));
  generator("SFMT19937", QLX_BRNG_SFMT19937)
      .baseline("MT19937", draws<double>(QLX_BRNG_MT19937, 1));
  generator("MRG32K3A", QLX_BRNG_MRG32K3A).baseline("GSL cmrg", gsl_draws(gsl_rng_cmrg));
  generator("MCG31M1", QLX_BRNG_MCG31M1).baseline("GSL minstd", gsl_draws(gsl_rng_minstd));
  generator("R250", QLX_BRNG_R250).baseline("GSL", gsl_draws(gsl_rng_r250));
  generator("MCG59", QLX_BRNG_MCG59);
  generator("WH", QLX_BRNG_WH);
  generator("MT2203", QLX_BRNG_MT2203);
  generator("PHILOX4X32X10", QLX_BRNG_PHILOX4X32X10);
  if (__qlxCPUisAES()) generator("ARS5", QLX_BRNG_ARS5);
  // The seed passed on is the dimension, and GSL's Sobol sequence goes no higher than 40. Items
  // count coordinates, not points.
  for (const int dimension : {1, 3, 8, 40}) {
    generator("Sobol/" + std::to_string(dimension), QLX_BRNG_SOBOL, dimension)
        .baseline("GSL", gsl_points(gsl_qrng_sobol, dimension));
  }
  generator("Niederr/12", QLX_BRNG_NIEDERR, 12)
      .baseline("GSL", gsl_points(gsl_qrng_niederreiter_2, 12));
  compare_jump("MT19937", QLX_BRNG_MT19937);
  compare_jump("SFMT19937", QLX_BRNG_SFMT19937);
  compare_jump("MRG32K3A", QLX_BRNG_MRG32K3A);
  compare_jump("PHILOX4X32X10", QLX_BRNG_PHILOX4X32X10);
});

}  // namespace
}  // namespace zeb::bench
