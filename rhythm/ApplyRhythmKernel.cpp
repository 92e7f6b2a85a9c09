#include "rhythm/ApplyRhythmKernel.h"

#include <cstring>
#include <type_traits>

#include "platform/CpuFeatures.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/MeanResidue.h"

namespace {

constexpr int kLanes = 4;
constexpr int kNodes = CInterpolator::kNodes;
constexpr int kHalf = CInterpolator::kHalf;
constexpr int kBlock = 2048;   // positions that share one converted window
constexpr int kWindow = 8192;  // samples converted to double once per block when the block's reads fit

typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));  // lane masks of V4 comparisons
typedef int I4 __attribute__((vector_size(16)));

// The node indices j as doubles, so that c - j needs no conversion in the loop.
constexpr double kNodeIndex[kNodes] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// By reference: a 256-bit vector passed by value would change the ABI of the default clone.
inline __attribute__((always_inline)) bool All(const M4& m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// The samples [iLo, iHi] of the block's reads as doubles, if they are few enough: converted into the
// caller's array, or, for samples that are doubles already, the source itself.
struct Window {
  long long iLo = 0;
  bool bValid = false;
  const double* pAt = nullptr;  // the sample iLo as a double
};

template <class T>
Window ConvertWindow(const HeldSamples<T>& held, const double* pX, int n, double* pWindow, KeptSamples* pKept) {
  Window win;
  const double dUpper = static_cast<double>(held.iEnd) + 11.5;
  double dMin = dUpper, dMax = -13.5;
  for (int q = 0; q < n; ++q) {
    const double x = pX[q];
    if (x > -13.5 && x < dUpper) {  // the reads that touch the array (NaN never does)
      dMin = x < dMin ? x : dMin;
      dMax = x > dMax ? x : dMax;
    }
  }
  if (!(dMin <= dMax)) return win;
  // Nearest nodes as ReadAt finds them (rounding is monotone, so these bound every k of the block).
  long long iLo = static_cast<long long>(dMin + 0.5) - kHalf;
  long long iHi = static_cast<long long>(dMax + 0.5) + kHalf;
  if (iLo < held.iFirst) iLo = held.iFirst;
  if (iHi > held.iEnd - 1) iHi = held.iEnd - 1;
  if (iHi < iLo) return win;
  const T* p = &held[iLo];
  if constexpr (std::is_same_v<T, double>) {
    win.pAt = p;  // the samples are doubles already, however far the reads spread
  } else if (iHi - iLo + 1 > kWindow) {
    if (!pKept || !pKept->HasRoom() || iHi - iLo + 1 > KeptSamples::kCapacity) return win;
    win.iLo = pKept->Cover(held, iLo, iHi, &win.pAt);
    win.bValid = true;
    return win;
  } else {
    const int nWin = static_cast<int>(iHi - iLo) + 1;
    for (int m = 0; m < nWin; ++m) pWindow[m] = p[m];
    win.pAt = pWindow;
  }
  win.iLo = iLo;
  win.bValid = true;
  return win;
}

// Code hoisting is off: it would pull the product chain common to all paths out of them, spilling its 25
// distances, and the loops would no longer keep the divider busy.
#if defined(__clang__)
#define TAMBOREL_NO_CODE_HOISTING
#else
#define TAMBOREL_NO_CODE_HOISTING optimize("no-code-hoisting"),
#endif

// The work of ReadAtBatch for either sample form, inlined into one copy per form and instruction set
// (below).
template <class T>
__attribute__((TAMBOREL_NO_CODE_HOISTING always_inline)) inline void ReadAtBatchBody(
    const CInterpolator& interpolator, const HeldSamples<T>& held, const double* pX, int n, double* pY,
    KeptSamples* pKept) {
  const double* w = interpolator.Weights();
  const double dUpper = static_cast<double>(held.iEnd) + 11.5;
  const double dFirstInside = static_cast<double>(held.iFirst) + kHalf;  // k - 12 >= first
  const double dLastInside = static_cast<double>(held.iEnd) - kHalf;    // k + 12 < end
  const V4 vLaneStep = {0, 1, 2, 3};
  double dWindow[kWindow];
  for (int b = 0; b < n; b += kBlock) {
    const int nBlock = n - b < kBlock ? n - b : kBlock;
    const Window win = ConvertWindow(held, pX + b, nBlock, dWindow, pKept);
    for (int g = 0; g < nBlock; g += kLanes) {
      const int nLanes = nBlock - g < kLanes ? nBlock - g : kLanes;
      V4 x = {-14.0, -14.0, -14.0, -14.0};  // a padding lane reads nothing
      if (nLanes == kLanes) {
        std::memcpy(&x, pX + b + g, sizeof x);
      } else {
        for (int l = 0; l < nLanes; ++l) x[l] = pX[b + g + l];
      }
      // The scalar part of ReadAt, lane-wise. A position none of whose nodes lies inside the array
      // (NaN included) reads 0; only the others are converted to an integer.
      const M4 mIn = (x > -13.5) & (x < dUpper);
      const V4 vZero = {0, 0, 0, 0};
      const V4 xIn = mIn ? x : vZero;
      const I4 k = __builtin_convertvector(xIn + 0.5, I4);  // toward zero, as ReadAt
      const V4 vk = __builtin_convertvector(k, V4);
      const V4 vOff = x - vk;
      const M4 mNode = (vOff < 0.0001) & (vOff > -0.0001);
      const M4 mInterp = mIn & ~mNode;
      // c = x - (k - 13) - 1, k - 13 being exact as a double too.
      V4 vc = mInterp ? x - (vk - 13.0) - 1.0 : V4{12.5, 12.5, 12.5, 12.5};
      const M4 mInside = mInterp & (vk >= dFirstInside) & (vk < dLastInside);

      V4 vProd = {1, 1, 1, 1};
      V4 vSum = {0, 0, 0, 0};
      if (All(mInside) && win.bValid) {
        const long long i0 = k[0] - kHalf - win.iLo;
        if (All(vk == vk[0] + vLaneStep)) {
          // The lanes' windows are one window sliding by a sample.
          const double* p = win.pAt + i0;
#pragma GCC unroll 25
          for (int j = 0; j < kNodes; ++j) {
            V4 vs;
            std::memcpy(&vs, p + j, sizeof vs);
            const V4 vd = vc - kNodeIndex[j];
            vProd = vProd * vd;
            vSum = vSum + vs * w[j] / vd;
          }
        } else {
          const double* p0 = win.pAt + i0;
          const double* p1 = win.pAt + (k[1] - kHalf - win.iLo);
          const double* p2 = win.pAt + (k[2] - kHalf - win.iLo);
          const double* p3 = win.pAt + (k[3] - kHalf - win.iLo);
#pragma GCC unroll 25
          for (int j = 0; j < kNodes; ++j) {
            const V4 vs = {p0[j], p1[j], p2[j], p3[j]};
            const V4 vd = vc - kNodeIndex[j];
            vProd = vProd * vd;
            vSum = vSum + vs * w[j] / vd;
          }
        }
        const V4 vRead = vProd * vSum;
        std::memcpy(pY + b + g, &vRead, sizeof vRead);  // all four lanes are inside
        continue;
      }
      if (All(mInside)) {
        V4 vs[kNodes];
        for (int l = 0; l < kLanes; ++l) {
          const T* p = &held[k[l] - kHalf];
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
            const long long iIdx = mInterp[l] ? static_cast<long long>(k[l]) - kHalf + j : -1;
            const bool bIn = held.Holds(iIdx);
            vs[j][l] = bIn ? static_cast<double>(held[iIdx]) : 0.0;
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
        if (mInterp[l]) {
          pY[b + g + l] = vRead[l];
        } else if (mIn[l] && held.Holds(k[l])) {  // within 0.0001 of a node
          pY[b + g + l] = static_cast<double>(held[k[l]]);
        } else {
          pY[b + g + l] = 0.0;
        }
      }
    }
  }
}

typedef float F4 __attribute__((vector_size(16)));

// SeamlessCo::ValueAt four phases at a time: the phase clamped to [0, 1] (NaN to 0), the point below it
// found by truncation (the floor, since the product is not negative), the weight t and 1 - t in single
// precision, the two products and their sum in double. Inlined into one copy per instruction set.
__attribute__((always_inline)) inline void EnvelopeBatchBody(const double* p, int n, const double* pNodePhase,
                                                              double dMag, const double* pPhase, int nCount,
                                                              double* pA) {
  const double dLast = n - 1;
  int q = 0;
  for (; q + kLanes <= nCount; q += kLanes) {
    V4 ph;
    std::memcpy(&ph, pPhase + q, sizeof ph);
    const V4 vZero = {0, 0, 0, 0};
    const V4 vOne = {1, 1, 1, 1};
    ph = ph >= 0.0 ? ph : vZero;
    ph = ph > 1.0 ? vOne : ph;
    const I4 i = __builtin_convertvector(dLast * ph, I4);
    V4 vNode, vLo, vHi;
    if (i[0] == i[3] && i[0] < n - 1) {  // the common case: four phases between the same two points
      const double dNode = pNodePhase[i[0]], dLo = p[i[0]], dHi = p[i[0] + 1];
      vNode = V4{dNode, dNode, dNode, dNode};
      vLo = V4{dLo, dLo, dLo, dLo};
      vHi = V4{dHi, dHi, dHi, dHi};
    } else {
      for (int l = 0; l < kLanes; ++l) {
        const bool bInner = i[l] < n - 1;
        vNode[l] = bInner ? pNodePhase[i[l]] : 0.0;
        vLo[l] = p[i[l]];
        vHi[l] = bInner ? p[i[l] + 1] : 0.0;
      }
    }
    const F4 t = __builtin_convertvector((ph - vNode) * dLast, F4);
    const F4 u = 1 - t;
    const V4 vRead = vHi * __builtin_convertvector(t, V4) + vLo * __builtin_convertvector(u, V4);
    const M4 mInner = __builtin_convertvector(i, M4) < static_cast<long long>(n - 1);
    const V4 vA = (mInner ? vRead : vLo) * dMag;
    std::memcpy(pA + q, &vA, sizeof vA);
  }
  for (; q < nCount; ++q) {
    double ph = pPhase[q];
    if (!(ph >= 0.0)) ph = 0.0;
    if (ph > 1.0) ph = 1.0;
    const int i = static_cast<int>(dLast * ph);
    if (i >= n - 1) {
      pA[q] = p[i] * dMag;
    } else {
      const float t = static_cast<float>((ph - pNodePhase[i]) * dLast);
      pA[q] = (p[i + 1] * t + p[i] * (1 - t)) * dMag;
    }
  }
}

typedef float F8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

__attribute__((always_inline)) inline void RemoveMeanBody(float* p, int n, double dMean, float& fPeakBefore,
                                                          float& fPeakAfter) {
  constexpr int kLanes = 8;
  F8 before = {}, after = {};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    F8 v;
    std::memcpy(&v, p + i, sizeof v);
    const F8 mag = (F8)((I8)v & 0x7fffffff);
    before = mag > before ? mag : before;  // false for a NaN: the peak stays
    V4 lo = {v[0], v[1], v[2], v[3]}, hi = {v[4], v[5], v[6], v[7]};
    lo = lo - dMean;
    hi = hi - dMean;
    const F4 flo = __builtin_convertvector(lo, F4), fhi = __builtin_convertvector(hi, F4);
    const F8 r = {flo[0], flo[1], flo[2], flo[3], fhi[0], fhi[1], fhi[2], fhi[3]};
    __builtin_memcpy(p + i, &r, sizeof r);  // the fortified std::memcpy would store lane by lane
    const F8 rmag = (F8)((I8)r & 0x7fffffff);
    after = rmag > after ? rmag : after;
  }
  float fBefore = 0, fAfter = 0;
  for (int k = 0; k < kLanes; ++k) {
    fBefore = PeakWith(fBefore, before[k]);
    fAfter = PeakWith(fAfter, after[k]);
  }
  for (; i < n; ++i) {
    fBefore = PeakWith(fBefore, p[i]);
    p[i] = static_cast<float>(p[i] - dMean);
    fAfter = PeakWith(fAfter, p[i]);
  }
  fPeakBefore = fBefore;
  fPeakAfter = fAfter;
}

// Each kernel compiled twice, for AVX2 and for the baseline instruction set (both round every operation
// alike), and chosen when called (UseAvx2Kernels).
__attribute__((target("avx2"), TAMBOREL_NO_CODE_HOISTING noinline)) void ReadAtAvx2(
    const CInterpolator& interpolator, const HeldSamples<std::int16_t>& held, const double* pX, int n, double* pY,
    KeptSamples* pKept) {
  ReadAtBatchBody(interpolator, held, pX, n, pY, pKept);
}

__attribute__((TAMBOREL_NO_CODE_HOISTING noinline)) void ReadAtBaseline(const CInterpolator& interpolator,
                                                                        const HeldSamples<std::int16_t>& held,
                                                                        const double* pX, int n, double* pY,
                                                                        KeptSamples* pKept) {
  ReadAtBatchBody(interpolator, held, pX, n, pY, pKept);
}

__attribute__((target("avx2"), TAMBOREL_NO_CODE_HOISTING noinline)) void ReadAtAvx2(
    const CInterpolator& interpolator, const HeldSamples<double>& held, const double* pX, int n, double* pY) {
  ReadAtBatchBody(interpolator, held, pX, n, pY, nullptr);
}

__attribute__((TAMBOREL_NO_CODE_HOISTING noinline)) void ReadAtBaseline(const CInterpolator& interpolator,
                                                                        const HeldSamples<double>& held,
                                                                        const double* pX, int n, double* pY) {
  ReadAtBatchBody(interpolator, held, pX, n, pY, nullptr);
}

__attribute__((target("avx2"), noinline)) void EnvelopeAvx2(const double* p, int n, const double* pNodePhase,
                                                             double dMag, const double* pPhase, int nCount,
                                                             double* pA) {
  EnvelopeBatchBody(p, n, pNodePhase, dMag, pPhase, nCount, pA);
}

__attribute__((noinline)) void EnvelopeBaseline(const double* p, int n, const double* pNodePhase, double dMag,
                                                const double* pPhase, int nCount, double* pA) {
  EnvelopeBatchBody(p, n, pNodePhase, dMag, pPhase, nCount, pA);
}

__attribute__((target("avx2"), noinline)) void RemoveMeanAvx2(float* p, int n, double dMean, float& fPeakBefore,
                                                               float& fPeakAfter) {
  RemoveMeanBody(p, n, dMean, fPeakBefore, fPeakAfter);
}

__attribute__((noinline)) void RemoveMeanBaseline(float* p, int n, double dMean, float& fPeakBefore,
                                                  float& fPeakAfter) {
  RemoveMeanBody(p, n, dMean, fPeakBefore, fPeakAfter);
}

}  // namespace

