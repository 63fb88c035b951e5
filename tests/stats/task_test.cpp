/*
 * Exercises the life of a task handle and the editors that store the caller's pointers in it,
 * without running any computation. The creation test makes a task from each table row and deletes
 * it, then repeats creation while allocations fail. The editor tests work on blank tasks of their
 * own and compare returned statuses and stored addresses, never the values behind them.
 */
#include <algorithm>
#include <cstring>
#include <set>

#include "stats/fixture.h"

namespace zeb::test {
namespace {

TEST(Task, CreationChecksInOrderAndAtTheTasksWidth) {
  // The low 32 bits of 2^32 are all 0, so high is refused as a dimension when wide is 0 and
  // accepted when wide is 7.
  const i64 zero = 0, one = 1, high = i64{1} << 32, layout = kByVariable,
            both = kByVariable | kByObservation;
  const double x = 0;
  // Some rows break several rules at once to pin the order: with data but neither n nor storage,
  // the status is the storage's, not the count's.
  const struct {
    const i64 *p, *n, *storage;
    const double* x;
    u32 wide;
    QlxStatus status;
  } kCases[] = {
      {nullptr, &one, &layout, &x, 0, QLX_SS_BAD_DIMENSION},
      {&zero, nullptr, nullptr, &x, 0, QLX_SS_BAD_DIMENSION},
      {&high, &one, &layout, &x, 0, QLX_SS_BAD_DIMENSION},
      {&high, &high, &layout, &x, 7, QLX_SS_OK},
      {&one, nullptr, nullptr, &x, 0, QLX_SS_NO_STORAGE},
      {&one, nullptr, &both, &x, 0, QLX_SS_BAD_STORAGE},
      {&one, nullptr, &layout, &x, 0, QLX_SS_BAD_COUNT},
      // With data there must be an observation; without, the count is not looked at.
      {&one, &zero, &layout, &x, 0, QLX_SS_BAD_COUNT},
      {&one, &zero, &layout, &x, 1, QLX_SS_BAD_COUNT},
      {&one, &zero, nullptr, nullptr, 0, QLX_SS_OK},
  };
  for (const auto& c : kCases) {
    SSTask* task = nullptr;
    EXPECT_EQ(__qlxdSSNewTask(&task, c.p, c.n, c.storage, c.x, nullptr, nullptr, c.wide), c.status)
        << &c - kCases;
    EXPECT_EQ(__qlxSSDeleteTask(&task), c.status ? QLX_SS_NO_TASK : QLX_SS_OK);
    EXPECT_EQ(task, nullptr);
  }
  EXPECT_EQ(__qlxSSDeleteTask(nullptr), QLX_SS_NO_TASK);

  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] {
    // Left unset on purpose of the check: a failed creation must still write the handle, because
    // the deletion below reads it.
    SSTask* task;
    const QlxStatus status =
        __qlxsSSNewTask(&task, &one, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    __qlxSSDeleteTask(&task);
    return status;
  });
}

// The one pointer of a blank task that is not null.
size_t offset_written(const SSTask& task) {
  const void* words[sizeof task / sizeof(void*)];
  std::memcpy(words, &task, sizeof words);
  EXPECT_EQ(std::ranges::count(words, nullptr), std::ssize(words) - 1);
  // The result counts pointers, not bytes; if every word is null it is the word count.
  return std::ranges::find_if(words, [](const void* word) { return word; }) - words;
}

TEST(Editors, EachIdHasOneEditorAndAFieldOfItsOwn) {
  const double value = 0;
  std::set<size_t> offsets;
  for (i64 id = -1; id <= 80; ++id) {
    SSTask task;
    // Clears padding too, since offset_written() reads every byte.
    std::memset(&task, 0, sizeof task);
    // Both editors get the same task, so the one that refuses the id must leave it untouched.
    const std::multiset<QlxStatus> statuses = {__qlxdSSEditTask(&task, id, &value),
                                               __qlxiSSEditTask(&task, id, &value)};
    const bool known = id >= 1 && id <= 79;
    EXPECT_EQ(statuses,
              (std::multiset<QlxStatus>{QLX_SS_BAD_ID, known ? QLX_SS_OK : QLX_SS_BAD_ID}))
        << id;
    if (known) offsets.insert(offset_written(task));
  }
  EXPECT_EQ(offsets.size(), 79u);
}

TEST(Editors, NullsAreRefusedOrSkipped) {
  SSTask task = {};
  double mean, other, cov;
  EXPECT_EQ(__qlxdSSEditMoments(&task, &mean, nullptr, nullptr, nullptr, nullptr, nullptr, &other),
            0);
  EXPECT_EQ(__qlxdSSEditCovCor(&task, nullptr, &cov, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(__qlxdSSEditTask(&task, 7, nullptr), -4006);
  EXPECT_EQ(__qlxsSSEditTask(&task, 67, nullptr), -4074);
  EXPECT_EQ(__qlxiSSEditTask(&task, 75, nullptr), -4044);
  EXPECT_EQ(task.mean, &mean);
  EXPECT_EQ(task.central4, &other);
  EXPECT_EQ(task.cov, &cov);

  // The missing task is reported ahead of the bad id 0 and the null value.
  EXPECT_EQ(__qlxiSSEditTask(nullptr, 0, nullptr), QLX_SS_NO_TASK);
  EXPECT_EQ(__qlxsSSEditOutDetect(nullptr, nullptr, nullptr, nullptr), QLX_SS_NO_TASK);
}

TEST(Editors, TheRobustMeanComesBeforeTheRobustCovariance) {
  SSTask task = {};
  float mean, cov;
  __qlxsSSEditRCov(&task, nullptr, nullptr, nullptr, &mean, &cov);
  EXPECT_EQ(task.rmean, &mean);
  EXPECT_EQ(task.rcov, &cov);
  // &cov differs from the address already in rmean, so the write shows.
  EXPECT_EQ(__qlxsSSEditTask(&task, 39, &cov), QLX_SS_OK);
  EXPECT_EQ(task.rmean, &cov);
}

}  // namespace
}  // namespace zeb::test
