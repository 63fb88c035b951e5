// What an error callback finds already stored when it is called. A kernel settles the reports of a
// block before it stores any other result of that block, so the stored elements tell its block.
// Each form's blocks and tail are those that plans.txt pins for it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/pinned_forms.h"
#include "support/vm_function.h"

namespace zeb::test {
namespace {

// How a kernel orders its stores around its reports.
enum class Order {
  kBlocks,    // blocks of the given size: a report finds the earlier blocks stored; then registers
  kHalvings,  // the same, with a tail in pieces of half a block, a quarter and so on
  kSingles,   // the same, with a tail one element at a time
  kWhole,     // blocks, and a tail taken as one more, each stored before its reports
  kElements,  // each element stored as it is computed
};

// The blocks of one form, and how it orders its stores.
struct Blocks {
  int length;
  Order order;
};

// A function, and the arguments of an element that is reported, a part at a time. Functions that
// never report, such as Erf, Cbrt, Pow2o3, Hypot, Atan, Tanh, Asinh and the complex Abs, Arg, CIS
// and Ln, leave a callback nothing to see.
struct Row {
  Function function;
  Numbers reported;
  Numbers ordinary = {};      // the arguments of one that is not; 0.75 in each part if empty
  bool silent_in_ep = false;  // whether EP reports nothing

  bool silent(int slot) const { return silent_in_ep && slot == ARQ_SLOT_EP; }
};

constexpr int kCount = 64;
const std::vector<int> kReportedAt = {45, 61, 63};

// A result that no kernel gives: a NaN with an unusual payload.
constexpr uint64_t kUnstoredDouble = 0x7FFCA5A5A5A5A5A5;
constexpr uint32_t kUnstoredFloat = 0x7FE5A5A5;

// The calls of one layout, and the elements that the callback found stored at each report.
struct Call {
  const Function& function;
  Form form;
  int n = kCount;
  std::vector<int> reported_at = kReportedAt;

