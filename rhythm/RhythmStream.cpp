#include "rhythm/RhythmStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "block/Block.h"
#include "platform/ContractCheck.h"
#include "platform/TProgressWrapper.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/Deviate.h"
#include "rhythm/RhythmEvaluate.h"
#include "rhythm/RhythmInOrder.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"
#include "threads/PartsPool.h"
#include "threads/RunInParts.h"
#include "threads/SliceRing.h"

using namespace rhythmpass;

namespace {

constexpr const char* kSource = "RhythmStream";
constexpr int kThreadSlice = 4 * kSub;   // frames of the in-order part a thread evaluates at a time
// Frames taken in at once when threads evaluate: few waits at the stretches' ends, 8 MB of doubles held.
constexpr int kThreadedFrames = 1 << 20;
// With threads, linked channels' frames are copied in and summed in parts of at least this many frames, by
// at most this many threads: beyond them the memory's bandwidth is the bound.
constexpr int kLeastAppendPart = 1 << 16;
constexpr int kMostAppendParts = 8;

// The pass's start, in the batch pass's order: period, magnitude, next magnitude, then the seam.
void StartPass(const RhythmParameters& params, SequentialState& st, SeamlessCo& envelope) {
  st = SequentialState();
  st.clock = PeriodClock(params.eTiming, params.dPeriod, params.dTimeDev);
  st.dPcur = st.clock.First();
  st.dMagCur = Deviate(params.dMagnDev, 1);
  st.dMagNext = Deviate(params.dMagnDev, 1);
  UpdateSeam(envelope, st.dMagCur, st.dMagNext);
}

// Each channel's running sum with its n values added in sample order, at(ch) the channel's values. Two
// channels' chains side by side: each add waits only for the one before it in its own channel.
template <class At>
void AddInOrder(std::vector<double>& sums, int n, At at) {
  const int nChannels = static_cast<int>(sums.size());
  int ch = 0;
  for (; ch + 1 < nChannels; ch += 2) {
    const double* p0 = at(ch);
    const double* p1 = at(ch + 1);
    double d0 = sums[ch], d1 = sums[ch + 1];
    for (int q = 0; q < n; ++q) {
      d0 = d0 + p0[q];
      d1 = d1 + p1[q];
    }
    sums[ch] = d0;
    sums[ch + 1] = d1;
  }
  for (; ch < nChannels; ++ch) {
    const double* p = at(ch);
    double d = sums[ch];
    for (int q = 0; q < n; ++q) d = d + p[q];
    sums[ch] = d;
  }
}

// Room for a channel's held frames, left unset: each frame is written by Append before a read reaches
// it, so the pages are first touched there rather than zeroed when the stream is made.
template <class T>
class UnsetFrames {
 public:
  UnsetFrames() = default;
  explicit UnsetFrames(int n) : m_p(new T[static_cast<std::size_t>(n)]) {}
  T* data() const { return m_p.get(); }
  T& operator[](std::size_t i) const { return m_p[i]; }
  bool empty() const { return !m_p; }

 private:
  std::unique_ptr<T[]> m_p;
};

}  // namespace

// One in-order part and the channels evaluated from it: every channel for All, one channel each for Each.
template <class T>
struct RhythmStream<T>::Lane {
  Lane(int nLaneChannels, int iFirstChannel, int nPoints, int nCapacity)
      : nChannels(nLaneChannels), iChannel0(iFirstChannel), envelope(nPoints - 1, 0.0), nCapacity(nCapacity) {
    for (int ch = 0; ch < nChannels; ++ch) held.emplace_back(nCapacity);
    if (nChannels > 1) control = UnsetFrames<T>(nCapacity);
    ppHeld.resize(nChannels);
    ppY.resize(nChannels);
    ppOut.resize(nChannels);
    y.resize(static_cast<std::size_t>(kSub) * nChannels);
    for (int ch = 0; ch < nChannels; ++ch) ppY[ch] = y.data() + static_cast<std::size_t>(ch) * kSub;
    sums.resize(nChannels);
    slice = std::make_unique<Slice>();
    scratch = std::make_unique<Scratch<T>>();
  }

