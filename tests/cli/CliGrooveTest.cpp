#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/soundfile/LibsndfileFiles.h"

using namespace clitest;

namespace {

double Rms(const std::vector<double>& v, std::size_t i0, std::size_t i1) {
  double dSum = 0;
  for (std::size_t i = i0; i < i1; ++i) dSum += v[i] * v[i];
  return std::sqrt(dSum / static_cast<double>(i1 - i0));
}

std::vector<double> Sine(int n, double dAmplitude) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = std::round(dAmplitude * std::sin(2 * M_PI * 441 * i / 44100.0) * 256) / 256;
  return v;
}

}  // namespace

// The depth scales the gain law's exponent: the flat envelope's A = 0.5 gives 20^(-0.5 x depth / 100) of
// the input's level, and 100 is the law without the option, bit for bit.
TEST(CliGroove, DepthScalesTheGainLaw) {
  TempFolder folder;
  const std::string sIn = folder / "in.wav";
  ASSERT_TRUE(sndtest::Write(sIn, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {Sine(44100, 16000)}));
  const double dInRms = Rms(sndtest::Read(sIn)[0], 0, 44100);
  const auto run = [&](std::vector<std::string> words, const std::string& sName) {
    words.insert(words.begin(), {"rhythm", sIn, "-o", folder / sName, "--kind", "Amplitude", "--time-dev", "0",
                                 "--magn-dev", "0", "--shape", "flat", "--bits", "float", "--normalize", "off",
                                 "--seed", "1"});
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
    return folder / sName;
  };
  for (const double dDepth : {0.0, 50.0, 100.0, 200.0, 400.0}) {
    SCOPED_TRACE(dDepth);
    char szDepth[16];
    std::snprintf(szDepth, sizeof szDepth, "%g", dDepth);
    const std::vector<double> out = sndtest::Read(run({"--depth", szDepth}, "out.wav"))[0];
    EXPECT_NEAR(Rms(out, 0, 44100) / dInRms, std::pow(20.0, -0.5 * dDepth / 100), 1e-5);
  }
  EXPECT_TRUE(Text(run({"--depth", "100"}, "a.wav")) == Text(run({}, "b.wav")));
  const CliResult bad = RunCli({"rhythm", sIn, "-o", folder / "c.wav", "--depth", "-1"});
  EXPECT_EQ(bad.iStatus, 2);
  EXPECT_EQ(bad.sErr.rfind("tamborel-cli rhythm: --depth: \"-1\" is not from 0 to 1000", 0), 0u) << bad.sErr;
}
