#pragma once

#include <cmath>

// A result that was constant (one sample, or a constant input under a flat envelope) leaves after the
// removal of its mean only the rounding residue of that removal, which normalising would blow up to full
// scale. A result whose peak after the removal is below 1e-6 of its peak before it is such a residue and
// counts as silent; real sounds are nowhere near (16-bit resolution is 3e-5). A result that is not finite
// (its sum, or its peak) is never a residue.
inline float PeakWith(float fPeak, float fValue) {
  const float fMagnitude = std::fabs(fValue);
  return fMagnitude > fPeak ? fMagnitude : fPeak;
}

inline bool IsMeanResidue(double dSum, float fPeakBefore, float fPeakAfter) {
  return std::isfinite(dSum) && std::isfinite(fPeakBefore) && fPeakAfter < 1e-6f * fPeakBefore;
}