  // Room for the threads: a ring of slices with their values (a chunk's worth, at least two a thread),
  // and each thread's scratch.
  void AddThreads(int nThreads, int nChunk) {
    const int nLeast = 2 * nThreads;
    ring = std::make_unique<SliceRing<Slice, double>>(std::max(nChunk / kThreadSlice + 1, nLeast), nLeast,
                                                      static_cast<std::size_t>(nChannels) * kThreadSlice);
    for (int t = 0; t < nThreads; ++t) {
      scratches.push_back(std::make_unique<Scratch<T>>());
      partY.emplace_back(nChannels);
    }
  }

  int nChannels;
  int iChannel0;
  SeamlessCo envelope;
  int nCapacity;
  std::vector<UnsetFrames<T>> held;  // frames [iHeldFirst, iAvail) of each channel, from the front
  UnsetFrames<T> control;            // All over several channels: their sum, held alike
  std::vector<const T*> ppHeld;
  std::vector<double*> ppY;
  std::vector<float*> ppOut;
  std::vector<double> y;
  std::vector<double> sums;
  std::unique_ptr<Slice> slice;
  std::unique_ptr<Scratch<T>> scratch;
  std::unique_ptr<SliceRing<Slice, double>> ring;  // with threads
  std::vector<std::unique_ptr<Scratch<T>>> scratches;
  std::vector<std::vector<double*>> partY;
  SequentialState st;
  RandomSource::State source{};  // Each over several channels: this channel's place in the source
  int iHeldFirst = 0;
  int iAvail = 0;
  int iDone = 0;  // frames evaluated
};

template <class T>
RhythmStream<T>::RhythmStream(const RhythmStreamSetup& setup, const SeamlessCo& envelope, const Block& modulator)
    : m_setup(setup), m_reach(ReachOf(setup.params, envelope, modulator)) {
  const int nChannels = setup.nChannels;
  const int iKind = setup.params.iKind;
  CONTRACT_CHECK(nChannels >= 1, "nChannels>=1", kSource);
  CONTRACT_CHECK(iKind >= rkAmplitude && iKind <= rkAmpFreq, "kind>=0 && kind<=5", kSource);
  CONTRACT_CHECK(!UsesModulator(iKind) || modulator.GetSize() > 0, "modulator.GetSize()>0", kSource);
  const bool bEach = setup.eLink == ChannelLink::Each && nChannels > 1;
  CONTRACT_CHECK(!bEach || setup.nFrames >= 0, "nFrames>=0 for Each", kSource);
  CONTRACT_CHECK((bEach || nChannels == 1 || std::is_same_v<T, double>), "All over channels needs doubles", kSource);
  const int nPoints = envelope.GetCount() + 1;
  m_startPoints.assign(envelope.Data(), envelope.Data() + nPoints);
  m_modulator.assign(modulator.Data(), modulator.Data() + modulator.GetSize());
  m_nodePhase.resize(nPoints);
  for (int i = 0; i + 1 < nPoints; ++i) m_nodePhase[i] = static_cast<double>(i) / (nPoints - 1);
  // Frames are taken in chunks at least as long as what is kept, so that moving the kept frames to the
  // front costs at most one copy per frame.
  const int nKept = m_reach.iAhead + m_reach.iBehind;
  m_nThreads = std::max(1, setup.params.iThreads);
  m_nChunk = std::max(m_nThreads > 1 ? std::max(kThreadSlice, kThreadedFrames / nChannels) : 8192, nKept);
  const int nCapacity = nKept + kSub + m_nChunk;
  if (bEach) {
    for (int ch = 0; ch < nChannels; ++ch) m_lanes.push_back(std::make_unique<Lane>(1, ch, nPoints, nCapacity));
    m_simEnvelope = std::make_unique<SeamlessCo>(nPoints - 1, 0.0);
    m_simSlice = std::make_unique<Slice>();
    m_zeros.assign(kSub, T(0));
  } else {
    m_lanes.push_back(std::make_unique<Lane>(nChannels, 0, nPoints, nCapacity));
  }
  m_ppPiece.resize(nChannels);
  m_ppOutAt.resize(nChannels);
  // Only linked channels' pieces are worth the parts: their sum doubles the work, and one channel's copy is
  // over before the parts' threads are awake.
  if (m_nThreads > 1 && !bEach && nChannels > 1) m_pAppendParts = std::make_unique<PartsPool>();
  for (auto& pLane : m_lanes) {
    PrepareScratch(*pLane->scratch, envelope, nPoints, iKind);
    if (m_nThreads == 1) continue;
    pLane->AddThreads(m_nThreads, m_nChunk);
    for (auto& pScratch : pLane->scratches) PrepareScratch(*pScratch, envelope, nPoints, iKind);
  }
  Start();
}

