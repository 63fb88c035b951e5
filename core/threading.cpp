// The stand-in core's threading table, on threads of its own, as many as OpenMP's count.
//
// A loop hands out its items as OpenMP's schedules would among a team of that many members, and
// each member's items are one share. The caller and the helpers that it keeps from one loop to the
// next, and hands on to a later caller as it ends, take the shares, each its own member's first, so
// that a helper that other work keeps off its processor holds up nothing: the others take its
// share, and it may find none left. A thread that waits, for work or for the shares that others
// have taken, spins for a moment and then gives its processor to what other work has there, until
// it sleeps. A loop within a loop runs on its caller alone, as a team of one.
#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "zeb/core.h"

namespace {

int64_t max_threads() { return omp_get_max_threads(); }

// Whether the thread runs a share of a loop.
thread_local bool in_a_loop = false;

// The members of a loop's team: a loop within a loop has one.
int team_size(int64_t count, int64_t threads) {
  if (in_a_loop) return 1;
  const int64_t wanted = std::min(count, threads ? threads : max_threads());
  return static_cast<int>(std::clamp<int64_t>(wanted, 1, 0xffff));
}

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A count that threads may wait on until it changes. A waiter spins for a moment, then yields its
// processor to any other thread that has work there, and sleeps only once the count has stayed the
// same for a millisecond: a sleeping thread may take a tenth of a millisecond to wake.
class Count {
 public:
  int value() const { return value_.load(); }

  // The count after the step.
  int add(int step) {
    const int now = value_ += step;
    if (sleepers_.load() > 0) {
      const std::lock_guard lock(mutex_);
      changed_.notify_all();
    }
    return now;
  }

  void await_change(int old) {
    constexpr std::chrono::microseconds kSpin(50), kAwake(1000);
    const auto start = std::chrono::steady_clock::now();
    for (int turn = 1; value_.load() == old; ++turn) {
      pause();
      if (turn % 64 == 0 && std::chrono::steady_clock::now() > start + kSpin) break;
    }
    while (value_.load() == old && std::chrono::steady_clock::now() < start + kAwake)
      std::this_thread::yield();
    std::unique_lock lock(mutex_);
    ++sleepers_;
    changed_.wait(lock, [&] { return value_.load() != old; });
    --sleepers_;
  }

 private:
  std::atomic<int> value_ = 0, sleepers_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// One loop: share(member) for each member of its team. Each thread takes the share of its own
// member first, as the same thread did in the loops before, whose data its caches may hold; then
// any share that no thread has taken.
class Loop {
 public:
  Loop(const std::function<void(int)>& share, int members)
      : share_(share), members_(members), taken_((members + 63) / 64) {}

  int members() const { return members_; }
  Count& members_done() { return members_done_; }

  void take_shares(int own) {
    if (own < members_ && take(own)) run(own);
    for (int member = 0; member < members_; ++member) {
      if (take(member)) run(member);
    }
  }

 private:
  bool take(int member) {
    const uint64_t bit = uint64_t{1} << member % 64;
    return !(taken_[member / 64].fetch_or(bit) & bit);
  }

  void run(int member) {
    share_(member);
    members_done_.add(1);
  }

  const std::function<void(int)>& share_;
  int members_;
  std::vector<std::atomic<uint64_t>> taken_;
  Count members_done_;
};

// A calling thread's helpers, started as its loops need them. A helper takes part in the current
// loop only while it is counted inside, and the caller ends a loop only when none is.
//
// No helper ends. As its caller ends, the team goes to the next thread that calls without one, its
// helpers asleep until then. Helpers that ended with their caller would still be ending when a
// process that had just joined that caller ended, and a thread cut off in its end can leave the
// system's locks held (under Wine the end of the process then crashes or hangs, now and then). Nor
// can the caller's end wait for them: on Windows the system holds its loader's lock there, which
// each of them needs to end.
class Team {
 public:
  // The calling thread's; it goes back to the idle teams as the thread ends. Where the compiler
  // emulates variables of the thread's own (MinGW), a thread's storage for them is given back
  // before their destructors run, so there the team is found through a key of the thread's own
  // storage, whose destructor is handed it, and is null where that storage has no room for it.
  // Elsewhere it is such a variable: every copy of the C library that a process loads apart, as
  // dlmopen does, numbers its keys alike and keeps their values in the same places of a thread's
  // storage, so that a key of ours would read and overwrite those of another copy's key.
#ifdef _WIN32
  static Team* of_this_thread() {
    static pthread_key_t key;
    static const bool have_key = pthread_key_create(&key, retire) == 0;
    if (!have_key) return nullptr;
    if (void* team = pthread_getspecific(key)) return static_cast<Team*>(team);
    Team* team = idle_or_new();
    if (pthread_setspecific(key, team) == 0) return team;
    retire(team);
    return nullptr;
  }
#else
  static Team* of_this_thread() {
    struct Held {
      Team* team = nullptr;
      ~Held() {
        if (team) retire(team);
      }
    };
    static thread_local Held held;
    if (!held.team) held.team = idle_or_new();
    return held.team;
  }
#endif

