// What holds for every row of the table of laws.
#include "laws.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>

#include "simd/environment.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

// Upper ends of cells, from a small sample: fine in the tails and even between them.
Values cell_ends(Values pilot) {
  std::ranges::sort(pilot);
  Values ends;
  for (size_t i = 2; i < pilot.size() / 2; i += std::min(i, pilot.size() / 40)) {
    ends.insert(ends.end(), {pilot[i], pilot[pilot.size() - 1 - i]});
  }
  std::ranges::sort(ends);
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  if (ends.back() == pilot.back()) ends.pop_back();
  return ends;
}

// The probability of a worse chi-square statistic.
double goodness_of_fit(const Law& law, StreamState* stream, size_t n) {
  const Values ends = cell_ends(sample(law.draw, stream, 2000));
  Values counts(ends.size() + 1);
  for (const double x : sample(law.draw, stream, n)) {
    ++counts[std::ranges::lower_bound(ends, x) - ends.begin()];
  }
  double statistic = 0, below = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double through = i < ends.size() ? law.cdf(ends[i]) : 1;
    const double expected = n * (through - std::exchange(below, through));
    statistic += (counts[i] - expected) * (counts[i] - expected) / std::abs(expected);
  }
  return gsl_cdf_chisq_Q(statistic, ends.size());
}

// The generators take turns.
TEST(Laws, FitTheirDistributionFunctions) {
  const i32 generators[] = {QLX_BRNG_MT19937, QLX_BRNG_PHILOX4X32X10, QLX_BRNG_MRG32K3A,
                            QLX_BRNG_MCG59, QLX_BRNG_SFMT19937};
  const char* const requested = std::getenv("ZEB_SAMPLES");
  const size_t n = requested ? std::atoi(requested) : 200'000;
  u32 turn = 0;
  for (const Law& law : laws()) {
    const Stream stream(generators[++turn % std::size(generators)], {2026});
    EXPECT_GT(goodness_of_fit(law, stream, n), 1e-4) << law.name;
  }
}

TEST(Laws, StayInTheirSupportAtTheEndsOfTheUnitInterval) {
  Values numbers = Stream(QLX_BRNG_MT19937).uniform<double>(4001);
  for (double& u : numbers) u = u < 0.2 ? 0 : u > 0.8 ? 1 : (u - 0.2) / 0.6;
  for (const Law& law : laws()) {
    Values values(3000);
    EXPECT_EQ(draw_from_script(law.draw, numbers, values), QLX_OK) << law.name;
    const auto stray = std::ranges::find_if_not(
        values, [&](double x) { return std::isfinite(x) && x >= law.lower && x <= law.upper; });
    EXPECT_TRUE(stray == values.end()) << law.name << " gave " << *stray;
  }
}

i32 own_callback(ArqErrorRecord*) { return 0; }

// Gives the thread unusual settings, and expects to find them again.
class CallersSettings : NonCopyable {
 public:
  CallersSettings() {
    _arqSetErrorCallBack(own_callback);
    _arqSetMode(kMode);
    clear_x87_flags();
    write_x87_control(kX87Control);
    write_mxcsr(kMxcsr);
  }

  ~CallersSettings() {
    const u32 mxcsr = read_mxcsr(), x87_control = read_x87_control();
    write_mxcsr(saved_mxcsr_);
    write_x87_control(saved_x87_control_);
    EXPECT_EQ(mxcsr & ~kAllFlags, kMxcsr & ~kAllFlags);
    EXPECT_TRUE(mxcsr & kUnderflowFlag);
    EXPECT_EQ(x87_control, kX87Control);
    EXPECT_EQ(_arqGetMode(), kMode);
    EXPECT_EQ(_arqClearErrorCallBack(), own_callback);
    _arqSetMode(ARQ_HA | ARQ_ERRMODE_DEFAULT | ARQ_FLUSH_OFF);
  }

 private:
  static constexpr ArqMode kMode = ARQ_LA | ARQ_ERRMODE_ERRNO | ARQ_FLUSH_ON;
  // Invalid operations, divisions by zero and overflows trap, and the underflow flag is set.
  static constexpr u16 kX87Control = 0x272;
  static constexpr u32 kMxcsr = 0x1900 | kUnderflowFlag;

  u32 saved_mxcsr_ = read_mxcsr();
  u16 saved_x87_control_ = read_x87_control();
};

TEST(Laws, PassOnAGeneratorsFailureAndLeaveTheThreadAsItWas) {
  const Values numbers = Stream(QLX_BRNG_MT19937).uniform<double>(1001);
  for (const Law& law : laws()) {
    SCOPED_TRACE(law.name);
    for (const size_t limit : {size_t{0}, size_t{2500}, kPlenty}) {
      const CallersSettings settings;
      Values values(3000);
      EXPECT_EQ(draw_from_script(law.draw, numbers, values, limit),
                limit < kPlenty ? QLX_EMPTY_REFILL : QLX_OK);
    }
  }
}

// The set-ups and carries of all the other laws are on the stream too, and loading drops the
// set-ups.
TEST(Laws, ContinueAlikeOnAStreamAndOnItsImage) {
  const Stream stream(QLX_BRNG_MCG59, {7});
  for (const Law& law : laws()) {
    sample(law.draw, stream, 33);
    sample(law.draw, stream, 0);
    Stream loaded;
    ASSERT_EQ(__qlxLoadStreamM(&loaded.handle, stream.image().data()), QLX_OK) << law.name;
    EXPECT_EQ(sample(law.draw, loaded, 50), sample(law.draw, stream, 50)) << law.name;
  }
}

}  // namespace
}  // namespace zeb::test
