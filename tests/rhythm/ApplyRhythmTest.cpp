#include "rhythm/ApplyRhythm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "block/Block.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/Deviate.h"
#include "rhythm/RecentPeak.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"
#include "tests/support/NaiveApplyRhythm.h"
#include "tests/support/RecordingProgressBar.h"

namespace {

using Samples = std::vector<std::int16_t>;

double Gain(double dA) { return std::pow(20.0, (dA * 10 - 10) * 0.1); }

// The outputs the pass must give for the unrounded results y: single precision, then the mean (of the
// doubles) removed in double and stored in single precision again.
std::vector<float> FromResults(const std::vector<double>& y) {
  double dSum = 0;
  for (double v : y) dSum += v;
  const double dMean = dSum / static_cast<double>(y.size());
  std::vector<float> out;
  for (double v : y) out.push_back(static_cast<float>(static_cast<float>(v) - dMean));
  return out;
}

std::vector<float> RunPass(const Samples& s, double dFs, const RhythmParameters& params, SeamlessCo& env,
                       const Block& modulator = Block()) {
  std::vector<float> out(s.size());
  ApplyRhythm(s.data(), static_cast<int>(s.size()), dFs, params, env, modulator, nullptr, out.data());
  return out;
}

RhythmParameters Params(double dPeriod, int iKind, double dMaxDelay = 0, double dTimeDev = 0,
                        double dMagnDev = 0, int iThreads = 1) {
  RhythmParameters p;
  p.dPeriod = dPeriod;
  p.dTimeDev = dTimeDev;
  p.dMagnDev = dMagnDev;
  p.dMaxDelay = dMaxDelay;
  p.iKind = iKind;
  p.iThreads = iThreads;
  return p;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Without deviations every period lasts exactly P, every magnitude is 1 and the seam is e[0]: the whole
// pass, written out for that case only.
std::vector<float> Deterministic(const Samples& s, double dFs, double P, double D, int iKind, SeamlessCo& env,
                                 const Block& modulator) {
  env.SetSeam(env[0]);
  const CInterpolator interp;
  const int n = static_cast<int>(s.size());
  double t0 = 0, A = 0, gain = 1;
  bool bHold = false, bSign = false;
  std::vector<double> y;
  for (int i = 0; i < n; ++i) {
    double t = i / dFs - t0;
    const double x = s[i];
    while (t >= P) {
      t -= P;
      t0 += P;
      bHold = true;
      bSign = x >= 0;
    }
    if (bHold && (x > 0) != bSign) bHold = false;
    if (!bHold) {
      A = env.ValueAt(t / P);
      gain = Gain(A);
    }
    const double dDet = interp.ReadAt(s.data(), n, i - (A - 0.5) * D);
    const double dFreq = iKind >= rkFrequency
                             ? interp.ReadAt(s.data(), n, i - modulator.Data()[i % modulator.GetSize()] / (gain + 0.0001) * D)
                             : 0.0;
    const double L = RecentPeak(s.data(), i) * gain;
    const double dClip = std::fabs(x) > L ? (x > 0 ? L : -L) : x;
    const double dKinds[] = {x * gain, dDet, dDet * gain, dClip, dFreq, dFreq * gain};
    y.push_back(dKinds[iKind]);
  }
  return FromResults(y);
}

SeamlessCo Envelope(int nPoints) {
  SeamlessCo env(nPoints, 0.0);
  for (int i = 0; i < nPoints; ++i) env[i] = 0.5 + 0.45 * std::sin(0.7 * i) * std::cos(0.13 * i);
  return env;
}

}  // namespace

TEST(ApplyRhythm, WithoutDeviationsEveryKindGivesTheExactOutputs) {
  struct Signal {
    std::string sName;
    Samples s;
    double dFs;
    double dPeriod;
  };
  std::vector<Signal> signals;
  Samples ramp(300), sine(300), zeros(300);
  for (int i = 0; i < 300; ++i) {
    ramp[i] = static_cast<std::int16_t>(i * 211 % 20000 - 10000);
    sine[i] = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * i / 37.0));
    // Exact zeros at the boundaries (every 16th sample with fs = 1) and positive or negative around them.
    zeros[i] = i % 16 == 0 ? 0 : static_cast<std::int16_t>(2000 * std::sin(2 * M_PI * i / 23.0) + (i % 5) - 2);
  }
  signals.push_back({"ramp", ramp, 8000, 0.003});
  signals.push_back({"sine", sine, 44100, 0.0007});
  signals.push_back({"zeros", zeros, 1, 16});
  Block modulator(24);
  for (int i = 0; i < 24; ++i) modulator[i] = std::sin(0.9 * i);
  for (const Signal& sig : signals) {
    for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
      SeamlessCo env = Envelope(16);
      SeamlessCo envExpected = Envelope(16);
      const double D = 6.5;
      RandomSource::Seed(3);
      const std::vector<float> out = RunPass(sig.s, sig.dFs, Params(sig.dPeriod, iKind, D), env, modulator);
      const std::vector<float> expected = Deterministic(sig.s, sig.dFs, sig.dPeriod, D, iKind, envExpected, modulator);
      EXPECT_TRUE(SameBits(out, expected)) << sig.sName << " kind " << iKind;
      EXPECT_EQ(env[16], env[0]) << "seam";
    }
  }
}

