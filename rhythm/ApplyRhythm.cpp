#include "rhythm/ApplyRhythm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "block/Block.h"
#include "platform/ContractCheck.h"
#include "platform/CpuFeatures.h"
#include "platform/PrefaultPages.h"
#include "platform/TProgressWrapper.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/Deviate.h"
#include "rhythm/MeanResidue.h"
#include "rhythm/PeriodTiming.h"
#include "rhythm/RecentPeak.h"
#include "rhythm/RhythmInOrder.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/SlidingPeak.h"
#include "threads/SliceRing.h"

using namespace rhythmpass;

namespace {

constexpr const char* kSource = "ApplyRhythm";
constexpr int kSub = 2048;            // samples evaluated together: the scratch arrays stay in cache
constexpr int kWorkerSlice = 8192;    // samples a thread evaluates at a time

// RecentPeak's result for the sample form T: int for 16-bit samples, double for doubles.
template <class T>
using PeakOf = decltype(RecentPeak(static_cast<const T*>(nullptr), 0));

template <class T>
struct Scratch {
  double dA[kSub];
  double dGain[kSub];
  double dPos[kSub];
  double dRead[kSub];
  double dMag[kSub];           // magCur per sample, for Distortion
  PeakOf<T> peak[kSub];        // the recent peak per sample, for Distortion
  std::vector<double> points;  // the envelope's points; the seam is set per segment
  KeptSamples kept;            // converted samples for widely spread reads (the Frequency kinds')
};

// The kinds whose read positions follow the modulator, and so spread widely.
bool UsesModulator(int iKind) { return iKind == rkFrequency || iKind == rkAmpFreq; }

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
                                                             float* const* ppOut, double* const* ppY) {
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
    const T* s = in.ppChannels[ch];
    double* pY = ppY[ch];
    switch (iKind) {
      case rkAmplitude:
        for (int q = 0; q < n; ++q) pY[q] = s[c0 + q] * pGain[q];
        break;
      case rkDistortion:
        SlidingPeaks(s, c0, c1, sc.peak);
        for (int q = 0; q < n; ++q) {
          const double x = s[c0 + q];
          const double L = sc.peak[q] * pGain[q];
          pY[q] = std::fabs(x / sc.dMag[q]) > L ? (x > 0 ? L : -L) : x;
        }
        break;
      default: {
        const bool bTimesGain = iKind == rkAmpDet || iKind == rkAmpFreq;
        if constexpr (std::is_same_v<T, std::int16_t>)
          ReadAtBatch(*in.pInterpolator, s, in.nSamples, sc.dPos, n, bTimesGain ? sc.dRead : pY, &sc.kept);
        else
          ReadAtBatch(*in.pInterpolator, s, in.nSamples, sc.dPos, n, bTimesGain ? sc.dRead : pY);
        if (bTimesGain) {
          for (int q = 0; q < n; ++q) pY[q] = sc.dRead[q] * pGain[q];
        }
      }
    }
    float* pOut = ppOut[ch];
    for (int q = 0; q < n; ++q) pOut[c0 + q] = static_cast<float>(pY[q]);
  }
}

// The evaluation compiled for AVX2 and for the baseline, chosen when called: its loops of divisions,
// conversions and products go four lanes wide where the processor can. Every operation rounds alike.
template <class T>
__attribute__((target("avx2"), noinline)) void EvaluateRangeAvx2(const PassInputs<T>& in, const Slice& slice,
                                                                 int c0, int c1, int& iSeg, double& dRunA,
                                                                 Scratch<T>& sc, float* const* ppOut,
                                                                 double* const* ppY) {
  EvaluateRangeBody(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY);
}

template <class T>
__attribute__((noinline)) void EvaluateRangeBaseline(const PassInputs<T>& in, const Slice& slice, int c0, int c1,
                                                     int& iSeg, double& dRunA, Scratch<T>& sc, float* const* ppOut,
                                                     double* const* ppY) {
  EvaluateRangeBody(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY);
}

