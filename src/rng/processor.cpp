// The instructions beyond SSSE3 that two of the generators need.
#include <cpuid.h>

#include "zeb/core.h"
#include "zeb/rng.h"

namespace {

bool has_feature(unsigned ecx_bit) {
  unsigned eax, ebx, ecx, edx;
  __cpuid(1, eax, ebx, ecx, edx);
  return ecx & ecx_bit;
}

}  // namespace

int __qlxCPUisRDRAND() { return has_feature(bit_RDRND); }
int __qlxCPUisAES() { return has_feature(bit_AES); }
int __qlxCPUisVAES() { return zeb_serv_cpuisoxq(); }