// fs = 1 and P = 4: boundaries fall exactly on samples 4, 8, 12; the envelope's four points are read at
// t = 0..3 of each period.
TEST(ApplyRhythm, HoldKeepsTheGainUntilTheSourceCrossesZero) {
  SeamlessCo env(4, 0.0);
  env[0] = 1;
  env[1] = 0.5;
  env[2] = 0;
  env[3] = 0.25;
  const Samples s = {1, 1, 1, 1, 2, 3, -1, 5, 0, 7, 7, -7, -2, 0, 4, 1};
  const double g1 = Gain(1), gH = Gain(0.5), g0 = Gain(0), gQ = Gain(0.25);
  const std::vector<double> y = {
      1 * g1, gH, g0, gQ,        // first period
      2 * gQ, 3 * gQ, -1 * g0,   // boundary on a positive sample: held until the first sample <= 0
      5 * gQ,                    //
      0, 7 * gH, 7 * g0, -7 * gQ,  // a 0 at the boundary ends the hold on that very sample
      -2 * gQ, 0, 4 * g0, 1 * gQ,  // boundary on a negative sample: a 0 keeps the hold, the next > 0 ends it
  };
  RandomSource::Seed(1);
  EXPECT_TRUE(SameBits(RunPass(s, 1, Params(4, rkAmplitude), env), FromResults(y)));
}

// With fs = 1, P = 1024 and a flat envelope A is exactly the envelope's value: t = i / 1024 and 1 - t
// are exact in single precision.
TEST(ApplyRhythm, DistortionClipsAtTheRecentPeak) {
  SeamlessCo env(1, 1.0);  // A = 1, gain = 1
  RandomSource::Seed(1);
  // i = 0: L = 0 clips to 0; |x| = L is left alone; -6 is clipped to -5.
  EXPECT_TRUE(SameBits(RunPass({5, 3, 5, -6, 2}, 1, Params(1024, rkDistortion), env), FromResults({0, 3, 5, -5, 2})));
}

TEST(ApplyRhythm, TimeShiftsReadTheSourceAtTheDesignedPositions) {
  Samples s(40);
  for (int i = 0; i < 40; ++i) s[i] = static_cast<std::int16_t>(100 * i - 1700 + (i % 3) * 31);
  auto Shifted = [&](int iShift, double dGain) {  // y[i] = s[i - iShift] * gain, zeros outside
    std::vector<double> y;
    for (int i = 0; i < 40; ++i) y.push_back((i - iShift >= 0 && i - iShift < 40 ? s[i - iShift] : 0) * dGain);
    return FromResults(y);
  };
  Block one(1);
  one[0] = 1.0 + 0.0001;  // divided by gain + 0.0001 with gain 1: exactly 1
  struct Case {
    int iKind;
    double dEnvelope;
    int iShift;
    double dGain;
  };
  const Case cases[] = {
      {rkDetonation, 0.5, 0, 1},           // A = 0.5 reads the sample itself
      {rkAmpDet, 0.5, 0, Gain(0.5)},       //
      {rkDetonation, 1.0, 4, 1},           // A = 1 reads D / 2 earlier: the start fades
      {rkDetonation, 0.0, -4, 1},          // A = 0 reads D / 2 later: the end fades
      {rkAmpDet, 1.0, 4, 1},               //
      {rkFrequency, 1.0, 3, 1},            // one modulator value for every sample
      {rkAmpFreq, 1.0, 3, 1},              //
  };
  for (const Case& c : cases) {
    SeamlessCo env(1, c.dEnvelope);
    RandomSource::Seed(1);
    const double D = c.iKind >= rkFrequency ? 3 : 8;
    EXPECT_TRUE(SameBits(RunPass(s, 1, Params(1024, c.iKind, D), env, one), Shifted(c.iShift, c.dGain)))
        << c.iKind << " " << c.dEnvelope;
  }
}

