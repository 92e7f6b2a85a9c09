/*
 * Checks how a WaveSignal turns doubles or floats into 16-bit mono samples scaled so that the
 * largest magnitude lands at about 32767. Each test sizes the signal with SetLength first, because
 * the setters fill the length already there, then sets values and reads the samples and the format
 * back. The small cases use results worked out by hand. The larger ones take PlainSetFromFloats as
 * the reference and compare both the returned bool and the samples, with one run splitting the
 * work among several threads. Refused input has to leave the earlier samples alone while still
 * changing the rate.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "block/Block.h"
#include "signal/WaveSignal.h"
#include "tests/support/PlainSetFromFloats.h"

namespace {

// Widens the 16-bit samples to int so they compare with plain int lists. An empty signal works
// too: GetData(0) is null there, and null plus 0 gives an empty range.
std::vector<int> SamplesOf(WaveSignal& s) {
  return std::vector<int>(s.GetData(0), s.GetData(0) + s.GetLength());
}

// Just the rate varies; the rest follows from 16-bit mono PCM. At 8000 Hz the bytes per second
// must be 16000, with 2 bytes a frame.
void ExpectMonoFormat(const WaveSignal& s, unsigned nRate) {
  const WAVEFORMATEX& f = s.GetFormat();
  // The record is packed: its fields are read by value, never bound to references.
  const std::vector<unsigned> fields = {f.wFormatTag,  f.nChannels,      f.nSamplesPerSec, f.nAvgBytesPerSec,
                                        f.nBlockAlign, f.wBitsPerSample, f.cbSize};
  EXPECT_EQ(fields, (std::vector<unsigned>{1, 1, nRate, 2 * nRate, 2, 16, 0}));
}

Block MakeBlock(std::initializer_list<double> values) {
  Block b(static_cast<int>(values.size()));
  int i = 0;
  for (double v : values) b[i++] = v;
  return b;
}

TEST(WaveSignal, NewSignalIsEmptyWithTheDefaultFormat) {
  WaveSignal s(nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetData(0), nullptr);
  ExpectMonoFormat(s, 44100);
}

// The rate is set before the length, so a SetLength that reset the format to 44100 would be
// caught. Length 0 is valid and empties the signal.
TEST(WaveSignal, SetLengthGivesZerosAndKeepsTheFormat) {
  WaveSignal s(nullptr);
  s.SetMonoFormat(8000);
  s.SetLength(4);
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{0, 0, 0, 0}));
  ExpectMonoFormat(s, 8000);
  s.SetLength(0);
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(WaveSignal, SetFromBlockNormalisesAndTruncates) {
  WaveSignal s(nullptr);
  s.SetLength(3);
  Block b = MakeBlock({0.5, -1.0, 0.25});
  EXPECT_TRUE(s.SetFromBlock(b, 44100));
  // The peak is 1.0, so the factor is 32767: 0.5 gives 16383.5 and 0.25 gives 8191.75. Both are
  // cut toward zero, not rounded.
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{16383, -32767, 8191}));
  ExpectMonoFormat(s, 44100);
}

TEST(WaveSignal, SetFromBlockWrapsTheIndexAndCountsTheWholeBlockForThePeak) {
  WaveSignal s(nullptr);
  s.SetLength(5);
  Block b = MakeBlock({0.25, -0.5});
  EXPECT_TRUE(s.SetFromBlock(b, 22050));
  // Five samples from two values repeat the block from its start. The peak 0.5 makes the factor
  // 65534, so 0.25 becomes 16383.5, stored as 16383.
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{16383, -32767, 16383, -32767, 16383}));

  s.SetLength(2);
  Block longer = MakeBlock({0.5, 0.25, -2.0});  // the third value sets the peak, but is not stored
  EXPECT_TRUE(s.SetFromBlock(longer, 22050));
  // The unstored -2.0 halves the factor to 16383.5, giving 8191.75 and 4095.875. A peak taken from
  // the two stored values alone would have given 32767 and 16383.
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{8191, 4095}));
}

TEST(WaveSignal, SetFromFloatsUsesSinglePrecisionPeakAndFactor) {
  WaveSignal s(nullptr);
  s.SetLength(2);
  const float values[] = {-2.0f, 1.0f};
  EXPECT_TRUE(s.SetFromFloats(values, 44100));
  // The peak is a magnitude, so -2 sets it and maps to -32767, while 1 gives 16383.5, cut to
  // 16383.
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{-32767, 16383}));

  // Peak 3: the factor 32767/3 rounds down in single precision (10922.3330078125), so the peak maps
  // to 32766.999... and truncates to 32766; a double factor would give 32767.
  s.SetLength(3);
  const float thirds[] = {3.0f, 1.0f, -3.0f};
  EXPECT_TRUE(s.SetFromFloats(thirds, 44100));
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{32766, 10922, -32766}));
}

// Inputs no sample can be made of: the samples stay as they were, the format is still set.
TEST(WaveSignal, UnusableInputKeepsTheOldSamples) {
  const double dNan = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  // The last case has a nonzero peak, but 32767 / 1e-310 overflows a double, so no finite factor
  // exists.
  const std::vector<std::vector<double>> cases = {
      {0.0, 0.0, 0.0}, {0.5, dNan, 1.0}, {dInf, 0.5, 0.0}, {0.5, 0.25, -dInf}, {1e-310, 0.0, -1e-310}};
  for (const std::vector<double>& values : cases) {
    SCOPED_TRACE(::testing::PrintToString(values));
    WaveSignal s(nullptr);
    s.SetLength(3);
    Block old = MakeBlock({1.0, -1.0, 0.5});
    // Gives the signal recognisable nonzero samples, so a refusal that cleared or partly overwrote
    // them would show.
    ASSERT_TRUE(s.SetFromBlock(old, 44100));
    Block b(3);
    for (int i = 0; i < 3; ++i) b[i] = values[i];
    EXPECT_FALSE(s.SetFromBlock(b, 8000));
    EXPECT_EQ(SamplesOf(s), (std::vector<int>{32767, -32767, 16383}));
    ExpectMonoFormat(s, 8000);

    // Narrowing to float turns 1e-310 into 0, so here the last case tests a zero peak instead of
    // an overflowing factor. The new rate, 11025, tells this call's format change from the 8000
    // set just before.
    std::vector<float> floats(values.begin(), values.end());
    EXPECT_FALSE(s.SetFromFloats(floats.data(), 11025));
    EXPECT_EQ(SamplesOf(s), (std::vector<int>{32767, -32767, 16383}));
    ExpectMonoFormat(s, 11025);
  }
}

// With no values there is nothing for the wrapped index to land on, so the call must refuse and
// leave the zeros from SetLength.
TEST(WaveSignal, EmptyBlockGivesNoSamples) {
  WaveSignal s(nullptr);
  s.SetLength(2);
  Block empty;
  EXPECT_FALSE(s.SetFromBlock(empty, 44100));
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{0, 0}));
}

TEST(WaveSignalDeathTest, NegativeLengthIsAContractFailure) {
  WaveSignal s(nullptr);
  EXPECT_DEATH(s.SetLength(-1), "Assertion failed: nSamples >= 0, file WaveSignal");
}

// The one-pass scan and the conversion against the plain three passes: same result, same samples, and
// on a refusal the old samples kept; failures placed in the vector part and in the tail.
TEST(WaveSignal, SetFromFloatsMatchesThePlainPassesBitForBit) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> wide(-20000.0f, 20000.0f);
  auto random = [&](int n, float fScale) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& f : v) f = wide(rng) * fScale;
    return v;
  };
  struct Case {
    std::string sName;
    std::vector<float> values;
  };
  // The length 1003 is odd, so vectors of any even width leave a tail. For the small peaks, 32767
  // / 1e-39 exceeds the largest float, whereas 32767 / 1e-30 is about 3.3e34 and still fits.
  std::vector<Case> cases = {
      {"random, a tail after the lanes", random(1003, 1.0f)},
      {"shorter than the lanes", {3.0f, -1.5f, 0.25f}},
      {"empty", {}},
      {"all zeros of both signs", {0.0f, -0.0f, 0.0f, -0.0f, 0.0f, 0.0f, -0.0f, 0.0f, 0.0f}},
      {"zeros and one negative value in the tail", {0.0f, -0.0f, 0, 0, 0, 0, 0, 0, -0.0f, -7.0f}},
      {"only positive", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"peaks tie with both signs", {-5, 5, 1, -5, 5, 2, 3, 4, 5, -5}},
      {"largest finite value", {std::numeric_limits<float>::max(), 1.0f, -2.0f, 0, 0, 0, 0, 0, 3}},
      {"peak so small the factor overflows", {1e-39f, -1e-40f, 0, 0, 0, 0, 0, 0, 1e-41f}},
      {"subnormal values beside a normal peak", {1e-39f, -1e-40f, 0, 0, 0, 0, 0, 0, 1e-30f}},
      {"tiny scale", random(64, 1e-30f)},
  };
  for (int iAt : {0, 5, 8, 500, 1002}) {  // first lane, inside the lanes, a later vector, the tail
    for (float fBad : {kNaN, kInf, -kInf}) {
      std::vector<float> v = random(1003, 1.0f);
      v[static_cast<std::size_t>(iAt)] = fBad;
      cases.push_back({"not finite at " + std::to_string(iAt) + ": " + std::to_string(fBad), v});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    const int n = static_cast<int>(c.values.size());
    std::vector<std::int16_t> expected(static_cast<std::size_t>(n), 1234);  // kept on a refusal
    const bool bExpected = PlainSetFromFloats(c.values.data(), n, expected.data());
    WaveSignal s(nullptr);
    s.SetLength(n);
    // Must follow SetLength, which leaves zeros. Both sides start from 1234, so on a refusal a
    // single sample written too early makes them differ.
    for (int i = 0; i < n; ++i) *s.GetData(i) = 1234;
    EXPECT_EQ(s.SetFromFloats(c.values.data(), 22050), bExpected);
    EXPECT_EQ(std::vector<std::int16_t>(s.GetData(0), s.GetData(0) + n), expected);
    ExpectMonoFormat(s, 22050);
  }
}

// A long sound in parts on several threads: the same result and samples as the plain passes, with the
// deciding value (the peak, a NaN, an infinity) only in the last part.
TEST(WaveSignal, SetFromFloatsInPartsGivesTheSameSamples) {
  const int n = 3 * (1 << 20) + 123;
  std::vector<float> base(static_cast<std::size_t>(n));
  // The LL matters: i * 7919 reaches about 2.5e10, beyond a 32-bit int. Values stay within 3700
  // either way, so the -12345.5 put at the end is the sole peak, and a part scaled by its own peak
  // would come out wrong.
  for (int i = 0; i < n; ++i)
    base[static_cast<std::size_t>(i)] = static_cast<float>(((i * 7919LL) % 20001) - 10000) * 0.37f;
  const std::pair<const char*, float> cases[] = {
      {"peak at the end", -12345.5f},
      {"NaN at the end", std::numeric_limits<float>::quiet_NaN()},
      {"infinity at the end", std::numeric_limits<float>::infinity()},
  };
  for (const auto& [pszName, fLast] : cases) {
    std::vector<float> v = base;
    v.back() = fLast;
    std::vector<std::int16_t> expected(static_cast<std::size_t>(n), 77);
    const bool bExpected = PlainSetFromFloats(v.data(), n, expected.data());
    for (int nThreads : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << pszName << ", " << nThreads << " threads");
      // A fresh signal for each thread count keeps correct samples from an earlier run from hiding
      // a part that was not converted.
      WaveSignal s(nullptr);
      s.SetLength(n);
      std::fill(s.GetData(0), s.GetData(0) + n, std::int16_t{77});
      EXPECT_EQ(s.SetFromFloats(v.data(), 44100, nThreads), bExpected);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), s.GetData(0)));
    }
  }
}

}  // namespace