template <class T>
RhythmStream<T>::~RhythmStream() = default;

template <class T>
PassInputs<T> RhythmStream<T>::Inputs(const T* pControl, const T* const* ppChannels, int nChannels, int nHeldEnd,
                                      int iFirst) const {
  PassInputs<T> in{pControl,
                   ppChannels,
                   nChannels,
                   nHeldEnd,
                   m_setup.dFs,
                   m_setup.params,
                   m_modulator.data(),
                   static_cast<int>(m_modulator.size()),
                   &m_interpolator,
                   static_cast<int>(m_startPoints.size()),
                   m_nodePhase.data(),
                   iFirst};
  return in;
}

template <class T>
void RhythmStream<T>::Start() {
  m_nIn = 0;
  m_bEnded = false;
  m_bSourceLeft = false;
  const bool bEach = m_lanes.size() > 1;
  const int nPoints = static_cast<int>(m_startPoints.size());
  RandomSource::State state{};
  if (bEach) state = RandomSource::Save();
  const double* pPoints = m_startPoints.data();
  for (auto& pLane : m_lanes) {
    Lane& lane = *pLane;
    std::copy(pPoints, pPoints + nPoints, lane.envelope.Data());
    if (bEach) RandomSource::Restore(state);
    StartPass(m_setup.params, lane.st, lane.envelope);
    lane.iHeldFirst = lane.iAvail = lane.iDone = 0;
    std::fill(lane.sums.begin(), lane.sums.end(), 0.0);
    lane.scratch->kept.Forget();
    for (auto& pScratch : lane.scratches) pScratch->kept.Forget();
    if (!bEach) continue;
    // The rest of this channel's pass, without its samples: where its draws end is where the next
    // channel's begin, and its last seam is the next one's first. The draws do not depend on the samples.
    lane.source = RandomSource::Save();
    SequentialState st = lane.st;
    SeamlessCo& envelope = *m_simEnvelope;
    std::copy(lane.envelope.Data(), lane.envelope.Data() + nPoints, envelope.Data());
    TProgressWrapper progress(nullptr, 1);
    const long long nFrames = m_setup.nFrames;
    for (long long i = 0; i < nFrames;) {
      const int nMax = static_cast<int>(std::min<long long>(kSub, nFrames - i));
      const T* pZeros = m_zeros.data();
      const PassInputs<T> in = Inputs(pZeros, &pZeros, 1, static_cast<int>(nFrames), static_cast<int>(i));
      i += RunInOrder(in, st, envelope, progress, *m_simSlice, static_cast<int>(i), nMax);
    }
    state = RandomSource::Save();
    pPoints = envelope.Data();
  }
  if (bEach) {
    m_finalSource = state;
    RandomSource::Restore(state);
  }
}

template <class T>
void RhythmStream<T>::Reset() {
  Start();
}

template <class T>
void RhythmStream<T>::Reset(double dElapsed) {
  CONTRACT_CHECK(m_lanes.size() == 1, "one lane", kSource);
  Start();
  SequentialState& st = m_lanes[0]->st;
  st.dT0 = -dElapsed;
  st.clock.Shift(-dElapsed);
}

template <class T>
void RhythmStream<T>::SetPeriod(double dPeriod) {
  CONTRACT_CHECK(m_lanes.size() == 1, "one lane", kSource);
  m_setup.params.dPeriod = dPeriod;  // for the resets to come
  m_lanes[0]->st.clock.SetPeriod(dPeriod);
}

