#include "rhythm/EnvelopeFromSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rhythm/SeamlessCo.h"

namespace {

// Noise whose gate is open in the first 30 % of each period of dPeriod samples, with a faint floor
// elsewhere; a plain generator of our own, so that the values never change.
std::vector<std::int16_t> GatedNoise(std::size_t n, double dPeriod) {
  std::vector<std::int16_t> samples(n);
  std::uint32_t u = 12345;
  for (std::size_t k = 0; k < n; ++k) {
    u = u * 1664525u + 1013904223u;
    const int iNoise = static_cast<int>(u >> 16) - 32768;  // -32768 .. 32767
    const bool bOpen = std::fmod(static_cast<double>(k), dPeriod) < 0.3 * dPeriod;
    samples[k] = static_cast<std::int16_t>(bOpen ? iNoise * 3 / 4 : iNoise / 200);
  }
  return samples;
}

}  // namespace

// Three whole periods of 738 samples: bin b holds samples of magnitude b + 1 (signs alternating), so
// every point is (b + 1) / 369 exactly. A loud tail shorter than a period is left out.
TEST(EnvelopeFromSound, MeanMagnitudePerBinScaledToOne) {
  std::vector<double> samples;
  for (int m = 0; m < 3; ++m)
    for (int j = 0; j < 738; ++j) samples.push_back((j % 2 ? -1.0 : 1.0) * (j / 2 + 1));
  samples.insert(samples.end(), 700, 30000.0);
  SeamlessCo env(369, 0.5);
  env.SetSeam(0.125);
  ASSERT_EQ(EnvelopeFromSound(samples.data(), samples.size(), 738.0, env), EnvelopeFromSoundResult::Ok);
  for (int b = 0; b < 369; ++b) ASSERT_EQ(env[b], (b + 1) / 369.0) << b;
  EXPECT_EQ(env[368], 1.0);
  EXPECT_EQ(env[369], 0.125);  // the seam keeps its value
}

// A gate open in the first 30 % of each period, with a period that is no whole number of samples.
TEST(EnvelopeFromSound, GatedNoiseGivesTheGate) {
  const double dPeriod = 0.05 * 44100 + 0.37;
  const std::vector<std::int16_t> noise = GatedNoise(static_cast<std::size_t>(50.5 * dPeriod), dPeriod);
  SeamlessCo env(369, 0.5);
  ASSERT_EQ(EnvelopeFromSound(noise.data(), noise.size(), dPeriod, env), EnvelopeFromSoundResult::Ok);
  double dLargest = 0;
  for (int b = 0; b < 369; ++b) {
    dLargest = std::max(dLargest, env[b]);
    if (b < 110) {  // 0.3 * 369 = 110.7: bin 110 is partly open
      EXPECT_GT(env[b], 0.75) << b;
    } else if (b > 110) {
      EXPECT_LT(env[b], 0.02) << b;
    }
  }
  EXPECT_EQ(dLargest, 1.0);
  EXPECT_EQ(env[369], 0.5);

  // The same samples as doubles give the same points.
  const std::vector<double> asDoubles(noise.begin(), noise.end());
  SeamlessCo fromDoubles(369, 0.5);
  ASSERT_EQ(EnvelopeFromSound(asDoubles.data(), asDoubles.size(), dPeriod, fromDoubles),
            EnvelopeFromSoundResult::Ok);
  for (int i = 0; i < 370; ++i) ASSERT_EQ(fromDoubles[i], env[i]) << i;
}

// Each refusal leaves the envelope as it was.
TEST(EnvelopeFromSound, RefusalsLeaveTheEnvelope) {
  const std::vector<double> loud(5000, 100.0), silent(5000, 0.0);
  struct Case {
    const std::vector<double>* pSamples;
    std::size_t n;
    double dPeriod;
    EnvelopeFromSoundResult eResult;
  };
  const Case cases[] = {
      {&loud, 5000, 5000.5, EnvelopeFromSoundResult::ShorterThanOnePeriod},
      {&loud, 0, 400, EnvelopeFromSoundResult::ShorterThanOnePeriod},
      {&loud, 5000, INFINITY, EnvelopeFromSoundResult::ShorterThanOnePeriod},
      {&loud, 5000, 368.5, EnvelopeFromSoundResult::PeriodTooShort},
      {&silent, 5000, 1000, EnvelopeFromSoundResult::Silent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dPeriod);
    SeamlessCo env(369, 0.5);
    env[7] = 0.9;
    EXPECT_EQ(EnvelopeFromSound(c.pSamples->data(), c.n, c.dPeriod, env), c.eResult);
    EXPECT_EQ(env[7], 0.9);
    EXPECT_EQ(env[8], 0.5);
  }
  // Exactly one period is enough; 369 samples a period fill every bin once.
  SeamlessCo env(369, 0.5);
  EXPECT_EQ(EnvelopeFromSound(loud.data(), 369, 369.0, env), EnvelopeFromSoundResult::Ok);
  EXPECT_EQ(env[200], 1.0);
}

// Levels become the A whose gain 20^(A - 1) is the level: 1 stays 1, 1/20 is 0, below that the floor, and
// the seam is left alone.
TEST(EnvelopeFromSound, LevelsBecomeTheGainLawsValues) {
  SeamlessCo env(369, 0.5);
  env.SetSeam(0.25);
  const double levels[] = {1, 0.5, 0.05, 0.01, 0, std::pow(10.0, -13 / 20.0)};
  for (int b = 0; b < 369; ++b) env[b] = levels[b % 6];
  LevelsToGainLaw(env);
  for (int b = 0; b < 369; ++b) {
    const double dLevel = levels[b % 6];
    if (dLevel >= 0.05) {
      ASSERT_NEAR(std::pow(20.0, env[b] - 1), dLevel, 1e-12) << b;
    } else {
      ASSERT_EQ(env[b], 0.0) << b;
    }
  }
  EXPECT_EQ(env[0], 1.0);
  EXPECT_EQ(env[369], 0.25);
}
