#include "rhythm/ApplyRhythmKernel.h"

#include <cmath>
#include <cstring>

#include "rhythm/CInterpolator.h"

namespace {

constexpr int kLanes = 4;
constexpr int kNodes = CInterpolator::kNodes;
constexpr int kHalf = CInterpolator::kHalf;

typedef double V4 __attribute__((vector_size(32)));

// The node indices j as doubles, so that c - j needs no conversion in the loop.
constexpr double kNodeIndex[kNodes] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

enum LaneMode { lmInterpolate, lmNode, lmZero };

}  // namespace

// Compiled twice, for AVX2 and for the baseline instruction set; both round every operation alike.
__attribute__((target_clones("avx2", "default"))) void ReadAtBatch(const CInterpolator& interpolator,
                                                                    const std::int16_t* pSamples, int nCount,
                                                                    const double* pX, int n, double* pY) {
  const double* w = interpolator.Weights();
  const double dUpper = static_cast<double>(nCount) + 11.5;
  for (int g = 0; g < n; g += kLanes) {
    const int nLanes = n - g < kLanes ? n - g : kLanes;
    // The scalar part of ReadAt, lane by lane: which lanes interpolate, their nearest node and distance.
    int eMode[kLanes];
    long long k[kLanes];
    V4 vc;
    bool bAllInside = true;
    bool bConsecutive = true;
    for (int l = 0; l < kLanes; ++l) {
      eMode[l] = lmZero;
      k[l] = 0;
      vc[l] = 12.5;  // a harmless distance for lanes whose result is not interpolated
      const double x = l < nLanes ? pX[g + l] : -14.0;  // a padding lane reads nothing
      if (x > -13.5 && x < dUpper) {
        k[l] = static_cast<long long>(x + 0.5);
        if (std::fabs(x - static_cast<double>(k[l])) < 0.0001) {
          eMode[l] = lmNode;
        } else {
          eMode[l] = lmInterpolate;
          vc[l] = x - static_cast<double>(k[l] - 13) - 1;
        }
      }
      if (eMode[l] != lmInterpolate || k[l] < kHalf || k[l] + kHalf >= nCount) bAllInside = false;
      if (k[l] != k[0] + l) bConsecutive = false;
    }

    V4 vProd = {1, 1, 1, 1};
    V4 vSum = {0, 0, 0, 0};
    if (bAllInside && bConsecutive) {
      // The common case: the lanes' windows are one window sliding by a sample, converted once.
      const std::int16_t* p = pSamples + (k[0] - kHalf);
      double dWindow[kNodes + kLanes - 1];
      for (int m = 0; m < kNodes + kLanes - 1; ++m) dWindow[m] = p[m];
#pragma GCC unroll 25
      for (int j = 0; j < kNodes; ++j) {
        V4 vs;
        std::memcpy(&vs, dWindow + j, sizeof vs);
        const V4 vd = vc - kNodeIndex[j];
        vProd = vProd * vd;
        vSum = vSum + vs * w[j] / vd;
      }
    } else if (bAllInside) {
      V4 vs[kNodes];
      for (int l = 0; l < kLanes; ++l) {
        const std::int16_t* p = pSamples + (k[l] - kHalf);
        for (int j = 0; j < kNodes; ++j) vs[j][l] = p[j];
      }
#pragma GCC unroll 25
      for (int j = 0; j < kNodes; ++j) {
        const V4 vd = vc - kNodeIndex[j];
        vProd = vProd * vd;
        vSum = vSum + vs[j] * w[j] / vd;
      }
    } else {
      // Near an edge, or lanes that do not interpolate: a term whose node lies outside the array is left
      // out, which here means 0 / 1 added to the sum, an exact no-op (the sum is never -0).
      V4 vs[kNodes];
      V4 vDen[kNodes];
      for (int l = 0; l < kLanes; ++l) {
        for (int j = 0; j < kNodes; ++j) {
          const long long iIdx = k[l] - kHalf + j;
          const bool bIn = eMode[l] == lmInterpolate && iIdx >= 0 && iIdx < nCount;
          vs[j][l] = bIn ? static_cast<double>(pSamples[iIdx]) : 0.0;
          vDen[j][l] = bIn ? vc[l] - static_cast<double>(j) : 1.0;
        }
      }
      for (int j = 0; j < kNodes; ++j) {
        vProd = vProd * (vc - static_cast<double>(j));
        vSum = vSum + vs[j] * w[j] / vDen[j];
      }
    }
    const V4 vRead = vProd * vSum;
    for (int l = 0; l < nLanes; ++l) {
      if (eMode[l] == lmInterpolate) {
        pY[g + l] = vRead[l];
      } else if (eMode[l] == lmNode && k[l] >= 0 && k[l] < nCount) {
        pY[g + l] = pSamples[k[l]];
      } else {
        pY[g + l] = 0.0;
      }
    }
  }
}
