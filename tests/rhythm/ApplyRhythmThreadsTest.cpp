#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "block/Block.h"
#include "rhythm/ApplyRhythm.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"
#include "threads/ThreadStart.h"

namespace {

// Every kind, with deviations, at the thread counts the machine may give (up to every worker the length
// allows): the bits, the seam and the random source's state are those of one thread. Also the test the
// thread sanitizer runs over the pass.
TEST(ApplyRhythmThreads, EveryThreadCountGivesTheBitsOfOne) {
  const int n = 131 * 8192 + 777;  // enough slices to go round the pass's ring more than once at 2 to 4 threads
  std::vector<std::int16_t> s(n);
  for (int i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 220 * i / 44100.0) + (i * 7919LL) % 3001 - 1500);
  Block modulator(2205);
  for (int i = 0; i < 2205; ++i) modulator[i] = std::sin(2 * M_PI * i / 2205.0 * 3) * 0.8 + 0.1;
  for (int iKind = rkAmplitude; iKind <= rkAmpFreq; ++iKind) {
    RhythmParameters p;
    p.dPeriod = 0.05;
    p.dTimeDev = 0.3;
    p.dMagnDev = 0.4;
    p.dMaxDelay = 441;
    p.iKind = iKind;
    std::vector<float> one;
    double dSeam = 0;
    int iNextDraw = 0;
    for (int iThreads : {1, 2, 3, 4, 8, 15}) {
      SCOPED_TRACE(testing::Message() << "kind " << iKind << ", " << iThreads << " threads");
      SeamlessCo envelope(369, 0.5);
      for (int i = 0; i < 369; ++i) envelope[i] = 0.5 + 0.4 * std::sin(i * 0.05);
      p.iThreads = iThreads;
      std::vector<float> out(n);
      RandomSource::Seed(5);
      ApplyRhythm(s.data(), n, 44100, p, envelope, modulator, nullptr, out.data());
      const int iDraw = RandomSource::Draw();
      if (iThreads == 1) {
        one = out;
        dSeam = envelope[369];
        iNextDraw = iDraw;
        continue;
      }
      EXPECT_EQ(std::memcmp(out.data(), one.data(), n * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&envelope[369], &dSeam, sizeof dSeam), 0);
      EXPECT_EQ(iDraw, iNextDraw);
    }
  }
}

// Eight threads asked for where none, one or three more can be started: the threads there are, or the
// calling thread alone, give the bits of one thread.
TEST(ApplyRhythmThreads, ThreadsThatCannotStartChangeNoBit) {
  const int n = 40 * 8192 + 5;
  std::vector<std::int16_t> s(n);
  for (int i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>((i * 7919LL) % 20001 - 10000);
  Block modulator(1000);
  for (int i = 0; i < 1000; ++i) modulator[i] = std::sin(i * 0.02);
  RhythmParameters p;
  p.dPeriod = 0.03;
  p.dTimeDev = 0.2;
  p.dMagnDev = 0.3;
  p.dMaxDelay = 200;
  const auto run = [&](int iThreads) {
    SeamlessCo envelope(100, 0.5);
    for (int i = 0; i < 100; ++i) envelope[i] = 0.5 + 0.4 * std::sin(i * 0.1);
    p.iThreads = iThreads;
    std::vector<float> out(n);
    RandomSource::Seed(3);
    ApplyRhythm(s.data(), n, 44100, p, envelope, modulator, nullptr, out.data());
    return out;
  };
  for (const int iKind : {rkDistortion, rkAmpFreq}) {
    p.iKind = iKind;
    const std::vector<float> one = run(1);
    for (const int nStarts : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << "kind " << iKind << ", " << nStarts << " starts");
      const ThreadStartLimit limit(nStarts);
      const std::vector<float> out = run(8);
      EXPECT_EQ(std::memcmp(out.data(), one.data(), n * sizeof(float)), 0);
    }
  }
}

}  // namespace