template <class T>
void EvaluateRange(const PassInputs<T>& in, const Slice& slice, int c0, int c1, int& iSeg, double& dRunA,
                   Scratch<T>& sc, float* const* ppOut, double* const* ppY) {
  (UseAvx2Kernels() ? EvaluateRangeAvx2<T> : EvaluateRangeBaseline<T>)(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY);
}

template <class T>
void RunSingle(const PassInputs<T>& in, SequentialState& st, SeamlessCo& envelope, TProgressWrapper& progress,
               Scratch<T>& sc, float* const* ppOut, double* pSums) {
  const auto pSlice = std::make_unique<Slice>();
  std::vector<double> y(static_cast<std::size_t>(kSub) * in.nChannels);
  std::vector<double*> ppY(in.nChannels);
  for (int ch = 0; ch < in.nChannels; ++ch) ppY[ch] = y.data() + static_cast<std::size_t>(ch) * kSub;
  for (int i = 0; i < in.nSamples;) {
    const int nMax = in.nSamples - i < kSub ? in.nSamples - i : kSub;
    const int n = RunInOrder(in, st, envelope, progress, *pSlice, i, nMax);
    int iSeg = 0;
    double dRunA = pSlice->dCarryA;
    EvaluateRange(in, *pSlice, i, i + n, iSeg, dRunA, sc, ppOut, ppY.data());
    for (int ch = 0; ch < in.nChannels; ++ch) {
      double dLocal = pSums[ch];
      for (int q = 0; q < n; ++q) dLocal = dLocal + ppY[ch][q];
      pSums[ch] = dLocal;
    }
    i += n;
  }
}

