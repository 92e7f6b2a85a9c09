#pragma once

#include <cmath>
#include <cstdint>

// WaveSignal::SetFromFloats as three plain passes (finiteness, the running extremes from 0, the
// conversion): the reference the fused conversion must match bit for bit. Writes n samples into
// pSamples, or nothing when it returns false.
inline bool PlainSetFromFloats(const float* values, int n, std::int16_t* pSamples) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(values[i])) return false;

  float fMax = 0.0f;
  float fMin = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (values[i] > fMax) fMax = values[i];
    if (values[i] < fMin) fMin = values[i];
  }
  const float fPeak = std::fabs(fMin) > fMax ? std::fabs(fMin) : fMax;
  if (fPeak == 0.0f) return false;
  const float fFactor = 32767.0f / fPeak;
  if (!std::isfinite(fFactor)) return false;

  const double dFactor = fFactor;
  for (int i = 0; i < n; ++i)
    pSamples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<double>(values[i]) * dFactor));
  return true;
}
