// The core's threading table: which thread index each item gets, in and out of a loop, and callers
// on several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Copies of the core loaded apart, where the C library can load them: not under the sanitizers,
// whose runtime no second copy of the C library takes.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZEB_COPIES_APART 1
#include <dlfcn.h>
#endif

#include "zeb/core.h"

namespace zeb {
namespace {

using Loop = void(int64_t count, int64_t threads, void* context, ThreadingBody body);

// The thread index that each item of a loop was given; -1 for an item that did not run, -2 for
// one that ran twice.
std::vector<int64_t> indices_given(Loop* loop, int64_t count, int64_t threads) {
  std::vector<std::atomic<int64_t>> given(count);
  for (auto& index : given) index = -1;
  loop(count, threads, &given, [](int64_t item, int64_t thread, int64_t, void* context) {
    auto& cell = (*static_cast<std::vector<std::atomic<int64_t>>*>(context))[item];
    int64_t unset = -1;
    if (!cell.compare_exchange_strong(unset, thread)) cell = -2;
  });
  return {given.begin(), given.end()};
}

// OpenMP's static schedule: `threads` runs of items in turn, the first count % threads of them one
// item longer.
std::vector<int64_t> static_schedule(int64_t count, int64_t threads) {
  const int64_t team = std::min(count, threads);
  std::vector<int64_t> indices;
  for (int64_t thread = 0; thread < team; ++thread)
    indices.insert(indices.end(), count / team + (thread < count % team), thread);
  return indices;
}

const ThreadingTable& table() { return *zeb_core_threading_table(); }

struct Case {
  int64_t count, threads;
};
constexpr Case kCases[] = {{1, 8}, {7, 8}, {8, 8}, {10, 4}, {28, 8}, {100, 3}, {1000, 15}};

TEST(ThreadingTable, StaticLoopsDealItemsAsOpenMpsStaticSchedule) {
  for (const auto [count, threads] : kCases) {
    SCOPED_TRACE(testing::Message() << count << " items on " << threads << " threads");
    EXPECT_EQ(indices_given(table().parallel_for, count, threads), static_schedule(count, threads));
  }
}

TEST(ThreadingTable, DynamicLoopsRunEachItemOnceOnAThreadOfTheTeam) {
  for (const auto [count, threads] : kCases) {
    SCOPED_TRACE(testing::Message() << count << " items on " << threads << " threads");
    for (const int64_t index : indices_given(table().parallel_for_dynamic, count, threads)) {
      EXPECT_GE(index, 0);
      EXPECT_LT(index, std::min(count, threads));
    }
  }
}

TEST(ThreadingTable, EachThreadsCallIsMadeOnceWithItsOwnIndex) {
  struct Calls {
    std::atomic<int> made[15] = {};
    std::atomic<bool> own_index = true;
  } calls;
  table().for_each_thread(15, &calls, [](int64_t first, int64_t thread, int64_t, void* context) {
    auto& calls = *static_cast<Calls*>(context);
    calls.own_index = calls.own_index && first == thread;
    ++calls.made[thread];
  });
  EXPECT_TRUE(calls.own_index);
  for (const auto& made : calls.made) EXPECT_EQ(made, 1);
}

// As with OpenMP's nested teams, which have one thread: every item on index 0, in order.
TEST(ThreadingTable, ALoopWithinALoopRunsOnItsCallerAlone) {
  struct Inner {
    std::vector<int64_t> order, indices;
    std::thread::id caller;
    bool on_caller = true;
  };
  std::vector<Inner> inner(4);
  table().for_each_thread(4, &inner, [](int64_t, int64_t thread, int64_t, void* context) {
    Inner& mine = (*static_cast<std::vector<Inner>*>(context))[thread];
    mine.caller = std::this_thread::get_id();
    table().parallel_for(6, 3, &mine, [](int64_t item, int64_t index, int64_t, void* context) {
      Inner& mine = *static_cast<Inner*>(context);
      mine.order.push_back(item);
      mine.indices.push_back(index);
      mine.on_caller = mine.on_caller && std::this_thread::get_id() == mine.caller;
    });
  });
  for (const Inner& loop : inner) {
    EXPECT_EQ(loop.order, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(loop.indices, std::vector<int64_t>(6, 0));
    EXPECT_TRUE(loop.on_caller);
  }
}

// Each caller keeps helpers of its own, and none waits for another's loops.
TEST(ThreadingTable, CallersOnSeveralThreadsAtOnceEachGetTheirOwnLoops) {
  std::vector<std::vector<int64_t>> found(4);
  {
    std::vector<std::jthread> callers;
    for (auto& indices : found) {
      callers.emplace_back([&indices] {
        for (int round = 0; round < 50; ++round)
          indices = indices_given(table().parallel_for, 100, 6);
      });
    }
  }
  for (const auto& indices : found) EXPECT_EQ(indices, static_schedule(100, 6));
}

// Callers that end while others go on: each caller's end hands its helpers on, and spoils nothing
// that the others' loops still use.
TEST(ThreadingTable, CallersThatEndLeaveTheOthersLoopsWhole) {
  for (int round = 0; round < 20; ++round) {
    std::vector<std::vector<int64_t>> found(8);
    {
      std::vector<std::jthread> callers;
      for (auto& indices : found)
        callers.emplace_back([&indices] { indices = indices_given(table().parallel_for, 100, 6); });
    }
    for (const auto& indices : found) EXPECT_EQ(indices, static_schedule(100, 6));
  }
}

#ifdef ZEB_COPIES_APART
// The threads that ran a loop's shares, each share waiting until every member has begun one, so
// that each member's share runs on a thread of its own. The shares run on threads that another copy
// of the C library started, and take nothing of this one's but the thread's own identity: this
// copy takes the process to have one thread, and locks nothing.
std::vector<std::thread::id> threads_of_a_loop(const ThreadingTable& table) {
  constexpr int kMembers = 4;
  struct Shares {
    std::atomic<int> begun = 0;
    std::thread::id threads[kMembers];
  } shares;
  table.for_each_thread(kMembers, &shares, [](int64_t, int64_t member, int64_t, void* context) {
    auto& shares = *static_cast<Shares*>(context);
    ++shares.begun;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shares.begun < kMembers && std::chrono::steady_clock::now() < until) continue;
    shares.threads[member] = std::this_thread::get_id();
  });
  return {std::begin(shares.threads), std::end(shares.threads)};
}

// Each copy of the core that a process loads apart, as dlmopen does, keeps its own helpers for a
// caller, though the copies' C libraries number their keys of a thread's storage alike and keep
// their values in the same places of the thread: two fresh copies would find each other's there.
TEST(ThreadingTable, CopiesOfTheCoreLoadedApartKeepHelpersOfTheirOwn) {
  Dl_info info{};
  ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(&zeb_core_threading_table), &info));
  std::vector<std::thread::id> seen;
  for (int copy = 0; copy < 2; ++copy) {
    void* const core = dlmopen(LM_ID_NEWLM, info.dli_fname, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(core, nullptr) << dlerror();
    const auto table = reinterpret_cast<decltype(&zeb_core_threading_table)>(
        dlsym(core, "zeb_core_threading_table"));
    ASSERT_NE(table, nullptr);
    for (const std::thread::id thread : threads_of_a_loop(*table())) {
      EXPECT_EQ(std::ranges::count(seen, thread), 0);
      if (thread != std::this_thread::get_id()) seen.push_back(thread);
    }
  }
}
#endif

}  // namespace
}  // namespace zeb
