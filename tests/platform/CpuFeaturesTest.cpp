#include "platform/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The processor chooses, unless TAMBOREL_BASELINE_KERNELS=1 forces the baseline. The suite runs this once
// as it is and once with the variable set (tests/platform/CMakeLists.txt).
TEST(KernelChoice, TheEnvironmentCanForceTheBaseline) {
  const char* pszForce = std::getenv("TAMBOREL_BASELINE_KERNELS");
  const bool bForced = pszForce != nullptr && std::string(pszForce) == "1";
  __builtin_cpu_init();
  const bool bAvx2 = __builtin_cpu_supports("avx2") != 0;
  EXPECT_EQ(ChosenKernels(), !bForced && bAvx2 ? KernelSet::Avx2 : KernelSet::Baseline);
  EXPECT_EQ(UseAvx2Kernels(), ChosenKernels() == KernelSet::Avx2);
}

}  // namespace
