#include "rhythm/RhythmEvaluate.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/CpuFeatures.h"
#include "rhythm/SlidingPeak.h"

namespace rhythmpass {

namespace {

// A of the samples [c0, c1) into sc.dA: a held sample keeps the A before it (dRunA), a free one reads the
// envelope, its seam as it was for the sample, at the sample's phase, times magCur. iSeg is the segment
// holding c0 and moves on with the samples.
template <class T>
__attribute__((always_inline)) inline void FillA(const PassInputs<T>& in, const Slice& slice, int c0, int c1,
                                                 int& iSeg, double& dRunA, Scratch<T>& sc) {
  const int iSliceEnd = slice.iStart + slice.iCount;
  const bool bMag = in.params.iKind == rkDistortion;
  double* pPoints = sc.points.data();
  double* pA = sc.dA - c0;  // indexed by sample
  for (;;) {
    const Segment& g = slice.seg[iSeg];
    const int iSegEnd = iSeg + 1 < slice.nSegments ? slice.seg[iSeg + 1].iBegin : iSliceEnd;
    const int a = g.iBegin > c0 ? g.iBegin : c0;
    const int b = iSegEnd < c1 ? iSegEnd : c1;
    const int h = g.iFree < a ? a : (g.iFree > b ? b : g.iFree);
    for (int i = a; i < h; ++i) pA[i] = dRunA;
    if (bMag) {
      for (int i = a; i < b; ++i) sc.dMag[i - c0] = g.dMag;
    }
    if (h < b) {
      pPoints[in.nPoints - 1] = g.dSeam;
      // The phases first, in a loop of divisions with no dependence between samples.
      for (int i = h; i < b; ++i) pA[i] = TimeAt(in, g.dT0, i) / g.dPcur;
      if (h == g.iBegin) pA[h] = g.dTFirst / g.dPcur;
      EnvelopeBatch(pPoints, in.nPoints, in.pNodePhase, g.dMag, pA + h, b - h, pA + h);
      dRunA = pA[b - 1];
    }
    if (iSegEnd > c1) return;
    ++iSeg;
    if (iSegEnd == c1) return;
  }
}

// The gain of samples [c0, c1): a held A is the A that set the held gain, so recomputing pow from it gives
// the held gain's very bits; runs of one A reuse the last result.
template <class T>
__attribute__((always_inline)) inline void FillGains(const Slice& slice, int c0, int c1, double dDepth,
                                                    Scratch<T>& sc) {
  const int iUnitEnd = slice.iStart + slice.iUnit;
  std::uint64_t uLastA = 0;
  double dLastGain = 1;
  bool bHave = false;
  for (int i = c0; i < c1; ++i) {
    const int q = i - c0;
    if (i < iUnitEnd) {
      sc.dGain[q] = 1;
      continue;
    }
    const double dA = sc.dA[q];
    const std::uint64_t uA = std::bit_cast<std::uint64_t>(dA);
    if (!bHave || uA != uLastA) {
      dLastGain = RhythmGain(dA, dDepth);
      uLastA = uA;
      bHave = true;
    }
    sc.dGain[q] = dLastGain;
  }
}

// The samples [c0, c1) of every channel: y (unrounded) into ppY[ch], indexed from c0, and its
// single-precision value into ppOut[ch]. A, the gains and the read positions are the channels' own.
template <class T>
__attribute__((always_inline)) inline void EvaluateRangeBody(const PassInputs<T>& in, const Slice& slice, int c0,
                                                             int c1, int& iSeg, double& dRunA, Scratch<T>& sc,
                                                             float* const* ppOut, double* const* ppY,
                                                             int iOutFirst) {
  const int n = c1 - c0;
  const int iKind = in.params.iKind;
  FillA(in, slice, c0, c1, iSeg, dRunA, sc);
  if (iKind != rkDetonation) FillGains(slice, c0, c1, in.params.dDepth, sc);
  const double D = in.params.dMaxDelay;
  const double* pGain = sc.dGain;
  if (iKind == rkDetonation || iKind == rkAmpDet) {
    for (int q = 0; q < n; ++q) sc.dPos[q] = (c0 + q) - (sc.dA[q] - 0.5) * D;
  } else if (iKind == rkFrequency || iKind == rkAmpFreq) {
    int iMod = c0 % in.nModulator;
    for (int q = 0; q < n; ++q) {
      const double m = in.pModulator[iMod];
      sc.dPos[q] = (c0 + q) - m / (pGain[q] + 0.0001) * D;
      if (++iMod == in.nModulator) iMod = 0;
    }
  }
  for (int ch = 0; ch < in.nChannels; ++ch) {
    const HeldSamples<T> s = HeldChannel(in, ch);
    const T* pS = &s[c0];
    double* pY = ppY[ch];
    switch (iKind) {
      case rkAmplitude:
        for (int q = 0; q < n; ++q) pY[q] = pS[q] * pGain[q];
        break;
      case rkDistortion:
        SlidingPeaks(s, c0, c1, sc.peak);
        for (int q = 0; q < n; ++q) {
          const double x = pS[q];
          const double L = sc.peak[q] * pGain[q];
          pY[q] = std::fabs(x / sc.dMag[q]) > L ? (x > 0 ? L : -L) : x;
        }
        break;
      default: {
        const bool bTimesGain = iKind == rkAmpDet || iKind == rkAmpFreq;
        if constexpr (std::is_same_v<T, std::int16_t>)
          ReadAtBatch(*in.pInterpolator, s, sc.dPos, n, bTimesGain ? sc.dRead : pY, &sc.kept);
        else
          ReadAtBatch(*in.pInterpolator, s, sc.dPos, n, bTimesGain ? sc.dRead : pY);
        if (bTimesGain) {
          for (int q = 0; q < n; ++q) pY[q] = sc.dRead[q] * pGain[q];
        }
      }
    }
    float* pOut = ppOut[ch] + (c0 - iOutFirst);
    for (int q = 0; q < n; ++q) pOut[q] = static_cast<float>(pY[q]);
  }
}

// The evaluation compiled for AVX2 and for the baseline, chosen when called: its loops of divisions,
// conversions and products go four lanes wide where the processor can. Every operation rounds alike.
template <class T>
__attribute__((target("avx2"), noinline)) void EvaluateRangeAvx2(const PassInputs<T>& in, const Slice& slice,
                                                                 int c0, int c1, int& iSeg, double& dRunA,
                                                                 Scratch<T>& sc, float* const* ppOut,
                                                                 double* const* ppY, int iOutFirst) {
  EvaluateRangeBody(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY, iOutFirst);
}

template <class T>
__attribute__((noinline)) void EvaluateRangeBaseline(const PassInputs<T>& in, const Slice& slice, int c0, int c1,
                                                     int& iSeg, double& dRunA, Scratch<T>& sc, float* const* ppOut,
                                                     double* const* ppY, int iOutFirst) {
  EvaluateRangeBody(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY, iOutFirst);
}


}  // namespace

template <class T>
void EvaluateRange(const PassInputs<T>& in, const Slice& slice, int c0, int c1, int& iSeg, double& dRunA,
                   Scratch<T>& sc, float* const* ppOut, double* const* ppY, int iOutFirst) {
  (UseAvx2Kernels() ? EvaluateRangeAvx2<T> : EvaluateRangeBaseline<T>)(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY,
                                                                       iOutFirst);
}

template void EvaluateRange(const PassInputs<std::int16_t>&, const Slice&, int, int, int&, double&,
                            Scratch<std::int16_t>&, float* const*, double* const*, int);
template void EvaluateRange(const PassInputs<double>&, const Slice&, int, int, int&, double&, Scratch<double>&,
                            float* const*, double* const*, int);

}  // namespace rhythmpass
