#include "source/CFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "block/Block.h"
#include "source/SectionPowerGain.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;

double ResponseDb(const CFilter& f, double dHz) {
  return 10 * std::log10(SectionPowerGain(f.A1(), f.A2(), f.SectionCount(), f.Gain(), dHz / kRate));
}

std::vector<std::pair<double, double>> SortedSections(const CFilter& f) {
  std::vector<std::pair<double, double>> v;
  for (int i = 0; i < f.SectionCount(); ++i) v.emplace_back(f.A1()[i], f.A2()[i]);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(CFilter, DesignedResponseIsTheMaximallyFlatBandPass) {
  CFilter f;
  ASSERT_TRUE(f.Design(1000 / kRate, 400 / kRate, 20));
  EXPECT_EQ(f.SectionCount(), 10);
  EXPECT_NEAR(ResponseDb(f, 600), -3.0103, 1e-3);
  EXPECT_NEAR(ResponseDb(f, 1400), -3.0103, 1e-3);
  EXPECT_NEAR(ResponseDb(f, 200), -29, 1);
  EXPECT_NEAR(ResponseDb(f, 1800), -83, 1);
  // Everywhere: 1 / (1 + X^20) with X = (cos w - cos w0 cos wB) / (sin w0 sin wB).
  const double w0 = kTwoPi * 1000 / kRate, wB = kTwoPi * 400 / kRate;
  for (double dHz = 50; dHz < 5000; dHz += 50) {
    const double X = (std::cos(kTwoPi * dHz / kRate) - std::cos(w0) * std::cos(wB)) /
                     (std::sin(w0) * std::sin(wB));
    EXPECT_NEAR(ResponseDb(f, dHz), -10 * std::log10(1 + std::pow(X, 20)), 1e-6) << dHz << " Hz";
  }
}

TEST(CFilter, DesignIsSymmetricInItsFrequenciesAndTheirSigns) {
  CFilter a, b;
  ASSERT_TRUE(a.Design(100 / kRate, 400 / kRate, 20));
  ASSERT_TRUE(b.Design(400 / kRate, 100 / kRate, 20));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(a.A1()[i], b.A1()[i]);
    EXPECT_EQ(a.A2()[i], b.A2()[i]);
  }
  EXPECT_EQ(a.Gain(), b.Gain());
  EXPECT_NEAR(ResponseDb(a, 300), -3.0103, 1e-3);  // pass band 300..500 Hz
  EXPECT_NEAR(ResponseDb(a, 500), -3.0103, 1e-3);

  // Negative values give the same set of sections (in another order).
  const auto expected = SortedSections(a);
  for (auto [dFreq, dBand] : {std::pair{-100.0, 400.0}, {100.0, -400.0}, {-100.0, -400.0}}) {
    CFilter c;
    ASSERT_TRUE(c.Design(dFreq / kRate, dBand / kRate, 20));
    const auto got = SortedSections(c);
    for (int i = 0; i < 10; ++i) {
      EXPECT_NEAR(got[i].first, expected[i].first, 1e-14) << dFreq << " " << dBand;
      EXPECT_NEAR(got[i].second, expected[i].second, 1e-14);
    }
    EXPECT_NEAR(c.Gain() / a.Gain(), 1.0, 1e-12);
  }
}

// The impulse response, run through Process and transformed with our FFT, has the designed response.
TEST(CFilter, ImpulseResponseHasTheDesignedSpectrum) {
  CFilter f;
  ASSERT_TRUE(f.Design(1000 / kRate, 400 / kRate, 20));
  f.Reset();
  const int N = 16384;
  Block h(N);
  for (int t = 0; t < N; ++t) h[t] = f.Process(t == 0 ? 1.0 : 0.0);
  EXPECT_LT(std::fabs(h[N - 1]), 1e-12 * std::fabs(h[200]) + 1e-30);  // decayed
  h.FFT();
  for (int k = 5; k < 150; ++k) {  // 13 Hz .. 400 Hz beyond the band, down to about -90 dB
    const double dMeasured = (h[k] * h[k] + h[N / 2 + k] * h[N / 2 + k]) * N / 4;
    const double dDesigned = SectionPowerGain(f.A1(), f.A2(), 10, f.Gain(), static_cast<double>(k) / N);
    EXPECT_NEAR(dMeasured / dDesigned, 1.0, 1e-6) << "bin " << k;
  }
}

// Whole blocks, of any length and across calls, give exactly the values of sample-by-sample filtering,
// for the generator's ten sections (a kernel of their own) and for other counts.
TEST(CFilter, ProcessBlockGivesTheValuesOfProcess) {
  for (int iPower : {20, 2, 8, 40}) {
    SCOPED_TRACE(testing::Message() << "power " << iPower);
    CFilter a, b;
    ASSERT_TRUE(a.Design(1000 / kRate, 400 / kRate, iPower));
    ASSERT_TRUE(b.Design(1000 / kRate, 400 / kRate, iPower));
    a.Reset();
    b.Reset();
    int iInput = 0;
    for (int n : {1, 3, 9, 10, 11, 5000, 19, 2048}) {
      std::vector<double> block(static_cast<std::size_t>(n)), expected(static_cast<std::size_t>(n));
      for (int t = 0; t < n; ++t, ++iInput) {
        block[static_cast<std::size_t>(t)] = (iInput * 7919) % 32763;
        expected[static_cast<std::size_t>(t)] = a.Process(block[static_cast<std::size_t>(t)]);
      }
      b.ProcessBlock(block.data(), n);
      EXPECT_EQ(block, expected) << "length " << n;
    }
  }
}

TEST(CFilter, DesignsThatCannotPlaceThePolesFail) {
  const double kInf = std::numeric_limits<float>::infinity();  // 1e39 typed into a single-precision field
  struct Case {
    const char* pszName;
    double dFreq, dBand;
    int iPower;
  };
  const Case cases[] = {
      {"band vanishing in double precision", 0.02, 1e-20, 20},
      {"infinite frequency", kInf, 0.01, 20},
      {"infinite band", 0.02, kInf, 20},
      {"NaN band", 0.02, std::nan(""), 20},
      {"no section", 0.02, 0.01, 1},
      {"negative power", 0.02, 0.01, -4},
  };
  for (const Case& c : cases) {
    CFilter f;
    EXPECT_FALSE(f.Design(c.dFreq, c.dBand, c.iPower)) << c.pszName;
  }
}

TEST(CFilterDeathTest, PowersBeyondTheDesignOrTheSectionsStop) {
  CFilter f;
  EXPECT_DEATH(f.Design(0.02, 0.01, 81), "Assertion failed: Power<= 2\\*Max_Filter_Power, file CFilter, line");
  ASSERT_TRUE(f.Design(0.02, 0.01, 80));  // admitted by the design ...
  EXPECT_DEATH(f.Reset(), "Assertion failed: m_iCount<=Max_Filter_Power/2, file CFilter");  // ... not runnable
}
