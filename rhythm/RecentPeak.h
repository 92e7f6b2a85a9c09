#pragma once

#include <cmath>
#include <cstdint>

// The largest |s[j]| over the up to 20 samples before i (s[i] itself excluded); 0 when i = 0. A sample
// of -32768 counts as 32768.
inline int RecentPeak(const std::int16_t* pSamples, int i) {
  int iPeak = 0;
  for (int j = i < 20 ? 0 : i - 20; j < i; ++j) {
    const int iMagn = pSamples[j] < 0 ? -pSamples[j] : pSamples[j];
    if (iMagn > iPeak) iPeak = iMagn;
  }
  return iPeak;
}

// The same over samples held as doubles: the largest |s[j]|, as a double.
inline double RecentPeak(const double* pSamples, int i) {
  double dPeak = 0;
  for (int j = i < 20 ? 0 : i - 20; j < i; ++j) {
    const double dMagn = std::fabs(pSamples[j]);
    if (dMagn > dPeak) dPeak = dMagn;
  }
  return dPeak;
}
