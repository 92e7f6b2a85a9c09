#include "rhythm/ApplyRhythm.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "block/Block.h"
#include "platform/ContractCheck.h"
#include "platform/PrefaultPages.h"
#include "platform/TProgressWrapper.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/Deviate.h"
#include "rhythm/MeanResidue.h"
#include "rhythm/RhythmEvaluate.h"
#include "rhythm/RhythmInOrder.h"
#include "rhythm/SeamlessCo.h"
#include "threads/SliceRing.h"

using namespace rhythmpass;

namespace {

constexpr const char* kSource = "ApplyRhythm";
constexpr int kWorkerSlice = 8192;    // samples a thread evaluates at a time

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
    PrepareScratch(*pScratch, envelope, in.nPoints, in.params.iKind);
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
    PrepareScratch(*pScratch, envelope, nPoints, params.iKind);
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