void RemoveMean(float* p, int n, double dMean, float& fPeakBefore, float& fPeakAfter) {
  (UseAvx2Kernels() ? RemoveMeanAvx2 : RemoveMeanBaseline)(p, n, dMean, fPeakBefore, fPeakAfter);
}

long long KeptSamples::Cover(const HeldSamples<std::int16_t>& held, long long iLo, long long iHi,
                             const double** ppAt) {
  if (held.pFirst != m_pSource || held.iFirst != m_iFirst || iLo < m_iLo || iHi >= m_iLo + m_nKept) {
    // Reads move on through the sound: most of the room goes ahead of the block, a little behind it.
    const long long nSpare = kCapacity - (iHi - iLo + 1);
    long long iFrom = iLo - nSpare / 4;
    if (iFrom < held.iFirst) iFrom = held.iFirst;
    long long iTo = iFrom + kCapacity - 1;
    if (iTo > held.iEnd - 1) iTo = held.iEnd - 1;
    const std::int16_t* p = &held[iFrom];
    double* q = m_pValues.get();
    for (long long m = 0; m <= iTo - iFrom; ++m) q[m] = p[m];
    m_pSource = held.pFirst;
    m_iFirst = held.iFirst;
    m_iLo = iFrom;
    m_nKept = iTo - iFrom + 1;
  }
  *ppAt = m_pValues.get();
  return m_iLo;
}

