// What an error callback finds already stored when it is called. A kernel settles the reports of a
// block before it stores any other result of that block, so the stored elements tell its block.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/vm_function.h"

namespace zeb::test {
namespace {

// How a kernel orders its stores around its reports.
enum class Order {
  kBlocks,    // blocks of the given size: a report finds the earlier blocks stored; then registers
  kHalvings,  // the same, with a tail in pieces of half a block, a quarter and so on
  kSingles,   // the same, with a tail one element at a time
  kWhole,     // blocks, and a tail taken as one more, each stored before its reports
  kPairs,     // pairs stored before the pair's reports
  kElements,  // each element stored as it is computed
  kSilent,    // nothing reported in this accuracy
};

struct Blocks {
  int unit, strided;
  Order order = Order::kBlocks;
};

// The elements of a block in LA, HA and EP. Functions that never report, such as Erf, Cbrt, Pow2o3,
// Hypot, Atan, Tanh, Asinh and the complex Abs, Arg, CIS and Ln, leave a callback nothing to see.
struct Row {
  Function function;
  Blocks blocks[3];
  Numbers reported;       // the arguments of an element that is reported, a part at a time
  Numbers ordinary = {};  // of one that is not; 0.75 in each part if empty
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
  const bool silent = row.blocks[form.slot].order == Order::kSilent;
  EXPECT_EQ(recording.reported, silent ? std::vector<int>{} : reported_at)
      << f.name << form.text() << " n = " << n;
  return recording.stored;
}

bool is_strided(Form form) {
  return form.strided && (form.argument_increment != 1 || form.result_increment != 1);
}

// The first element of the group that holds element i of n, in a whole block or in the tail. The
// strided form takes its tail one element at a time.
int group_start(Blocks blocks, bool strided, bool is_float, int n, int i) {
  const int block = strided ? blocks.strided : blocks.unit;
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

// What a report of element i of n should find stored, with reports at `reported`. A strided call
// with increments of 1 is the unit kernel's.
std::vector<int> expected_stores(Blocks blocks, Form form, bool is_float, int n, int i,
                                 const std::vector<int>& reported = kReportedAt) {
  const bool strided = is_strided(form);
  const Order order = strided ? Order::kBlocks : blocks.order;
  const int block = strided ? blocks.strided : blocks.unit;
  int before = group_start(blocks, strided, is_float, n, i);
  if (order == Order::kWhole) before = std::min(i - i % block + block, n);
  if (order == Order::kPairs) before = std::min(i - i % 2 + 2, n);
  if (order == Order::kElements) before = i + 1;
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
      const Blocks blocks = row.blocks[slot];
      std::string found, expected;
      Form form = shape;
      form.slot = slot;
      for (const auto& stored : Call{row.function, form}.stored_at_reports(row)) {
        found += "[" + as_ranges(stored) + "] ";
      }
      for (const int i : kReportedAt) {
        if (blocks.order == Order::kSilent) break;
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
      const Blocks blocks = row.blocks[slot];
      Form form = shape;
      form.slot = slot;
      const int block = is_strided(form) ? blocks.strided : blocks.unit;
      for (const int n : {block - 1, block, block + 1, 2 * block - 1}) {
        std::string wrong;
        for (int i = 0; i < n; ++i) {
          const std::vector<std::vector<int>> stored =
              Call{row.function, form, n, {i}}.stored_at_reports(row);
          const std::vector<int> expected =
              expected_stores(blocks, form, row.function.is_float, n, i, {i});
          if (blocks.order == Order::kSilent ? stored.empty()
                                             : stored.size() == 1 && stored[0] == expected) {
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

// For the rows of the complex functions.
constexpr Order kSingles = Order::kSingles, kSilent = Order::kSilent;
// Element by element, in both forms.
constexpr Blocks kEach = {1, 1, Order::kElements};
constexpr Blocks kByConj = {4, 2, Order::kWhole};

// The tables of zPowx take the exponent by address; its entries take it by value.
Function double_powx() {
  static const std::array unit{_arqzPowx_50, _arqzPowx_HA, _arqzPowx_26};
  static const std::array strided{_arqzPowxI_50, _arqzPowxI_HA, _arqzPowxI_26};
  return describe("zPowx", unit.data(), strided.data());
}

const std::vector<Row>& rows() {
  constexpr Order kHalving = Order::kHalvings;
  static const std::vector<Row> kRows = {
      // Elementwise basics
      {VM(sNextAfter), {{8, 4}, {8, 4}, {8, 4}}, {0, 1}},
      {VM(dNextAfter), {{4, 4}, {4, 4}, {4, 4}}, {0, 1}},
      {VM(sRemainder), {{4, 8}, {4, 8}, {4, 8}}, {1, 0}},
      {VM(dRemainder), {{4, 4}, {4, 4}, {4, 4}}, {1, 0}},
      {VM(sFmod), {{16, 8}, {16, 8}, {16, 8}}, {1, 0}},
      {VM(dFmod), {{8, 8}, {8, 8}, {8, 8}}, {1, 0}},
      // Exponentials and logarithms
      {VM(sExp), {{32, 32}, {16, 16}, {16, 32}}, {100}},
      {VM(sExp2), {{16, 16}, {16, 16}, {16, 16}}, {200}},
      {VM(sExp10), {{16, 16}, {16, 16}, {16, 16}}, {50}},
      {VM(sExpm1), {{16, 16}, {16, 8}, {16, 16}}, {100}},
      {VM(sLn), {{32, 32}, {32, 32}, {32, 16}}, {0}},
      {VM(sLog2), {{16, 16}, {16, 16}, {16, 16}}, {0}},
      {VM(sLog10), {{16, 8}, {16, 16}, {16, 16}}, {0}},
      {VM(sLog1p), {{32, 32}, {16, 16}, {16, 32}}, {-1}},
      {VM(sLogb), {{32, 4}, {32, 4}, {32, 4}}, {0}},
      {VM(dExp), {{8, 8}, {16, 8}, {8, 8}}, {1000}},
      {VM(dExp2), {{8, 8}, {8, 8}, {8, 8}}, {2000}},
      {VM(dExp10), {{16, 16}, {16, 16}, {16, 16}}, {400}},
      {VM(dExpm1), {{8, 8}, {4, 4}, {8, 8}}, {1000}},
      {VM(dLn), {{8, 8}, {8, 8}, {4, 8, Order::kElements}}, {0}},
      {VM(dLog2), {{8, 8}, {8, 8}, {8, 8}}, {0}},
      {VM(dLog10), {{8, 8}, {8, 8}, {8, 8}}, {0}},
      {VM(dLog1p), {{8, 8}, {8, 8}, {8, 8}}, {-1}},
      {VM(dLogb), {{16, 8}, {16, 8}, {16, 8}}, {0}},
      // Roots, reciprocals and division
      {VM(sInv), {{32, 4}, {32, 4}, {16, 4}}, {0}},
      {VM(sDiv), {{32, 4}, {32, 4}, {16, 4}}, {1, 0}},
      {VM(sSqrt), {{16, 4}, {16, 16}, {16, 4}}, {-1}},
      {VM(sInvSqrt), {{16, 4}, {16, 16}, {16, 4}}, {0}},
      {VM(dInv), {{16, 16}, {2, 4, Order::kPairs}, {16, 16}}, {0}},
      {VM(dDiv), {{16, 8}, {2, 4, Order::kPairs}, {16, 8}}, {1, 0}},
      {VM(dSqrt), {{16, 16}, {16, 8}, {8, 16}}, {-1}},
      {VM(dInvSqrt), {{16, 16}, {16, 16}, {16, 16}}, {0}},
      {VM(sInvCbrt), {{16, 16}, {16, 16}, {16, 16}}, {0}},
      {VM(sPow3o2), {{16, 8}, {32, 16}, {16, 4}}, {-1}},
      {VM(dInvCbrt), {{16, 8}, {16, 8}, {16, 8}}, {0}},
      {VM(dPow3o2), {{16, 16}, {8, 8}, {16, 8}}, {-1}},
      // Inverse trigonometric functions
      {VM(sAcos), {{16, 16}, {8, 16}, {16, 16}}, {2}},
      {VM(sAsin), {{8, 8}, {8, 16}, {16, 16}}, {2}},
      {VM(dAcos), {{8, 8}, {8, 8}, {8, 8}}, {2}},
      {VM(dAsin), {{8, 8}, {8, 8}, {8, 8}}, {2}},
      // Hyperbolic functions
      {VM(sCosh), {{16, 16}, {16, 16}, {16, 16}}, {100}},
      {VM(sSinh), {{16, 16}, {16, 16}, {16, 16}}, {100}},
      {VM(sAcosh), {{32, 32}, {16, 16}, {32, 16}}, {0.5}, {2}},
      {VM(sAtanh), {{32, 32}, {16, 16}, {16, 16}}, {2}},
      {VM(dCosh), {{8, 8}, {8, 8}, {8, 8}}, {1000}},
      {VM(dSinh), {{8, 4}, {4, 4}, {8, 4}}, {1000}},
      {VM(dAcosh), {{8, 8}, {8, 8}, {8, 8}}, {0.5}, {2}},
      {VM(dAtanh), {{8, 8}, {8, 8}, {8, 8}}, {2}},
      // Normal distribution, gamma and exponential integral
      {VM(sCdfNorm), {{16, 16}, {16, 16}, {16, 16}}, {-40}},
      {VM(dCdfNorm), {{8, 8}, {4, 4}, {8, 8}}, {-40}},
      {VM(sCdfNormInv), {{16, 8, kHalving}, {16, 8, kHalving}, {8, 8, kHalving}}, {2}},
      {VM(dCdfNormInv), {{8, 4, kHalving}, {8, 4, kHalving}, {8, 4, kHalving}}, {2}},
      {VM(sLGamma), {{16, 8}, {16, 8}, {16, 8}}, {0}},
      {VM(dLGamma), {{8, 8}, {8, 8}, {8, 8}}, {0}},
      {VM(sTGamma), {{8, 4}, {8, 4}, {8, 4}}, {0}},
      {VM(dTGamma), {{8, 32}, {8, 32}, {8, 32}}, {0}},
      {VM(sExpInt1), {{16, 32}, {16, 32}, {16, 8}}, {-1}},
      {VM(dExpInt1), {{16, 32}, {16, 32}, {16, 8}}, {-1}},
      // Powers
      {VM(sPow), {{16, 16}, {16, 16}, {32, 32}}, {-1, 0.5}},
      {VM(sPowr), {{16, 16}, {16, 16}, {32, 32}}, {-1, 0.5}},
      {VM(dPow), {{8, 8}, {8, 8}, {16, 16}}, {-1, 0.5}},
      {VM(dPowr), {{8, 8}, {8, 8}, {16, 16}}, {-1, 0.5}},
      {VM(sPowx), {{16, 16}, {16, 16}, {32, 32}}, {-1, 2.5}, {0.75, 2.5}},
      {VM(dPowx), {{8, 8}, {8, 8}, {16, 16}}, {-1, 2.5}, {0.75, 2.5}},
      // Error functions
      {VM(sErfc), {{16, 16}, {16, 8}, {16, 16}}, {20}},
      {VM(dErfc), {{8, 8}, {8, 8}, {8, 8}}, {30}},
      {VM(sErfInv), {{16, 16}, {16, 16}, {16, 16}}, {2}},
      {VM(dErfInv), {{8, 8}, {8, 8}, {8, 8}}, {2}},
      {VM(sErfcInv), {{16, 16}, {16, 16}, {16, 16}}, {3}},
      {VM(dErfcInv), {{8, 8, kHalving}, {8, 8, kHalving}, {8, 8, kHalving}}, {3}},
      // Trigonometric functions
      {VM(sSin), {{32, 32}, {16, 16}, {16, 32}}, {kInf}},
      {VM(sCos), {{32, 32}, {16, 16}, {32, 32}}, {kInf}},
      {VM(sTan), {{16, 16}, {16, 16}, {16, 16}}, {kInf}},
      {VM(dSin), {{16, 16}, {4, 4}, {16, 8}}, {kInf}},
      {VM(dCos), {{16, 16}, {4, 4}, {16, 16}}, {kInf}},
      {VM(dTan), {{8, 8}, {4, 4}, {8, 8}}, {kInf}},
      {VM(sSinCos), {{16, 16}, {16, 16}, {16, 16}}, {kInf}},
      {VM(dSinCos), {{8, 8}, {8, 8}, {8, 8}}, {kInf}},
      {VM(sSind), {{32, 32}, {32, 32}, {32, 32}}, {kInf}},
      {VM(sCosd), {{32, 32}, {16, 16}, {32, 32}}, {kInf}},
      {VM(sTand), {{16, 16}, {8, 8}, {16, 16}}, {kInf}},
      {VM(dSind), {{16, 16}, {8, 8}, {16, 16}}, {kInf}},
      {VM(dCosd), {{16, 16}, {8, 8}, {16, 16}}, {kInf}},
      {VM(dTand), {{8, 8}, {8, 4}, {8, 8}}, {kInf}},
      {VM(sSinpi), {{32, 32}, {32, 32}, {8, 8}}, {kInf}},
      {VM(sCospi), {{32, 32}, {16, 16}, {32, 32}}, {kInf}},
      {VM(sTanpi), {{16, 16}, {8, 8}, {16, 16}}, {kInf}},
      {VM(dSinpi), {{16, 16}, {8, 8}, {16, 16}}, {kInf}},
      {VM(dCospi), {{16, 16}, {8, 8}, {16, 16}}, {kInf}},
      {VM(dTanpi), {{8, 8}, {4, 4}, {8, 8}}, {kInf}},
      // Complex elementary functions
      {VM(cExp), {{16, 16, kSingles}, {8, 8, kSingles}, {16, 16, kSingles}}, {100, 1}},
      {VM(zExp), {{8, 8, kSingles}, {4, 4, Order::kElements}, {8, 8, kSingles}}, {800, 1}},
      {VM(cCos), {kEach, kEach, kEach}, {1, 100}},
      {VM(zCos), {kEach, kEach, kEach}, {1, 800}},
      {VM(cSin), {kEach, kEach, kEach}, {1, 100}},
      {VM(zSin), {kEach, kEach, kEach}, {1, 800}},
      {VM(cCosh), {kEach, kEach, kEach}, {100, 1}},
      {VM(zCosh), {kEach, kEach, kEach}, {800, 1}},
      {VM(cSinh), {kEach, kEach, kEach}, {100, 1}},
      {VM(zSinh), {kEach, kEach, kEach}, {800, 1}},
      // Complex arithmetic and powers; EP reports nothing
      {VM(cAdd), {{8, 4, kSingles}, {8, 4, kSingles}, {16, 2, kSilent}}, {3e38, 1, 3e38, 2}},
      {VM(cSub), {{8, 4, kSingles}, {8, 4, kSingles}, {32, 2, kSilent}}, {3e38, 1, -3e38, 2}},
      {VM(zAdd), {{4, 4, kSingles}, {4, 4, kSingles}, {4, 4, kSilent}}, {1e308, 1, 1e308, 2}},
      {VM(zSub), {{4, 4, kSingles}, {4, 4, kSingles}, {4, 4, kSilent}}, {1e308, 1, -1e308, 2}},
      {VM(cMul), {{4, 2, kSingles}, {4, 2, kSingles}, {4, 4, kSilent}}, {1e30, 1e30, 1e30, -1e30}},
      {VM(cMulByConj),
       {{4, 2, kSingles}, {4, 2, kSingles}, {4, 4, kSilent}},
       {1e30, 1e30, 1e30, -1e30}},
      {VM(zMul),
       {{4, 4, kSingles}, {4, 4, kSingles}, {4, 2, kSilent}},
       {1e200, 1e200, 1e200, -1e200}},
      // Unit HA reports once the whole block is stored, and takes its tail as one more block.
      {VM(zMulByConj), {kByConj, kByConj, {4, 2, kSilent}}, {1e200, 1e200, 1e200, -1e200}},
      {VM(cDiv),
       {{4, 4, kSingles}, {4, 4, kSingles}, {16, 16, kSilent}},
       {1e30, 1e30, 1e-30, 1e-30}},
      {VM(zDiv),
       {{4, 4, kSingles}, {4, 4, kSingles}, {8, 8, kSilent}},
       {1e300, 1e300, 1e-300, 1e-300}},
      {VM(cPow), {kEach, kEach, kEach}, {1e30, 1e30, 3, 0.5}},
      {VM(zPow), {kEach, kEach, kEach}, {1e200, 1e200, 3, 0.5}},
      {VM(cPowx), {kEach, kEach, kEach}, {1e30, 1e30, 3, 0.5}, {0.75, 0.75, 3, 0.5}},
      {double_powx(), {kEach, kEach, kEach}, {1e200, 1e200, 3, 0.5}, {0.75, 0.75, 3, 0.5}},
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
