#include "soundfile/ResultScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Values around full scale and beyond it for every depth, both zeros, and fractions either side of an
// integer, in an order no run of lanes lines up with.
template <class T>
std::vector<T> Awkward(int n, int iSalt) {
  std::vector<T> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int k = (i * 7919 + iSalt * 104729) % 1009;
    v[i] = static_cast<T>((k - 504) * 81.37);  // up to ±41000: beyond 16 bits' full scale
    if (k % 97 == 0) v[i] = static_cast<T>(-0.0);
    if (k % 89 == 0) v[i] = static_cast<T>(32767.999);
    if (k % 83 == 0) v[i] = static_cast<T>(-32768.5);
  }
  return v;
}

int BitsOf(SampleDepth e) { return e == SampleDepth::Pcm16 ? 16 : (e == SampleDepth::Pcm24 ? 24 : 32); }

template <class T>
void ExpectTheRule() {
  for (SampleDepth eDepth : {SampleDepth::Pcm16, SampleDepth::Pcm24, SampleDepth::Pcm32})
    for (int nChannels : {1, 2, 3})
      for (int nFrames : {1, 7, 1031, 2053}) {
        SCOPED_TRACE(testing::Message() << BitsOf(eDepth) << " bits, " << nChannels << " channels, " << nFrames);
        std::vector<std::vector<T>> channels;
        std::vector<const T*> pointers;
        for (int ch = 0; ch < nChannels; ++ch) channels.push_back(Awkward<T>(nFrames, ch));
        for (const std::vector<T>& c : channels) pointers.push_back(c.data());
        ResultPeak<T> peak;
        for (const std::vector<T>& c : channels) peak.Add(c.data(), nFrames);
        OutputChoice choice;
        choice.eDepth = eDepth;
        choice.eNormalize = Normalize::Off;  // 16-bit units at their own level: 16 bits clip
        ResultScale<T> scale(nChannels, peak, choice, 1);
        ASSERT_TRUE(scale.IsUsable());
        std::vector<std::int32_t> got(static_cast<std::size_t>(nFrames) * nChannels);
        scale.FillInt(pointers.data(), 0, nFrames, got.data());

        const int nBits = BitsOf(eDepth);
        const double dHi = std::ldexp(1.0, nBits - 1) - 1, dLo = -std::ldexp(1.0, nBits - 1);
        std::int64_t nClipped = 0;
        for (int f = 0; f < nFrames; ++f)
          for (int ch = 0; ch < nChannels; ++ch) {
            const double r = std::trunc(static_cast<double>(channels[ch][f]) * std::ldexp(1.0, nBits - 16));
            nClipped += r > dHi || r < dLo;
            const auto want = static_cast<std::int32_t>(static_cast<std::int64_t>(std::fmin(std::fmax(r, dLo), dHi)) *
                                                        (std::int64_t{1} << (32 - nBits)));
            ASSERT_EQ(got[static_cast<std::size_t>(f) * nChannels + ch], want) << "frame " << f << ", channel " << ch;
          }
        EXPECT_EQ(scale.Clipped(), nClipped);
      }
}

}  // namespace

// Truncation without dither, every depth, channel count and a length no stretch of lanes divides: each
// sample as the rule says, and every one beyond full scale counted.
TEST(ResultScale, TruncatesLimitsAndCountsEverySampleByTheRule) {
  ExpectTheRule<float>();
  ExpectTheRule<double>();
}

// The peak is the loop's own over any length: both zeros, NaN and infinities seen as not finite, and
// the extremes wherever they lie.
TEST(ResultScale, PeakOfEveryStretchLength) {
  const float fNan = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
  for (int n : {0, 1, 7, 8, 9, 31, 1000}) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(((i * 37) % 101) - 50) * 0.25f;
    ResultPeak<float> peak;
    peak.Add(v.data(), n);
    float fMax = 0, fMin = 0;
    for (float x : v) fMax = x > fMax ? x : fMax, fMin = x < fMin ? x : fMin;
    EXPECT_EQ(peak.tMax, fMax) << n;
    EXPECT_EQ(peak.tMin, fMin) << n;
    EXPECT_TRUE(peak.bFinite) << n;
  }
  std::vector<float> zeros(19, -0.0f);
  ResultPeak<float> zero;
  zero.Add(zeros.data(), 19);
  EXPECT_FALSE(std::signbit(zero.tMax));
  EXPECT_FALSE(std::signbit(zero.tMin));
  EXPECT_EQ(zero.Peak(), 0.0f);
  for (float fBad : {fNan, fInf, -fInf})
    for (int iAt : {0, 5, 11, 16, 18}) {  // 11 follows the minimum in its lane
      std::vector<float> v(19, 1.0f);
      v[3] = -2.0f;
      v[iAt] = fBad;
      ResultPeak<float> peak;
      peak.Add(v.data(), 19);
      EXPECT_FALSE(peak.bFinite) << fBad << " at " << iAt;
      if (std::isnan(fBad)) {
        EXPECT_EQ(peak.Peak(), iAt == 3 ? 1.0f : 2.0f);
      }
    }
}

// Parts filled at once by FillIntPart, each at its own frames, give what one FillInt over the whole gives,
// dither included (it is drawn by position), and their returned counts add up to its clipped count.
TEST(ResultScale, PartsAtTheirFramesMatchOneFill) {
  for (bool bDither : {false, true})
    for (int nChannels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (bDither ? "dither, " : "") << nChannels << " channels");
      constexpr int kFrames = 3001;
      std::vector<std::vector<float>> channels;
      for (int ch = 0; ch < nChannels; ++ch) channels.push_back(Awkward<float>(kFrames, ch + 3));
      ResultPeak<float> peak;
      for (const std::vector<float>& c : channels) peak.Add(c.data(), kFrames);
      OutputChoice choice;
      choice.eDepth = SampleDepth::Pcm16;
      choice.eNormalize = Normalize::Off;  // so that some samples clip
      choice.bDither = bDither;
      ResultScale<float> whole(nChannels, peak, choice, 7), parted(nChannels, peak, choice, 7);
      const std::size_t nValues = static_cast<std::size_t>(kFrames) * nChannels;
      std::vector<std::int32_t> want(nValues), got(nValues);
      std::vector<const float*> pointers;
      for (const std::vector<float>& c : channels) pointers.push_back(c.data());
      whole.FillInt(pointers.data(), 0, kFrames, want.data());
      std::int64_t nClipped = 0;
      const int parts[][2] = {{2048, kFrames}, {5, 1029}, {0, 5}, {1029, 2048}};  // out of order
      for (const auto& [f0, f1] : parts) {
        std::vector<const float*> at;
        for (const float* p : pointers) at.push_back(p + f0);
        nClipped += parted.FillIntPart(at.data(), f0, f1 - f0, got.data() + static_cast<std::size_t>(f0) * nChannels);
      }
      parted.AddClipped(nClipped);
      EXPECT_EQ(got, want);
      EXPECT_GT(whole.Clipped(), 0);
      EXPECT_EQ(parted.Clipped(), whole.Clipped());
    }
}
