/*
 * Calls GenerateSource with fixed seeds and checks the block, the result code and the progress
 * bar. The noise is compared value for value with PlainSource, which draws from the same random
 * source, so two runs match only when each starts from the same seed. Frequencies and bands are
 * passed as fractions of the sampling rate, hertz divided by kRate. The last test instead measures
 * the spectrum of the noise against the response of a separately designed CFilter.
 */
#include "source/Generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "block/Block.h"
#include "tests/support/BlockValues.h"
#include "source/CFilter.h"
#include "source/RandomSource.h"
#include "source/SectionPowerGain.h"
#include "source/SineOscillator.h"
#include "tests/source/PlainSource.h"
#include "tests/support/RecordingProgressBar.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

TEST(Generator, FrequencyAndBandChooseTheSource) {
  struct Case {
    const char* pszName;
    double dFreq, dBand;
    PlainKind eKind;
  };
  const Case cases[] = {
      {"white, band 0", 0, 0, PlainKind::White},
      {"white, any band", 0, 400 / kRate, PlainKind::White},
      {"band-pass", 1000 / kRate, 400 / kRate, PlainKind::BandPass},
      {"band-pass, negative band", 1000 / kRate, -400 / kRate, PlainKind::BandPass},
      {"sine", 1000 / kRate, 0, PlainKind::Sine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    for (int n : {1, 1000, 5000}) {  // 5000: more than one chunk of filtering
      RandomSource::Seed(77);
      const std::vector<double> expected = Values(PlainSource(c.eKind, n, c.dFreq, c.dBand));
      // PlainSource has moved the random source on, so the seed is set again; otherwise the two
      // noise kinds would be compared over different stretches of the sequence.
      RandomSource::Seed(77);
      Block b(n);
      RecordingProgressBar bar;
      ASSERT_EQ(GenerateSource(b, c.dFreq, c.dBand, &bar, GeneratorSeeding::ContinueSequence),
                GeneratorResult::Ok);
      EXPECT_EQ(Values(b), expected);
      // One step per output sample, the settling run not counted: about a hundred bar steps, then 0.
      EXPECT_EQ(bar.m_iSteps, n == 1 ? 1 : 100);
      // The recording bar starts with a maximum of 100, so the 1 for a single sample shows that
      // the generator lowered it.
      EXPECT_EQ(bar.m_iMax, n == 1 ? 1 : 100);
      EXPECT_EQ(bar.m_iPosition, 0);
    }
  }
}

TEST(Generator, SineDrawsNoRandomNumbersAndDoesNotReseed) {
  RandomSource::Seed(5);
  const int iFirst = RandomSource::Draw();
  RandomSource::Seed(5);
  Block b(100);
  ASSERT_EQ(GenerateSource(b, 0.01, 0, nullptr, GeneratorSeeding::ReseedFromClock), GeneratorResult::Ok);
  // With a draw or a reseed inside the sine path, this would no longer be the first number after
  // seed 5.
  EXPECT_EQ(RandomSource::Draw(), iFirst);
}

TEST(Generator, SameSeedSameNoise) {
  // The band is the same in both rounds: frequency 0 ignores it and gives white noise, 1000 Hz
  // gives band-pass noise.
  for (double dFreq : {0.0, 1000 / kRate}) {
    Block a(5000), b(5000);
    RandomSource::Seed(9);
    GenerateSource(a, dFreq, 400 / kRate, nullptr, GeneratorSeeding::ContinueSequence);
    RandomSource::Seed(9);
    GenerateSource(b, dFreq, 400 / kRate, nullptr, GeneratorSeeding::ContinueSequence);
    EXPECT_EQ(Values(a), Values(b));
    // Continuing the sequence gives other noise.
    GenerateSource(b, dFreq, 400 / kRate, nullptr, GeneratorSeeding::ContinueSequence);
    EXPECT_NE(Values(a), Values(b));
  }
  // Reseeding from the clock: two generations within one second give the same noise.
  for (int iTry = 0; iTry < 3; ++iTry) {
    // The two runs are compared only if the clock shows the same second before and after both;
    // otherwise they are tried again, at most three times.
    const std::time_t tStart = std::time(nullptr);
    Block a(2000), b(2000);
    GenerateSource(a, 0, 0, nullptr, GeneratorSeeding::ReseedFromClock);
    GenerateSource(b, 0, 0, nullptr, GeneratorSeeding::ReseedFromClock);
    if (std::time(nullptr) != tStart) continue;  // the second turned over in between
    EXPECT_EQ(Values(a), Values(b));
    break;
  }
}

TEST(Generator, SineStartsAtZeroGoingDown) {
  const double w = kTwoPi * (1000 / kRate);
  SineOscillator osc(32767.0, w, 0.0);
  double v0, v1, c0;
  osc.Next(v0, &c0);
  osc.Next(v1);
  EXPECT_EQ(v0, 0.0);
  EXPECT_EQ(c0, 32767.0);
  // Exact equality holds for the step's sine formed as the root of 1 - cos^2. std::sin may round
  // differently, so the next check has a tolerance. Here w is about 0.1425, which makes v1 about
  // -4652.7.
  EXPECT_EQ(v1, -32767.0 * std::sqrt(1 - std::cos(w) * std::cos(w)));
  EXPECT_NEAR(v1, -32767.0 * std::sin(w), 1e-9);

  // The generated block is that sequence less its mean, over 441000 values.
  Block b(441000);
  ASSERT_EQ(GenerateSource(b, 1000 / kRate, 0, nullptr, GeneratorSeeding::ContinueSequence),
            GeneratorResult::Ok);
  // The raw sine starts at 0 and the same mean is taken from both values, so the difference leaves
  // v1 alone.
  EXPECT_NEAR(b[1] - b[0], v1, 1e-9);
  // Index 110250 is exactly 2500 periods of 1000 Hz, where the sine is back at 0 and at its
  // steepest: a phase drift of only 3e-9 radians would use up the tolerance of 1e-4.
  EXPECT_NEAR(b[441000 / 4], -32767.0 * std::sin(w * (441000 / 4)) + b[0], 1e-4);  // b[0] = -mean
}

TEST(Generator, SineFoldsAndIgnoresTheSign) {
  const int n = 2000;
  Block folded(n), base(n), negative(n);
  GenerateSource(folded, 0.7, 0, nullptr, GeneratorSeeding::ContinueSequence);  // above half the rate
  GenerateSource(base, 0.3, 0, nullptr, GeneratorSeeding::ContinueSequence);
  GenerateSource(negative, -0.3, 0, nullptr, GeneratorSeeding::ContinueSequence);
  // The cosine is the same for -0.3 and 0.3, and a root is never negative, so the sign is lost and
  // the values agree exactly. The cosine for 0.7 equals it only up to rounding, hence the
  // tolerance below.
  EXPECT_EQ(Values(negative), Values(base));
  for (int j = 0; j < n; ++j) {
    ASSERT_NEAR(folded[j], base[j], 1e-6) << j;
    ASSERT_NEAR(base[j] - base[0], -32767.0 * std::sin(kTwoPi * 0.3 * j), 1e-6) << j;
  }
}

TEST(Generator, FailuresGenerateNothing) {
  const double kInf = std::numeric_limits<float>::infinity();  // 1e39 through single precision
  struct Case {
    double dFreq, dBand;
    GeneratorResult eResult;
  };
  const Case cases[] = {
      {0.02, 1e-20, GeneratorResult::FilterDesignFailed},
      {kInf, 0.01, GeneratorResult::FilterDesignFailed},
      {0.02, kInf, GeneratorResult::FilterDesignFailed},
      {kInf, 0, GeneratorResult::SineStepNotFinite},
      {std::nan(""), 0, GeneratorResult::SineStepNotFinite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dFreq << " " << c.dBand);
    Block b(10);
    // A marker that shows any touch: even taking the mean from ten values of 3.0 would turn them
    // into 0.
    b.Fill(3.0);
    RecordingProgressBar bar;
    RandomSource::Seed(11);
    EXPECT_EQ(GenerateSource(b, c.dFreq, c.dBand, &bar, GeneratorSeeding::ContinueSequence), c.eResult);
    EXPECT_EQ(Values(b), std::vector<double>(10, 3.0));
    // StepIt and Repaint both raise this count, so 0 means that the bar was neither stepped nor
    // repainted.
    EXPECT_EQ(bar.m_iRepaints, 0);
    EXPECT_GT(std::strlen(GeneratorMessage(c.eResult)), 20u);
  }
  EXPECT_STREQ(GeneratorMessage(GeneratorResult::Ok), "");
  EXPECT_STRNE(GeneratorMessage(GeneratorResult::FilterDesignFailed),
               GeneratorMessage(GeneratorResult::SineStepNotFinite));
}

// The generated band-pass noise, in averaged power spectra of Hann-windowed segments (our FFT and
// SmoothSpectrum), follows the designed response 1.5 * sigma^2 * |H|^2 through the band and both skirts.
TEST(Generator, BandPassNoiseFollowsTheDesignedResponse) {
  // Bins are 44100 / 4096, about 10.8 Hz, apart. Averaging 64 segments brings the scatter of a
  // noise bin down to roughly an eighth, or half a dB.
  const int N = 4096, iSegments = 64;
  Block noise(N * iSegments);
  RandomSource::Seed(2024);
  const double dFreq = 1000 / kRate, dBand = 400 / kRate;
  ASSERT_EQ(GenerateSource(noise, dFreq, dBand, nullptr, GeneratorSeeding::ContinueSequence),
            GeneratorResult::Ok);
  std::vector<double> avg(N / 2, 0.0);
  for (int s = 0; s < iSegments; ++s) {
    Block seg(N);
    // The end index is inclusive: segment 1 takes 4096 to 8191, which fills the block exactly.
    seg.Copy(noise, s * N, s * N + N - 1, 0);
    seg.Spectrum(true, false);
    for (int k = 0; k < N / 2; ++k) avg[static_cast<std::size_t>(k)] += seg[k] / iSegments;
  }
  CFilter f;
  ASSERT_TRUE(f.Design(dFreq, dBand, 20));
  // The variance of m equally likely whole numbers is (m^2 - 1) / 12, here about 8.95e7 for m =
  // 32763.
  const double dSigma2 = (32763.0 * 32763.0 - 1) / 12;  // uniform 0..32762
  double dWorst = 0, dSum = 0;
  int iBins = 0;
  for (int k = 19; k <= 167; ++k) {  // 205 Hz (-28 dB) .. 1799 Hz (-83 dB)
    const double dDesigned = 1.5 * dSigma2 * SectionPowerGain(f.A1(), f.A2(), 10, f.Gain(), double(k) / N);
    const double dDiff = 10 * std::log10(avg[static_cast<std::size_t>(k)] / dDesigned);
    // One bin may be off by 3 dB, a factor of two, because of its scatter. The mean over the 149
    // bins is held to 0.5 dB, so a level wrong by 1 dB throughout fails there though each bin
    // could pass.
    EXPECT_NEAR(dDiff, 0.0, 3.0) << "bin " << k << " (" << k * kRate / N << " Hz)";
    dWorst = std::max(dWorst, std::fabs(dDiff));
    dSum += dDiff;
    ++iBins;
  }
  EXPECT_NEAR(dSum / iBins, 0.0, 0.5);  // no bias in level
  RecordProperty("worst_db", std::to_string(dWorst));
}
