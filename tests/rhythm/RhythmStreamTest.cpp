#include "rhythm/RhythmStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "block/Block.h"
#include "rhythm/ApplyRhythm.h"
#include "rhythm/ApplyRhythmChannels.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/MeanResidue.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"
#include "tests/rhythm/AllocationCount.h"
#include "threads/ThreadStart.h"

namespace {

using Outputs = std::vector<std::vector<float>>;

constexpr int kFrames = 30011;  // some 20 periods, and longer than a stream holds: its buffer moves on
constexpr double kFs = 44100;
constexpr int kPoints = 97;

SeamlessCo Envelope() {
  SeamlessCo env(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) env[i] = 0.5 + 0.45 * std::sin(0.7 * i) * std::cos(0.13 * i);
  return env;
}

Block Modulator() {
  Block modulator(1323);
  for (int i = 0; i < 1323; ++i) modulator[i] = std::sin(2 * M_PI * i / 441.0) * 0.9;
  return modulator;
}

// The settings under test: deviations, a delay of 300 samples, unless a test sets others.
RhythmParameters g_base = [] {
  RhythmParameters p;
  p.dPeriod = 0.03;
  p.dTimeDev = 0.3;
  p.dMagnDev = 0.4;
  p.dMaxDelay = 300;
  return p;
}();

RhythmParameters Params(int iKind) {
  RhythmParameters p = g_base;
  p.iKind = iKind;
  return p;
}

// Channels with slow zero crossings (holds last long) and a loud start and end (the edges read zeros).
std::vector<std::vector<double>> Source(int nChannels) {
  std::vector<std::vector<double>> c(nChannels, std::vector<double>(kFrames));
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < kFrames; ++i)
      c[ch][i] = std::round(14000 * std::sin(2 * M_PI * (37 + 50 * ch) * i / kFs + ch) +
                            3000 * std::sin(0.37 * i + ch));
  return c;
}

struct Run {
  Outputs out;
  double dSeam = 0;
  int iNextDraw = 0;
};

// The batch pass: ApplyRhythm for one channel, ApplyRhythmChannels for several.
template <class T>
Run Batch(const std::vector<std::vector<T>>& in, ChannelLink eLink, int iKind) {
  SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  Run run;
  run.out.assign(in.size(), std::vector<float>(kFrames));
  RandomSource::Seed(23);
  if constexpr (std::is_same_v<T, std::int16_t>) {
    ApplyRhythm(in[0].data(), kFrames, kFs, Params(iKind), env, modulator, nullptr, run.out[0].data());
  } else if (in.size() == 1) {
    ApplyRhythm(in[0].data(), kFrames, kFs, Params(iKind), env, modulator, nullptr, run.out[0].data());
  } else {
    std::vector<const double*> pIn;
    std::vector<float*> pOut;
    for (std::size_t ch = 0; ch < in.size(); ++ch) {
      pIn.push_back(in[ch].data());
      pOut.push_back(run.out[ch].data());
    }
    ApplyRhythmChannels(pIn.data(), static_cast<int>(in.size()), kFrames, kFs, Params(iKind), eLink, env, modulator,
                        nullptr, pOut.data());
  }
  run.dSeam = env[kPoints];
  run.iNextDraw = RandomSource::Draw();
  return run;
}

