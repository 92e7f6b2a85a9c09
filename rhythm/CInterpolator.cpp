/*
 * Computes the signed reciprocal-factorial weights once, at construction, for ReadAt to use
 * unchanged.
 */
#include "rhythm/CInterpolator.h"

CInterpolator::CInterpolator() {
  double f[kNodes];
  f[0] = 1;
  for (int k = 1; k < kNodes; ++k) f[k] = k * f[k - 1];
  double s = 1;
  for (int j = 0; j < kNodes; ++j) {
    m_Weights[j] = s / f[j] / f[kNodes - 1 - j];
    s = -s;
  }
}
