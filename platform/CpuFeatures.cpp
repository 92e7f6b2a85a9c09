/*
 * Picks the kernel set from the environment first, then from the processor; values other than
 * exactly "1" force nothing.
 */
#include "platform/CpuFeatures.h"

#include <cstdlib>
#include <cstring>

KernelSet DecideKernels() {
  const char* pszForce = std::getenv("TAMBOREL_BASELINE_KERNELS");
  if (pszForce != nullptr && std::strcmp(pszForce, "1") == 0) return KernelSet::Baseline;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 ? KernelSet::Avx2 : KernelSet::Baseline;
}