// The stream fed in blocks of the given sizes (repeated), its values then given the batch pass's
// whole-sound steps. Checks the latency on the way.
template <class T>
Run Streamed(const std::vector<std::vector<T>>& in, ChannelLink eLink, int iKind, const std::vector<int>& sizes,
             Outputs* pValues = nullptr, std::vector<double>* pSums = nullptr, int iThreads = 1) {
  const int nChannels = static_cast<int>(in.size());
  const SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  RhythmStreamSetup setup;
  setup.nChannels = nChannels;
  setup.eLink = eLink;
  setup.dFs = kFs;
  setup.params = Params(iKind);
  setup.params.iThreads = iThreads;
  setup.nFrames = kFrames;
  RandomSource::Seed(23);
  RhythmStream<T> stream(setup, env, modulator);
  Run run;
  run.out.assign(nChannels, std::vector<float>(kFrames));
  std::vector<const T*> pIn(nChannels);
  std::vector<float*> pOut(nChannels);
  int iIn = 0, iOut = 0;
  for (std::size_t k = 0; iIn < kFrames; ++k) {
    const int n = std::min(sizes[k % sizes.size()], kFrames - iIn);
    for (int ch = 0; ch < nChannels; ++ch) {
      pIn[ch] = in[ch].data() + iIn;
      pOut[ch] = run.out[ch].data() + iOut;
    }
    iIn += n;
    iOut += stream.Process(pIn.data(), n, pOut.data());
    EXPECT_EQ(iOut, std::max(0, iIn - stream.Latency()));
  }
  for (;;) {
    for (int ch = 0; ch < nChannels; ++ch) pOut[ch] = run.out[ch].data() + iOut;
    const int n = stream.Finish(pOut.data(), 1000);
    if (n == 0) break;
    iOut += n;
  }
  EXPECT_EQ(iOut, kFrames);
  run.dSeam = stream.Seam();
  run.iNextDraw = RandomSource::Draw();
  if (pValues) *pValues = run.out;
  if (pSums) pSums->clear();
  for (int ch = 0; ch < nChannels; ++ch) {
    if (pSums) pSums->push_back(stream.Sum(ch));
    float fBefore = 0, fAfter = 0;
    RemoveMean(run.out[ch].data(), kFrames, stream.Sum(ch) / kFrames, fBefore, fAfter);
    if (IsMeanResidue(stream.Sum(ch), fBefore, fAfter)) run.out[ch].assign(kFrames, 0.0f);
  }
  return run;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Block partitions: fixed sizes, a random mixture, and the whole sound at once.
std::vector<std::vector<int>> Partitions() {
  std::mt19937 gen(5);
  std::vector<int> random;
  for (int k = 0; k < 400; ++k) random.push_back(1 + static_cast<int>(gen() % 300));
  return {{1}, {2}, {7}, {64}, {4096}, random, {kFrames}};
}

template <class T>
void ExpectStreamIsBatch(const std::vector<std::vector<T>>& in, ChannelLink eLink, const std::string& sCase) {
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    const Run batch = Batch(in, eLink, iKind);
    Outputs wholeValues;
    std::vector<double> wholeSums;
    Streamed(in, eLink, iKind, {kFrames}, &wholeValues, &wholeSums);
    for (const std::vector<int>& sizes : Partitions()) {
      Outputs values;
      std::vector<double> sums;
      const Run run = Streamed(in, eLink, iKind, sizes, &values, &sums);
      const std::string sWhere = sCase + " kind " + std::to_string(iKind) + " blocks " + std::to_string(sizes[0]);
      for (std::size_t ch = 0; ch < in.size(); ++ch) {
        EXPECT_TRUE(SameBits(run.out[ch], batch.out[ch])) << sWhere << " ch " << ch;
        EXPECT_TRUE(SameBits(values[ch], wholeValues[ch])) << sWhere << " ch " << ch;
        EXPECT_EQ(std::memcmp(&sums[ch], &wholeSums[ch], sizeof(double)), 0) << sWhere << " ch " << ch;
      }
      EXPECT_EQ(std::memcmp(&run.dSeam, &batch.dSeam, sizeof(double)), 0) << sWhere;
      EXPECT_EQ(run.iNextDraw, batch.iNextDraw) << sWhere;
    }
    // Threads evaluating long stretches: the same values and sums, also when some or none of the
    // threads start (-1: no limit).
    for (const int nStarts : {-1, 0, 1})
      for (const std::vector<int>& sizes : {std::vector<int>{kFrames}, std::vector<int>{10007, 300}}) {
        Outputs values;
        std::vector<double> sums;
        std::unique_ptr<ThreadStartLimit> pLimit = nStarts < 0 ? nullptr : std::make_unique<ThreadStartLimit>(nStarts);
        const Run run = Streamed(in, eLink, iKind, sizes, &values, &sums, 4);
        const std::string sWhere = sCase + " threads, " + std::to_string(nStarts) + " starts, kind " + std::to_string(iKind);
        for (std::size_t ch = 0; ch < in.size(); ++ch) {
          EXPECT_TRUE(SameBits(values[ch], wholeValues[ch])) << sWhere << " ch " << ch;
          EXPECT_EQ(std::memcmp(&sums[ch], &wholeSums[ch], sizeof(double)), 0) << sWhere;
        }
        EXPECT_EQ(run.iNextDraw, batch.iNextDraw);
      }
  }
}

}  // namespace