TEST(ApplyRhythm, PositionsFarOutsideOrNotFiniteReadZero) {
  Samples s(64);
  for (int i = 0; i < 64; ++i) s[i] = static_cast<std::int16_t>(500 * std::sin(0.3 * i) + 50);
  Block modulator(3);
  modulator[0] = 0.5;
  modulator[1] = -1;
  modulator[2] = 0.25;
  const double dInf = std::numeric_limits<double>::infinity();
  struct Case {
    double dEnvelope;
    double D;
  };
  for (const Case& c : {Case{1.0, 1e30}, Case{1.0, dInf}, Case{0.2, -1e30}, Case{std::nan(""), 30}}) {
    for (int iKind : {rkDetonation, rkFrequency}) {
      SeamlessCo env(5, c.dEnvelope);
      RandomSource::Seed(1);
      const std::vector<float> out = RunPass(s, 1, Params(1024, iKind, c.D), env, modulator);
      for (float v : out) EXPECT_EQ(v, 0.0f) << iKind << " D=" << c.D << " e=" << c.dEnvelope;
    }
  }
}

// A zero first magnitude leaves the seam alone, gives A = 0 and clips every nonzero sample of Distortion.
TEST(ApplyRhythm, ZeroMagnitudeSkipsTheSeamAndClipsEverything) {
  const std::uint32_t uSeed = 11;
  RandomSource::Seed(uSeed);
  RandomSource::Draw();  // the period
  const double u = RandomSource::Draw() * (1.0 / 32763);
  double dMagnDev = -1 / (u - 0.5);
  for (int i = 0; i < 8 && (u - 0.5) * dMagnDev + 1 != 0; ++i) dMagnDev = std::nextafter(dMagnDev, 0.0);
  ASSERT_EQ((u - 0.5) * dMagnDev + 1, 0.0);

  SeamlessCo env(4, 0.6);
  env.SetSeam(0.777);
  RandomSource::Seed(uSeed);
  const std::vector<float> out = RunPass({5, -3, 0, 7, -2}, 1, Params(1024, rkDistortion, 0, 0, dMagnDev), env);
  EXPECT_EQ(env[4], 0.777);
  const double g0 = Gain(0);
  EXPECT_TRUE(SameBits(out, FromResults({0, -5 * g0, 0, 5 * g0, -7 * g0})));
}

// The seam after a pass is magNext * e[0] / magCur of the last boundary, and the pass draws exactly
// three values at its start and two per boundary, several boundaries on one sample included.
TEST(ApplyRhythm, SeamAndDrawsFollowTheBoundaries) {
  struct Case {
    int n;
    double dPeriod;
    int nBoundaries;
  };
  for (const Case& c : {Case{10, 4, 2}, Case{3, 4, 0}, Case{3, 0.5, 4}, Case{0, 4, 0}}) {
    const double mdev = 0.3;
    RandomSource::Seed(21);
    Deviate(0, c.dPeriod);
    double dMagCur = Deviate(mdev, 1);
    double dMagNext = Deviate(mdev, 1);
    for (int b = 0; b < c.nBoundaries; ++b) {
      Deviate(0, c.dPeriod);
      dMagCur = dMagNext;
      dMagNext = Deviate(mdev, 1);
    }
    const int iNextDraw = RandomSource::Draw();

    SeamlessCo env(6, 0.4);
    env[0] = 0.9;
    Samples s(c.n, 100);
    std::vector<float> out(c.n + 1, 42.0f);  // one sentinel beyond the outputs
    RecordingProgressBar bar;
    RandomSource::Seed(21);
    ApplyRhythm(s.data(), c.n, 1, Params(c.dPeriod, rkAmplitude, 0, 0, mdev), env, Block(), &bar, out.data());
    EXPECT_EQ(env[6], dMagNext * 0.9 / dMagCur) << c.n << " " << c.dPeriod;
    EXPECT_EQ(RandomSource::Draw(), iNextDraw);
    EXPECT_EQ(out[c.n], 42.0f);
    EXPECT_EQ(bar.m_iPosition, 0);
  }
}

