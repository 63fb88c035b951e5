// Making, editing and querying tasks.
#include <thread>
#include <tuple>

#include "fit/fixture.h"

namespace zeb::test {
namespace {

const double kX[] = {0, 1, 2, 4};
// Serves mostly as a source of addresses to compare, and where a spline is built, as room for its
// coefficients.
double storage[64];

// Reads into 64 bits, so it suits tasks made with FIT_INT64. A result of -1 means that the query
// succeeded without writing anything.
i64 query(const DFTask* task, DFAttribute id) {
  i64 value = -1;
  EXPECT_EQ(zeb_df_kernel_iQueryVal(task, id, &value), FIT_OK);
  return value;
}

double* row(const DFTask* task, DFAttribute id, i64 index) {
  // Starts at an address that no test expects, so that a null row can be told from an output left
  // unwritten.
  double* found = storage + 63;
  EXPECT_EQ(zeb_df_kernel_dQueryIdxPtr(task, id, index, &found), FIT_OK);
  return found;
}

TEST(Task, CreationReportsTheFirstBadArgument) {
  DFTask* task = nullptr;
  const auto create = [&](i64 nx, const double* x, i64 xhint, i64 ny, const double* y, i64 yhint,
                          u32 flags = FIT_INT32) {
    return zeb_df_kernel_dNewTask1D(&task, nx, x, xhint, ny, y, yhint, flags);
  };
  // Each call mends what the one before was refused for and leaves the later arguments bad, so the
  // statuses show the order of the checks: points, partition, its hint, functions, values, their
  // hint and last the flags.
  EXPECT_EQ(create(1, nullptr, 3, -1, nullptr, 64), FIT_TOO_FEW_POINTS);
  EXPECT_EQ(create(4, nullptr, 3, -1, nullptr, 64), FIT_NO_PARTITION);
  EXPECT_EQ(create(4, kX, 3, -1, nullptr, 64), FIT_BAD_PARTITION_HINT);
  EXPECT_EQ(create(4, kX, 0, -1, nullptr, 64), FIT_BAD_FUNCTION_COUNT);
  EXPECT_EQ(create(4, kX, 0, 1, nullptr, 64), FIT_NO_VALUES);
  // Values without a function are refused, though a count of 0 with no values makes a task
  // elsewhere in these tests.
  EXPECT_EQ(create(4, kX, 0, 0, storage, 64), FIT_BAD_FUNCTION_COUNT);
  EXPECT_EQ(create(4, kX, 0, 1, storage, 64, 2), FIT_BAD_VALUE_HINT);
  // Any other word would be taken for 64-bit integers.
  for (const u32 flags : {2u, 3u, 0x100u, 0xFFFFFFFFu}) {
    EXPECT_EQ(create(4, kX, 0, 1, storage, 0, flags), FIT_BAD_CHECK_FLAG) << flags;
  }
  // None of the refused calls left a task behind, so there is nothing to delete.
  EXPECT_EQ(zeb_df_kernel_DeleteTask(&task), FIT_NO_TASK);
}

TEST(Task, FailedAllocationsLeaveSomethingToDelete) {
  expect_clean_allocation_failures(FIT_NO_MEMORY, [] {
    DFTask* task = nullptr;
    DFStatus status = zeb_df_kernel_dNewTask1D(&task, 4, kX, FIT_GENERAL, 2, storage, 0, FIT_INT32);
    // Each step runs only if the ones before succeeded, so the status returned is that of the
    // first failure.
    if (!status)
      status = zeb_df_kernel_dEditPPSpline1D(task, 2, 0, 0, nullptr, 0, nullptr, storage, 0);
    if (!status) status = zeb_df_kernel_dEditPtr(task, FIT_ATTR_Y, storage);
    if (!status) status = zeb_df_kernel_dEditPtr(task, FIT_ATTR_COEFFICIENTS, storage);
    if (!status) status = zeb_df_kernel_iEditVal(task, FIT_ATTR_X_HINT, FIT_GENERAL);
    // Runs whatever the status, since a creation that ran out of memory can still leave a task to
    // be freed. Deleting also sets the pointer to null.
    zeb_df_kernel_DeleteTask(&task);
    EXPECT_EQ(task, nullptr);
    return status;
  });
}

TEST(Task, HalfMadeTaskIgnoresEditsAndQueries) {
  DFTask* task = nullptr;
  // Creation fails at its second allocation, when the task itself already exists, as the
  // successful deletion below shows.
  zeb_core_fail_allocation(2);
  ASSERT_EQ(zeb_df_kernel_dNewTask1D(&task, 4, kX, 0, 2, storage, 0, FIT_INT64), FIT_NO_MEMORY);
  // On a complete task a count of 0 and a null partition are both refused. Here the edits report
  // success and change nothing, and the query succeeds without writing, so the -1 that query()
  // starts from comes back.
  EXPECT_EQ(zeb_df_kernel_iEditVal(task, FIT_ATTR_NX, 0), FIT_OK);
  EXPECT_EQ(zeb_df_kernel_dEditPtr(task, FIT_ATTR_X, nullptr), FIT_OK);
  EXPECT_EQ(query(task, FIT_ATTR_NX), -1);
  EXPECT_EQ(zeb_df_kernel_DeleteTask(&task), FIT_OK);
}

TEST(Task, IntegerAttributes) {
  const OwnedTask<double> task(4, kX, FIT_NO_HINT, 2, storage, FIT_NO_HINT, FIT_INT64);
  const struct {
    DFAttribute id;
    i64 good, bad;
    DFStatus refusal;
  } cases[] = {{FIT_ATTR_NX, 3, 1, FIT_TOO_FEW_POINTS},
               {FIT_ATTR_X_HINT, 2, 3, FIT_BAD_PARTITION_HINT},
               {FIT_ATTR_NY, 5, 0, FIT_BAD_FUNCTION_COUNT},
               {FIT_ATTR_Y_HINT, 32, 64, FIT_BAD_VALUE_HINT},
               {FIT_ATTR_ORDER, 7, -1, FIT_BAD_ORDER},
               {FIT_ATTR_TYPE, 9, FIT_TYPE_LOOKUP, FIT_BAD_TYPE},
               {FIT_ATTR_IC_TYPE, 24, 3, FIT_BAD_IC_TYPE},
               {FIT_ATTR_BC_TYPE, 1000, -1, FIT_BAD_BC_TYPE},
               {FIT_ATTR_COEFFICIENT_HINT, 128, 1, FIT_BAD_COEFFICIENT_HINT},
               {FIT_ATTR_CHECK_FLAG, 1, 2, FIT_BAD_CHECK_FLAG}};
  // The good value goes in first and the bad one after it, so the loop below also proves that a
  // refused edit leaves the stored value alone.
  for (const auto& [id, good, bad, refusal] : cases) {
    EXPECT_EQ(zeb_df_kernel_iEditVal(task, id, good), FIT_OK) << id;
    EXPECT_EQ(zeb_df_kernel_iEditVal(task, id, bad), refusal) << id;
  }
  for (const auto& attribute : cases) EXPECT_EQ(query(task, attribute.id), attribute.good);
  EXPECT_EQ(zeb_df_kernel_iEditVal(task, 13, 1), FIT_BAD_ATTRIBUTE);
  // Both the task and the output are null, and the task is the one reported.
  EXPECT_EQ(zeb_df_kernel_iQueryVal(nullptr, FIT_ATTR_NX, nullptr), FIT_NO_TASK);

  // A 32-bit task must write four bytes only. The second element is there to catch a write of
  // eight.
  i32 narrow[] = {-1, -1};
  zeb_df_kernel_iQueryVal(OwnedTask<double>(4, kX, FIT_NO_HINT), FIT_ATTR_NX, narrow);
  EXPECT_EQ(narrow[0], 4);
  EXPECT_EQ(narrow[1], -1);
}

// The queries alone look for their output. A search, interpolation or integration writes its
// results unlooked-for, so a null array of them ends the process: held on Linux, not in the DLL's
// tests under Wine.
TEST(Task, OnlyTheQueriesGiveNoOutput) {
  const OwnedTask<double> task(4, kX, FIT_NO_HINT, 1, storage);
  const float x[] = {0, 1, 2, 4};
  const OwnedTask<float> narrow(4, x, FIT_NO_HINT, 1, x);
  EXPECT_EQ(zeb_df_kernel_iQueryVal(task, FIT_ATTR_NX, nullptr), FIT_NO_OUTPUT);
  EXPECT_EQ(zeb_df_kernel_dQueryPtr(task, FIT_ATTR_X, nullptr), FIT_NO_OUTPUT);
  EXPECT_EQ(zeb_df_kernel_sQueryPtr(narrow, FIT_ATTR_X, nullptr), FIT_NO_OUTPUT);
  EXPECT_EQ(zeb_df_kernel_dQueryIdxPtr(task, FIT_ATTR_Y, 0, nullptr), FIT_NO_OUTPUT);
  EXPECT_EQ(zeb_df_kernel_sQueryIdxPtr(narrow, FIT_ATTR_Y, 0, nullptr), FIT_NO_OUTPUT);
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
  // In this style the child process starts the test program afresh instead of going on from a
  // fork, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Three pieces of two coefficients each.
  double coefficients[6];
  task.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, coefficients);
  // The spline is built first so that the null array of results is the one thing wanting in the
  // calls below.
  ASSERT_EQ(zeb_df_kernel_dDFLinearSpline1D(task, 0, nullptr, threads(1)), FIT_OK);
  const double site = 0.5;
  // The empty pattern matches whatever the dying process prints.
  EXPECT_DEATH(zeb_df_kernel_dDFSearch1D(task, 0, 1, &site, FIT_NO_HINT, nullptr, nullptr, nullptr,
                                         nullptr, threads(1)),
               "");
  EXPECT_DEATH(zeb_df_kernel_dDFInterpolate1D(task, FIT_VALUES, 0, 1, &site, FIT_NO_HINT, 0,
                                              nullptr, nullptr, nullptr, FIT_NO_HINT, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, threads(1)),
               "");
  EXPECT_DEATH(
      zeb_df_kernel_dDFIntegrate1D(task, 0, 1, &site, FIT_NO_HINT, &site, FIT_NO_HINT, nullptr,
                                   nullptr, nullptr, FIT_NO_HINT, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, threads(1)),
      "");
#endif
}

// Cells of a uniform partition are computed: its two ends make a task of any nx.
TEST(Task, ThirtyTwoBitCellsCountAtMost2To31Minus1Points) {
  // The cell right of the partition has the number nx, so nx itself has to fit in 32 bits, and
  // 2^31 - 1 is the largest that does.
  constexpr i64 kLargest = 0x7FFFFFFF;
  const double ends[] = {0, 1}, sites[] = {1, 2};
  // The second argument sets both the type of the cells and the value they hold before the search.
  const auto cells = [&](const DFTask* task, auto none) {
    decltype(none) found[] = {none, none};
    EXPECT_EQ(zeb_df_kernel_dDFSearch1D(task, 0, 2, sites, FIT_NO_HINT, nullptr, found, nullptr,
                                        nullptr, threads(1)),
              FIT_OK);
    return std::pair<i64, i64>(found[0], found[1]);
  };
  const OwnedTask<double> narrow(kLargest, ends, FIT_UNIFORM);
  EXPECT_EQ(cells(narrow, i32{-1}), std::pair(kLargest - 1, kLargest));
  // The last of these, cut to 32 bits, would pass for 10 points. Creation refuses all three and
  // leaves the pointer null, and an edit refuses them and keeps the old count.
  for (const i64 nx : {kLargest + 1, kLargest + 11, (i64{1} << 32) + 10}) {
    DFTask* task = nullptr;
    EXPECT_EQ(zeb_df_kernel_dNewTask1D(&task, nx, ends, FIT_UNIFORM, 0, nullptr, 0, FIT_INT32),
              FIT_BAD_CHECK_FLAG);
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(zeb_df_kernel_iEditVal(narrow, FIT_ATTR_NX, nx), FIT_BAD_CHECK_FLAG);
    i32 answer = -1;
    EXPECT_EQ(zeb_df_kernel_iQueryVal(narrow, FIT_ATTR_NX, &answer), FIT_OK);
    EXPECT_EQ(answer, kLargest);

    const OwnedTask<double> wide(nx, ends, FIT_UNIFORM, 0, nullptr, FIT_NO_HINT, FIT_INT64);
    EXPECT_EQ(cells(wide, i64{-1}), std::pair(nx - 1, nx));
    EXPECT_EQ(zeb_df_kernel_iEditVal(wide, FIT_ATTR_NX, nx + 1), FIT_OK);
    EXPECT_EQ(query(wide, FIT_ATTR_NX), nx + 1);
  }
}

TEST(Task, ArrayAttributes) {
  const OwnedTask<double> task(4, kX, FIT_NO_HINT, 2, storage);
  const std::pair<DFAttribute, DFStatus> cases[] = {{FIT_ATTR_X, FIT_NO_PARTITION},
                                                    {FIT_ATTR_Y, FIT_NO_VALUES},
                                                    {FIT_ATTR_IC_VALUES, FIT_BAD_IC_VALUES},
                                                    {FIT_ATTR_BC_VALUES, FIT_NO_BC_VALUES},
                                                    {FIT_ATTR_COEFFICIENTS, FIT_NO_COEFFICIENTS}};
  // Every attribute gets an address of its own, so one stored in the wrong place would show. The
  // null that follows is refused and must not replace it.
  for (const auto& [id, refusal] : cases) {
    double* found = nullptr;
    EXPECT_EQ(zeb_df_kernel_dEditPtr(task, id, storage + id), FIT_OK);
    EXPECT_EQ(zeb_df_kernel_dEditPtr(task, id, nullptr), refusal);
    EXPECT_EQ(zeb_df_kernel_dQueryPtr(task, id, &found), FIT_OK);
    EXPECT_EQ(found, storage + id);
  }
  EXPECT_EQ(zeb_df_kernel_dEditPtr(task, 9, storage), FIT_BAD_ATTRIBUTE);
}

TEST(Task, RowsFollowTheLayout) {
  const OwnedTask<double> task(4, kX, FIT_NO_HINT, 3, storage);
  // Three functions on four points: row 2 of the values starts at 2 * 4 = 8.
  EXPECT_EQ(row(task, FIT_ATTR_Y, 2), storage + 8);
  task.describe(FIT_ORDER_QUADRATIC, FIT_TYPE_DEFAULT, storage);
  // A quadratic piece has 3 coefficients and there are 3 pieces, so a row is 9 long and row 2
  // starts at 18.
  EXPECT_EQ(row(task, FIT_ATTR_COEFFICIENTS, 2), storage + 18);
  task.describe(FIT_ORDER_QUADRATIC, FIT_TYPE_KNOTS, storage);
  // With knots of its own the spline has one piece more, so a row is 4 * 3 = 12 long and row 2
  // starts at 24.
  EXPECT_EQ(row(task, FIT_ATTR_COEFFICIENTS, 2), storage + 24);
  task.describe(FIT_ORDER_QUADRATIC, FIT_TYPE_KNOTS, storage, FIT_SEPARATE_ROWS);
  // Separate rows have no common stride. Each is known only once it has been given, so row 2 is
  // still null.
  EXPECT_EQ(zeb_df_kernel_dEditIdxPtr(task, FIT_ATTR_COEFFICIENTS, 1, storage + 5), FIT_OK);
  EXPECT_EQ(row(task, FIT_ATTR_COEFFICIENTS, 1), storage + 5);
  EXPECT_EQ(row(task, FIT_ATTR_COEFFICIENTS, 2), nullptr);
}

TEST(Task, RowsThatDoNotExist) {
  // One task has no functions at all, the other has two functions but no coefficients, and the two
  // are refused with different statuses.
  const OwnedTask<double> empty(4, kX, FIT_NO_HINT), task(4, kX, FIT_NO_HINT, 2, storage);
  double* found;
  EXPECT_EQ(zeb_df_kernel_dQueryPtr(empty, FIT_ATTR_Y, &found), FIT_NO_VALUES);
  EXPECT_EQ(zeb_df_kernel_dEditPtr(empty, FIT_ATTR_Y, storage), FIT_BAD_FUNCTION_COUNT);
  EXPECT_EQ(zeb_df_kernel_dEditPtr(empty, FIT_ATTR_COEFFICIENTS, storage), FIT_BAD_FUNCTION_COUNT);
  EXPECT_EQ(zeb_df_kernel_dQueryIdxPtr(task, FIT_ATTR_COEFFICIENTS, 1, &found),
            FIT_NO_COEFFICIENTS);
  EXPECT_EQ(zeb_df_kernel_dEditIdxPtr(task, FIT_ATTR_COEFFICIENTS, 1, storage),
            FIT_NO_COEFFICIENTS);
  // Attribute and index are both wrong here. The query reports the index, while the edit on the
  // next line reports the attribute.
  EXPECT_EQ(zeb_df_kernel_dQueryIdxPtr(task, 9, 2, &found), FIT_BAD_ROW_INDEX);
  EXPECT_EQ(zeb_df_kernel_dEditIdxPtr(task, 9, 2, storage), FIT_BAD_ATTRIBUTE);

  // Raising the count alone adds no rows: the two known from creation stay the limit, and index 2
  // is refused even though it is below 100.
  zeb_df_kernel_iEditVal(task, FIT_ATTR_NY, 100);
  EXPECT_EQ(zeb_df_kernel_dEditIdxPtr(task, FIT_ATTR_Y, 2, storage), FIT_BAD_ROW_INDEX);
  EXPECT_EQ(zeb_df_kernel_dQueryIdxPtr(task, FIT_ATTR_Y, 2, &found), FIT_BAD_ROW_INDEX);
  // Values stored point by point have no row per function that could be replaced.
  zeb_df_kernel_iEditVal(task, FIT_ATTR_Y_HINT, FIT_BY_POINT);
  EXPECT_EQ(zeb_df_kernel_dEditIdxPtr(task, FIT_ATTR_Y, 0, storage), FIT_BAD_VALUE_HINT);
}

TEST(Task, RefusedSplineKeepsWhatHadPassed) {
  // Made with 64-bit integers because query() reads that width.
  const OwnedTask<double> task(4, kX, FIT_NO_HINT, 0, nullptr, FIT_NO_HINT, FIT_INT64);
  const auto edit = [&](i64 order, i64 type, i64 bctype, i64 ictype, const double* icvals) {
    return zeb_df_kernel_dEditPPSpline1D(task, order, type, bctype, nullptr, ictype, icvals,
                                         storage, 0);
  };
  // Order and type are both bad, and the order is reported.
  EXPECT_EQ(edit(-1, -1, 0, 0, nullptr), FIT_BAD_ORDER);
  EXPECT_EQ(edit(4, -1, 0, 0, nullptr), FIT_BAD_TYPE);
  EXPECT_EQ(edit(4, 2, FIT_BC_FIRST_LEFT, 0, nullptr), FIT_NO_BC_VALUES);
  // The arguments are stored one by one as they pass, so the order 4 has taken effect although
  // both calls that carried it were refused.
  EXPECT_EQ(query(task, FIT_ATTR_ORDER), 4);
  // The periodic condition needs no values, so it passes and is kept. The refusal comes from the
  // inner condition, which needs its knots.
  EXPECT_EQ(edit(4, 2, FIT_BC_PERIODIC, FIT_IC_KNOTS, nullptr), FIT_BAD_IC_VALUES);
  EXPECT_EQ(query(task, FIT_ATTR_BC_TYPE), FIT_BC_PERIODIC);
  // Inner values without an inner condition are refused too. Once they are gone, the coefficients
  // are reached, and a task without functions has no use for them.
  EXPECT_EQ(edit(4, 2, 0, FIT_IC_NONE, storage), FIT_BAD_IC_TYPE);
  EXPECT_EQ(edit(4, 2, 0, FIT_IC_NONE, nullptr), FIT_BAD_FUNCTION_COUNT);
}

// EditPPSpline1D refuses only a negative type. Another that no spline has is kept: a quadratic or
// cubic task refuses it where it is built, interpolated or integrated, and a linear one reads no
// type.
TEST(Task, ASplineTypeOutsideTheListIsRefusedWhereItIsUsed) {
  const double y[] = {1, 2, 0, 3};
  const OwnedTask<double> task(4, kX, FIT_NO_HINT, 1, y);
  const ThreadingTable* threading = threads(1);
  // Puts the type 42 in the task, then builds, interpolates at 1.5 and integrates from 0 to 1.5,
  // and returns the three statuses together. All three steps run even after a refusal, so each is
  // seen to decide for itself.
  const auto use = [&](i64 order, auto construct) {
    EXPECT_EQ(zeb_df_kernel_dEditPPSpline1D(task, order, 42, FIT_BC_FREE_ENDS, nullptr, FIT_IC_NONE,
                                            nullptr, storage, FIT_NO_HINT),
              FIT_OK);
    const DFStatus built = construct(task, 0, nullptr, threading);
    const double site = 1.5, from = 0;
    double value = 0;
    const DFStatus interpolated = zeb_df_kernel_dDFInterpolate1D(
        task, FIT_VALUES, 0, 1, &site, FIT_NO_HINT, 0, nullptr, nullptr, &value, FIT_NO_HINT,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, threading);
    const DFStatus integrated = zeb_df_kernel_dDFIntegrate1D(
        task, 0, 1, &from, FIT_NO_HINT, &site, FIT_NO_HINT, nullptr, nullptr, &value, FIT_NO_HINT,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, threading);
    return std::tuple(built, interpolated, integrated);
  };
  EXPECT_EQ(use(FIT_ORDER_LINEAR, zeb_df_kernel_dDFLinearSpline1D),
            std::tuple(FIT_OK, FIT_OK, FIT_OK));
  EXPECT_EQ(use(FIT_ORDER_QUADRATIC, zeb_df_kernel_dDFQuadraticSpline1D),
            std::tuple(FIT_BAD_CONSTRUCTION, FIT_BAD_TYPE, FIT_BAD_TYPE));
  // The natural cubic construction succeeds with this type, and the refusal comes when the spline
  // is evaluated.
  EXPECT_EQ(use(FIT_ORDER_CUBIC, zeb_df_kernel_dDFNaturalCubicSpline1D),
            std::tuple(FIT_OK, FIT_BAD_TYPE, FIT_BAD_TYPE));
  // Edited by itself, the type is checked against the list at once, unlike in EditPPSpline1D.
  EXPECT_EQ(zeb_df_kernel_iEditVal(task, FIT_ATTR_TYPE, 42), FIT_BAD_TYPE);
}

// Callers' threads, each with its own calls, share one task; run under ThreadSanitizer too.
TEST(Task, ManyThreadsMayUseOneTaskAtOnce) {
  const RandomSpline<double> spline({FIT_ORDER_CUBIC, FIT_TYPE_AKIMA}, 300, FIT_GENERAL);
  const std::vector<double> sites = grid_sites<double>(2000, -2, spline.x.back() + 1);
  // One array serves both limits of the integrals: number k runs from site k to site k + pairs.
  const i64 n = sites.size(), pairs = n / 2;
  const ThreadingTable* one_thread = threads(1);
  using Results = std::tuple<std::vector<i32>, std::vector<double>, std::vector<double>>;
  // Each call writes to results of its own, so the threads share nothing but the task and the
  // sites, which they only read, and the one-thread table.
  const auto use = [&] {
    Results results = {std::vector<i32>(n), std::vector<double>(n), std::vector<double>(pairs)};
    auto& [cells, values, integrals] = results;
    EXPECT_EQ(zeb_df_kernel_dDFSearch1D(spline.task, 0, n, sites.data(), FIT_NO_HINT, nullptr,
                                        cells.data(), nullptr, nullptr, one_thread),
              FIT_OK);
    EXPECT_EQ(zeb_df_kernel_dDFInterpolate1D(
                  spline.task, FIT_VALUES, 0, n, sites.data(), FIT_NO_HINT, 0, nullptr, nullptr,
                  values.data(), FIT_NO_HINT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, one_thread),
              FIT_OK);
    EXPECT_EQ(zeb_df_kernel_dDFIntegrate1D(
                  spline.task, 0, pairs, &sites[0], FIT_NO_HINT, &sites[pairs], FIT_NO_HINT,
                  nullptr, nullptr, integrals.data(), FIT_BY_FUNCTION, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, one_thread),
              FIT_OK);
    return results;
  };
  const Results serial = use();
  // Sized before the threads start, because they write to its elements through references and the
  // vector must not move.
  std::vector<Results> found(4);
  {
    // Leaving this block joins the threads, so all results are complete before they are compared.
    std::vector<std::jthread> workers;
    for (Results& each : found) workers.emplace_back([&] { each = use(); });
  }
  // The comparison is exact, with no tolerance: the same calls must give the same numbers
  // whichever thread makes them.
  for (const Results& each : found) EXPECT_EQ(each, serial);
}

}  // namespace
}  // namespace zeb::test
