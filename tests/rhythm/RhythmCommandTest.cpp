#include "rhythm/RhythmCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ParseFloatText.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"
#include "source/RandomSource.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgressBar.h"

namespace {

// A short signal at 8000 Hz whose samples are known.
std::vector<std::int16_t> FillRamp(WaveSignal& signal, int n) {
  signal.SetLength(n);
  signal.SetMonoFormat(8000);
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>((i * 37) % 2001 - 1000);
  for (int i = 0; i < n; ++i) *signal.GetData(i) = v[i];
  return v;
}

std::vector<std::int16_t> Samples(WaveSignal& signal) {
  return std::vector<std::int16_t>(signal.GetData(0), signal.GetData(0) + signal.GetLength());
}

struct Fixture {
  RecordingMessages messages;
  RecordingProgressBar bar;
  SeamlessCo envelope{369, 0.5};
  double dModFreq = 100, dModBand = 40;
  int iAsked = 0;
  AskModulator cancel = [this](double&, double&) {
    ++iAsked;
    return false;
  };

  RhythmOutcome Run(WaveSignal* pSignal, const RhythmCommandInput& input) {
    return RhythmCommand::Run(pSignal, input, envelope, dModFreq, dModBand, cancel, &bar,
                              GeneratorSeeding::ContinueSequence);
  }
};

}  // namespace

TEST(RhythmCommand, RefusalsAreShownAndChangeNothing) {
  struct Case {
    bool bSignal;
    const char* pszPeriod;
    const char* pszMessage;
  };
  const Case cases[] = {
      {false, "abc", "Source signal should be generated or loaded first."},  // before the period check
      {false, "1", "Source signal should be generated or loaded first."},
      {true, "abc", "Wrong period value."},
      {true, "0", "Wrong period value."},
      {true, "-1", "Wrong period value."},
      {true, "1e-9", "Wrong period value."},  // shorter than one sample
      {true, "0.0001", "Wrong period value."},  // 0.8 samples at 8000 Hz
  };
  for (const Case& c : cases) {
    Fixture f;
    WaveSignal signal(nullptr);
    const std::vector<std::int16_t> before = FillRamp(signal, 50);
    RhythmCommandInput input;
    input.fPeriod = ParseFloatText(c.pszPeriod);
    const RhythmOutcome e = f.Run(c.bSignal ? &signal : nullptr, input);
    EXPECT_NE(e, RhythmOutcome::Done) << c.pszPeriod;
    ASSERT_EQ(f.messages.m_Entries.size(), 1u) << c.pszPeriod;
    EXPECT_EQ(f.messages.m_Entries[0], (RecordingMessages::Entry{false, c.pszMessage})) << c.pszPeriod;
    EXPECT_EQ(Samples(signal), before);
    EXPECT_EQ(f.envelope[369], 0.5);  // the seam is untouched too
  }
}

TEST(RhythmCommand, ConstantEnvelopeWithoutDeviationsGivesTheSourceAtFullScale) {
  Fixture f;
  WaveSignal signal(nullptr);
  const std::vector<std::int16_t> source = FillRamp(signal, 400);
  RhythmCommandInput input;
  input.fPeriod = 0.01f;  // 80 samples a period
  input.fTimeDevPct = 0;
  input.fMagnDevPct = 0;
  input.iKind = 0;
  f.envelope.Fill(0.0);  // 0 stays exact through the envelope's interpolation, so A is 0 everywhere
  ASSERT_EQ(f.Run(&signal, input), RhythmOutcome::Done);
  EXPECT_TRUE(f.messages.m_Entries.empty());

  // Independently: every sample times 20^(0 - 1), the mean removed, scaled to a peak of 32767.
  const double dGain = std::pow(20.0, (0.0 * 10 - 10) * 0.1);
  std::vector<float> y(source.size());
  double dSum = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const double v = source[i] * dGain;
    y[i] = static_cast<float>(v);
    dSum += v;
  }
  const double dMean = dSum / source.size();
  float fPeak = 0;
  for (float& v : y) {
    v = static_cast<float>(v - dMean);
    fPeak = std::max(fPeak, std::fabs(v));
  }
  const float fFactor = static_cast<float>(32767 / fPeak);
  const std::vector<std::int16_t> result = Samples(signal);
  for (std::size_t i = 0; i < source.size(); ++i)
    ASSERT_EQ(result[i], static_cast<std::int16_t>(static_cast<double>(y[i]) * fFactor)) << i;
  EXPECT_EQ(signal.GetSampleRate(), 8000);
  EXPECT_EQ(f.bar.Position(), 0);
  EXPECT_GT(f.bar.m_iSteps, 0);
}

