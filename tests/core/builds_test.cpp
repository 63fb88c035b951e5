// The core's BLAS stays on its callers' threads whichever build of OpenBLAS the process loaded
// before it: numpy, for one, brings the build on OpenMP's threads or the one on its own.
#include <gtest/gtest.h>

#ifdef ZEB_OPENBLAS_THREADED
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/blas.h"

namespace zeb {
namespace {

// Large enough that a threaded BLAS shares each call out.
constexpr i64 kOrder = 500, kCalls = 40;

double seconds_on(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return double(time.tv_sec) + 1e-9 * double(time.tv_nsec);
}

// From inside a team the module calls the internal forms; from the calling thread the standard
// ones.
template <bool kInTeam>
bool products_are_right() {
  const std::vector<double> a(kOrder * kOrder, 0.5);
  std::vector<double> c(kOrder * kOrder);
  for (i64 call = 0; call < kCalls; ++call) {
    const auto syrk = kInTeam ? blas::xsyrk<double> : blas::syrk<double>;
    syrk('u', 'n', kOrder, kOrder, 1, a.data(), kOrder, 0, c.data(), kOrder);
  }
  return c[(kOrder - 1) * kOrder] == 0.25 * kOrder;
}

// The processor time that the callers spent in their calls, and that the rest of the process did
// meanwhile.
struct Spent {
  double callers = 0, others = 0;
};

Spent spent_on_the_calling_thread() {
  const double process = seconds_on(CLOCK_PROCESS_CPUTIME_ID);
  const double own = seconds_on(CLOCK_THREAD_CPUTIME_ID);
  if (!products_are_right<false>()) std::_Exit(2);
  const double callers = seconds_on(CLOCK_THREAD_CPUTIME_ID) - own;
  return {callers, seconds_on(CLOCK_PROCESS_CPUTIME_ID) - process - callers};
}

// Each member of the team reads its own clock as it starts; after the team, the rest of the
// process is what its members' clocks do not hold, so that their waits at the team's end, however
// long a busy machine makes them, count as theirs.
Spent spent_in_the_cores_team(i64 threads) {
  struct Member {
    clockid_t clock{};
    double start = 0, in_calls = 0;
  };
  std::vector<Member> members(threads);
  const double process = seconds_on(CLOCK_PROCESS_CPUTIME_ID);
  zeb_core_threading_table()->for_each_thread(
      threads, &members, [](i64, i64 thread, i64, void* team) {
        Member& member = (*static_cast<std::vector<Member>*>(team))[thread];
        pthread_getcpuclockid(pthread_self(), &member.clock);
        member.start = seconds_on(member.clock);
        if (!products_are_right<true>()) std::_Exit(2);
        member.in_calls = seconds_on(member.clock) - member.start;
      });
  // The process first, so that a member still waiting adds to its own clock and not to the rest.
  const double spent = seconds_on(CLOCK_PROCESS_CPUTIME_ID) - process;
  Spent result;
  double members_spent = 0;
  for (const Member& member : members) {
    result.callers += member.in_calls;
    members_spent += seconds_on(member.clock) - member.start;
  }
  result.others = spent - members_spent;
  return result;
}

// What the process loaded before the core's first call; the last, the build on its own threads
// loaded before the core itself, as where Python imports numpy before the module.
enum class First {
  kNothing,
  kThreadedForAll,
  kThreadedAsPythonLoadsIt,
  kOpenMpForAll,
  kThreadedBeforeTheCore
};

// Exits with 0 where the rest of the process spent under a tenth of the callers' time; where BLAS
// shared the work out, its threads took most of it.
[[noreturn]] void exit_with_where_blas_ran(First first) {
  if (first == First::kThreadedBeforeTheCore) {
    if (!dlopen(ZEB_OPENBLAS_THREADED, RTLD_NOW | RTLD_NOLOAD)) std::_Exit(3);
  } else if (first != First::kNothing) {
    const char* build = first == First::kOpenMpForAll ? ZEB_OPENBLAS_OPENMP : ZEB_OPENBLAS_THREADED;
    const int scope = first == First::kThreadedAsPythonLoadsIt ? RTLD_LOCAL : RTLD_GLOBAL;
    if (!dlopen(build, RTLD_NOW | scope)) std::_Exit(3);
  }
  // The build on its own threads starts them as it loads, and they spin a while.
  if (first != First::kNothing) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bool alone = true;
  for (const Spent spent : {spent_on_the_calling_thread(), spent_in_the_cores_team(4)}) {
    std::fprintf(stderr, "callers %.3f s, others %.3f s\n", spent.callers, spent.others);
    alone = alone && spent.others < 0.1 * spent.callers;
  }
  std::_Exit(alone ? 0 : 1);
}

TEST(Builds, LinearAlgebraStaysOnItsCallersThreadsWhicheverOpenBlasCameFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    First first;
  } cases[] = {
      {"nothing", First::kNothing},
      {"the build on its own threads, for all to see", First::kThreadedForAll},
      {"the build on its own threads, as Python loads it", First::kThreadedAsPythonLoadsIt},
      {"the build on OpenMP, for all to see", First::kOpenMpForAll},
      {"the build on its own threads, before the core", First::kThreadedBeforeTheCore}};
  for (const auto& [name, first] : cases) {
    SCOPED_TRACE(testing::Message() << "loaded first: " << name);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The core's own build must then bind to itself first, which the sanitizers do not allow, nor
    // a library loaded before their own.
    if (first == First::kThreadedForAll || first == First::kThreadedBeforeTheCore) continue;
#endif
    // The process that runs the case starts afresh, and loads what LD_PRELOAD names first.
    const bool preloaded = first == First::kThreadedBeforeTheCore;
    if (preloaded) setenv("LD_PRELOAD", ZEB_OPENBLAS_THREADED, 1);
    EXPECT_EXIT(exit_with_where_blas_ran(first), testing::ExitedWithCode(0), "");
    if (preloaded) unsetenv("LD_PRELOAD");
  }
}

}  // namespace
}  // namespace zeb
#endif
