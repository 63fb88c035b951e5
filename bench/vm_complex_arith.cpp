/*
 * Times complex addition, subtraction, multiplication, division and powers in vector form against
 * loops over std::complex. A row gives a table of kernels and the spreads of its arguments, and
 * std_loop wraps a functor on one pair into a kernel with the same parameters, so VectorRow calls
 * both alike.
 */
#include <complex>
#include <functional>

#include "vm_row.h"

namespace zeb::bench {
namespace {

constexpr Interval kWide{-100, 100}, kSmall{-2, 2};

// A plain loop over std::complex. With a step of 0 it keeps to the first element of b.
template <int kStep = 1>
auto std_loop(auto f) {
  return [f]<class T>(int n, const T* a, const T* b, T* r) {
    using C = std::complex<decltype(T::re)>;
    // The casts need T to be re then im with no padding, the layout std::complex has.
    const auto *x = reinterpret_cast<const C*>(a), *y = reinterpret_cast<const C*>(b);
    for (int i = 0; i < n; ++i) reinterpret_cast<C*>(r)[i] = f(x[i], y[i * kStep]);
  };
}

const Suite suite([] {
  const std::string label = "std::complex";
  const auto by_conj = [](const auto& a, const auto& b) { return a * std::conj(b); };
  const auto power = [](const auto& a, const auto& b) { return std::pow(a, b); };
  row(VM(cAdd), kWide, kWide).loop(label, std_loop(std::plus()));
  row(VM(zAdd), kWide, kWide).loop(label, std_loop(std::plus()));
  row(VM(cSub), kWide, kWide).loop(label, std_loop(std::minus()));
  row(VM(zSub), kWide, kWide).loop(label, std_loop(std::minus()));
  row(VM(cMul), kWide, kWide).loop(label, std_loop(std::multiplies()));
  row(VM(zMul), kWide, kWide).loop(label, std_loop(std::multiplies()));
  row(VM(cMulByConj), kWide, kWide).loop(label, std_loop(by_conj));
  row(VM(zMulByConj), kWide, kWide).loop(label, std_loop(by_conj));
  row(VM(cDiv), kWide, kWide).loop(label, std_loop(std::divides()));
  row(VM(zDiv), kWide, kWide).loop(label, std_loop(std::divides()));
  // Small exponents keep results well inside float's range: a base of modulus 141 gives at most
  // about exp(2 * 4.95 + 2 * 3.14), or 1.1e7.
  row(VM(cPow), kWide, kSmall).loop(label, std_loop(power));
  row(VM(zPow), kWide, kSmall).loop(label, std_loop(power));
  // The one-point interval fills b with 1.3 + 1.3i, and a step of 0 reads b[0] as the scalar
  // exponent.
  row(VM(cPowx), kWide, {1.3, 1.3}).loop(label, std_loop<0>(power));
  row(VM(zPowx), kWide, {1.3, 1.3}).loop(label, std_loop<0>(power));
});

}  // namespace
}  // namespace zeb::bench
