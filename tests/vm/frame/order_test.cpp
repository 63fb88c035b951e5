// The order in which a vector call stores its results and reports its elements, as an error
// callback sees it in r.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "new_thread.h"
#include "support/address_space.h"
#include "support/pinned_forms.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

// A result that no call below makes: a NaN with a payload of its own.
constexpr uint64_t kUnwritten = 0x7FF4A5A5A5A5A5A5;

struct Report {
  int index;
  std::vector<int> stored;  // the elements of r that hold a result, in ascending order

  bool operator==(const Report&) const = default;
};

void PrintTo(const Report& report, std::ostream* out) {
  *out << "report of " << report.index << " with stored";
  for (const int i : report.stored) *out << " " << i;
}

// The results of a call on n elements, r[i * increment], as f(r) makes them.
struct Recording {
  static inline thread_local const double* results;
  static inline thread_local int n, increment;
  static inline thread_local std::vector<Report>* reports;

  static int32_t record(ArqErrorRecord* record) {
    Report report{record->index, {}};
    for (int i = 0; i < n; ++i) {
      if (std::memcmp(&results[i * increment], &kUnwritten, sizeof kUnwritten) != 0) {
        report.stored.push_back(i);
      }
    }
    reports->push_back(report);
    return 1;  // leave r as it is
  }
};

// What a callback finds stored at each report of a call of f(r) on n doubles.
std::vector<Report> reports_of(int n, int increment, auto f) {
  std::vector<Report> reports;
  on_new_thread([&] {
    std::vector<double> r(std::max(n * increment, 1));
    for (double& result : r) std::memcpy(&result, &kUnwritten, sizeof result);
    Recording::results = r.data(), Recording::n = n, Recording::increment = increment;
    Recording::reports = &reports;
    _arqSetMode(ARQ_ERRMODE_CALLBACK);
    _arqSetErrorCallBack(Recording::record);
    f(r.data());
  });
  return reports;
}

// Elements first to last, and some others.
std::vector<int> run(int first, int last, std::initializer_list<int> others = {}) {
  std::vector<int> elements(others);
  for (int i = first; i <= last; ++i) elements.push_back(i);
  std::ranges::sort(elements);
  return elements;
}

// n ones, with a zero at each of the positions, spread at the increment.
std::vector<double> ones_with_zeros(int n, int increment, std::initializer_list<int> zeros) {
  std::vector<double> a(n * increment, 1.0);
  for (const int i : zeros) a[i * increment] = 0;
  return a;
}

// The logarithm reports a zero. Its blocks, which plans.txt pins, hold six elements or more, so
// that the cases lie in the second block and the tail.
TEST(Order, BlocksStoreTheirOtherResultsAfterTheirLastReport) {
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA}) {
    const int b = pinned_form("dLn", slot, false).block, s = pinned_form("dLn", slot, true).block;
    const struct {
      const char* what;
      int n;
      std::initializer_list<int> zeros;
      int increment;
      std::vector<Report> expected;
    } cases[] = {
        {"in a block",
         2 * b + 4,
         {b + 3, b + 5},
         1,
         {{b + 3, run(0, b - 1, {b + 3})}, {b + 5, run(0, b - 1, {b + 3, b + 5})}}},
        {"in a padded group of two",
         2 * b + 4,
         {2 * b + 1},
         1,
         {{2 * b + 1, run(0, 2 * b - 1, {2 * b + 1})}}},
        {"in a strided block, gathered whole", 2 * s + 4, {s - 3}, 2, {{s - 3, {s - 3}}}},
        {"in the strided tail, one element at a time",
         2 * s + 4,
         {2 * s + 1},
         2,
         {{2 * s + 1, run(0, 2 * s + 1)}}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::vector<double> a = ones_with_zeros(c.n, c.increment, c.zeros);
      EXPECT_EQ(reports_of(c.n, c.increment,
                           [&](double* r) {
                             if (c.increment == 1)
                               return zeb_arq_kernel_dLn_ttab[slot](c.n, a.data(), r);
                             zeb_arq_kernel_dLnI_ttab[slot](c.n, a.data(), c.increment, r,
                                                            c.increment);
                           }),
                c.expected);
    }
  }
}

TEST(Order, StridedCallsWithUnitIncrementsAreUnitCalls) {
  const int b = pinned_form("dLn", ARQ_SLOT_HA, false).block, n = 2 * b + 4;
  const std::vector<double> a = ones_with_zeros(n, 1, {b - 3, 2 * b + 1});
  const auto strided = [&](double* r) { _arqdLnI(n, a.data(), 1, r, 1); };
  EXPECT_EQ(reports_of(n, 1, strided),
            (std::vector<Report>{{b - 3, {b - 3}}, {2 * b + 1, run(0, 2 * b - 1, {2 * b + 1})}}));
}

