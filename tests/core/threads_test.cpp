// The core starts no thread of its own: not when it is loaded, and not for linear algebra.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/blas.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#endif

namespace zeb {
namespace {

#ifdef _WIN32
// From the system's list of every process's threads. Under Wine, /proc/self would be the server,
// which opens files for its programs, and always has one thread.
int threads_of_this_process() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int threads = 0;
  for (BOOL listed = Thread32First(snapshot, &entry); listed;
       listed = Thread32Next(snapshot, &entry)) {
    threads += entry.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return threads;
}
#else
// Or -1 where the system does not say.
int threads_of_this_process() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}
#endif

// Taken before main, once every library that the program links has been loaded.
const int threads_at_start = threads_of_this_process();

TEST(Threads, NoneIsStartedWhenTheCoreLoads) {
  if (threads_at_start < 0) GTEST_SKIP() << "no count of threads here";
  EXPECT_EQ(threads_at_start, 1);
}

// Each routine at a size where a threaded BLAS shares the work out.
constexpr i64 kOrder = 400;

std::vector<double> filled(i64 count, double value) { return std::vector<double>(count, value); }

// n on the diagonal and ones elsewhere: positive definite.
std::vector<double> positive_definite(i64 n) {
  std::vector<double> a = filled(n * n, 1);
  for (i64 i = 0; i < n; ++i) a[i * n + i] = n;
  return a;
}

void gemm() {
  std::vector<double> a = filled(kOrder * kOrder, 0.5), c = filled(kOrder * kOrder, 0);
  blas::gemm<double>('n', 'n', kOrder, kOrder, kOrder, 1, a.data(), kOrder, a.data(), kOrder, 0,
                     c.data(), kOrder);
}

void syrk() {
  std::vector<double> a = filled(kOrder * kOrder, 0.5), c = filled(kOrder * kOrder, 0);
  blas::syrk<double>('u', 'n', kOrder, kOrder, 1, a.data(), kOrder, 0, c.data(), kOrder);
}

void symm() {
  std::vector<double> a = filled(kOrder * kOrder, 0.5), c = filled(kOrder * kOrder, 0);
  blas::xsymm<double>('l', 'u', kOrder, kOrder, 1, a.data(), kOrder, a.data(), kOrder, 0, c.data(),
                      kOrder);
}

void trmm() {
  std::vector<double> a = filled(kOrder * kOrder, 0.5), b = filled(kOrder * kOrder, 1);
  blas::trmm<double>('l', 'u', 'n', 'n', kOrder, kOrder, 1, a.data(), kOrder, b.data(), kOrder);
}

void gemv() {
  const i64 n = 4 * kOrder;
  std::vector<double> a = filled(n * n, 0.5), x = filled(n, 1), y = filled(n, 0);
  blas::gemv<double>('n', n, n, 1, a.data(), n, x.data(), 1, 0, y.data(), 1);
}

void syr() {
  const i64 n = 4 * kOrder;
  std::vector<double> a = filled(n * n, 0.5), x = filled(n, 1);
  blas::syr<double>('u', n, 1, x.data(), 1, a.data(), n);
}

void potrf_potri_trtri() {
  std::vector<double> a = positive_definite(kOrder);
  lapack::potrf<double>('u', kOrder, a.data(), kOrder);
  std::vector<double> factor = a;
  lapack::potri<double>('u', kOrder, a.data(), kOrder);
  lapack::trtri<double>('u', 'n', kOrder, factor.data(), kOrder);
}

// Through the tridiagonal reduction and its symmetric products with a vector.
void syev() {
  const i64 n = kOrder / 2;
  std::vector<double> a = positive_definite(n), w(n), work(64 * n);
  lapack::syev<double>('v', 'u', n, a.data(), n, w.data(), work.data(), std::ssize(work));
}

void spevd() {
  const i64 n = kOrder / 2;
  std::vector<double> ap = filled(n * (n + 1) / 2, 1), w(n), z(n * n), work(2 * n * n + 6 * n + 1);
  std::vector<i64> iwork(5 * n + 3);
  lapack::spevd<double>('v', 'u', n, ap.data(), w.data(), z.data(), n, work.data(),
                        std::ssize(work), iwork.data(), std::ssize(iwork));
}

using Call = void();

// The threads that a call adds to the process while it runs, counted on the thread that makes it.
int threads_started_by(Call* call) {
  const int before = threads_of_this_process();
  call();
  return threads_of_this_process() - before;
}

// Two callers at once in a team of the core's own threading table.
int threads_started_in_the_cores_team(Call* call) {
  struct Context {
    Call* call;
    std::atomic<int> started = 0;
  } context{call};
  zeb_core_threading_table()->for_each_thread(2, &context, [](i64, i64, i64, void* pointer) {
    auto& context = *static_cast<Context*>(pointer);
    context.started += threads_started_by(context.call);
  });
  return context.started;
}

enum class Caller { kMainThread, kOwnThread, kCoresTeam };

// The exit status is the number of threads that the call started.
[[noreturn]] void exit_with_threads_started(Caller caller, Call* call) {
  int started = 0;
  switch (caller) {
    case Caller::kMainThread: started = threads_started_by(call); break;
    case Caller::kOwnThread: std::thread([&] { started = threads_started_by(call); }).join(); break;
    case Caller::kCoresTeam: started = threads_started_in_the_cores_team(call); break;
  }
  std::_Exit(std::clamp(started, 0, 100));
}

// Sets or, with a null value, removes a variable of this process's environment.
void set_variable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

// Puts a variable back as it was when this was made.
class KeptVariable {
 public:
  explicit KeptVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~KeptVariable() { set_variable(name_, value_ ? value_->c_str() : nullptr); }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// Each call runs in a fresh process, where no earlier team has left OpenMP's workers waiting.
TEST(Threads, LinearAlgebraRunsOnItsCallersThreadWhateverTheEnvironmentSays) {
  if (threads_at_start < 0) GTEST_SKIP() << "no count of threads here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    Call* call;
  } routines[] = {{"gemm", gemm},
                  {"syrk", syrk},
                  {"symm", symm},
                  {"trmm", trmm},
                  {"gemv", gemv},
                  {"syr", syr},
                  {"potrf, potri, trtri", potrf_potri_trtri},
                  {"syev", syev},
                  {"spevd", spevd}};
  const struct {
    const char* name;
    Caller caller;
  } callers[] = {{"the main thread", Caller::kMainThread},
                 {"a thread of the caller's own", Caller::kOwnThread},
                 {"a team of the core's threading table", Caller::kCoresTeam}};
  // The first has neither variable.
  const struct {
    const char *name, *value;
  } environments[] = {
      {"OMP_NUM_THREADS", nullptr}, {"OMP_NUM_THREADS", "4"}, {"OPENBLAS_NUM_THREADS", "4"}};
  const KeptVariable kept[] = {KeptVariable("OMP_NUM_THREADS"),
                               KeptVariable("OPENBLAS_NUM_THREADS")};
  for (const auto& environment : environments) {
    set_variable("OMP_NUM_THREADS", nullptr);
    set_variable("OPENBLAS_NUM_THREADS", nullptr);
    set_variable(environment.name, environment.value);
    for (const auto& routine : routines) {
      for (const auto& caller : callers) {
        SCOPED_TRACE(testing::Message()
                     << routine.name << " from " << caller.name << ", " << environment.name << " "
                     << (environment.value ? environment.value : "unset"));
        EXPECT_EXIT(exit_with_threads_started(caller.caller, routine.call),
                    testing::ExitedWithCode(0), "");
      }
    }
  }
}

// Linear algebra leaves the team that the core's threading table would use as it was.
TEST(Threads, TheCoresTableKeepsItsCountAcrossLinearAlgebra) {
  const ThreadingTable* table = zeb_core_threading_table();
  const i64 threads = table->max_threads();
  gemm();
  syev();
  EXPECT_EQ(table->max_threads(), threads);
  std::thread([&] {
    spevd();
    EXPECT_EQ(table->max_threads(), threads);
  }).join();
}

// A caller's helpers outlive it and serve the next caller: none ends, and none is started anew.
TEST(Threads, TheHelpersOfACallerThatEndedServeTheNext) {
  if (threads_at_start < 0) GTEST_SKIP() << "no count of threads here";
  const auto loop_on_a_thread_of_its_own = [] {
    std::thread([] {
      zeb_core_threading_table()->parallel_for(6, 6, nullptr, [](i64, i64, i64, void*) {});
    }).join();
  };
  loop_on_a_thread_of_its_own();
  const int threads = threads_of_this_process();
  loop_on_a_thread_of_its_own();
  EXPECT_EQ(threads_of_this_process(), threads);
}

}  // namespace
}  // namespace zeb
