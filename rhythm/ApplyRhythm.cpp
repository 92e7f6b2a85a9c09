#include "rhythm/ApplyRhythm.h"

#include <barrier>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "block/Block.h"
#include "platform/ContractCheck.h"
#include "platform/TProgressWrapper.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/Deviate.h"
#include "rhythm/RecentPeak.h"
#include "rhythm/SeamlessCo.h"

namespace {

constexpr const char* kSource = "ApplyRhythm";
constexpr int kChunk = 2048;  // samples per slice: small enough to stay in cache, large enough to share out

struct PassInputs {
  const std::int16_t* pSamples;
  int nSamples;
  double dFs;
  RhythmParameters params;
  const double* pModulator;
  int nModulator;
  const CInterpolator* pInterpolator;
};

// What runs in order: the periods and magnitudes with their draws, the seam and the hold. The envelope
// itself is read later, per slice, from what this part records.
struct SequentialState {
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

// One slice of consecutive samples: what the in-order part found per sample, then A and the outputs.
struct Slice {
  int iStart = 0;
  int iCount = 0;
  int iUnit = 0;        // leading samples whose gain is still the initial 1 (A = 0)
  double dCarryA = 0;   // A held into the slice's first samples
  double dT[kChunk];    // time within the period
  double dPcur[kChunk];
  double dMag[kChunk];  // magCur
  double dSeam[kChunk];
  bool bHold[kChunk];
  double dA[kChunk];
  double dY[kChunk];
};

struct Scratch {
  double dGain[kChunk];
  double dPos[kChunk];
  double dRead[kChunk];
};

// Makes A at the end of the current period (seam * magCur) meet A at the start of the next one.
void UpdateSeam(SeamlessCo& envelope, double dMagCur, double dMagNext) {
  const double e0 = envelope[0];
  if (dMagCur != 0) envelope.SetSeam(dMagNext * e0 / dMagCur);
}

void RunInOrder(const PassInputs& in, SequentialState& st, SeamlessCo& envelope, TProgressWrapper& progress,
                Slice& slice, int iStart, int iCount) {
  const RhythmParameters& prm = in.params;
  const int iSeam = envelope.GetSize() - 1;
  slice.iStart = iStart;
  slice.iCount = iCount;
  slice.iUnit = st.bSet ? 0 : iCount;
  for (int q = 0; q < iCount; ++q) {
    const int i = iStart + q;
    progress.Step();
    double t = i / in.dFs - st.dT0;
    const double x = in.pSamples[i];
    // Several boundaries may fall on one sample; each draws anew.
    while (t >= st.dPcur) {
      if (!st.bHeldKnown) {  // a hold begins: fix the last A while its seam is still in place
        st.dHeldA = envelope.ValueAt(st.dLastT / st.dLastPcur) * st.dLastMag;
        st.bHeldKnown = true;
      }
      t = t - st.dPcur;
      st.dT0 = st.dT0 + st.dPcur;
      st.dPcur = Deviate(prm.dTimeDev, prm.dPeriod);
      st.dMagCur = st.dMagNext;
      st.dMagNext = Deviate(prm.dMagnDev, 1);
      UpdateSeam(envelope, st.dMagCur, st.dMagNext);
      st.bHold = true;
      st.bSign = (x >= 0);
    }
    if (q == 0) slice.dCarryA = st.dHeldA;  // what a hold at the slice's start keeps
    // The new period's envelope takes over at the source's next zero crossing.
    if (st.bHold && (x > 0) != st.bSign) st.bHold = false;
    if (!st.bHold) {
      st.dLastT = t;
      st.dLastPcur = st.dPcur;
      st.dLastMag = st.dMagCur;
      st.bHeldKnown = false;
      if (!st.bSet) {
        st.bSet = true;
        slice.iUnit = q;
      }
    }
    slice.dT[q] = t;
    slice.dPcur[q] = st.dPcur;
    slice.dMag[q] = st.dMagCur;
    slice.dSeam[q] = envelope.Data()[iSeam];
    slice.bHold[q] = st.bHold;
  }
}

// A per sample: the envelope (a copy of this thread's, its seam set as it was for the sample) at the
// sample's phase times magCur; a held sample keeps the A before it.
void FillA(Slice& slice, SeamlessCo& envelope) {
  const int iSeam = envelope.GetSize() - 1;
  double* pPoints = envelope.Data();
  double dA = slice.dCarryA;
  for (int q = 0; q < slice.iCount; ++q) {
    if (q < slice.iUnit) {
      dA = 0;
    } else if (!slice.bHold[q]) {
      pPoints[iSeam] = slice.dSeam[q];
      dA = envelope.ValueAt(slice.dT[q] / slice.dPcur[q]) * slice.dMag[q];
    }
    slice.dA[q] = dA;
  }
}

// The gain of every sample: a held A is the A that set the held gain, so recomputing pow from it gives
// the held gain's very bits; runs of one A reuse the last result.
void FillGains(const Slice& slice, double* pGain) {
  std::uint64_t uLastA = 0;
  double dLastGain = 1;
  bool bHave = false;
  for (int q = 0; q < slice.iCount; ++q) {
    if (q < slice.iUnit) {
      pGain[q] = 1;
      continue;
    }
    const double dA = slice.dA[q];
    const std::uint64_t uA = std::bit_cast<std::uint64_t>(dA);
    if (!bHave || uA != uLastA) {
      dLastGain = std::pow(20.0, (dA * 10 - 10) * 0.1);
      uLastA = uA;
      bHave = true;
    }
    pGain[q] = dLastGain;
  }
}

// Everything per sample that does not depend on other samples' outputs.
void RunSlice(const PassInputs& in, Slice& slice, SeamlessCo& envelope, Scratch& scratch) {
  const int n = slice.iCount;
  if (n == 0) return;
  FillA(slice, envelope);
  const std::int16_t* s = in.pSamples;
  const double D = in.params.dMaxDelay;
  const int i0 = slice.iStart;
  double* pGain = scratch.dGain;
  FillGains(slice, pGain);
  switch (in.params.iKind) {
    case rkAmplitude:
      for (int q = 0; q < n; ++q) slice.dY[q] = s[i0 + q] * pGain[q];
      break;
    case rkDistortion:
      for (int q = 0; q < n; ++q) {
        const int i = i0 + q;
        const double x = s[i];
        const double L = RecentPeak(s, i) * pGain[q];
        slice.dY[q] = std::fabs(x / slice.dMag[q]) > L ? (x > 0 ? L : -L) : x;
      }
      break;
    case rkDetonation:
    case rkAmpDet:
      for (int q = 0; q < n; ++q) scratch.dPos[q] = (i0 + q) - (slice.dA[q] - 0.5) * D;
      break;
    case rkFrequency:
    case rkAmpFreq: {
      int iMod = i0 % in.nModulator;
      for (int q = 0; q < n; ++q) {
        const double m = in.pModulator[iMod];
        scratch.dPos[q] = (i0 + q) - m / (pGain[q] + 0.0001) * D;
        if (++iMod == in.nModulator) iMod = 0;
      }
      break;
    }
  }
  const int iKind = in.params.iKind;
  if (iKind == rkAmplitude || iKind == rkDistortion) return;
  ReadAtBatch(*in.pInterpolator, s, in.nSamples, scratch.dPos, n, scratch.dRead);
  if (iKind == rkAmpDet || iKind == rkAmpFreq) {
    for (int q = 0; q < n; ++q) slice.dY[q] = scratch.dRead[q] * pGain[q];
  } else {
    for (int q = 0; q < n; ++q) slice.dY[q] = scratch.dRead[q];
  }
}

// The outputs in single precision, and their sum in double, in sample order.
void Finish(const Slice& slice, float* pOut, double& dSum) {
  double dLocal = dSum;
  float* p = pOut + slice.iStart;
  for (int q = 0; q < slice.iCount; ++q) {
    p[q] = static_cast<float>(slice.dY[q]);
    dLocal = dLocal + slice.dY[q];
  }
  dSum = dLocal;
}

void RunSingle(const PassInputs& in, SequentialState& st, SeamlessCo& envelope, TProgressWrapper& progress,
               float* pOut, double& dSum) {
  const auto pSlice = std::make_unique<Slice>();
  const auto pScratch = std::make_unique<Scratch>();
  SeamlessCo local(envelope);
  for (int i = 0; i < in.nSamples; i += kChunk) {
    const int n = in.nSamples - i < kChunk ? in.nSamples - i : kChunk;
    RunInOrder(in, st, envelope, progress, *pSlice, i, n);
    RunSlice(in, *pSlice, local, *pScratch);
    Finish(*pSlice, pOut, dSum);
  }
}

// A three-stage pipeline in rounds of one slice per worker: while the workers evaluate round r, the
// calling thread runs the in-order part of round r + 1 and collects round r - 1 in sample order.
void RunThreaded(const PassInputs& in, int nWorkers, SequentialState& st, SeamlessCo& envelope,
                 TProgressWrapper& progress, float* pOut, double& dSum) {
  const long long nPerRound = static_cast<long long>(nWorkers) * kChunk;
  const int nRounds = static_cast<int>((in.nSamples + nPerRound - 1) / nPerRound);
  std::vector<Slice> slices(3 * static_cast<std::size_t>(nWorkers));
  std::barrier<> sync(nWorkers + 1);
  auto slice = [&](int iRound, int w) -> Slice& { return slices[(iRound % 3) * nWorkers + w]; };

  std::vector<std::thread> workers;
  workers.reserve(nWorkers);
  for (int w = 0; w < nWorkers; ++w) {
    workers.emplace_back([&, w] {
      const auto pScratch = std::make_unique<Scratch>();
      SeamlessCo local(envelope);  // read before the calling thread writes a seam: copies end at the first wait
      sync.arrive_and_wait();
      for (int p = 0; p <= nRounds + 1; ++p) {
        const int r = p - 1;
        if (r >= 0 && r < nRounds) RunSlice(in, slice(r, w), local, *pScratch);
        sync.arrive_and_wait();
      }
    });
  }
  sync.arrive_and_wait();  // every worker has its copy of the envelope
  for (int p = 0; p <= nRounds + 1; ++p) {
    if (p < nRounds) {
      for (int w = 0; w < nWorkers; ++w) {
        const long long iStart = p * nPerRound + static_cast<long long>(w) * kChunk;
        const long long iLeft = in.nSamples - iStart;
        const int n = iLeft <= 0 ? 0 : (iLeft < kChunk ? static_cast<int>(iLeft) : kChunk);
        RunInOrder(in, st, envelope, progress, slice(p, w), n ? static_cast<int>(iStart) : 0, n);
      }
    }
    if (p >= 2) {
      for (int w = 0; w < nWorkers; ++w) Finish(slice(p - 2, w), pOut, dSum);
    }
    sync.arrive_and_wait();
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

void ApplyRhythm(const std::int16_t* pSamples, int nSamples, double dFs, const RhythmParameters& params,
                 SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar, float* pOut) {
  CONTRACT_CHECK(params.iKind >= rkAmplitude && params.iKind <= rkAmpFreq, "kind>=0 && kind<=5", kSource);
  const bool bModulated = params.iKind == rkFrequency || params.iKind == rkAmpFreq;
  CONTRACT_CHECK(!bModulated || modulator.GetSize() > 0, "modulator.GetSize()>0", kSource);

  // Start of the pass, in this order: period, magnitude, next magnitude, then the seam.
  SequentialState st;
  st.dPcur = Deviate(params.dTimeDev, params.dPeriod);
  st.dMagCur = Deviate(params.dMagnDev, 1);
  st.dMagNext = Deviate(params.dMagnDev, 1);
  UpdateSeam(envelope, st.dMagCur, st.dMagNext);
  TProgressWrapper progress(pBar, nSamples);
  const CInterpolator interpolator;
  if (nSamples <= 0) return;

  const PassInputs in{pSamples, nSamples, dFs, params, modulator.Data(), modulator.GetSize(), &interpolator};
  double dSum = 0;
  const int nThreads = params.iThreads;
  if (nThreads <= 1 || nSamples <= kChunk) {
    RunSingle(in, st, envelope, progress, pOut, dSum);
  } else {
    RunThreaded(in, nThreads, st, envelope, progress, pOut, dSum);
  }

  const double dMean = dSum / nSamples;
  for (int i = 0; i < nSamples; ++i) pOut[i] = static_cast<float>(pOut[i] - dMean);
}
