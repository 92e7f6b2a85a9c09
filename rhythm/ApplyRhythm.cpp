#include "rhythm/ApplyRhythm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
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
#include "rhythm/SeamlessCo.h"
#include "rhythm/SlidingPeak.h"
#include "rhythm/WaitableValue.h"

namespace {

constexpr const char* kSource = "ApplyRhythm";
constexpr int kSub = 2048;            // samples evaluated together: the scratch arrays stay in cache
constexpr int kWorkerSlice = 8192;    // samples a thread evaluates at a time
constexpr int kMaxSegments = 64;      // runs of one period per slice; a slice that fills them ends early

// T is the sample form: 16-bit integers or doubles in the same units.
template <class T>
struct PassInputs {
  const T* pControl;           // what the in-order part reads: the source, or the channels' sum
  const T* const* ppChannels;  // what the evaluation reads, channel by channel
  int nChannels;
  int nSamples;
  double dFs;
  RhythmParameters params;
  const double* pModulator;
  int nModulator;
  const CInterpolator* pInterpolator;
  int nPoints;              // envelope points, the seam included
  const double* pNodePhase;  // i / (nPoints - 1) for every point i
};

// What runs in order: the periods and magnitudes with their draws, the seam and the hold.
struct SequentialState {
  PeriodClock clock;
  double dT0 = 0;
  double dPcur = 0;
  double dMagCur = 0;
  double dMagNext = 0;
  bool bHold = false;
  bool bSign = false;
  bool bSet = false;  // whether any sample has set A and the gain yet (before that the gain is 1)
  // The last sample that set A, and whether its A is already known (it is needed once a hold begins,
  // read with the seam that was in place for it).
  double dLastT = 0;
  double dLastPcur = 0;
  double dLastMag = 0;
  bool bHeldKnown = true;
  double dHeldA = 0;
};

// A run of samples within one period: everything the evaluation needs to find their A.
struct Segment {
  int iBegin;      // first sample
  int iFree;       // samples iBegin .. iFree - 1 are held (keep the A before them)
  double dT0;
  double dPcur;
  double dMag;     // magCur
  double dSeam;
  double dTFirst;  // the time within the period of sample iBegin (after a boundary, as the loop left it)
};

// Consecutive samples as the in-order part describes them: one segment per period touched.
struct Slice {
  int iStart = 0;
  int iCount = 0;
  int iUnit = 0;       // leading samples whose gain is still the initial 1 (A = 0)
  double dCarryA = 0;  // A held into the slice's first samples
  int nSegments = 0;
  Segment seg[kMaxSegments];
};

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

// Makes A at the end of the current period (seam * magCur) meet A at the start of the next one.
void UpdateSeam(SeamlessCo& envelope, double dMagCur, double dMagNext) {
  const double e0 = envelope[0];
  if (dMagCur != 0) envelope.SetSeam(dMagNext * e0 / dMagCur);
}

// The time of sample i within the period that started at t0, as the in-order pass forms it.
template <class T>
inline double TimeAt(const PassInputs<T>& in, double dT0, int i) {
  return i / in.dFs - dT0;
}

// The first sample in [i, iEnd) at which the current period is over (iEnd if none). For fs > 0 the time
// within the period never decreases with the index, so a galloping search finds it with a few
// divisions, each the very one the in-order pass makes; otherwise every sample is tried.
template <class T>
int NextBoundary(const PassInputs<T>& in, const SequentialState& st, int i, int iEnd) {
  const auto bReached = [&](int j) { return TimeAt(in, st.dT0, j) >= st.dPcur; };
  if (!(in.dFs > 0)) {
    while (i < iEnd && !bReached(i)) ++i;
    return i;
  }
  if (i >= iEnd || bReached(i)) return i;
  if (!bReached(iEnd - 1)) return iEnd;
  int iLo = i, iHi = iEnd - 1, iStep = 1;  // not reached at iLo, reached at iHi
  while (iLo + iStep < iHi && !bReached(iLo + iStep)) {
    iLo += iStep;
    iStep *= 2;
  }
  if (iLo + iStep < iHi) iHi = iLo + iStep;
  while (iHi - iLo > 1) {
    const int iMid = iLo + (iHi - iLo) / 2;
    (bReached(iMid) ? iHi : iLo) = iMid;
  }
  return iHi;
}

// The in-order part for up to nMax samples from iStart: period boundaries with their draws and seam
// updates, and the holds, recorded as segments. Returns the samples taken (fewer when the segments ran out).
template <class T>
int RunInOrder(const PassInputs<T>& in, SequentialState& st, SeamlessCo& envelope, TProgressWrapper& progress,
               Slice& slice, int iStart, int nMax) {
  const RhythmParameters& prm = in.params;
  const T* s = in.pControl;
  const int iEnd = iStart + nMax;
  slice.iStart = iStart;
  slice.nSegments = 0;
  slice.iUnit = 0;
  const bool bSetBefore = st.bSet;
  int i = iStart;
  while (i < iEnd && slice.nSegments < kMaxSegments) {
    double t = TimeAt(in, st.dT0, i);
    if (t >= st.dPcur) {
      const double x = s[i];
      // Several boundaries may fall on one sample; each draws anew.
      while (t >= st.dPcur) {
        if (!st.bHeldKnown) {  // a hold begins: fix the last A while its seam is still in place
          st.dHeldA = envelope.ValueAt(st.dLastT / st.dLastPcur) * st.dLastMag;
          st.bHeldKnown = true;
        }
        t = t - st.dPcur;
        st.clock.Next(st.dT0, st.dPcur);
        st.dMagCur = st.dMagNext;
        st.dMagNext = Deviate(prm.dMagnDev, 1);
        UpdateSeam(envelope, st.dMagCur, st.dMagNext);
        st.bHold = true;
        st.bSign = (x >= 0);
      }
    }
    if (i == iStart) slice.dCarryA = st.dHeldA;  // what a hold at the slice's start keeps
    const int iNext = NextBoundary(in, st, i + 1, iEnd);
    // The new period's envelope takes over at the source's next zero crossing.
    int iFree = i;
    if (st.bHold) {
      while (iFree < iNext && (s[iFree] > 0) == st.bSign) ++iFree;
      if (iFree < iNext) st.bHold = false;
    }
    slice.seg[slice.nSegments++] = {i, iFree, st.dT0, st.dPcur, st.dMagCur, envelope.Data()[in.nPoints - 1], t};
    if (iFree < iNext) {  // the segment's last sample sets A
      st.dLastT = iNext - 1 == i ? t : TimeAt(in, st.dT0, iNext - 1);
      st.dLastPcur = st.dPcur;
      st.dLastMag = st.dMagCur;
      st.bHeldKnown = false;
      if (!st.bSet) {
        st.bSet = true;
        slice.iUnit = iFree - iStart;
      }
    }
    i = iNext;
  }
  slice.iCount = i - iStart;
  if (!bSetBefore && !st.bSet) slice.iUnit = slice.iCount;
  for (int q = 0; q < slice.iCount; ++q) progress.Step();
  return slice.iCount;
}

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
  (HasAvx2() ? EvaluateRangeAvx2<T> : EvaluateRangeBaseline<T>)(in, slice, c0, c1, iSeg, dRunA, sc, ppOut, ppY);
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

// A pipeline over a ring of slices. The calling thread runs the in-order part into free slots, ahead of
// the workers, and sums the evaluated slices in sample order as they come back, which frees their slots;
// the workers take the published slices in order and evaluate them. No thread waits for a round: each
// waits only for the one slice it needs next, and the calling thread, when it has nothing to run or
// sum, evaluates a published slice no worker has taken yet. The means are then removed by all threads,
// each over its own part of the output, noting the part's peaks before and after. Runs with the workers
// that could be started; false, with nothing done, when none could.
template <class T>
bool RunThreaded(const PassInputs<T>& in, int nWorkers, SequentialState& st, SeamlessCo& envelope,
                 TProgressWrapper& progress, float* const* ppOut, double* pSums, float* pPeakBefore,
                 float* pPeakAfter) {
  const int nChannels = in.nChannels;
  // Room for a worker that is held up (on a shared machine, by the host too) while the others go on: a
  // slice that is not back stops the sum, and the others run on only until the ring is full. Up to 32
  // slices a thread (better than 8 or 16 on a busy host), but results of at most 16 MB and no more slices
  // than the sound has, unless that leaves fewer than two a thread. When memory is short, a smaller ring
  // does the same work.
  const int nAtMost = (16 << 20) / static_cast<int>(sizeof(double) * kWorkerSlice * nChannels);
  int nSlots = std::min({32 * (nWorkers + 1), nAtMost, in.nSamples / kWorkerSlice + 1});
  if (nSlots < 2 * (nWorkers + 1)) nSlots = 2 * (nWorkers + 1);
  std::vector<Slice> slices;
  std::unique_ptr<double[]> ys;  // not cleared: every value is written before it is read
  for (;;) {
    try {
      slices.resize(static_cast<std::size_t>(nSlots));
      ys.reset(new double[static_cast<std::size_t>(nSlots) * nChannels * kWorkerSlice]);
      break;
    } catch (const std::bad_alloc&) {
      const int nLeast = 2 * (nWorkers + 1);
      if (nSlots <= nLeast) throw;
      slices = std::vector<Slice>();
      nSlots = nSlots / 4 > nLeast ? nSlots / 4 : nLeast;
    }
  }
  auto results = [&](int iSlot, int ch) {
    return ys.get() + (static_cast<std::size_t>(iSlot) * nChannels + static_cast<std::size_t>(ch)) * kWorkerSlice;
  };
  // Per slot: 1 + the index of the last slice run into it, and 1 + the index of the last slice evaluated
  // in it. Each waiter waits on its own slot, so a hand-over wakes one thread. Once the in-order part is
  // over, the top bit is set in every slot's first value, which tells a worker whose slice will never
  // come that the evaluation is over.
  constexpr std::uint32_t kLast = 0x80000000u;
  const std::unique_ptr<WaitableValue[]> published(new WaitableValue[nSlots]);
  const std::unique_ptr<WaitableValue[]> evaluated(new WaitableValue[nSlots]);
  std::atomic<int> nClaimed{0};  // slices taken for evaluation
  WaitableValue meansKnown;
  std::vector<double> means(nChannels);
  // Each part's peaks per channel, before and after the mean's removal.
  std::vector<float> peaksBefore(static_cast<std::size_t>(nWorkers + 1) * nChannels);
  std::vector<float> peaksAfter(peaksBefore.size());
  const auto partBegin = [&](int iPart) {
    return static_cast<int>(static_cast<long long>(in.nSamples) * iPart / (nWorkers + 1));
  };
  auto removeMean = [&](int iPart) {
    const int i0 = partBegin(iPart), i1 = partBegin(iPart + 1);
    for (int ch = 0; ch < nChannels; ++ch) {
      float* pOut = ppOut[ch];
      const double dMean = means[ch];
      float fBefore = 0, fAfter = 0;
      RemoveMean(pOut + i0, i1 - i0, dMean, fBefore, fAfter);
      peaksBefore[static_cast<std::size_t>(iPart) * nChannels + ch] = fBefore;
      peaksAfter[static_cast<std::size_t>(iPart) * nChannels + ch] = fAfter;
    }
  };

  // Everything a thread needs is made here, so that running out of memory is the calling thread's
  // failure; the envelope is copied before the calling thread writes a seam. The last scratch is the
  // calling thread's.
  std::vector<std::unique_ptr<Scratch<T>>> scratches(nWorkers + 1);
  for (std::unique_ptr<Scratch<T>>& pScratch : scratches) {
    pScratch = std::make_unique<Scratch<T>>();
    pScratch->points.assign(envelope.Data(), envelope.Data() + in.nPoints);
    if (UsesModulator(in.params.iKind)) pScratch->kept.Allocate();
  }
  std::vector<std::vector<double*>> ppYs(nWorkers + 1, std::vector<double*>(nChannels));
  const auto evaluate = [&](int j, int iThread) {
    const int iSlot = j % nSlots;
    const Slice& slice = slices[iSlot];
    std::vector<double*>& ppY = ppYs[iThread];
    int iSeg = 0;
    double dRunA = slice.dCarryA;
    const int iEnd = slice.iStart + slice.iCount;
    for (int c0 = slice.iStart; c0 < iEnd; c0 += kSub) {
      const int c1 = iEnd - c0 < kSub ? iEnd : c0 + kSub;
      for (int ch = 0; ch < nChannels; ++ch) ppY[ch] = results(iSlot, ch) + (c0 - slice.iStart);
      EvaluateRange(in, slice, c0, c1, iSeg, dRunA, *scratches[iThread], ppOut, ppY.data());
    }
    evaluated[iSlot].Store(static_cast<std::uint32_t>(j) + 1);
  };
  std::atomic<bool> bTooFew{false};
  WaitableValue counted;
  const auto work = [&](int w) {
    counted.WaitWhile(0);
    if (bTooFew.load(std::memory_order_acquire)) return;
    // The output's pages for this worker's part, all at once, while the first slices are being made.
    const std::size_t nPartBytes = sizeof(float) * static_cast<std::size_t>(partBegin(w + 1) - partBegin(w));
    for (int ch = 0; ch < nChannels; ++ch) PrefaultForWriting(ppOut[ch] + partBegin(w), nPartBytes);
    for (;;) {
      const int j = nClaimed.fetch_add(1, std::memory_order_relaxed);
      const std::uint32_t uWant = static_cast<std::uint32_t>(j) + 1;
      WaitableValue& slot = published[j % nSlots];
      std::uint32_t u = slot.Load();
      while ((u & ~kLast) != uWant && !(u & kLast)) u = slot.WaitWhile(u);
      if ((u & ~kLast) != uWant) break;  // no such slice: the evaluation is over
      evaluate(j, w);
    }
    meansKnown.WaitWhile(0);
    removeMean(w);
  };
  std::vector<std::thread> workers;
  workers.reserve(nWorkers);
  for (int w = 0; w < nWorkers; ++w) {
    try {
      workers.emplace_back(work, w);
    } catch (const std::system_error&) {  // no more threads to be had: the result is the same with fewer
      break;
    } catch (const std::bad_alloc&) {  // nor memory for one more: the workers started must still be joined
      break;
    }
  }
  // Parts of the output: one per started worker and the calling thread's, counted before any worker looks.
  const int nStarted = static_cast<int>(workers.size());
  if (nStarted >= 1 && nStarted < nWorkers) {
    nWorkers = nStarted;
    peaksBefore.resize(static_cast<std::size_t>(nWorkers + 1) * nChannels);
    peaksAfter.resize(peaksBefore.size());
  }
  bTooFew.store(nStarted < 1, std::memory_order_release);
  counted.Store(1);
  if (nStarted < 1) {
    for (std::thread& worker : workers) worker.join();
    return false;
  }
  const int iSelf = static_cast<int>(scratches.size()) - 1;

  int nPublished = 0, nSummed = 0;
  int iNext = 0;  // the first sample not yet in a slice
  while (iNext < in.nSamples || nSummed < nPublished) {
    bool bProgress = false;
    // Sum the evaluated slices in sample order; each frees its slot.
    while (nSummed < nPublished &&
           evaluated[nSummed % nSlots].Load() == static_cast<std::uint32_t>(nSummed) + 1) {
      const Slice& slice = slices[nSummed % nSlots];
      for (int ch = 0; ch < nChannels; ++ch) {
        const double* pY = results(nSummed % nSlots, ch);
        double dLocal = pSums[ch];
        for (int q = 0; q < slice.iCount; ++q) dLocal = dLocal + pY[q];
        pSums[ch] = dLocal;
      }
      ++nSummed;
      bProgress = true;
    }
    // Run the in-order part into the free slots.
    while (iNext < in.nSamples && nPublished < nSummed + nSlots) {
      const int nMax = in.nSamples - iNext < kWorkerSlice ? in.nSamples - iNext : kWorkerSlice;
      iNext += RunInOrder(in, st, envelope, progress, slices[nPublished % nSlots], iNext, nMax);
      published[nPublished % nSlots].Store(static_cast<std::uint32_t>(nPublished) + 1);
      ++nPublished;
      if (iNext >= in.nSamples) {
        for (int k = 0; k < nSlots; ++k) published[k].Store(published[k].Load() | kLast);
      }
      bProgress = true;
      // Back to summing as soon as the next slice to sum is ready, so that slots come free in time.
      if (evaluated[nSummed % nSlots].Load() == static_cast<std::uint32_t>(nSummed) + 1) break;
    }
    if (bProgress || nSummed == nPublished) continue;
    // Nothing to run or sum: evaluate a slice no worker has taken when the workers fall behind, or wait for
    // the next one to sum.
    int j = nClaimed.load(std::memory_order_relaxed);
    if (nPublished - j > nWorkers && nClaimed.compare_exchange_strong(j, j + 1, std::memory_order_relaxed)) {
      evaluate(j, iSelf);
      continue;
    }
    WaitableValue& next = evaluated[nSummed % nSlots];
    const std::uint32_t uWant = static_cast<std::uint32_t>(nSummed) + 1;
    for (std::uint32_t u = next.Load(); u != uWant; u = next.WaitWhile(u)) {
    }
  }
  for (int ch = 0; ch < nChannels; ++ch) means[ch] = pSums[ch] / in.nSamples;
  meansKnown.Store(1);
  removeMean(nWorkers);
  for (std::thread& worker : workers) worker.join();
  for (int iPart = 0; iPart <= nWorkers; ++iPart) {
    for (int ch = 0; ch < nChannels; ++ch) {
      pPeakBefore[ch] = PeakWith(pPeakBefore[ch], peaksBefore[static_cast<std::size_t>(iPart) * nChannels + ch]);
      pPeakAfter[ch] = PeakWith(pPeakAfter[ch], peaksAfter[static_cast<std::size_t>(iPart) * nChannels + ch]);
    }
  }
  return true;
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
  if (!(nWorkers >= 1 && nSlices >= 2 &&
        RunThreaded(in, nWorkers, st, envelope, progress, ppOut, sums.data(), peaksBefore.data(),
                    peaksAfter.data()))) {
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