  void run(Loop& loop) {
    for (; helpers_ < loop.members() - 1; ++helpers_)
      std::thread(help, this, helpers_ + 1).detach();
    current_ = &loop;
    loops_.add(1);
    loop.take_shares(0);
    for (int done; (done = loop.members_done().value()) < loop.members();)
      loop.members_done().await_change(done);
    current_ = nullptr;
    for (int inside; (inside = inside_.value()) != 0;) inside_.await_change(inside);
  }

 private:
  static void help(Team* team, int own) {
    in_a_loop = true;
    for (int seen = 0;;) {
      team->loops_.await_change(seen);
      seen = team->loops_.value();
      team->inside_.add(1);
      if (Loop* loop = team->current_.load()) loop->take_shares(own);
      team->inside_.add(-1);
    }
  }

  // The teams of callers that have ended.
  static inline std::mutex idle_lock;
  static inline Team* idle = nullptr;

  static Team* idle_or_new() {
    {
      const std::lock_guard lock(idle_lock);
      if (Team* team = idle) {
        idle = team->next_idle_;
        return team;
      }
    }
    return new Team;
  }

  static void retire(void* team) {
    const std::lock_guard lock(idle_lock);
    static_cast<Team*>(team)->next_idle_ = idle;
    idle = static_cast<Team*>(team);
  }

  Count loops_;  // begun
  std::atomic<Loop*> current_ = nullptr;
  Count inside_;
  int helpers_ = 0;
  Team* next_idle_ = nullptr;
};

// share(member) for each member of a team of `members`.
void in_shares(int members, const std::function<void(int)>& share) {
  Loop loop(share, members);
  Team* team = in_a_loop || members == 1 ? nullptr : Team::of_this_thread();
  if (!team) {
    loop.take_shares(0);
    return;
  }
  in_a_loop = true;
  team->run(loop);
  in_a_loop = false;
}

// OpenMP's static schedule: the member's run of items, the count split in as many runs as there
// are members, the first count % members of them one item longer.
void for_static_share(int64_t count, int members, int member, const auto& item) {
  const int64_t length = count / members, longer = count % members;
  const int64_t first = member * length + std::min<int64_t>(member, longer);
  const int64_t end = first + length + (member < longer ? 1 : 0);
  for (int64_t i = first; i < end; ++i) item(i);
}

void parallel_for(int64_t count, int64_t threads, void* context, ThreadingBody body) {
  const int members = team_size(count, threads);
  in_shares(members, [&](int member) {
    for_static_share(count, members, member,
                     [&](int64_t item) { body(item, member, threads, context); });
  });
}

void parallel_for_dynamic(int64_t count, int64_t threads, void* context, ThreadingBody body) {
  std::atomic<int64_t> next = 0;
  in_shares(team_size(count, threads), [&](int member) {
    for (int64_t item; (item = next.fetch_add(1, std::memory_order_relaxed)) < count;)
      body(item, member, threads, context);
  });
}

// Every thread's call, whatever the size of the team that runs them.
void for_each_thread(int64_t threads, void* context, ThreadingBody body) {
  const int members = team_size(threads, threads);
  in_shares(members, [&](int member) {
    for_static_share(threads, members, member,
                     [&](int64_t thread) { body(thread, thread, threads, context); });
  });
}

void critical(int64_t item, int64_t thread, int64_t threads, void* context, ThreadingBody body) {
  static std::recursive_mutex mutex;
  const std::lock_guard lock(mutex);
  body(item, thread, threads, context);
}

}  // namespace

const ThreadingTable* zeb_core_threading_table() {
  static constexpr ThreadingTable kTable = {parallel_for, parallel_for_dynamic, for_each_thread,
                                            critical, max_threads};
  return &kTable;
}
