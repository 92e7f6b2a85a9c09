#pragma once

// Whether the processor runs AVX2 code, asked once. Kernels compiled for AVX2 beside the baseline choose
// with it when called, not through the loader (target_clones): the loader's choice runs before a
// sanitizer's runtime is ready, and not every compiler links it.
inline bool HasAvx2() {
  static const bool bHas = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return bHas;
}