// The pass over a ring of slices (see SliceRing): the calling thread runs the in-order part into the
// slices and sums the evaluated ones in sample order; the workers, and the calling thread when they fall
// behind, evaluate them. The means are then removed by all threads, each over its own part of the output,
// noting the part's peaks before and after. Runs with the workers that could be started, or none.
template <class T>
void RunThreaded(const PassInputs<T>& in, int nWorkers, SequentialState& st, SeamlessCo& envelope,
                 TProgressWrapper& progress, float* const* ppOut, double* pSums, float* pPeakBefore,
                 float* pPeakAfter) {
  const int nChannels = in.nChannels;
  // Room for a worker that is held up (on a shared machine, by the host too) while the others go on: a
  // slice that is not back stops the sum, and the others run on only until the ring is full. Up to 32
  // slices a thread (better than 8 or 16 on a busy host), but results of at most 16 MB and no more slices
  // than the sound has, unless that leaves fewer than two a thread. When memory is short, a smaller ring
  // does the same work.
  const int nLeast = 2 * (nWorkers + 1);
  const int nAtMost = (16 << 20) / static_cast<int>(sizeof(double) * kWorkerSlice * nChannels);
  const int nSlots = std::max(std::min({32 * (nWorkers + 1), nAtMost, in.nSamples / kWorkerSlice + 1}), nLeast);
  // Per slot the evaluated y of every channel, kWorkerSlice values each.
  SliceRing<Slice, double> ring(nSlots, nLeast, static_cast<std::size_t>(nChannels) * kWorkerSlice);

  // Everything a thread needs is made here, so that running out of memory is the calling thread's
  // failure; the envelope is copied before the calling thread writes a seam.
  std::vector<std::unique_ptr<Scratch<T>>> scratches(nWorkers + 1);
  for (std::unique_ptr<Scratch<T>>& pScratch : scratches) {
    pScratch = std::make_unique<Scratch<T>>();
    pScratch->points.assign(envelope.Data(), envelope.Data() + in.nPoints);
    if (UsesModulator(in.params.iKind)) pScratch->kept.Allocate();
  }
  std::vector<std::vector<double*>> ppYs(nWorkers + 1, std::vector<double*>(nChannels));
  // Each part's peaks per channel, before and after the mean's removal.
  std::vector<float> peaksBefore(static_cast<std::size_t>(nWorkers + 1) * nChannels);
  std::vector<float> peaksAfter(peaksBefore.size());
  const auto partBegin = [&](int iPart, int nParts) {
    return static_cast<int>(static_cast<long long>(in.nSamples) * iPart / nParts);
  };

  int iNext = 0;  // the first sample not yet in a slice
  SliceRing<Slice, double>::Steps steps;
  steps.fnProduce = [&](Slice& slice) {
    const int nMax = in.nSamples - iNext < kWorkerSlice ? in.nSamples - iNext : kWorkerSlice;
    iNext += RunInOrder(in, st, envelope, progress, slice, iNext, nMax);
    return iNext < in.nSamples;
  };
  steps.fnEvaluate = [&](const Slice& slice, double* pResults, int iThread) {
    std::vector<double*>& ppY = ppYs[iThread];
    int iSeg = 0;
    double dRunA = slice.dCarryA;
    const int iEnd = slice.iStart + slice.iCount;
    for (int c0 = slice.iStart; c0 < iEnd; c0 += kSub) {
      const int c1 = iEnd - c0 < kSub ? iEnd : c0 + kSub;
      for (int ch = 0; ch < nChannels; ++ch)
        ppY[ch] = pResults + static_cast<std::size_t>(ch) * kWorkerSlice + (c0 - slice.iStart);
      EvaluateRange(in, slice, c0, c1, iSeg, dRunA, *scratches[iThread], ppOut, ppY.data());
    }
  };
  steps.fnConsume = [&](const Slice& slice, const double* pResults) {
    for (int ch = 0; ch < nChannels; ++ch) {
      const double* pY = pResults + static_cast<std::size_t>(ch) * kWorkerSlice;
      double dLocal = pSums[ch];
      for (int q = 0; q < slice.iCount; ++q) dLocal = dLocal + pY[q];
      pSums[ch] = dLocal;
    }
  };
  // The output's pages for a worker's part, all at once, while the first slices are being made.
  steps.fnWorkerStart = [&](int iThread, int nThreads) {
    const int i0 = partBegin(iThread, nThreads);
    const std::size_t nPartBytes = sizeof(float) * static_cast<std::size_t>(partBegin(iThread + 1, nThreads) - i0);
    for (int ch = 0; ch < nChannels; ++ch) PrefaultForWriting(ppOut[ch] + i0, nPartBytes);
  };
  steps.fnFinish = [&](int iThread, int nThreads) {
    const int i0 = partBegin(iThread, nThreads), i1 = partBegin(iThread + 1, nThreads);
    for (int ch = 0; ch < nChannels; ++ch) {
      float fBefore = 0, fAfter = 0;
      RemoveMean(ppOut[ch] + i0, i1 - i0, pSums[ch] / in.nSamples, fBefore, fAfter);
      peaksBefore[static_cast<std::size_t>(iThread) * nChannels + ch] = fBefore;
      peaksAfter[static_cast<std::size_t>(iThread) * nChannels + ch] = fAfter;
    }
  };
  const int nThreads = ring.Run(nWorkers, steps);
  for (int iPart = 0; iPart < nThreads; ++iPart) {
    for (int ch = 0; ch < nChannels; ++ch) {
      pPeakBefore[ch] = PeakWith(pPeakBefore[ch], peaksBefore[static_cast<std::size_t>(iPart) * nChannels + ch]);
      pPeakAfter[ch] = PeakWith(pPeakAfter[ch], peaksAfter[static_cast<std::size_t>(iPart) * nChannels + ch]);
    }
  }
}