TEST(ApplyRhythm, ProgressStepsAHundredTimesAndReturnsToZero) {
  Samples s(10000, 7);
  SeamlessCo env(8, 0.5);
  RecordingProgressBar bar;
  std::vector<float> out(s.size());
  ApplyRhythm(s.data(), 10000, 44100, Params(0.01, rkAmpDet, 20), env, Block(), &bar, out.data());
  EXPECT_EQ(bar.m_iSteps, 100);
  EXPECT_EQ(bar.m_iMax, 100);
  EXPECT_EQ(bar.m_iPosition, 0);
}

TEST(ApplyRhythm, SeededPassesRepeatAndOtherSeedsDiffer) {
  Samples s(5000);
  for (int i = 0; i < 5000; ++i) s[i] = static_cast<std::int16_t>(9000 * std::sin(0.05 * i));
  auto Pass = [&](std::uint32_t uSeed) {
    SeamlessCo env = Envelope(50);
    RandomSource::Seed(uSeed);
    return RunPass(s, 44100, Params(0.01, rkAmpDet, 30, 0.2, 0.3), env);
  };
  const std::vector<float> a = Pass(8);
  EXPECT_TRUE(SameBits(a, Pass(8)));
  EXPECT_FALSE(SameBits(a, Pass(9)));
}

// The fast path (lanes, threads) against the plain in-order transcription on a long realistic signal with
// deviations: every output bit, the seam and the state of the random source.
TEST(ApplyRhythm, FastPathMatchesTheInOrderPassBitForBit) {
  const int n = 150001;
  Samples s(n);
  std::uint32_t uNoise = 12345;
  for (int i = 0; i < n; ++i) {
    uNoise = uNoise * 1664525u + 1013904223u;
    const double v = 9000 * std::sin(2 * M_PI * 220 * i / 44100.0) + 4000 * std::sin(2 * M_PI * 1375 * i / 44100.0 + 1) +
                     static_cast<double>(uNoise >> 20) - 2048;
    s[i] = static_cast<std::int16_t>(v);
  }
  const double fs = 44100;
  Block modulator(2205);
  for (int i = 0; i < 2205; ++i) modulator[i] = std::sin(2 * M_PI * i / 2205.0 * 3) * 0.8 + 0.1;
  struct Case {
    std::string sName;
    double P, tdev, mdev, D;
    bool bNanPoint;
    PeriodTiming eTiming = PeriodTiming::Drift;
    double dDepth = 1;
  };
  const Case cases[] = {
      {"realistic", 0.05, 0.3, 0.4, 441, false},
      {"negative periods", 0.05, 3, 2, 441, false},
      {"huge", 0.05, 1e4, 1e4, 1e30, false},
      {"NaN point", 0.05, 0.2, 0.2, 441, true},
      // About two samples a period: many boundaries per slice of the fast path.
      {"short periods", 2 / 44100.0, 0.3, 0.4, 441, false},
      {"grid", 0.05, 0.3, 0.4, 441, false, PeriodTiming::Grid},
      // Deviations beyond a period: starts out of order, lengths below zero.
      {"grid, wide", 0.05, 3, 0.4, 441, false, PeriodTiming::Grid},
      {"grid, short periods", 2 / 44100.0, 0.3, 0.4, 441, false, PeriodTiming::Grid},
      {"depth 2", 0.05, 0.3, 0.4, 441, false, PeriodTiming::Drift, 2},
      {"depth 0", 0.05, 0.3, 0.4, 441, false, PeriodTiming::Grid, 0},
      {"depth 0.37", 0.05, 0.3, 0.4, 441, true, PeriodTiming::Drift, 0.37},
  };
  for (const Case& c : cases) {
    for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
      SeamlessCo envNaive = Envelope(369);
      if (c.bNanPoint) envNaive[100] = std::nan("");
      std::vector<float> naive(n);
      RandomSource::Seed(77);
      RhythmParameters naiveParams = Params(c.P, iKind, c.D, c.tdev, c.mdev);
      naiveParams.eTiming = c.eTiming;
      naiveParams.dDepth = c.dDepth;
      NaiveApplyRhythm(s.data(), n, fs, naiveParams, envNaive, modulator, nullptr, naive.data());
      const int iNextDraw = RandomSource::Draw();
      for (int iThreads : {1, 2, 4}) {
        SeamlessCo env = Envelope(369);
        if (c.bNanPoint) env[100] = std::nan("");
        RandomSource::Seed(77);
        RhythmParameters fastParams = Params(c.P, iKind, c.D, c.tdev, c.mdev, iThreads);
        fastParams.eTiming = c.eTiming;
        fastParams.dDepth = c.dDepth;
        const std::vector<float> fast = RunPass(s, fs, fastParams, env, modulator);
        EXPECT_TRUE(SameBits(fast, naive)) << c.sName << " kind " << iKind << " threads " << iThreads;
        EXPECT_EQ(std::memcmp(&env[369], &envNaive[369], sizeof(double)), 0) << c.sName << " seam";
        EXPECT_EQ(RandomSource::Draw(), iNextDraw) << c.sName;
      }
    }
  }
}