// The complex functions of the 80-bit cores go element by element; r is seen here as doubles.
TEST(Order, ElementByElementKernelsStoreEachResultAsTheyGo) {
  const ComplexDouble a[4] = {{1, 1}, {2, 1}, {800, 1}, {3, 1}};
  const auto cosh = [&](double* r) { _arqzCosh(4, a, reinterpret_cast<ComplexDouble*>(r)); };
  EXPECT_EQ(reports_of(8, 1, cosh), (std::vector<Report>{{2, run(0, 5)}}));
}

// The correctly rounded reciprocal and quotient store each block before they report its zeros, and
// take their tail as one more block.
TEST(Order, DivisionsReportAfterEachBlock) {
  const auto expect_reports = [](const char* name, auto call) {
    const int b = pinned_form(name, ARQ_SLOT_HA, false).block, n = 3 * b + 1;
    const std::vector<double> divisors = ones_with_zeros(n, 1, {b, b + 1, 3 * b}), a(n, 1.0);
    const std::vector<Report> expected{
        {b, run(0, 2 * b - 1)}, {b + 1, run(0, 2 * b - 1)}, {3 * b, run(0, 3 * b)}};
    EXPECT_EQ(reports_of(n, 1, [&](double* r) { call(n, a.data(), divisors.data(), r); }), expected)
        << name;
  };
  expect_reports("dInv",
                 [](int n, const double*, const double* b, double* r) { _arqdInv(n, b, r); });
  expect_reports("dDiv",
                 [](int n, const double* a, const double* b, double* r) { _arqdDiv(n, a, b, r); });
}

// The inverse error functions take their tails in pieces of half a block, a quarter and so on, each
// of which settles its reports before it stores its other results. Their blocks hold eight elements
// or more, so that the cases lie in the first piece.
TEST(Order, TailsInPiecesStoreAfterThePiecesReports) {
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
    const int b = pinned_form("dErfcInv", slot, false).block;
    const std::vector<double> a = ones_with_zeros(2 * b - 1, 1, {2, b + 2});
    EXPECT_EQ(
        reports_of(2 * b - 1, 1,
                   [&](double* r) { zeb_arq_kernel_dErfcInv_ttab[slot](2 * b - 1, a.data(), r); }),
        (std::vector<Report>{{2, {2}}, {b + 2, run(0, b - 1, {b + 2})}}));
    const std::vector<double> c = ones_with_zeros(b - 1, 1, {0, 2});
    EXPECT_EQ(
        reports_of(b - 1, 1,
                   [&](double* r) { zeb_arq_kernel_dErfcInv_ttab[slot](b - 1, c.data(), r); }),
        (std::vector<Report>{{0, {0}}, {2, {0, 2}}}));
  }
}

// A table's slot, replaced for a scope by a function that counts its calls.
template <class Function>
class ReplacedSlot;

template <class... Arguments>
class ReplacedSlot<void (*)(Arguments...)> {
  using Function = void (*)(Arguments...);

 public:
  // The slot is read once, as volatile: the compiler takes a table's contents for constant, and
  // would otherwise read it again for the restore, after the count has replaced it.
  explicit ReplacedSlot(Function const* slot)
      : slot_(slot), saved_(*static_cast<const volatile Function*>(slot)) {
    calls = 0;
    put(&ReplacedSlot::count);
  }
  ~ReplacedSlot() { put(saved_); }

  static inline int calls;

 private:
  static void count(Arguments...) { ++calls; }

  void put(Function f) {
    void* const place = const_cast<Function*>(slot_);
    EXPECT_TRUE(set_writable(place, sizeof f, true));
    std::memcpy(place, &f, sizeof f);
    EXPECT_TRUE(set_writable(place, sizeof f, false));
  }

  Function const* slot_;
  Function saved_;
};

template <class Function>
ReplacedSlot(Function const*) -> ReplacedSlot<Function>;

// The strided form hands over through the unit table, to the slot of its own accuracy; a kernel
// that serves every accuracy is in the slot of HA.
TEST(Order, StridedFormsHandOverThroughTheUnitSlot) {
  double a[6] = {1, 2, 3, 4, 5, 6}, b[3] = {1, 1, 1}, r[3];
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dExp_ttab[ARQ_SLOT_EP]);
    _arqdExpI_26(3, a, 1, r, 1);
    EXPECT_EQ(replaced.calls, 1);
    _arqdExpI_26(3, a, 2, r, 1);
    EXPECT_EQ(replaced.calls, 1) << "other increments stay in the strided form";
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dDiv_ttab[ARQ_SLOT_HA]);
    _arqdDivI(3, a, 1, b, 1, r, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dPowx_ttab[ARQ_SLOT_LA]);
    _arqdPowxI_50(3, a, 1, 2.5, r, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dTGamma_ttab[ARQ_SLOT_HA]);
    _arqdTGammaI_50(3, a, 1, r, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
}

