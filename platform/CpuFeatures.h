#pragma once

// The kernel set the fast kernels run, chosen once on first use. Kernels compiled for AVX2 beside the
// baseline choose with it when called, not through the loader (target_clones): the loader's choice runs
// before a sanitizer's runtime is ready, and not every compiler links it. Both sets give the same bits.
//
// AVX2 where the processor runs it, unless the environment holds TAMBOREL_BASELINE_KERNELS=1 at the
// first call: then the baseline, so that its kernels can be tested on a machine with AVX2.
enum class KernelSet { Baseline, Avx2 };

KernelSet DecideKernels();  // what ChosenKernels keeps: the environment and the processor, asked now

inline KernelSet ChosenKernels() {
  static const KernelSet eChosen = DecideKernels();
  return eChosen;
}

inline bool UseAvx2Kernels() { return ChosenKernels() == KernelSet::Avx2; }
