#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/MeanResidue.h"

namespace {

// The lane-wise removal against the plain loop, value by value and peak by peak: NaNs and infinities in
// the lanes and in the tail, zeros of both signs, a mean that rounds every value, lengths around the lanes.
TEST(RemoveMean, GivesTheBitsAndPeaksOfThePlainLoop) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> wide(-30000.0f, 30000.0f);
  for (int n : {0, 1, 7, 8, 9, 1000, 1003}) {
    for (int iSpecial = 0; iSpecial < 4; ++iSpecial) {
      std::vector<float> v(static_cast<std::size_t>(n));
      for (float& f : v) f = wide(gen);
      if (n > 0 && iSpecial == 1) v[0] = kNaN, v[static_cast<std::size_t>(n - 1)] = -kInf;
      if (n > 2 && iSpecial == 2) v[2] = -0.0f, v[static_cast<std::size_t>(n / 2)] = kNaN;
      if (n > 0 && iSpecial == 3) v[static_cast<std::size_t>(n - 1)] = kNaN;
      const double dMean = iSpecial == 3 ? 0.0 : 1234.56789012345;
      std::vector<float> plain = v;
      float fBefore = 0, fAfter = 0;
      for (float& f : plain) {
        fBefore = PeakWith(fBefore, f);
        f = static_cast<float>(f - dMean);
        fAfter = PeakWith(fAfter, f);
      }
      float fGotBefore = -1, fGotAfter = -1;
      RemoveMean(v.data(), n, dMean, fGotBefore, fGotAfter);
      SCOPED_TRACE(testing::Message() << n << " values, case " << iSpecial);
      EXPECT_TRUE(n == 0 || std::memcmp(v.data(), plain.data(), v.size() * sizeof(float)) == 0);
      EXPECT_EQ(std::memcmp(&fGotBefore, &fBefore, sizeof fBefore), 0);
      EXPECT_EQ(std::memcmp(&fGotAfter, &fAfter, sizeof fAfter), 0);
    }
  }
}

}  // namespace
