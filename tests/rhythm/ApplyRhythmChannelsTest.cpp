#include "rhythm/ApplyRhythmChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "block/Block.h"
#include "rhythm/ApplyRhythm.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"
#include "tests/support/NaiveApplyRhythm.h"

namespace {

using Channels = std::vector<std::vector<double>>;
using Outputs = std::vector<std::vector<float>>;

constexpr int kFrames = 70001;  // long enough for four workers

SeamlessCo Envelope() {
  SeamlessCo env(369, 0.0);
  for (int i = 0; i < 369; ++i) env[i] = 0.5 + 0.45 * std::sin(0.7 * i) * std::cos(0.13 * i);
  return env;
}

Block Modulator() {
  Block modulator(1323);
  for (int i = 0; i < 1323; ++i) modulator[i] = std::sin(2 * M_PI * i / 441.0) * 0.9;
  return modulator;
}

RhythmParameters Params(int iKind, int iThreads) {
  RhythmParameters p;
  p.dPeriod = 0.03;
  p.dTimeDev = 0.3;
  p.dMagnDev = 0.4;
  p.dMaxDelay = 300;
  p.iKind = iKind;
  p.iThreads = iThreads;
  return p;
}

// Three channels that cross zero at different places, one of them at 24-bit steps beyond full scale.
Channels Source() {
  Channels c(3, std::vector<double>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    c[0][i] = std::round(12000 * std::sin(2 * M_PI * 330 * i / 44100.0));
    c[1][i] = std::round(9000 * std::sin(2 * M_PI * 71 * i / 44100.0 + 1) * 256) / 256;
    c[2][i] = std::round((40000 * std::sin(0.0021 * i) + 3000 * std::sin(0.37 * i)) * 256) / 256;
  }
  return c;
}

struct PassRun {
  Outputs out;
  double dSeam = 0;
  int iNextDraw = 0;
};

PassRun Linked(const Channels& channels, ChannelLink eLink, int iKind, int iThreads) {
  SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  PassRun run;
  run.out.assign(channels.size(), std::vector<float>(kFrames));
  std::vector<const double*> in;
  std::vector<float*> out;
  for (std::size_t ch = 0; ch < channels.size(); ++ch) {
    in.push_back(channels[ch].data());
    out.push_back(run.out[ch].data());
  }
  RandomSource::Seed(23);
  ApplyRhythmChannels(in.data(), static_cast<int>(channels.size()), kFrames, 44100, Params(iKind, iThreads), eLink,
                      env, modulator, nullptr, out.data());
  run.dSeam = env[369];
  run.iNextDraw = RandomSource::Draw();
  return run;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// all: every channel is the in-order transcription of a pass whose hold follows the channels' sum and
// whose values read the channel, with the draws of one pass (so the same seam and random state after);
// for every kind and thread count.
TEST(ApplyRhythmChannels, AllRunsOneInOrderPartOverTheChannelsSum) {
  const Channels channels = Source();
  std::vector<double> sum(kFrames);
  for (int i = 0; i < kFrames; ++i) sum[i] = channels[0][i] + channels[1][i] + channels[2][i];
  const Block modulator = Modulator();
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    Outputs naive(3, std::vector<float>(kFrames));
    double dSeam = 0;
    int iNext = 0;
    for (int ch = 0; ch < 3; ++ch) {
      SeamlessCo env = Envelope();
      RandomSource::Seed(23);
      NaiveApplyRhythmOver(sum.data(), channels[ch].data(), kFrames, 44100, Params(iKind, 1), env, modulator, nullptr,
                           naive[ch].data());
      dSeam = env[369];
      iNext = RandomSource::Draw();
    }
    for (int iThreads : {1, 4}) {
      const PassRun run = Linked(channels, ChannelLink::All, iKind, iThreads);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_TRUE(SameBits(run.out[ch], naive[ch])) << "kind " << iKind << " threads " << iThreads << " ch " << ch;
      EXPECT_EQ(std::memcmp(&run.dSeam, &dSeam, sizeof dSeam), 0);
      EXPECT_EQ(run.iNextDraw, iNext);
    }
  }
}

// Two equal channels under one rhythm: each is exactly the one-channel result of that signal.
TEST(ApplyRhythmChannels, EqualChannelsGiveTheOneChannelResultInEach) {
  const Channels source = Source();
  const Channels twice = {source[2], source[2]};
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    const PassRun mono = Linked({source[2]}, ChannelLink::All, iKind, 1);
    for (int iThreads : {1, 4}) {
      const PassRun both = Linked(twice, ChannelLink::All, iKind, iThreads);
      EXPECT_TRUE(SameBits(both.out[0], mono.out[0])) << "kind " << iKind << " threads " << iThreads;
      EXPECT_TRUE(SameBits(both.out[1], mono.out[0])) << "kind " << iKind << " threads " << iThreads;
    }
  }
}

// each: the channels' one-channel passes in turn, drawing on from one seeding, the seam carried from one
// pass to the next: channel 1 is the one-channel result of channel 1 with the same seed.
TEST(ApplyRhythmChannels, EachRunsTheChannelsPassesInTurn) {
  const Channels channels = Source();
  const Block modulator = Modulator();
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    Outputs inTurn(3, std::vector<float>(kFrames));
    SeamlessCo env = Envelope();
    RandomSource::Seed(23);
    for (int ch = 0; ch < 3; ++ch)
      ApplyRhythm(channels[ch].data(), kFrames, 44100, Params(iKind, 1), env, modulator, nullptr, inTurn[ch].data());
    const double dSeam = env[369];
    const int iNext = RandomSource::Draw();
    const PassRun first = Linked({channels[0]}, ChannelLink::All, iKind, 1);
    EXPECT_TRUE(SameBits(inTurn[0], first.out[0]));
    for (int iThreads : {1, 4}) {
      const PassRun each = Linked(channels, ChannelLink::Each, iKind, iThreads);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_TRUE(SameBits(each.out[ch], inTurn[ch])) << "kind " << iKind << " threads " << iThreads << " ch " << ch;
      EXPECT_EQ(std::memcmp(&each.dSeam, &dSeam, sizeof dSeam), 0);
      EXPECT_EQ(each.iNextDraw, iNext);
    }
    const PassRun all = Linked(channels, ChannelLink::All, iKind, 1);
    EXPECT_FALSE(SameBits(all.out[1], inTurn[1])) << "kind " << iKind;  // its own draws, not the linked ones
  }
}
