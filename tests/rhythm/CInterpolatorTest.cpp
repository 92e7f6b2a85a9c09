#include "rhythm/CInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "rhythm/ApplyRhythmKernel.h"

namespace {

std::vector<std::int16_t> Ramp(int n, int iScale) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>((i * iScale) % 30011 - 15000);
  return v;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(CInterpolator, WeightsAlternateAndAreSymmetric) {
  const CInterpolator interp;
  const double* w = interp.Weights();
  double f24 = 1;
  for (int k = 1; k <= 24; ++k) f24 *= k;
  EXPECT_DOUBLE_EQ(w[0], 1 / f24);
  EXPECT_DOUBLE_EQ(w[12], 1 / (479001600.0 * 479001600.0));  // 1 / (12! * 12!)
  for (int j = 0; j < 25; ++j) {
    EXPECT_EQ(w[j] > 0, j % 2 == 0) << j;
    EXPECT_NEAR(w[j], w[24 - j], 1e-15 * std::fabs(w[j])) << j;
  }
}

TEST(CInterpolator, NodesReadTheSampleExactlyInsideAndZeroOutside) {
  const std::vector<std::int16_t> s = Ramp(60, 977);
  const int n = static_cast<int>(s.size());
  const CInterpolator interp;
  for (int k = 0; k < n; ++k) {
    for (double dOff : {0.0, 0.00009, -0.00009}) {
      EXPECT_EQ(interp.ReadAt(s.data(), n, k + dOff), s[k]) << k << " " << dOff;
    }
  }
  // Integer positions outside the array, negative ones included (the node at x is skipped while the
  // product holds the factor 0), and positions near them.
  for (double x : {-1.0, -2.0, -5.0, -12.0, 60.0, 61.0, 71.0, 59.99991, 60.00009}) {
    EXPECT_EQ(interp.ReadAt(s.data(), n, x), 0.0) << x;
  }
  // Just outside the near-node band the polynomial is evaluated and no longer gives the sample.
  EXPECT_NE(interp.ReadAt(s.data(), n, 30.00011), s[30]);
}

TEST(CInterpolator, ReproducesConstantsAndLowDegreePolynomials) {
  const int n = 120;
  std::vector<std::int16_t> flat(n, -1234);
  std::vector<std::int16_t> quadratic(n);  // 2u^2 - 3u + 7 with u = i - 60: exact in 16 bits
  for (int i = 0; i < n; ++i) quadratic[i] = static_cast<std::int16_t>(2 * (i - 60) * (i - 60) - 3 * (i - 60) + 7);
  const CInterpolator interp;
  for (double x : {12.3, 40.5, 59.99, 60.0002, 107.49}) {
    EXPECT_NEAR(interp.ReadAt(flat.data(), n, x), -1234.0, 1e-8) << x;
  }
  for (double x : {20.25, 55.7, 80.125, 95.4}) {
    const double u = x - 60;
    EXPECT_NEAR(interp.ReadAt(quadratic.data(), n, x), 2 * u * u - 3 * u + 7, 1e-7) << x;
  }
}

TEST(CInterpolator, EdgesInterpolateAsIfZerosContinuedTheArray) {
  const std::vector<std::int16_t> s = Ramp(40, 1931);
  std::vector<std::int16_t> padded(40 + 2 * 30, 0);
  std::copy(s.begin(), s.end(), padded.begin() + 30);
  const CInterpolator interp;
  // From -0.5 on, k is the nearest node in both arrays (further left, truncation toward zero picks another
  // set of nodes, as designed).
  for (double x : {-0.4, 0.4, 5.5, 11.7, 33.25, 39.6, 45.2, 51.4}) {
    const double dPadded = interp.ReadAt(padded.data(), static_cast<int>(padded.size()), x + 30);
    EXPECT_NEAR(interp.ReadAt(s.data(), 40, x), dPadded, 1e-6 * (1 + std::fabs(dPadded))) << x;
  }
  EXPECT_NE(interp.ReadAt(s.data(), 40, -13.4), 0.0);  // node 0 is still one of its 25
}

TEST(CInterpolator, PositionsWithNoNodeInsideReadZeroWithoutConversion) {
  const std::vector<std::int16_t> s = Ramp(50, 733);
  const CInterpolator interp;
  const double dInf = std::numeric_limits<double>::infinity();
  for (double x : {std::nan(""), dInf, -dInf, 1e31, -1e31, 1e18, -13.5, -20.0, 61.5, 1e9}) {
    EXPECT_EQ(interp.ReadAt(s.data(), 50, x), 0.0) << x;
  }
  EXPECT_EQ(interp.ReadAt(s.data(), 0, 0.3), 0.0);  // an empty array
}

// The lane-wise reader against the scalar one, bit for bit, over positions of every kind: interior runs
// one sample apart (the sliding window), scattered positions, edges, nodes, negative integers, far away.
TEST(CInterpolator, BatchReadsMatchReadAtBitForBit) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int16_t> s(3000);
  for (auto& v : s) v = static_cast<std::int16_t>(sample(gen));
  const int n = static_cast<int>(s.size());
  std::vector<double> x;
  for (int i = 0; i < 400; ++i) x.push_back(100 + i - 3.37);
  std::uniform_real_distribution<double> anywhere(-40.0, n + 40.0);
  for (int i = 0; i < 400; ++i) x.push_back(anywhere(gen));
  for (int i = -30; i < 30; ++i) x.push_back(i + 0.25);
  for (int i = n - 30; i < n + 30; ++i) x.push_back(i - 0.4);
  for (double v : {-1.0, -2.0, -3.00005, 17.0, 17.00005, 2999.0, 3000.0, -13.49, 3011.49, 1e31,
                   std::nan(""), -std::numeric_limits<double>::infinity()}) {
    x.push_back(v);
  }
  x.push_back(5.5);  // an odd count leaves a part-filled last group
  const CInterpolator interp;
  std::vector<double> y(x.size());
  ReadAtBatch(interp, s.data(), n, x.data(), static_cast<int>(x.size()), y.data());
  for (std::size_t q = 0; q < x.size(); ++q) {
    EXPECT_TRUE(SameBits(y[q], interp.ReadAt(s.data(), n, x[q]))) << q << " x=" << x[q];
  }
}