// The basics have one kernel in every slot, and their strided forms hand over through HA.
TEST(Order, BasicsHandOverThroughTheHaSlot) {
  const double a[3] = {1, 2, 3}, b[5] = {1, 1, 1, 1, 1};
  const float af[3] = {1, 2, 3}, bf[3] = {1, 1, 1};
  double r[3];
  float rf[3];
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dLinearFrac_ttab[ARQ_SLOT_HA]);
    _arqdLinearFracI_26(3, a, 1, b, 1, 1, 0, 1, 0, r, 1);
    _arqdLinearFracI_50(3, a, 1, b, 1, 1, 0, 1, 0, r, 1);
    EXPECT_EQ(replaced.calls, 2);
    _arqdLinearFracI(3, a, 1, b, 2, 1, 0, 1, 0, r, 1);
    EXPECT_EQ(replaced.calls, 2) << "other increments stay in the strided form";
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_sLinearFrac_ttab[ARQ_SLOT_HA]);
    _arqsLinearFracI_11(3, af, 1, bf, 1, 1, 0, 1, 0, rf, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dNextAfter_ttab[ARQ_SLOT_HA]);
    _arqdNextAfterI_26(3, a, 1, b, 1, r, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_dRemainder_ttab[ARQ_SLOT_HA]);
    _arqdRemainderI_50(3, a, 1, b, 1, r, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
  {
    const ReplacedSlot replaced(&zeb_arq_kernel_sFmod_ttab[ARQ_SLOT_HA]);
    _arqsFmodI_11(3, af, 1, bf, 1, rf, 1);
    EXPECT_EQ(replaced.calls, 1);
  }
}

// The same for the complex functions. The kernels of the arithmetic that fill LA and HA hand over
// to the slot of HA, and those of Exp that fill LA and EP to the slot of LA. Pow keeps its strided
// calls.
TEST(Order, ComplexStridedFormsHandOverThroughTheUnitSlot) {
  const ComplexFloat a[3] = {{1, 2}, {3, 4}, {5, 6}};
  const ComplexDouble z[3] = {{1, 2}, {3, 4}, {5, 6}};
  const double x[3] = {1, 2, 3};
  ComplexFloat r[3];
  ComplexDouble w[3];
  float modulus[3];
  const auto calls_of = [](auto const* slot, auto call) {
    const ReplacedSlot replaced(slot);
    call();
    return replaced.calls;
  };
  EXPECT_EQ(calls_of(&zeb_arq_kernel_cMul_ttab[ARQ_SLOT_HA],
                     [&] { zeb_arq_kernel_cMulI_ttab[ARQ_SLOT_LA](3, a, 1, a, 1, r, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_zMulByConj_ttab[ARQ_SLOT_HA],
                     [&] { zeb_arq_kernel_zMulByConjI_ttab[ARQ_SLOT_HA](3, z, 1, z, 1, w, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_cAdd_ttab[ARQ_SLOT_EP],
                     [&] { zeb_arq_kernel_cAddI_ttab[ARQ_SLOT_EP](3, a, 1, a, 1, r, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_zExp_ttab[ARQ_SLOT_LA],
                     [&] { zeb_arq_kernel_zExpI_ttab[ARQ_SLOT_EP](3, z, 1, w, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_cExp_ttab[ARQ_SLOT_LA],
                     [&] { zeb_arq_kernel_cExpI_ttab[ARQ_SLOT_EP](3, a, 1, r, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_cAbs_ttab[ARQ_SLOT_EP],
                     [&] { zeb_arq_kernel_cAbsI_ttab[ARQ_SLOT_EP](3, a, 1, modulus, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_zCIS_ttab[ARQ_SLOT_LA],
                     [&] { zeb_arq_kernel_zCISI_ttab[ARQ_SLOT_LA](3, x, 1, w, 1); }),
            1);
  EXPECT_EQ(calls_of(&zeb_arq_kernel_zPow_ttab[ARQ_SLOT_HA],
                     [&] { zeb_arq_kernel_zPowI_ttab[ARQ_SLOT_HA](3, z, 1, z, 1, w, 1); }),
            0);
}

}  // namespace
}  // namespace zeb::test