TEST(RhythmCommand, FrequencyKindAsksForTheModulatorAndCancelChangesNothing) {
  for (int iKind : {4, 5}) {
    Fixture f;
    WaveSignal signal(nullptr);
    const std::vector<std::int16_t> before = FillRamp(signal, 100);
    RhythmCommandInput input;
    input.iKind = iKind;
    input.fPeriod = 0.005f;
    EXPECT_EQ(f.Run(&signal, input), RhythmOutcome::Cancelled);
    EXPECT_EQ(f.iAsked, 1);
    EXPECT_EQ(Samples(signal), before);
    EXPECT_EQ(f.dModFreq, 100);
    EXPECT_EQ(f.dModBand, 40);
    EXPECT_TRUE(f.messages.m_Entries.empty());
  }
}

TEST(RhythmCommand, FrequencyKindWithAnAcceptedSineModulatorRunsAndKeepsTheNewSettings) {
  Fixture f;
  WaveSignal signal(nullptr);
  FillRamp(signal, 400);
  f.cancel = [](double& dFreq, double& dBand) {
    dFreq = 200;
    dBand = 0;  // a sine
    return true;
  };
  RhythmCommandInput input;
  input.iKind = 4;
  input.fPeriod = 0.01f;
  EXPECT_EQ(f.Run(&signal, input), RhythmOutcome::Done);
  EXPECT_EQ(f.dModFreq, 200);
  EXPECT_EQ(f.dModBand, 0);
}

TEST(RhythmCommand, ModulatorThatWouldNotFitIsRefusedBeforeTheDialog) {
  Fixture f;
  WaveSignal signal(nullptr);
  const std::vector<std::int16_t> before = FillRamp(signal, 100);
  RhythmCommandInput input;
  input.iKind = 5;
  input.fPeriod = 1e30f;
  EXPECT_EQ(f.Run(&signal, input), RhythmOutcome::ModulatorTooLong);
  EXPECT_EQ(f.iAsked, 0);
  ASSERT_EQ(f.messages.Errors().size(), 1u);
  EXPECT_EQ(Samples(signal), before);
}

TEST(RhythmCommand, EmptySignalComputesNothing) {
  Fixture f;
  WaveSignal signal(nullptr);
  RhythmCommandInput input;
  EXPECT_EQ(f.Run(&signal, input), RhythmOutcome::Silent);
  EXPECT_EQ(signal.GetLength(), 0);
}

// A constant result leaves only the rounding residue of its mean's removal: that is silent, like an
// all-zero one, on one thread and on several, and the samples stay as they were. (The time-shifting
// kinds read zeros beyond the ends, so a constant sound longer than one sample gives them a real result.)
TEST(RhythmCommand, ConstantResultIsSilent) {
  struct Case {
    const char* pszName;
    int nSamples;
    std::int16_t iValue;
    int iKind;
    int iThreads;
  };
  const Case cases[] = {
      {"one sample", 1, 1234, 0, 1},
      {"one sample, Amp+Det", 1, 1234, 2, 1},
      {"1000 samples of 500", 1000, 500, 0, 1},
      {"1000 samples of -7", 1000, -7, 0, 1},
      {"200000 samples of 300, 4 threads", 200000, 300, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Fixture f;
    WaveSignal signal(nullptr);
    signal.SetLength(c.nSamples);
    signal.SetMonoFormat(44100);
    for (int i = 0; i < c.nSamples; ++i) *signal.GetData(i) = c.iValue;
    RhythmCommandInput input;  // the window's fields at start: period 1 s, deviations 10 %
    input.iKind = c.iKind;
    input.iThreads = c.iThreads;
    input.fPeriod = 10;  // one period over the whole sound: the flat envelope gives one gain
    EXPECT_EQ(f.Run(&signal, input), RhythmOutcome::Silent);
    EXPECT_EQ(Samples(signal), std::vector<std::int16_t>(c.nSamples, c.iValue));
    EXPECT_TRUE(f.messages.m_Entries.empty());
  }
}

// Magnitudes beyond double range make every output infinite or NaN: reported as such, nothing changed.
TEST(RhythmCommand, NonFiniteResultIsReportedAndChangesNothing) {
  Fixture f;
  WaveSignal signal(nullptr);
  const std::vector<std::int16_t> before = FillRamp(signal, 400);
  RhythmCommandInput input;
  input.fPeriod = 0.01f;
  input.fMagnDevPct = 1e30f;
  EXPECT_EQ(f.Run(&signal, input), RhythmOutcome::NotFinite);
  EXPECT_EQ(Samples(signal), before);
  EXPECT_TRUE(f.messages.m_Entries.empty());
}