// Many positions (several blocks of the batch), some blocks spread too widely to share one converted
// window, others sliding with jumps of a sample or two between lanes; 16-bit samples and doubles. The
// first groups of four sit at the last nodes of the array, in a block spread too widely for a window.
TEST(CInterpolator, BatchReadsMatchReadAtAcrossBlocksAndWideSpreads) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int16_t> s(40000);
  for (auto& v : s) v = static_cast<std::int16_t>(sample(gen));
  const int n = static_cast<int>(s.size());
  std::vector<double> x;
  for (int iLast = n - 20; iLast < n - 8; ++iLast) {
    for (int l = 0; l < 4; ++l) x.push_back(iLast - 0.3 - 3 * l);  // lane 0 highest
    for (int l = 0; l < 4; ++l) x.push_back(iLast + 0.2 - 9000 * l);
  }
  std::uniform_real_distribution<double> anywhere(-40.0, n + 40.0);
  for (int i = 0; i < 3000; ++i) x.push_back(anywhere(gen));
  for (int i = 0; i < 5000; ++i) x.push_back(20 + i * 1.37 + 30 * std::sin(i * 0.01));
  const CInterpolator interp;
  std::vector<double> y(x.size());
  ReadAtBatch(interp, s.data(), n, x.data(), static_cast<int>(x.size()), y.data());
  for (std::size_t q = 0; q < x.size(); ++q) {
    EXPECT_TRUE(SameBits(y[q], interp.ReadAt(s.data(), n, x[q]))) << "16-bit, x = " << x[q];
  }
  std::vector<double> d(s.begin(), s.end());
  for (std::size_t i = 0; i < d.size(); i += 3) d[i] += 0.375;  // full resolution
  ReadAtBatch(interp, d.data(), n, x.data(), static_cast<int>(x.size()), y.data());
  for (std::size_t q = 0; q < x.size(); ++q) {
    EXPECT_TRUE(SameBits(y[q], interp.ReadAt(d.data(), n, x[q]))) << "doubles, x = " << x[q];
  }
}

// Reads that swing by tens of thousands of samples around a position that moves on, batch after batch
// with kept samples: the kept range slides, is refilled, reaches both ends of the array and follows a
// change of source; every value is ReadAt's.
TEST(CInterpolator, KeptSamplesGiveTheBitsOfReadAt) {
  std::mt19937 gen(12);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int16_t> a(300000), b(300000);
  for (auto& v : a) v = static_cast<std::int16_t>(sample(gen));
  for (auto& v : b) v = static_cast<std::int16_t>(sample(gen));
  const int n = static_cast<int>(a.size());
  std::vector<double> x;
  for (int i = 0; i < n; ++i) x.push_back(i + 22000.0 * std::sin(i * 0.0143) + 0.37);
  x.push_back(std::nan(""));
  x.push_back(n + 5.0);
  const CInterpolator interp;
  KeptSamples kept;
  kept.Allocate();
  for (const std::vector<std::int16_t>* pSource : {&a, &b}) {
    std::vector<double> y(x.size());
    for (std::size_t q0 = 0; q0 < x.size(); q0 += 2048) {
      const int nBatch = static_cast<int>(x.size() - q0 < 2048 ? x.size() - q0 : 2048);
      ReadAtBatch(interp, pSource->data(), n, x.data() + q0, nBatch, y.data() + q0, &kept);
    }
    int nWrong = 0;
    for (std::size_t q = 0; q < x.size(); ++q) nWrong += !SameBits(y[q], interp.ReadAt(pSource->data(), n, x[q]));
    EXPECT_EQ(nWrong, 0) << (pSource == &a ? "first source" : "second source");
  }
  // The same positions again from the other source: only the source tells the kept range is stale.
  const double* pLast = x.data() + 100000;
  std::vector<double> y(2048);
  ReadAtBatch(interp, a.data(), n, pLast, 2048, y.data(), &kept);
  ReadAtBatch(interp, b.data(), n, pLast, 2048, y.data(), &kept);
  int nWrong = 0;
  for (int q = 0; q < 2048; ++q) nWrong += !SameBits(y[q], interp.ReadAt(b.data(), n, pLast[q]));
  EXPECT_EQ(nWrong, 0) << "source changed";
}
