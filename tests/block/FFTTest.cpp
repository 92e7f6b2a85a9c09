/*
 * Checks the transforms that work in place on a Block, and the envelope and frequency derived from
 * a signal. Results are held against known spectra, against the definition summed in long double,
 * and bit for bit against a plain stage-by-stage transform. For even N and H = N/2, slots 0 to H -
 * 1 hold real parts, slot H the real Nyquist value and the slots above it imaginary parts, scaled
 * by 2/sqrt(N). The twiddle tables outlive a call, so the number of rebuilds depends on the order
 * of the transforms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "block/BLOFFT.h"
#include "block/Block.h"

namespace {

constexpr double kPi = 3.141592653589793;

Block FromValues(const std::vector<double>& values) {
  Block b(static_cast<int>(values.size()));
  for (int i = 0; i < b.GetSize(); ++i) b[i] = values[static_cast<std::size_t>(i)];
  return b;
}

void ExpectNear(Block& b, const std::vector<double>& expected, double dTolerance) {
  ASSERT_EQ(b.GetSize(), static_cast<int>(expected.size()));
  for (int i = 0; i < b.GetSize(); ++i)
    EXPECT_NEAR(b[i], expected[static_cast<std::size_t>(i)], dTolerance) << "element " << i;
}

// The spectrum layout computed from its definition, in long double.
std::vector<double> NaiveSpectrum(const std::vector<double>& x) {
  const int N = static_cast<int>(x.size()), H = N / 2;
  std::vector<double> y(static_cast<std::size_t>(N));
  const long double dScale = 2.0L / std::sqrt(static_cast<long double>(N));
  for (int k = 0; k <= H; ++k) {
    long double re = 0, im = 0;
    for (int t = 0; t < N; ++t) {
      // Reducing k * t modulo N keeps the angle below one turn, so the rounding error of kPi is
      // not multiplied by many turns; long long keeps the product from overflowing.
      const long double a = 2.0L * kPi * static_cast<long double>((static_cast<long long>(k) * t) % N) / N;
      re += x[static_cast<std::size_t>(t)] * std::cos(a);
      im -= x[static_cast<std::size_t>(t)] * std::sin(a);
    }
    if (k < H) y[static_cast<std::size_t>(k)] = static_cast<double>(dScale * re);
    if (k > 0 && k < H) y[static_cast<std::size_t>(H + k)] = static_cast<double>(dScale * im);
    // The Nyquist value takes the slot where bin 0's imaginary part would go, which is zero for
    // real input; for N = 8 that is slot 4.
    if (k == H) y[static_cast<std::size_t>(H)] = static_cast<double>(dScale * re);
  }
  return y;
}

}  // namespace

TEST(FFT, KnownSpectraOfEightValues) {
  // An impulse sums to 1 in every bin and eight ones sum to 8 in bin 0; times 2/sqrt(8) that gives
  // r and s.
  const double r = 2 / std::sqrt(8.0), s = 16 / std::sqrt(8.0);
  struct Case {
    const char* pszName;
    std::vector<double> x, y;
  };
  std::vector<double> cosine;
  for (int t = 0; t < 8; ++t) cosine.push_back(std::cos(2 * kPi * t / 8));
  const Case cases[] = {
      {"impulse", {1, 0, 0, 0, 0, 0, 0, 0}, {r, r, r, r, r, 0, 0, 0}},
      {"ones", {1, 1, 1, 1, 1, 1, 1, 1}, {s, 0, 0, 0, 0, 0, 0, 0}},
      {"alternating", {1, -1, 1, -1, 1, -1, 1, -1}, {0, 0, 0, 0, s, 0, 0, 0}},
      {"cosine", cosine, {0, 8 / std::sqrt(8.0), 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Block b = FromValues(c.x);
    b.FFT();
    EXPECT_EQ(b.Domain(), dmComp);
    ExpectNear(b, c.y, 1e-14);
  }
}

TEST(FFT, RoundTripRestoresValuesDomainAndStep) {
  Block b = FromValues({1, 2, 3, 4, 5, 6, 7, 8});
  b.SetStep(0.25);
  b.SetOrigin(3.0);
  b.FFT();
  EXPECT_EQ(b.Step(), 0.5);  // 1 / (8 * 0.25)
  b.InverseFFT();
  EXPECT_EQ(b.Domain(), dmReal);
  EXPECT_EQ(b.Step(), 0.25);
  EXPECT_EQ(b.Origin(), 3.0);
  ExpectNear(b, {1, 2, 3, 4, 5, 6, 7, 8}, 1e-13);

  Block c(1024);
  c.SetStep(1.0 / 44100);
  c.FFT();
  EXPECT_DOUBLE_EQ(c.Step(), 43.06640625);
}

TEST(FFT, TwoElementsAndOddSizes) {
  Block b = FromValues({3, 1});
  b.FFT();
  // The sums are 3 + 1 = 4 and 3 - 1 = 2, the scale is 2/sqrt(2) = sqrt(2).
  ExpectNear(b, {std::sqrt(2.0) * 4, std::sqrt(2.0) * 2}, 1e-14);
  // N = 5: the transform covers the first 4 values; the last keeps its value.
  Block odd = FromValues({1, 0, 0, 0, 7});
  odd.FFT();
  EXPECT_EQ(odd[4], 7);
  EXPECT_NEAR(odd[0], 1.0, 1e-15);               // the DC bin of the impulse of 4: 2/sqrt(4)
  EXPECT_NEAR(odd[2], 2 / std::sqrt(5.0), 1e-15);  // the Nyquist slot is scaled by the block's size
}

TEST(FFT, MatchesTheDefinitionAt1024BothWays) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(1024);
  for (double& v : x) v = dist(gen);
  // The tables come from a rotation recursion whose error grows with the period (about 1e-12 at 512,
  // 6e-12 at 1024 entries); the tolerance allows for it.
  Block b = FromValues(x);
  b.FFT();
  ExpectNear(b, NaiveSpectrum(x), 1e-11);

  // Inverse of a random spectrum against its closed form.
  std::vector<double> y(1024);
  for (double& v : y) v = dist(gen);
  Block s = FromValues(y);
  s.Domain() = dmComp;
  s.InverseFFT();
  const int N = 1024, H = 512;
  for (int t = 0; t < N; t += 37) {
    // Bins 0 and H have no mirrored partner and count half; the division by 32 below is the scale
    // 1/sqrt(1024).
    long double v = y[0] / 2.0L + ((t % 2) ? -1 : 1) * y[H] / 2.0L;
    for (int k = 1; k < H; ++k) {
      const long double a = 2.0L * kPi * static_cast<long double>((k * t) % N) / N;
      v += y[static_cast<std::size_t>(k)] * std::cos(a) - y[static_cast<std::size_t>(H + k)] * std::sin(a);
    }
    EXPECT_NEAR(s[t], static_cast<double>(v / 32.0L), 2e-11) << "t " << t;
  }
}

namespace {

// The transform written the plain way: stage by stage over the whole array, twiddles read from the
// tables, the split step's odd factors evaluated in place. The library must give the same bits.
void PlainComplexFFT(int M, int n, bool bInverse, double* re, double* im, const double* pSin,
                     const double* pCos) {
  BitReverse(n, re, im);
  // The inverse uses the forward twiddles by conjugating: the sign of im is turned here and again
  // with -d at the end.
  if (bInverse)
    for (int i = 0; i < n; ++i) im[i] = -im[i];
  // The digits matter: a closer value of 1/sqrt(2) can change the last bits, and the results are
  // compared exactly.
  const double h = 0.707106781186548;
  for (int s = 0; s < M; ++s) {
    const int b = 1 << s;
    for (int g = 0; g < n; g += 2 * b) {
      for (int m = 0; m < b; ++m) {
        double& ur = re[g + m];
        double& ui = im[g + m];
        double& lr = re[g + m + b];
        double& li = im[g + m + b];
        double tr, ti;
        // The twiddles 1, -j, (1 - j)*h and -(1 + j)*h are applied without the tables, whose
        // rounded entries could give other bits.
        if (m == 0) {
          tr = lr, ti = li;
        } else if (2 * m == b) {
          tr = li, ti = -lr;
        } else if (4 * m == b) {
          tr = (lr + li) * h, ti = (li - lr) * h;
        } else if (4 * m == 3 * b) {
          tr = (li - lr) * h, ti = -((lr + li) * h);
        } else {
          // The tables cover one period in n entries, so a stage of length 2b reads every
          // n/(2b)-th one: with n = 16 the stride is 2 for b = 4 and 1 for b = 8.
          const double wr = pCos[m * (n / (2 * b))], wi = pSin[m * (n / (2 * b))];
          tr = wr * lr - wi * li;
          ti = wr * li + wi * lr;
        }
        // The lower pair is written first because it needs the old ur and ui, which are references
        // into the arrays.
        lr = ur - tr;
        li = ui - ti;
        ur = ur + tr;
        ui = ui + ti;
      }
    }
  }
  const double d = 1.0 / std::sqrt(static_cast<double>(n));
  for (int i = 0; i < n; ++i) {
    re[i] *= d;
    im[i] *= bInverse ? -d : d;
  }
}

}  // namespace

// 2^15 points: more than one cache chunk of the small stages, every kind of twiddle.
TEST(FFT, SameBitsAsThePlainStageByStageTransform) {
  const int N = 1 << 15, H = N / 2;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(N);
  for (double& v : x) v = dist(gen);

  std::vector<double> tsin(N), tcos(N), re(H), im(H);
  FillTables(H, tsin.data(), tcos.data());
  // Even samples become real parts and odd ones imaginary parts, so N real values need a complex
  // transform of only H points; the loop over k and its mirror bin m separates the two again.
  for (int i = 0; i < H; ++i) re[i] = x[2 * i], im[i] = x[2 * i + 1];
  PlainComplexFFT(Log2(H), H, false, re.data(), im.data(), tsin.data(), tcos.data());
  std::vector<double> R(H), I(H);
  R[0] = (re[0] + im[0]) / std::sqrt(2.0);
  for (int k = 1; k < H; ++k) {
    const int m = H - k;
    // The tables step by 2*pi/H, so the angle pi*k/H is entry k/2 for even k and falls between two
    // entries for odd k.
    const double c = (k & 1) ? std::cos(kPi * k / H) : tcos[k / 2];
    const double s = (k & 1) ? -std::sin(kPi * k / H) : tsin[k / 2];
    const double A = re[k] + re[m], B = im[k] + im[m], C = re[k] - re[m], D = im[k] - im[m];
    R[k] = (A + c * B + s * C) / std::sqrt(2.0);
    I[k] = (D + s * B - c * C) / std::sqrt(2.0);
  }
  double alt = 0;
  // The order of these additions is part of the check, since another order can round differently.
  for (int i = 0; i < H; ++i) alt = alt + x[2 * i] - x[2 * i + 1];
  Block b = FromValues(x);
  b.FFT();
  EXPECT_EQ(b[0], 2.0 * R[0]);
  EXPECT_EQ(b[H], 2.0 * alt / std::sqrt(static_cast<double>(N)));
  int iDiffer = 0;
  for (int k = 1; k < H; ++k) iDiffer += b[k] != R[k] || b[H + k] != I[k];
  EXPECT_EQ(iDiffer, 0);

  // The inverse: one complex transform of N points.
  std::vector<double> isin(N), icos(N), zr(N, 0.0), zi(N, 0.0);
  FillTables(N, isin.data(), icos.data());
  std::vector<double> y(b.Data(), b.Data() + N);
  const double c = y[H];
  y[0] *= 0.5;
  // Bins from H up stay zero, and only the real part of the result is used. zi[0] receives the
  // Nyquist value, which contributes to the imaginary output alone; its real share, alternating in
  // sign, is added through dNyquist.
  for (int k = 0; k < H; ++k) zr[k] = y[k], zi[k] = y[H + k];
  PlainComplexFFT(Log2(N), N, true, zr.data(), zi.data(), isin.data(), icos.data());
  b.InverseFFT();
  const double dNyquist = 0.5 * c / std::sqrt(static_cast<double>(N));
  iDiffer = 0;
  for (int t = 0; t < N; ++t) iDiffer += b[t] != zr[t] + ((t & 1) ? -dNyquist : dNyquist);
  EXPECT_EQ(iDiffer, 0);
}

TEST(FFT, TablesAreReusedInOneDirectionAndRebuiltAcross) {
  Block other(32);
  other.FFT();  // a known state: tables for another size
  const int iBefore = TableBuildCount();
  Block b(64);
  b.FFT();
  b.FFT();
  EXPECT_EQ(TableBuildCount(), iBefore + 1);
  // The inverse needs other tables, and these replace the forward ones, so this call and the next
  // both build.
  b.InverseFFT();
  b.FFT();
  EXPECT_EQ(TableBuildCount(), iBefore + 3);
  Block c(64);
  c.FFT();  // same size and direction as the last one
  EXPECT_EQ(TableBuildCount(), iBefore + 3);
}

TEST(FFT, Log2OfPowersOfTwo) {
  EXPECT_EQ(Log2(1), 0);
  EXPECT_EQ(Log2(2), 1);
  EXPECT_EQ(Log2(1 << 20), 20);
}

TEST(FFTDeathTest, SizesThatAreNotPowersOfTwoStop) {
  const char* kText = "Assertion failed: \\(1 << M\\) == N, file BLOFFT, line [0-9]+";
  // Going forward an odd size leaves out its last value, so 3 would run as 2 and is not listed;
  // the inverse stops on it.
  for (int n : {0, 1, 6}) {
    SCOPED_TRACE(n);
    Block b(n);
    EXPECT_DEATH(b.FFT(), kText);
  }
  for (int n : {0, 1, 6, 3}) {
    SCOPED_TRACE(n);
    Block b(n);
    EXPECT_DEATH(b.InverseFFT(), kText);
  }
}

TEST(InstantFrequency, CosineGivesUnitEnvelopeAndConstantPhaseStep) {
  Block x(64), env, freq;
  // Four whole periods fit into 64 samples, so the cosine falls on a single bin and the envelope
  // has no ripple.
  for (int t = 0; t < 64; ++t) x[t] = std::cos(2 * kPi * t / 16);
  InstantFrequency(x, env, freq);
  ASSERT_EQ(env.GetSize(), 64);
  ASSERT_EQ(freq.GetSize(), 64);
  EXPECT_EQ(x.Domain(), dmReal);
  EXPECT_EQ(x.Step(), 1.0);
  EXPECT_EQ(freq[0], 0.0);
  for (int t = 0; t < 64; ++t) {
    EXPECT_NEAR(x[t], std::cos(2 * kPi * t / 16), 1e-13);
    EXPECT_NEAR(env[t], 1.0, 1e-13) << t;
    if (t > 0) {
      // This is sin(2*pi/16), the sine of the phase step of 22.5 degrees, not the angle itself.
      EXPECT_NEAR(freq[t], 0.3826834323650898, 1e-13) << t;
    }
  }
}

// Bin 0's DC value lands in the Nyquist slot of the product: a constant adds -(-1)^t to the Hilbert part.
TEST(InstantFrequency, ConstantTurnsIntoAnAlternatingHilbertPart) {
  Block x(64), env, freq;
  for (int t = 0; t < 64; ++t) x[t] = std::cos(2 * kPi * t / 16) + 1;
  InstantFrequency(x, env, freq);
  for (int t = 0; t < 64; ++t) {
    const double dX = std::cos(2 * kPi * t / 16) + 1;
    // At t = 0 this is -1 while dX is 2, so the envelope is sqrt(5) instead of 2.
    const double dD = std::sin(2 * kPi * t / 16) - ((t % 2) ? -1 : 1);
    EXPECT_NEAR(env[t], std::sqrt(dX * dX + dD * dD), 1e-12) << t;
  }
}