// Samples held as doubles go through the same algorithm: integer values give the very bits of the 16-bit
// form, and values between and beyond the 16-bit ones (a 24-bit or float source) those of the in-order
// transcription over doubles, for every kind and thread count, seam and random source included.
TEST(ApplyRhythm, DoubleSamplesGiveTheBitsOfTheSameAlgorithm) {
  const int n = 70001;
  Samples s(n);
  std::vector<double> whole(n), fine(n);
  for (int i = 0; i < n; ++i) {
    const double v = 12000 * std::sin(2 * M_PI * 330 * i / 44100.0) + 3000 * std::sin(0.37 * i);
    s[i] = static_cast<std::int16_t>(v);
    whole[i] = s[i];
    fine[i] = std::floor(v * 256) / 256 * 2.75;  // 24-bit steps, beyond 16-bit full scale
  }
  Block modulator(1500);
  for (int i = 0; i < 1500; ++i) modulator[i] = std::sin(2 * M_PI * i / 500.0) * 0.9;
  const auto pass = [&](const auto* pSamples, int iKind, int iThreads, bool bNaive, double& dSeam, int& iNext) {
    SeamlessCo env = Envelope(369);
    std::vector<float> out(n);
    RandomSource::Seed(19);
    const RhythmParameters params = Params(0.03, iKind, 300, 0.3, 0.4, iThreads);
    if (bNaive)
      NaiveApplyRhythm(pSamples, n, 44100, params, env, modulator, nullptr, out.data());
    else
      ApplyRhythm(pSamples, n, 44100, params, env, modulator, nullptr, out.data());
    dSeam = env[369];
    iNext = RandomSource::Draw();
    return out;
  };
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    double dSeam16 = 0, dSeamNaive = 0;
    int iNext16 = 0, iNextNaive = 0;
    const std::vector<float> from16 = pass(s.data(), iKind, 1, false, dSeam16, iNext16);
    const std::vector<float> naiveFine = pass(fine.data(), iKind, 1, true, dSeamNaive, iNextNaive);
    EXPECT_FALSE(SameBits(from16, naiveFine));
    for (int iThreads : {1, 4}) {
      double dSeam = 0;
      int iNext = 0;
      EXPECT_TRUE(SameBits(pass(whole.data(), iKind, iThreads, false, dSeam, iNext), from16))
          << "kind " << iKind << " threads " << iThreads;
      EXPECT_EQ(std::memcmp(&dSeam, &dSeam16, sizeof dSeam), 0);
      EXPECT_EQ(iNext, iNext16);
      EXPECT_TRUE(SameBits(pass(fine.data(), iKind, iThreads, false, dSeam, iNext), naiveFine))
          << "fine, kind " << iKind << " threads " << iThreads;
      EXPECT_EQ(std::memcmp(&dSeam, &dSeamNaive, sizeof dSeam), 0);
      EXPECT_EQ(iNext, iNextNaive);
    }
  }
}