template <class T>
void RhythmStream<T>::Append(const T* const* ppIn, int nFrames) {
  for (auto& pLane : m_lanes) {
    Lane& lane = *pLane;
    if (lane.iAvail - lane.iHeldFirst + nFrames > lane.nCapacity) {
      // Only what later reads reach is kept.
      const int iKeep = std::max(lane.iHeldFirst, lane.iDone - m_reach.iBehind);
      const std::size_t nShift = static_cast<std::size_t>(iKeep - lane.iHeldFirst);
      const std::size_t nKeep = static_cast<std::size_t>(lane.iAvail - iKeep);
      for (UnsetFrames<T>& v : lane.held) std::memmove(v.data(), v.data() + nShift, nKeep * sizeof(T));
      if (!lane.control.empty())
        std::memmove(lane.control.data(), lane.control.data() + nShift, nKeep * sizeof(T));
      lane.iHeldFirst = iKeep;
    }
    const std::size_t iAt = static_cast<std::size_t>(lane.iAvail - lane.iHeldFirst);
    // Frames [f0, f1) of the piece; each frame's sum is its own, so parts side by side give the same.
    const auto copy = [&](int, int f0, int f1) {
      const std::size_t n = static_cast<std::size_t>(f1 - f0);
      for (int ch = 0; ch < lane.nChannels; ++ch)
        std::memcpy(lane.held[ch].data() + iAt + f0, ppIn[lane.iChannel0 + ch] + f0, sizeof(T) * n);
      if (lane.control.empty()) return;
      // The control signal: the sum in double of the channels' samples, in channel order.
      for (std::size_t i = iAt + f0; i < iAt + f1; ++i) {
        double c = lane.held[0][i];
        for (int ch = 1; ch < lane.nChannels; ++ch) c = c + lane.held[ch][i];
        lane.control[i] = c;
      }
    };
    const int nParts = m_pAppendParts ? PartsFor(std::min(m_nThreads, kMostAppendParts), nFrames, kLeastAppendPart) : 1;
    if (nParts > 1) m_pAppendParts->Run(nParts, nFrames, copy);
    else copy(0, 0, nFrames);
    lane.iAvail += nFrames;
  }
}

template <class T>
int RhythmStream<T>::Evaluate(Lane& lane, int iTarget, float* const* ppOut, int iOutFirst) {
  if (lane.iDone >= iTarget) return 0;
  const bool bOwnSource = m_lanes.size() > 1;
  if (bOwnSource) RandomSource::Restore(lane.source);
  for (int ch = 0; ch < lane.nChannels; ++ch) {
    lane.ppHeld[ch] = lane.held[ch].data();
    lane.ppOut[ch] = ppOut[lane.iChannel0 + ch];
  }
  const T* pControl = lane.control.empty() ? lane.held[0].data() : lane.control.data();
  const PassInputs<T> in = Inputs(pControl, lane.ppHeld.data(), lane.nChannels, lane.iAvail, lane.iHeldFirst);
  TProgressWrapper progress(nullptr, 1);
  const int iFrom = lane.iDone;
  if (m_nThreads > 1 && iTarget - lane.iDone >= 4 * kSub) EvaluateThreaded(lane, in, iTarget, iOutFirst);
  while (lane.iDone < iTarget) {
    const int i = lane.iDone;
    const int n = RunInOrder(in, lane.st, lane.envelope, progress, *lane.slice, i, std::min(kSub, iTarget - i));
    int iSeg = 0;
    double dRunA = lane.slice->dCarryA;
    EvaluateRange(in, *lane.slice, i, i + n, iSeg, dRunA, *lane.scratch, lane.ppOut.data(), lane.ppY.data(),
                  iOutFirst);
    AddInOrder(lane.sums, n, [&](int ch) { return lane.ppY[ch]; });
    lane.iDone += n;
  }
  if (bOwnSource) lane.source = RandomSource::Save();
  return lane.iDone - iFrom;
}