// The stream's values, whatever the blocks, are the batch pass's before its whole-sound steps: given
// those steps they are its results bit for bit, the seam and the source end where the batch leaves them,
// and every partition gives the very values and sums of the whole sound at once.
TEST(RhythmStream, GivesTheBatchPassBitsInAnyBlocks16Bit) {
  std::vector<std::vector<std::int16_t>> mono(1, std::vector<std::int16_t>(kFrames));
  const auto source = Source(1);
  for (int i = 0; i < kFrames; ++i) mono[0][i] = static_cast<std::int16_t>(source[0][i]);
  ExpectStreamIsBatch(mono, ChannelLink::All, "int16");
}

TEST(RhythmStream, GivesTheBatchPassBitsInAnyBlocksDoubles) {
  auto mono = Source(1);
  for (double& x : mono[0]) x += 0.25;  // not integer-valued: the double form's own bits
  ExpectStreamIsBatch(mono, ChannelLink::All, "double");
  const auto stereo = Source(2);
  ExpectStreamIsBatch(stereo, ChannelLink::All, "all");
  ExpectStreamIsBatch(Source(3), ChannelLink::Each, "each");
}

// Linked channels fed in pieces long enough to be taken in parts by the threads (three channels: their
// sums run two at once and one alone): the values and sums of the stream on one thread.
TEST(RhythmStream, LongLinkedPiecesGiveTheBitsOfOneThread) {
  constexpr int kLong = 700001, nChannels = 3;
  std::vector<std::vector<double>> in(nChannels, std::vector<double>(kLong));
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < kLong; ++i)
      in[ch][i] = std::round(12000 * std::sin(2 * M_PI * (41 + 30 * ch) * i / kFs) + 2000 * std::sin(0.31 * i + ch));
  const SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  for (const int iKind : {rkAmplitude, rkAmpDet, rkFrequency}) {
    std::vector<Outputs> outs;
    std::vector<std::vector<double>> sums;
    for (const int iThreads : {1, 6}) {
      RhythmStreamSetup setup;
      setup.nChannels = nChannels;
      setup.dFs = kFs;
      setup.params = Params(iKind);
      setup.params.iThreads = iThreads;
      RandomSource::Seed(29);
      RhythmStream<double> stream(setup, env, modulator);
      Outputs out(nChannels, std::vector<float>(kLong));
      int iIn = 0, iOut = 0;
      for (const int nPiece : {600000, 1, 99999, 1}) {
        std::vector<const double*> pIn;
        std::vector<float*> pOut;
        for (int ch = 0; ch < nChannels; ++ch) {
          pIn.push_back(in[ch].data() + iIn);
          pOut.push_back(out[ch].data() + iOut);
        }
        iOut += stream.Process(pIn.data(), nPiece, pOut.data());
        iIn += nPiece;
      }
      while (iOut < kLong) {
        std::vector<float*> pOut;
        for (int ch = 0; ch < nChannels; ++ch) pOut.push_back(out[ch].data() + iOut);
        const int n = stream.Finish(pOut.data(), kLong - iOut);
        ASSERT_GT(n, 0);
        iOut += n;
      }
      outs.push_back(std::move(out));
      sums.emplace_back();
      for (int ch = 0; ch < nChannels; ++ch) sums.back().push_back(stream.Sum(ch));
    }
    for (int ch = 0; ch < nChannels; ++ch) {
      EXPECT_TRUE(SameBits(outs[1][ch], outs[0][ch])) << "kind " << iKind << " ch " << ch;
      EXPECT_EQ(std::memcmp(&sums[1][ch], &sums[0][ch], sizeof(double)), 0) << "kind " << iKind << " ch " << ch;
    }
  }
}

// The latency is the reach ahead of the reads: none where nothing is read ahead, half the delay and the
// interpolator's nodes for a time shift within [0, 1], about 20 times the delay for Frequency.
TEST(RhythmStream, ReportsTheReachAheadAsItsLatency) {
  SeamlessCo flat(10, 0.5);
  Block modulator(100);
  for (int i = 0; i < 100; ++i) modulator[i] = i % 2 ? 1.0 : -1.0;
  RhythmParameters p;
  p.dPeriod = 0.05;
  p.dMaxDelay = 1000;
  p.iKind = rkAmplitude;
  EXPECT_EQ(ReachOf(p, flat, modulator).iAhead, 0);
  p.iKind = rkDistortion;
  EXPECT_EQ(ReachOf(p, flat, modulator).iAhead, 0);
  EXPECT_EQ(ReachOf(p, flat, modulator).iBehind, 20);
  p.iKind = rkDetonation;
  EXPECT_EQ(ReachOf(p, flat, modulator).iAhead, 500 + 15);  // A from 0 (before the first period) to 0.5
  p.iKind = rkAmpFreq;
  const int iFreq = ReachOf(p, flat, modulator).iAhead;  // A >= 0: gain >= 0.05
  EXPECT_GT(iFreq, 1000 / (0.05 + 0.0001));
  EXPECT_LT(iFreq, 1000 / (0.05 + 0.0001) + 20);
  p.dMagnDev = 2.5;  // a magnitude may reach 0: no bound
  EXPECT_EQ(ReachOf(p, flat, modulator).iAhead, RhythmReach::kMaxReach);
}

