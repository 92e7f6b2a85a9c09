#pragma once

#include <cstdint>

class CInterpolator;

// pY[q] = interpolator.ReadAt(pSamples, nCount, pX[q]) for q = 0 .. n - 1, bit for bit: several positions
// are evaluated side by side, one vector lane per position, and each lane keeps ReadAt's own order of
// operations (compiled without contraction into fused multiply-adds).
void ReadAtBatch(const CInterpolator& interpolator, const std::int16_t* pSamples, int nCount, const double* pX,
                 int n, double* pY);