  std::vector<std::vector<int>> stored_at_reports(const Row& row) const;
};

// The call being made, for the callback.
struct Recording {
  const Function* function;
  int n, result_increment;
  std::vector<std::vector<char>>* results;
  std::vector<int> reported;
  std::vector<std::vector<int>> stored;
} recording;

bool is_stored(const Function& f, const char* part) {
  if (f.is_float) {
    uint32_t x;
    std::memcpy(&x, part, 4);
    return x != kUnstoredFloat;
  }
  uint64_t x;
  std::memcpy(&x, part, 8);
  return x != kUnstoredDouble;
}

int32_t record_stores(ArqErrorRecord* record) {
  const Function& f = *recording.function;
  const int size = f.is_float ? 4 : 8;
  // The results of an element, first and second and both parts, must be there together.
  std::vector<int> stored;
  for (int i = 0; i < recording.n; ++i) {
    bool all = true, any = false;
    for (auto& result : *recording.results) {
      for (int part = 0; part < f.result_parts; ++part) {
        const int place = (i * recording.result_increment * f.result_parts + part) * size;
        const bool here = is_stored(f, result.data() + place);
        all = all && here;
        any = any || here;
      }
    }
    if (any) stored.push_back(all ? i : -1 - i);
  }
  recording.reported.push_back(record->index);
  recording.stored.push_back(stored);
  return 1;
}

// Elements of `parts` numbers each, one after the other in `values`.
std::vector<char> filled_with(const Function& f, int parts, const Numbers& values, int increment) {
  const int size = f.is_float ? 4 : 8;
  std::vector<char> array(values.size() * increment * size);
  for (size_t k = 0; k < values.size(); ++k) {
    const double x = values[k];
    char* const place = &array[((k / parts) * increment * parts + k % parts) * size];
    if (f.is_float) {
      const float narrow = float(x);
      std::memcpy(place, &narrow, 4);
    } else {
      std::memcpy(place, &x, 8);
    }
  }
  return array;
}

std::vector<std::vector<int>> Call::stored_at_reports(const Row& row) const {
  const Function& f = function;
  const int inca = form.strided ? form.argument_increment : 1;
  const int incr = form.strided ? form.result_increment : 1;
  const int parts = f.argument_parts;
  const auto argument = [&](int k) {
    std::vector<double> values(n * parts);
    for (int i = 0; i < n * parts; ++i) {
      values[i] = row.ordinary.empty() ? 0.75 : row.ordinary[k * parts + i % parts];
    }
    for (const int i : reported_at) {
      for (int part = 0; part < parts; ++part) {
        values[i * parts + part] = row.reported[k * parts + part];
      }
    }
    return values;
  };
  std::vector<std::vector<char>> arguments, results;
  for (int k = 0; k < f.arguments; ++k) {
    const int increment = f.second_argument_is_scalar && k ? 1 : inca;
    arguments.push_back(filled_with(f, parts, argument(k), increment));
  }
  const Numbers unstored(n * f.result_parts, f.is_float ? float_from_bits(kUnstoredFloat)
                                                        : double_from_bits(kUnstoredDouble));
  for (int k = 0; k < f.results; ++k) {
    results.push_back(filled_with(f, f.result_parts, unstored, incr));
  }

  Invocation invocation{form.slot, form.strided, n, {}, {}};
  for (int k = 0; k < f.arguments; ++k) invocation.arguments[k] = {arguments[k].data(), inca};
  for (int k = 0; k < f.results; ++k) invocation.results[k] = {results[k].data(), incr};

  recording = {&f, n, incr, &results, {}, {}};
  const ScopedMode restore(0);
  const ArqErrorCallback callback = _arqSetErrorCallBack(record_stores);
  f.invoke(invocation);
  _arqSetErrorCallBack(callback);
  EXPECT_EQ(recording.reported, row.silent(form.slot) ? std::vector<int>{} : reported_at)
      << f.name << form.text() << " n = " << n;
  return recording.stored;
}

bool is_strided(Form form) {
  return form.strided && (form.argument_increment != 1 || form.result_increment != 1);
}

// What plans.txt pins of the form: its blocks, and the order of its stores. A strided call takes
// its tail one element at a time; one with increments of 1 is the unit kernel's.
Blocks blocks_of(const Function& f, Form form) {
  const bool strided = is_strided(form);
  const PinnedForm& pinned = pinned_form(f.name, form.slot, strided);
  if (pinned.special_by_block) return {pinned.block, Order::kElements};
  if (strided) return {pinned.block, Order::kBlocks};
  if (pinned.reports_inline || pinned.tail == "padded block") return {pinned.block, Order::kWhole};
  if (pinned.tail == "masked groups") return {pinned.block, Order::kBlocks};
  if (pinned.tail == "halvings") return {pinned.block, Order::kHalvings};
  if (pinned.tail == "singles") return {pinned.block, Order::kSingles};
  throw std::invalid_argument("no order of stores for v" + f.name + " with tail " + pinned.tail);
}

// The first element of the group that holds element i of n, in a whole block or in the tail.
int group_start(Blocks blocks, bool strided, bool is_float, int n, int i) {
  const int block = blocks.length;
  int start = n - n % block;
  if (i < start) return i - i % block;
  if (strided || blocks.order == Order::kSingles) return i;
  if (blocks.order == Order::kWhole) return start;
  if (blocks.order != Order::kHalvings) {
    const int width = is_float ? 4 : 2;
    return i - (i - start) % width;
  }
  for (int piece = block / 2;; piece /= 2) {
    if (n - start < piece) continue;
    if (i < start + piece) return start;
    start += piece;
  }
}

// What a report of element i of n should find stored, with reports at `reported`.
std::vector<int> expected_stores(Blocks blocks, Form form, bool is_float, int n, int i,
                                 const std::vector<int>& reported = kReportedAt) {
  const int block = blocks.length;
  int before = group_start(blocks, is_strided(form), is_float, n, i);
  if (blocks.order == Order::kWhole) before = std::min(i - i % block + block, n);
  if (blocks.order == Order::kElements) before = i + 1;
  std::vector<int> stored;
  for (int j = 0; j < before; ++j) stored.push_back(j);
  for (const int j : reported) {
    if (j >= before && j <= i) stored.push_back(j);
  }
  return stored;
}

// Such as "0-31 45", negative numbers standing for elements with only one of two results stored.
std::string as_ranges(const std::vector<int>& elements) {
  std::string text;
  for (size_t k = 0; k < elements.size();) {
    size_t end = k + 1;
    while (end < elements.size() && elements[end] == elements[end - 1] + 1) ++end;
    text += (text.empty() ? "" : " ") + std::to_string(elements[k]);
    if (end - k > 1) text += "-" + std::to_string(elements[end - 1]);
    k = end;
  }
  return text;
}

void expect_blocks(const std::vector<Row>& rows, Form shape) {
  for (const Row& row : rows) {
    for (int slot = 0; slot < 3; ++slot) {
      std::string found, expected;
      Form form = shape;
      form.slot = slot;
      const Blocks blocks = blocks_of(row.function, form);
      for (const auto& stored : Call{row.function, form}.stored_at_reports(row)) {
        found += "[" + as_ranges(stored) + "] ";
      }
      for (const int i : kReportedAt) {
        if (row.silent(slot)) break;
        expected +=
            "[" + as_ranges(expected_stores(blocks, form, row.function.is_float, kCount, i)) + "] ";
      }
      EXPECT_TRUE(found == expected)
          << row.function.name << form.text() << " stored at its reports " << found
          << "in place of " << expected;
    }
  }
}

// Calls of n elements just below, at and above a block, and with every piece of a tail, each with
// one element reported, wherever it lies.
void expect_tails(const std::vector<Row>& rows, Form shape) {
  for (const Row& row : rows) {
    for (int slot = 0; slot < 3; ++slot) {
      Form form = shape;
      form.slot = slot;
      const Blocks blocks = blocks_of(row.function, form);
      const int block = blocks.length;
      for (const int n : {block - 1, block, block + 1, 2 * block - 1}) {
        std::string wrong;
        for (int i = 0; i < n; ++i) {
          const std::vector<std::vector<int>> stored =
              Call{row.function, form, n, {i}}.stored_at_reports(row);
          const std::vector<int> expected =
              expected_stores(blocks, form, row.function.is_float, n, i, {i});
          if (row.silent(slot) ? stored.empty() : stored.size() == 1 && stored[0] == expected) {
            continue;
          }
          wrong += " report of " + std::to_string(i) + " found [" +
                   (stored.empty() ? "" : as_ranges(stored[0])) + "] in place of [" +
                   as_ranges(expected) + "];";
        }
        EXPECT_TRUE(wrong.empty())
            << row.function.name << form.text() << " n = " << n << ":" << wrong;
      }
    }
  }
}

// The tables of zPowx take the exponent by address; its entries take it by value.
Function double_powx() {
  static const std::array unit{_arqzPowx_50, _arqzPowx_HA, _arqzPowx_26};
  static const std::array strided{_arqzPowxI_50, _arqzPowxI_HA, _arqzPowxI_26};
  return describe("zPowx", unit.data(), strided.data());
}

const std::vector<Row>& rows() {
  constexpr bool kSilentInEp = true;
  static const std::vector<Row> kRows = {
      // Elementwise basics
      {VM(sNextAfter), {0, 1}},
      {VM(dNextAfter), {0, 1}},
      {VM(sRemainder), {1, 0}},
      {VM(dRemainder), {1, 0}},
      {VM(sFmod), {1, 0}},
      {VM(dFmod), {1, 0}},
      // Exponentials and logarithms
      {VM(sExp), {100}},
      {VM(sExp2), {200}},
      {VM(sExp10), {50}},
      {VM(sExpm1), {100}},
      {VM(sLn), {0}},
      {VM(sLog2), {0}},
      {VM(sLog10), {0}},
      {VM(sLog1p), {-1}},
      {VM(sLogb), {0}},
      {VM(dExp), {1000}},
      {VM(dExp2), {2000}},
      {VM(dExp10), {400}},
      {VM(dExpm1), {1000}},
      {VM(dLn), {0}},
      {VM(dLog2), {0}},
      {VM(dLog10), {0}},
      {VM(dLog1p), {-1}},
      {VM(dLogb), {0}},
      // Roots, reciprocals and division
      {VM(sInv), {0}},
      {VM(sDiv), {1, 0}},
      {VM(sSqrt), {-1}},
      {VM(sInvSqrt), {0}},
      {VM(dInv), {0}},
      {VM(dDiv), {1, 0}},
      {VM(dSqrt), {-1}},
      {VM(dInvSqrt), {0}},
      {VM(sInvCbrt), {0}},
      {VM(sPow3o2), {-1}},
      {VM(dInvCbrt), {0}},
      {VM(dPow3o2), {-1}},
      // Inverse trigonometric functions
      {VM(sAcos), {2}},
      {VM(sAsin), {2}},
      {VM(dAcos), {2}},
      {VM(dAsin), {2}},
      // Hyperbolic functions
      {VM(sCosh), {100}},
      {VM(sSinh), {100}},
      {VM(sAcosh), {0.5}, {2}},
      {VM(sAtanh), {2}},
      {VM(dCosh), {1000}},
      {VM(dSinh), {1000}},
      {VM(dAcosh), {0.5}, {2}},
      {VM(dAtanh), {2}},
      // Normal distribution, gamma and exponential integral
      {VM(sCdfNorm), {-40}},
      {VM(dCdfNorm), {-40}},
      {VM(sCdfNormInv), {2}},
      {VM(dCdfNormInv), {2}},
      {VM(sLGamma), {0}},
      {VM(dLGamma), {0}},
      {VM(sTGamma), {0}},
      {VM(dTGamma), {0}},
      {VM(sExpInt1), {-1}},
      {VM(dExpInt1), {-1}},
      // Powers
      {VM(sPow), {-1, 0.5}},
      {VM(sPowr), {-1, 0.5}},
      {VM(dPow), {-1, 0.5}},
      {VM(dPowr), {-1, 0.5}},
      {VM(sPowx), {-1, 2.5}, {0.75, 2.5}},
      {VM(dPowx), {-1, 2.5}, {0.75, 2.5}},
      // Error functions
      {VM(sErfc), {20}},
      {VM(dErfc), {30}},
      {VM(sErfInv), {2}},
      {VM(dErfInv), {2}},
      {VM(sErfcInv), {3}},
      {VM(dErfcInv), {3}},
      // Trigonometric functions
      {VM(sSin), {kInf}},
      {VM(sCos), {kInf}},
      {VM(sTan), {kInf}},
      {VM(dSin), {kInf}},
      {VM(dCos), {kInf}},
      {VM(dTan), {kInf}},
      {VM(sSinCos), {kInf}},
      {VM(dSinCos), {kInf}},
      {VM(sSind), {kInf}},
      {VM(sCosd), {kInf}},
      {VM(sTand), {kInf}},
      {VM(dSind), {kInf}},
      {VM(dCosd), {kInf}},
      {VM(dTand), {kInf}},
      {VM(sSinpi), {kInf}},
      {VM(sCospi), {kInf}},
      {VM(sTanpi), {kInf}},
      {VM(dSinpi), {kInf}},
      {VM(dCospi), {kInf}},
      {VM(dTanpi), {kInf}},
      // Complex elementary functions
      {VM(cExp), {100, 1}},
      {VM(zExp), {800, 1}},
      {VM(cCos), {1, 100}},
      {VM(zCos), {1, 800}},
      {VM(cSin), {1, 100}},
      {VM(zSin), {1, 800}},
      {VM(cCosh), {100, 1}},
      {VM(zCosh), {800, 1}},
      {VM(cSinh), {100, 1}},
      {VM(zSinh), {800, 1}},
      // Complex arithmetic, which reports nothing in EP, and powers
      {VM(cAdd), {3e38, 1, 3e38, 2}, {}, kSilentInEp},
      {VM(cSub), {3e38, 1, -3e38, 2}, {}, kSilentInEp},
      {VM(zAdd), {1e308, 1, 1e308, 2}, {}, kSilentInEp},
      {VM(zSub), {1e308, 1, -1e308, 2}, {}, kSilentInEp},
      {VM(cMul), {1e30, 1e30, 1e30, -1e30}, {}, kSilentInEp},
      {VM(cMulByConj), {1e30, 1e30, 1e30, -1e30}, {}, kSilentInEp},
      {VM(zMul), {1e200, 1e200, 1e200, -1e200}, {}, kSilentInEp},
      {VM(zMulByConj), {1e200, 1e200, 1e200, -1e200}, {}, kSilentInEp},
      {VM(cDiv), {1e30, 1e30, 1e-30, 1e-30}, {}, kSilentInEp},
      {VM(zDiv), {1e300, 1e300, 1e-300, 1e-300}, {}, kSilentInEp},
      {VM(cPow), {1e30, 1e30, 3, 0.5}},
      {VM(zPow), {1e200, 1e200, 3, 0.5}},
      {VM(cPowx), {1e30, 1e30, 3, 0.5}, {0.75, 0.75, 3, 0.5}},
      {double_powx(), {1e200, 1e200, 3, 0.5}, {0.75, 0.75, 3, 0.5}},
  };
  return kRows;
}

constexpr Form kUnit = {}, kStrided = {.strided = true};
constexpr Form kStridedByOnes = {.strided = true, .argument_increment = 1, .result_increment = 1};

TEST(Blocks, AReportFindsOnlyTheEarlierBlocksStored) { expect_blocks(rows(), kUnit); }

TEST(Blocks, AStridedCallWithIncrementsOfOneIsTheUnitKernels) {
  expect_blocks(rows(), kStridedByOnes);
}

TEST(Blocks, AStridedReportFindsOnlyTheEarlierStridedBlocksStored) {
  expect_blocks(rows(), kStrided);
}

TEST(Blocks, ATailReportFindsOnlyTheEarlierGroupsStored) {
  for (const Form form : {kUnit, kStridedByOnes, kStrided}) expect_tails(rows(), form);
}

}  // namespace
}  // namespace zeb::test