void ReadAtBatch(const CInterpolator& interpolator, const HeldSamples<std::int16_t>& held, const double* pX, int n,
                 double* pY, KeptSamples* pKept) {
  using Kernel = void (*)(const CInterpolator&, const HeldSamples<std::int16_t>&, const double*, int, double*,
                          KeptSamples*);
  const Kernel read = UseAvx2Kernels() ? static_cast<Kernel>(ReadAtAvx2) : static_cast<Kernel>(ReadAtBaseline);
  read(interpolator, held, pX, n, pY, pKept);
}

void ReadAtBatch(const CInterpolator& interpolator, const HeldSamples<double>& held, const double* pX, int n,
                 double* pY) {
  // The overloads are told apart by their parameters: a cast names the one wanted.
  using Kernel = void (*)(const CInterpolator&, const HeldSamples<double>&, const double*, int, double*);
  const Kernel read = UseAvx2Kernels() ? static_cast<Kernel>(ReadAtAvx2) : static_cast<Kernel>(ReadAtBaseline);
  read(interpolator, held, pX, n, pY);
}

void ReadAtBatch(const CInterpolator& interpolator, const std::int16_t* pSamples, int nCount, const double* pX,
                 int n, double* pY, KeptSamples* pKept) {
  ReadAtBatch(interpolator, HeldSamples<std::int16_t>{pSamples, 0, nCount}, pX, n, pY, pKept);
}

void ReadAtBatch(const CInterpolator& interpolator, const double* pSamples, int nCount, const double* pX, int n,
                 double* pY) {
  ReadAtBatch(interpolator, HeldSamples<double>{pSamples, 0, nCount}, pX, n, pY);
}

void EnvelopeBatch(const double* p, int n, const double* pNodePhase, double dMag, const double* pPhase, int nCount,
                   double* pA) {
  (UseAvx2Kernels() ? EnvelopeAvx2 : EnvelopeBaseline)(p, n, pNodePhase, dMag, pPhase, nCount, pA);
}
