#include "support/vm_exports.h"

namespace zeb::test {

namespace {

// With fixed coefficients, one of them zero for the shortcut of the unit form.
template <class T>
Function linear_fraction(const char* name, auto unit, auto strided) {
  return shaped<T, T>(name, 2, 1, false, [=](const Invocation& c) {
    const auto [a, b] = c.arguments;
    const auto [r, incr] = c.results[0];
    constexpr T kScaleA = 1.5, kShiftA = -2, kScaleB = 0, kShiftB = 3;
    if (!c.strided)
      return unit[c.slot](c.n, (T*)a.data, (T*)b.data, kScaleA, kShiftA, kScaleB, kShiftB, (T*)r);
    strided[c.slot](c.n, (T*)a.data, a.increment, (T*)b.data, b.increment, kScaleA, kShiftA,
                    kScaleB, kShiftB, (T*)r, incr);
  });
}

// The tables of zPowx take the exponent by address, so it is called through its entries.
Function complex_power() {
  static const std::array unit{_arqzPowx_50, _arqzPowx_HA, _arqzPowx_26};
  static const std::array strided{_arqzPowxI_50, _arqzPowxI_HA, _arqzPowxI_26};
  return describe("zPowx", unit.data(), strided.data());
}

}  // namespace

const std::vector<Function>& exported_vector_functions() {
  static const std::vector<Function> functions = {
#define X(name) VM(name),
#include "support/vm_functions.h"
#undef X
      linear_fraction<float>("sLinearFrac", zeb_arq_kernel_sLinearFrac_ttab,
                             zeb_arq_kernel_sLinearFracI_ttab),
      linear_fraction<double>("dLinearFrac", zeb_arq_kernel_dLinearFrac_ttab,
                              zeb_arq_kernel_dLinearFracI_ttab),
      complex_power(),
  };
  return functions;
}

}  // namespace zeb::test