// Reset starts the same sound over: reseeded alike, the same values.
TEST(RhythmStream, ResetStartsOver) {
  const auto in = Source(2);
  RhythmStreamSetup setup;
  setup.nChannels = 2;
  setup.eLink = ChannelLink::Each;
  setup.params = Params(rkAmpDet);
  setup.nFrames = kFrames;
  const SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  RandomSource::Seed(9);
  RhythmStream<double> stream(setup, env, modulator);
  Outputs first(2, std::vector<float>(kFrames)), second = first;
  for (Outputs* pOut : {&first, &second}) {
    const double* pIn[2] = {in[0].data(), in[1].data()};
    float* ppOut[2] = {(*pOut)[0].data(), (*pOut)[1].data()};
    const int n = stream.Process(pIn, kFrames, ppOut);
    float* ppRest[2] = {ppOut[0] + n, ppOut[1] + n};
    EXPECT_EQ(n + stream.Finish(ppRest, kFrames), kFrames);
    RandomSource::Seed(9);
    stream.Reset();
  }
  EXPECT_TRUE(SameBits(first[0], second[0]));
  EXPECT_TRUE(SameBits(first[1], second[1]));
}

// Once made, the stream allocates nothing however it is fed: a real-time host may call it.
TEST(RhythmStream, AllocatesNothingPerBlock) {
  if (!AllocationsCounted()) GTEST_SKIP() << "operator new is the address sanitizer's here";
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    for (ChannelLink eLink : {ChannelLink::All, ChannelLink::Each}) {
      const auto in = Source(2);
      RhythmStreamSetup setup;
      setup.nChannels = 2;
      setup.eLink = eLink;
      setup.params = Params(iKind);
      setup.nFrames = kFrames;
      const SeamlessCo env = Envelope();
      const Block modulator = Modulator();
      RhythmStream<double> stream(setup, env, modulator);
      std::vector<float> out0(kFrames), out1(kFrames);
      const long long nBefore = AllocationCount();
      int iIn = 0, iOut = 0;
      for (int k = 0; iIn < kFrames; ++k) {
        const int n = std::min(1 + (k * 37) % 513, kFrames - iIn);
        const double* pIn[2] = {in[0].data() + iIn, in[1].data() + iIn};
        float* pOut[2] = {out0.data() + iOut, out1.data() + iOut};
        iOut += stream.Process(pIn, n, pOut);
        iIn += n;
      }
      float* pOut[2] = {out0.data() + iOut, out1.data() + iOut};
      iOut += stream.Finish(pOut, kFrames);
      EXPECT_EQ(AllocationCount(), nBefore) << "kind " << iKind;
      EXPECT_EQ(iOut, kFrames);
    }
  }
}

// Settings that move the reach: a negative delay reads behind where a positive one reads ahead, no
// deviations keep A within the envelope, a long period leaves one boundary, a magnitude deviation near
// 200% lets the seam swing widely, and periods of some 13 samples end the in-order part's slices early
// (their segments run out).
TEST(RhythmStream, GivesTheBatchPassBitsForOtherSettings) {
  const RhythmParameters saved = g_base;
  const auto stereo = Source(2);
  struct Variant {
    double dMaxDelay, dTimeDev, dMagnDev, dPeriod;
  };
  for (const Variant& v : {Variant{-300, 0.3, 0.4, 0.03}, Variant{300, 0, 0, 0.03}, Variant{40, 0.1, 0.1, 0.5},
                           Variant{120, 0.2, 1.9, 0.02}, Variant{20, 0.3, 0.4, 0.0003}}) {
    g_base.dMaxDelay = v.dMaxDelay;
    g_base.dTimeDev = v.dTimeDev;
    g_base.dMagnDev = v.dMagnDev;
    g_base.dPeriod = v.dPeriod;
    ExpectStreamIsBatch(stereo, ChannelLink::All, "delay " + std::to_string(v.dMaxDelay) + " magn dev " +
                                                      std::to_string(v.dMagnDev));
  }
  g_base = saved;
}
