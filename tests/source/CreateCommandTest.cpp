#include "source/CreateCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "block/Block.h"
#include "platform/ParseFloatText.h"
#include "signal/WaveSignal.h"
#include "source/RandomSource.h"
#include "tests/source/PlainSource.h"
#include "tests/support/RecordingProgressBar.h"

namespace {

// FNV-1a over the samples' bytes, low byte first.
std::uint64_t SampleHash(WaveSignal& signal) {
  std::uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < signal.GetLength(); ++i) {
    const auto u = static_cast<std::uint16_t>(*signal.GetData(i));
    for (int iByte = 0; iByte < 2; ++iByte) {
      h ^= (u >> (8 * iByte)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The command done the plain way: the source the frequency and band choose, then SetFromBlock.
void PlainFill(WaveSignal& signal, int n, double dFreq, double dBand) {
  const PlainKind eKind = dFreq == 0 ? PlainKind::White : dBand == 0 ? PlainKind::Sine : PlainKind::BandPass;
  Block b = PlainSource(eKind, n, dFreq, dBand);
  signal.SetLength(n);
  signal.SetFromBlock(b, 44100);
}

}  // namespace

TEST(CreateCommand, DurationsThatGiveNoSoundOrTooMuchAreRefused) {
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double dDuration;
    bool bRefused;
  };
  const Case cases[] = {
      {10, false},   {0.1, false},  {1.0 / 44100, false}, {3043, false},
      {0, true},     {-1, true},    {1e-5, true},         {3044, true},
      {1e30, true},  {kInf, true},  {std::nan(""), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CreateCommand::RefuseDuration(c.dDuration) != nullptr, c.bRefused) << c.dDuration;
}

TEST(CreateCommand, TenSecondsOfSineAt44100) {
  WaveSignal signal(nullptr);
  ASSERT_EQ(CreateCommand::Fill(signal, 10, 1000, 0, nullptr, GeneratorSeeding::ContinueSequence),
            GeneratorResult::Ok);
  EXPECT_EQ(signal.GetLength(), 441000);
  EXPECT_EQ(signal.GetSampleRate(), 44100);
  int iPeak = 0;
  for (int i = 0; i < signal.GetLength(); ++i) iPeak = std::max(iPeak, std::abs(int(*signal.GetData(i))));
  EXPECT_EQ(iPeak, 32767);
  // One cycle every 44.1 samples: the second sample is below the first (the sine starts downwards).
  EXPECT_LT(*signal.GetData(1), *signal.GetData(0));
}

TEST(CreateCommand, TypedDurationPassesThroughSinglePrecision) {
  WaveSignal signal(nullptr);
  const double dDuration = ParseFloatText("0.1");  // 0.100000001490116
  ASSERT_EQ(CreateCommand::Fill(signal, dDuration, 0, 400, nullptr, GeneratorSeeding::ContinueSequence),
            GeneratorResult::Ok);
  EXPECT_EQ(signal.GetLength(), 4410);
}

TEST(CreateCommand, FailedGenerationLeavesTheSignalUntouched) {
  WaveSignal signal(nullptr);
  signal.SetLength(3);
  *signal.GetData(0) = 7;
  const double dHuge = ParseFloatText("1e39");  // infinite in single precision
  EXPECT_NE(CreateCommand::Fill(signal, 1, dHuge, 400, nullptr, GeneratorSeeding::ContinueSequence),
            GeneratorResult::Ok);
  EXPECT_EQ(signal.GetLength(), 3);
  EXPECT_EQ(*signal.GetData(0), 7);
}

// The samples of every kind with a fixed seed, as the command made them before it was made faster: the
// hashes were taken from that code, and the plain sample-by-sample way must still agree, and leave the
// random source where the command leaves it.
TEST(CreateCommand, EveryKindKeepsItsSamples) {
  struct Case {
    const char* pszName;
    double dDuration, dFreq, dBand;
    std::uint64_t uHash;
  };
  const Case cases[] = {
      {"band-pass, 10 s", 10, 1000, 400, 0x4170d68f42bed9edull},
      {"band-pass, low and narrow", 2.5, 100, 30, 0x19298190174e985bull},
      {"band-pass, odd length", 4097.0 / 44100, 5000, 2000, 0xec33fb1e9490fce0ull},
      {"white", 10, 0, 400, 0x9d5aeadbff4fee54ull},
      {"white, one sample (silent once the mean is gone)", 1.0 / 44100, 0, 0, 0x08328807b4eb6fedull},
      {"sine", 10, 1000, 0, 0x153de26c41321676ull},
      {"sine, above half the rate", 1, 30000, 0, 0x5bf262f6719824ddull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    RandomSource::Seed(1234);
    WaveSignal signal(nullptr);
    RecordingProgressBar bar;
    ASSERT_EQ(CreateCommand::Fill(signal, c.dDuration, c.dFreq, c.dBand, &bar,
                                  GeneratorSeeding::ContinueSequence),
              GeneratorResult::Ok);
    // The bar counts one unit per sample, whatever the passes: the wrapper's Max of steps, then 0.
    const int n = static_cast<int>(c.dDuration * 44100);
    const int iStep = n / 100 > 0 ? n / 100 : 1;
    EXPECT_EQ(bar.m_iMax, (n + iStep - 1) / iStep);
    EXPECT_EQ(bar.m_iSteps, bar.m_iMax);
    EXPECT_EQ(bar.m_iPosition, 0);
    const int iAfter = RandomSource::Draw();  // the sequence goes on where the plain way leaves it
    EXPECT_EQ(SampleHash(signal), c.uHash) << std::hex << SampleHash(signal);

    RandomSource::Seed(1234);
    WaveSignal plain(nullptr);
    PlainFill(plain, n, c.dFreq / 44100, c.dBand / 44100);
    ASSERT_EQ(plain.GetLength(), signal.GetLength());
    EXPECT_EQ(RandomSource::Draw(), iAfter);
    for (int i = 0; i < signal.GetLength(); ++i) ASSERT_EQ(*signal.GetData(i), *plain.GetData(i)) << i;
  }
}
