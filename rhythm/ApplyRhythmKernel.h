#pragma once

#include <cmath>
#include <cstdint>

class CInterpolator;

// The rhythm pass's amplitude factor for a modulation value A: 20^(A - 1), the exponent rounded to double
// before the library's pow is taken.
inline double RhythmGain(double dA) { return std::pow(20.0, (dA * 10 - 10) * 0.1); }

// pY[q] = interpolator.ReadAt(pSamples, nCount, pX[q]) for q = 0 .. n - 1, bit for bit: several positions
// are evaluated side by side, one vector lane per position, and each lane keeps ReadAt's own order of
// operations (compiled without contraction into fused multiply-adds).
void ReadAtBatch(const CInterpolator& interpolator, const std::int16_t* pSamples, int nCount, const double* pX,
                 int n, double* pY);
void ReadAtBatch(const CInterpolator& interpolator, const double* pSamples, int nCount, const double* pX, int n,
                 double* pY);

// pA[q] = the envelope's ValueAt(pPhase[q]) on the n points p, times dMag, bit for bit, for q = 0 .. nCount
// - 1, lane-wise. pNodePhase[i] is i / (n - 1) for i = 0 .. n - 2.
void EnvelopeBatch(const double* p, int n, const double* pNodePhase, double dMag, const double* pPhase, int nCount,
                   double* pA);
