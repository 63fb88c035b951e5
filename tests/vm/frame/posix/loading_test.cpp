// Leaks show when these run under AddressSanitizer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <random>
#include <semaphore>
#include <thread>
#include <vector>

#include "zeb/vm.h"

#define EXPORT(module, name) reinterpret_cast<decltype(&name)>(dlsym(module, #name))

namespace {

void* open_module() {
  void* module = dlopen(MODULE_PATH, RTLD_NOW);
  EXPECT_NE(module, nullptr) << dlerror();
  return module;
}

TEST(Loading, CostsLieBehindTheKernelsAndTwoNamesAreOneEntry) {
  void* module = open_module();
  const float* costs = *EXPORT(module, zeb_arq_kernel_dAddI_ctab);
  EXPECT_EQ(static_cast<const void*>(costs), *EXPORT(module, zeb_arq_kernel_dAddI_ttab) + 3);
  EXPECT_EQ(std::vector(costs, costs + 4), (std::vector{1.62f, 1.62f, 1.62f, 0.0f}));
  EXPECT_EQ(EXPORT(module, _arqdAdd), EXPORT(module, _arqdAdd_HA));
  dlclose(module);
}

TEST(Loading, ThreadsMayOutliveTheModule) {
  for (int round = 0; round < 2; ++round) {
    void* module = open_module();
    const auto set_status = EXPORT(module, _arqSetErrStatus);
    EXPECT_EQ(set_status(5), 0);
    std::thread([&] { set_status(6); }).join();

    constexpr int kThreads = 4;
    std::latch used(kThreads), unloaded(1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        EXPECT_EQ(set_status(7), 0);
        used.count_down();
        unloaded.wait();
      });
    }
    used.wait();
    dlclose(module);
    EXPECT_EQ(dlopen(MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is still loaded";
    unloaded.count_down();
  }
}

// A thread that lives on through an unload, and did not load the module, finds a new record at the
// next load.
TEST(Loading, ALoadGivesEveryThreadANewRecord) {
  void* module = nullptr;
  std::binary_semaphore ask(0), answered(0);
  ArqStatus before = -1;
  std::jthread other([&] {
    for (int round = 0; round < 2; ++round) {
      ask.acquire();
      before = EXPORT(module, _arqSetErrStatus)(7);
      answered.release();
    }
  });
  for (int round = 0; round < 2; ++round) {
    module = open_module();
    ask.release();
    answered.acquire();
    EXPECT_EQ(before, 0) << "round " << round;
    dlclose(module);
  }
}

// Each cycle loads the module as a plug-in is loaded, starts threads that each compute one element
// and return, and unloads the module as they end, after a pause of up to 10 microseconds that moves
// the unload over their ends. A thread that has not ended 5 seconds later ends the process.
[[noreturn]] void unload_while_threads_end(int cycles) {
  constexpr int kThreads = 4;
  std::minstd_rand random(66);
  std::uniform_int_distribution<int> pause_in_nanoseconds(0, 10'000);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    void* module = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      std::fprintf(stderr, "cycle %d: %s\n", cycle, dlerror());
      _exit(2);
    }
    struct Shared {
      decltype(&_arqdExp) exp;
      std::atomic<int> called = 0;
    } shared{EXPORT(module, _arqdExp)};
    const auto compute_and_end = [](void* context) -> void* {
      Shared& shared = *static_cast<Shared*>(context);
      const double a = 0.5;
      double r;
      shared.exp(1, &a, &r);
      ++shared.called;
      return nullptr;
    };
    pthread_t threads[kThreads];
    for (pthread_t& thread : threads) pthread_create(&thread, nullptr, compute_and_end, &shared);
    // Not a wait: a thread woken from one would come too late to meet the others' ends.
    while (shared.called < kThreads) std::this_thread::yield();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(pause_in_nanoseconds(random));
    while (std::chrono::steady_clock::now() < until) continue;
    dlclose(module);

    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 5;
    for (const pthread_t thread : threads) {
      if (pthread_timedjoin_np(thread, nullptr, &deadline) != 0) {
        std::fprintf(stderr, "cycle %d: a thread has not ended\n", cycle);
        _exit(1);
      }
    }
  }
  _exit(0);
}

// The address sanitizer keeps more than 10 MB of each load of its build of the module until the
// process ends.
#ifdef __SANITIZE_ADDRESS__
constexpr int kUnloadCycles = 100;
#else
constexpr int kUnloadCycles = 4000;
#endif

// In a process of its own, so that a crash fails this test alone.
TEST(Loading, ThreadsMayEndWhileTheModuleIsUnloaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(unload_while_threads_end(kUnloadCycles), testing::ExitedWithCode(0), "");
}

// A thread's record is a variable of its own, which no key of the system finds: a key's destructor,
// code of the module, might run at a thread's end after the module has gone.
TEST(Loading, AThreadsRecordNeedsNoKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto without_keys = [] {
    dlclose(open_module());  // the core stays, with whatever keys its libraries need
    for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;) continue;
    _exit(EXPORT(open_module(), _arqGetMode)() == (ARQ_HA | ARQ_ERRMODE_DEFAULT) ? 0 : 1);
  };
  EXPECT_EXIT(without_keys(), testing::ExitedWithCode(0), "");
}

}  // namespace