// The whole pass over one in-order part: pControl drives the periods and the hold, each channel is
// evaluated from its own samples, and each loses its own mean (a channel left with only the rounding
// residue of that removal comes out as zeros).
template <class T>
void RunPass(const T* pControl, const T* const* ppChannels, int nChannels, int nSamples, double dFs,
             const RhythmParameters& params, SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar,
             float* const* ppOut) {
  CONTRACT_CHECK(params.iKind >= rkAmplitude && params.iKind <= rkAmpFreq, "kind>=0 && kind<=5", kSource);
  const bool bModulated = UsesModulator(params.iKind);
  CONTRACT_CHECK(!bModulated || modulator.GetSize() > 0, "modulator.GetSize()>0", kSource);

  // Start of the pass, in this order: period, magnitude, next magnitude, then the seam.
  SequentialState st;
  st.clock = PeriodClock(params.eTiming, params.dPeriod, params.dTimeDev);
  st.dPcur = st.clock.First();
  st.dMagCur = Deviate(params.dMagnDev, 1);
  st.dMagNext = Deviate(params.dMagnDev, 1);
  UpdateSeam(envelope, st.dMagCur, st.dMagNext);
  TProgressWrapper progress(pBar, nSamples);
  const CInterpolator interpolator;
  if (nSamples <= 0) return;

  const int nPoints = envelope.GetCount() + 1;
  std::vector<double> nodePhase(nPoints);
  for (int i = 0; i + 1 < nPoints; ++i) nodePhase[i] = static_cast<double>(i) / (nPoints - 1);
  const PassInputs<T> in{pControl, ppChannels, nChannels,           nSamples, dFs,     params,
                         modulator.Data(),    modulator.GetSize(), &interpolator, nPoints, nodePhase.data()};
  std::vector<double> sums(nChannels, 0.0);
  std::vector<float> peaksBefore(nChannels, 0.0f), peaksAfter(nChannels, 0.0f);
  // The calling thread is one of the threads: it runs the in-order part and the sum, and evaluates too.
  const int nSlices = nSamples / kWorkerSlice;
  const int nWorkers = params.iThreads - 1 < nSlices ? params.iThreads - 1 : nSlices;
  if (nWorkers >= 1 && nSlices >= 2) {
    RunThreaded(in, nWorkers, st, envelope, progress, ppOut, sums.data(), peaksBefore.data(), peaksAfter.data());
  } else {
    const auto pScratch = std::make_unique<Scratch<T>>();
    pScratch->points.assign(envelope.Data(), envelope.Data() + nPoints);
    if (UsesModulator(params.iKind)) pScratch->kept.Allocate();
    const std::size_t nBytes = sizeof(float) * static_cast<std::size_t>(nSamples);
    for (int ch = 0; ch < nChannels; ++ch) PrefaultForWriting(ppOut[ch], nBytes);
    RunSingle(in, st, envelope, progress, *pScratch, ppOut, sums.data());
    for (int ch = 0; ch < nChannels; ++ch) {
      const double dMean = sums[ch] / nSamples;
      float* pOut = ppOut[ch];
      float fBefore = 0, fAfter = 0;
      RemoveMean(pOut, nSamples, dMean, fBefore, fAfter);
      peaksBefore[ch] = fBefore;
      peaksAfter[ch] = fAfter;
    }
  }
  for (int ch = 0; ch < nChannels; ++ch)
    if (IsMeanResidue(sums[ch], peaksBefore[ch], peaksAfter[ch])) std::fill(ppOut[ch], ppOut[ch] + nSamples, 0.0f);
}

}  // namespace

void ApplyRhythm(const std::int16_t* pSamples, int nSamples, double dFs, const RhythmParameters& params,
                 SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar, float* pOut) {
  RunPass(pSamples, &pSamples, 1, nSamples, dFs, params, envelope, modulator, pBar, &pOut);
}

void ApplyRhythm(const double* pSamples, int nSamples, double dFs, const RhythmParameters& params,
                 SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar, float* pOut) {
  RunPass(pSamples, &pSamples, 1, nSamples, dFs, params, envelope, modulator, pBar, &pOut);
}

void ApplyRhythmLinked(const double* pControl, const double* const* ppChannels, int nChannels, int nSamples,
                       double dFs, const RhythmParameters& params, SeamlessCo& envelope, const Block& modulator,
                       TProgressBar* pBar, float* const* ppOut) {
  CONTRACT_CHECK(nChannels >= 1, "nChannels>=1", kSource);
  RunPass(pControl, ppChannels, nChannels, nSamples, dFs, params, envelope, modulator, pBar, ppOut);
}
