/*
 * Checks the spectral operations of Block against cases worked out by hand and, for smoothing and
 * power, against a second way to the same spectrum. A spectrum is stored split: element k of the
 * lower half is the real part of a pair, and the element half a block further on is its imaginary
 * part. The operations under test change the block they are called on, except ToPolar, which fills
 * two others. The convolution test also covers a progress callback that can stop the work early.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "block/Block.h"
#include "tests/support/BlockValues.h"

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

TEST(SpectrumOps, DifferentiateAndSignedSqrt) {
  // The first element has no predecessor and becomes 0; the rest are differences such as 4 - 1 =
  // 3.
  EXPECT_EQ(Values(MakeBlock({1, 4, 9, 16}).Differentiate()), (std::vector<double>{0, 3, 5, 7}));
  EXPECT_EQ(Values(MakeBlock({-4, 0, 9}).SignedSqrt()), (std::vector<double>{-2, 0, 3}));
}

TEST(SpectrumOps, ToPolarAndBack) {
  // Pairs (0,-1), (0,1), (3,4), (0,0).
  Block s = MakeBlock({0, 0, 3, 0, -1, 1, 4, 0});
  s.SetStep(2.5);
  s.SetOrigin(-1);
  // Neither output has the right size beforehand; ToPolar brings them to one element per pair,
  // here four.
  Block magn(7), phase;
  s.ToPolar(magn, phase);
  EXPECT_EQ(Values(magn), (std::vector<double>{1, 1, 5, 0}));
  // The phase is in degrees and follows the sign of -im: the pair (0,-1) gives +90.
  EXPECT_DOUBLE_EQ(phase[0], 90);
  EXPECT_DOUBLE_EQ(phase[1], -90);
  EXPECT_DOUBLE_EQ(phase[2], std::atan2(-4.0, 3.0) * 57.29577951308232);
  EXPECT_EQ(phase[3], 0.0);
  EXPECT_EQ(magn.Step(), 2.5);
  EXPECT_EQ(phase.Origin(), -1);

  Block back(3);
  back.FromPolar(magn, phase);
  ASSERT_EQ(back.GetSize(), 8);
  EXPECT_EQ(back.Domain(), dmReal);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(back[i], s[i], 1e-15) << i;
}

TEST(SpectrumOps, PowerAndDecibels) {
  Block s = MakeBlock({3, 1, 2, 4, 0, 5});  // pairs (3,4), (1,0), (2,5)
  s.Domain() = dmComp;
  s.ToPower();
  EXPECT_EQ(s.Domain(), dmPower);
  // The power of pair k goes to element k, as in 3*3 + 4*4 = 25; the upper half is zeroed and the
  // size stays 6.
  EXPECT_EQ(Values(s), (std::vector<double>{25, 1, 29, 0, 0, 0}));

  // The zero has no logarithm and takes -10, the same as 0.1, the smallest positive value. In the
  // next block no value is positive and both stay unchanged.
  EXPECT_EQ(Values(MakeBlock({100, 0, 0.1}).ToDecibels()), (std::vector<double>{20, -10, -10}));
  EXPECT_EQ(Values(MakeBlock({0, -1}).ToDecibels()), (std::vector<double>{0, -1}));
  Block d = MakeBlock({20, -10, 3});
  d.FromDecibels();
  EXPECT_DOUBLE_EQ(d[0], 100);
  EXPECT_DOUBLE_EQ(d[1], 0.1);
  EXPECT_DOUBLE_EQ(d[2], std::pow(10.0, 0.3));
}

TEST(SpectrumOps, MulConjIsTheProductWithTheConjugate) {
  Block a = MakeBlock({1, 2, 3, 4});  // pairs (1,3), (2,4)
  Block b = MakeBlock({5, 6, 7, 8});  // pairs (5,7), (6,8)
  a.MulConj(b);
  // (1+3j)(5-7j) = 26 + 8j; (2+4j)(6-8j) = 44 + 8j
  EXPECT_EQ(Values(a), (std::vector<double>{26, 44, 8, 8}));
}

// Smoothing the spectrum equals a raised-cosine window on the signal, away from the ends of the halves.
TEST(SpectrumOps, SmoothSpectrumIsARaisedCosineWindow) {
  const int N = 64;
  Block x(N), w(N);
  for (int t = 0; t < N; ++t) {
    x[t] = std::sin(0.3 * t) + 0.1 * t;
    w[t] = x[t] * (0.5 - 0.5 * std::cos(2 * kPi * t / N));
  }
  x.FFT().SmoothSpectrum();
  w.FFT();
  // Smoothing gives x[k]/2 - (x[k-1] + x[k+1])/4 within each half. The ends are left out: below
  // imaginary bin 1 lies slot N/2 with the Nyquist value, and bin N/2 - 1 has no upper neighbour
  // in its half.
  for (int k = 2; k < N / 2 - 1; ++k) {
    EXPECT_NEAR(x[k], w[k], 1e-12) << k;
    EXPECT_NEAR(x[N / 2 + k], w[N / 2 + k], 1e-12) << k;
  }
  Block s = MakeBlock({4, 8, 0, 2});
  s.Domain() = dmComp;
  s.SmoothSpectrum();  // halves {4, 8} and {0, 2}
  EXPECT_EQ(Values(s), (std::vector<double>{0, 3, -0.5, 1}));
}

TEST(SpectrumOps, SpectrumIsPowerOfTheTransform) {
  Block x(16), y(16);
  for (int t = 0; t < 16; ++t) x[t] = y[t] = std::cos(2 * kPi * 3 * t / 16);
  x.Spectrum(false, true);
  y.FFT().ToPower().ToDecibels();
  EXPECT_EQ(x.Domain(), dmPower);
  EXPECT_EQ(Values(x), Values(y));
  EXPECT_NEAR(x[3], 10 * std::log10(16.0), 1e-12);  // bin 3: (2/sqrt(16) * 8)^2
}

namespace {

struct StopAfter {
  int iCalls = 0;
  int iLimit = 0;
};

bool CountAndMaybeStop(void* pData) {
  StopAfter* p = static_cast<StopAfter*>(pData);
  // The refusing call is counted too, so a limit of 2 ends with iCalls at 3.
  return ++p->iCalls <= p->iLimit;
}

}  // namespace

TEST(SpectrumOps, ConvolveWithCentredKernels) {
  Block odd = MakeBlock({1, 2, 3});  // h = 1: y[i] = 3*x[i-1] + 2*x[i] + 1*x[i+1]
  // Neighbours beyond the ends count as zero: y[0] = 2*1 + 1*0 = 2 and y[3] = 3*0 + 2*5 = 10.
  EXPECT_EQ(Values(MakeBlock({1, 0, 0, 5}).Convolve(odd, nullptr, nullptr, 0)),
            (std::vector<double>{2, 3, 5, 10}));
  Block even = MakeBlock({1, 2, 3, 4});  // h = 2: y[i] = 4*x[i-1] + 3*x[i] + 2*x[i+1] + 1*x[i+2]
  EXPECT_EQ(Values(MakeBlock({0, 0, 1, 0, 0}).Convolve(even, nullptr, nullptr, 0)),
            (std::vector<double>{1, 2, 3, 4, 0}));
  EXPECT_TRUE(even.DoCheckRange(true));

  // Progress every n/iSteps = 2 elements; stopping at the third call leaves elements 4.. untouched.
  StopAfter stop;
  stop.iLimit = 2;
  Block ones = MakeBlock({1, 1, 1, 1, 1, 1});
  Block unit = MakeBlock({1});
  Block x = MakeBlock({1, 2, 3, 4, 5, 6});
  x.Convolve(ones, &CountAndMaybeStop, &stop, 3);
  EXPECT_EQ(stop.iCalls, 3);
  EXPECT_EQ(x[4], 5);
  EXPECT_EQ(x[5], 6);
  Block y = MakeBlock({1, 2, 3});
  StopAfter all;
  all.iLimit = 100;
  y.Convolve(unit, &CountAndMaybeStop, &all, 0);
  EXPECT_EQ(all.iCalls, 3);  // every element when iSteps is 0
  EXPECT_EQ(Values(y), (std::vector<double>{1, 2, 3}));
}

TEST(SpectrumOpsDeathTest, ChecksStopWithTheirDesignedTexts) {
  Block real(8);
  EXPECT_DEATH(real.SmoothSpectrum(), "Assertion failed: m_eDomain==dmComp, file Block, line [0-9]+");
  Block m(4), p(3), t;
  EXPECT_DEATH(t.FromPolar(m, p), "Assertion failed: bPhase.GetSize\\(\\) == nk, file Block");
  Block four(4), six(6);
  EXPECT_DEATH(four.MulConj(six), "Assertion failed: nt.GetSize\\(\\) == m_iSize, file Block");
}
