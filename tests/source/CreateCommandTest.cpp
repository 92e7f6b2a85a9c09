#include "source/CreateCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ParseFloatText.h"
#include "signal/WaveSignal.h"
#include "source/RandomSource.h"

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
