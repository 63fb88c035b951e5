// Double complex Powx, whose tables take the exponent by address, so that it is called through its
// entries.
#pragma once

#include <array>

#include "support/vm_accuracy.h"

namespace zeb::test {

inline Function double_powx() {
  static const std::array unit{_arqzPowx_50, _arqzPowx_HA, _arqzPowx_26};
  static const std::array strided{_arqzPowxI_50, _arqzPowxI_HA, _arqzPowxI_26};
  return describe("zPowx", unit.data(), strided.data());
}

}  // namespace zeb::test