// The in-order part on this thread, slice after slice, while the threads (this one too, when they fall
// behind) evaluate the slices made, then the sums in sample order: the same values and sums as one slice
// after another.
template <class T>
void RhythmStream<T>::EvaluateThreaded(Lane& lane, const PassInputs<T>& in, int iTarget, int iOutFirst) {
  TProgressWrapper progress(nullptr, 1);
  const int nChannels = lane.nChannels;
  int iNext = lane.iDone;
  typename SliceRing<Slice, double>::Steps steps;
  steps.fnProduce = [&](Slice& slice) {
    iNext += RunInOrder(in, lane.st, lane.envelope, progress, slice, iNext, std::min(kThreadSlice, iTarget - iNext));
    return iNext < iTarget;
  };
  steps.fnEvaluate = [&](const Slice& slice, double* pResults, int iThread) {
    Scratch<T>& sc = *lane.scratches[iThread];
    std::vector<double*>& ppY = lane.partY[iThread];
    int iSeg = 0;
    double dRunA = slice.dCarryA;
    const int iEnd = slice.iStart + slice.iCount;
    for (int c0 = slice.iStart; c0 < iEnd; c0 += kSub) {
      const int c1 = iEnd - c0 < kSub ? iEnd : c0 + kSub;
      for (int ch = 0; ch < nChannels; ++ch)
        ppY[ch] = pResults + static_cast<std::size_t>(ch) * kThreadSlice + (c0 - slice.iStart);
      EvaluateRange(in, slice, c0, c1, iSeg, dRunA, sc, lane.ppOut.data(), ppY.data(), iOutFirst);
    }
  };
  steps.fnConsume = [&](const Slice& slice, const double* pResults) {
    AddInOrder(lane.sums, slice.iCount, [&](int ch) { return pResults + static_cast<std::size_t>(ch) * kThreadSlice; });
  };
  lane.ring->Run(m_nThreads - 1, steps);
  lane.iDone = iNext;
}

template <class T>
int RhythmStream<T>::Process(const T* const* ppIn, int nFrames, float* const* ppOut) {
  CONTRACT_CHECK(!m_bEnded, "!ended", kSource);
  CONTRACT_CHECK(nFrames >= 0 && nFrames <= INT_MAX - m_nIn, "frames in <= INT_MAX", kSource);
  const int nChannels = m_setup.nChannels;
  int nOut = 0;
  for (int iOff = 0; iOff < nFrames;) {
    const int nPiece = std::min(m_nChunk, nFrames - iOff);
    for (int ch = 0; ch < nChannels; ++ch) m_ppPiece[ch] = ppIn[ch] + iOff;
    Append(m_ppPiece.data(), nPiece);
    m_nIn += nPiece;
    iOff += nPiece;
    int nNow = 0;
    for (auto& pLane : m_lanes) {
      Lane& lane = *pLane;
      const int iFrom = lane.iDone;
      nNow = Evaluate(lane, lane.iAvail - m_reach.iAhead, ppOut, iFrom - nOut);
    }
    nOut += nNow;
  }
  return nOut;
}

template <class T>
int RhythmStream<T>::Finish(float* const* ppOut, int nMax) {
  if (!m_bEnded) {
    CONTRACT_CHECK(m_lanes.size() == 1 || m_nIn == m_setup.nFrames, "frames in == nFrames", kSource);
    m_bEnded = true;
  }
  int nNow = 0;
  for (auto& pLane : m_lanes) {
    Lane& lane = *pLane;
    const int iFrom = lane.iDone;
    nNow = Evaluate(lane, lane.iDone + std::min(nMax, lane.iAvail - lane.iDone), ppOut, iFrom);
  }
  if (m_lanes.size() > 1 && !m_bSourceLeft && m_lanes.back()->iDone == m_lanes.back()->iAvail) {
    RandomSource::Restore(m_finalSource);  // where the batch pass leaves the source
    m_bSourceLeft = true;
  }
  return nNow;
}

template <class T>
double RhythmStream<T>::Sum(int ch) const {
  for (const auto& pLane : m_lanes)
    if (ch >= pLane->iChannel0 && ch < pLane->iChannel0 + pLane->nChannels) return pLane->sums[ch - pLane->iChannel0];
  return 0;
}

template <class T>
double RhythmStream<T>::Seam() const {
  const SeamlessCo& envelope = m_lanes.back()->envelope;
  return envelope.Data()[envelope.GetCount()];
}

template class RhythmStream<std::int16_t>;
template class RhythmStream<double>;
