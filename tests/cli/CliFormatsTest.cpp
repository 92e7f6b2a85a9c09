#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "signal/WaveSignal.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/soundfile/LibsndfileFiles.h"

using namespace clitest;

namespace {

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A mono 16-bit WAV at the rate, the window's writer's file: the same rough sine as WriteSource.
std::string WriteMono(const TempFolder& folder, const std::string& sName, int n, int iRate) {
  WaveSignal signal(nullptr);
  signal.SetLength(n);
  signal.SetMonoFormat(iRate);
  for (int i = 0; i < n; ++i)
    *signal.GetData(i) =
        static_cast<std::int16_t>(std::lround(9000 * std::sin(i * 0.031)) + (i * 7919) % 2001 - 1000);
  const std::string sPath = folder / sName;
  EXPECT_TRUE(signal.Save(sPath.c_str()));
  return sPath;
}

std::vector<double> Mono(const std::string& sPath) {
  const std::vector<std::vector<double>> channels = sndtest::Read(sPath);
  return channels.size() == 1 ? channels[0] : std::vector<double>();
}

std::string Line(const std::string& sText, const std::string& sKey) {
  const std::size_t i = sText.find("\n" + sKey + "=");
  const std::size_t iStart = sText.rfind(sKey + "=", 0) == 0 ? 0 : (i == std::string::npos ? i : i + 1);
  if (iStart == std::string::npos) return "";
  return sText.substr(iStart, sText.find('\n', iStart) - iStart);
}

const std::vector<std::string> kRhythm = {"--period", "0.05", "--seed", "3", "--kind", "Amp+Det", "--max-delay", "2"};

}  // namespace

// Every output format and depth: info names what was written, and libsndfile reads back the pass's results
// at that depth — the 16-bit samples of the window's file, the float results exactly, 24 and 32 bits within
// their last step of them, the lossy codecs close to them.
TEST(CliFormats, EveryOutputFormatAndDepthReadsBack) {
  TempFolder folder;
  const int n = 9600;
  const std::string sIn = WriteMono(folder, "in.wav", n, 48000);  // a rate Opus takes
  ASSERT_EQ(RunCli(Concat({"rhythm", sIn, "-o", folder / "ref.wav"}, kRhythm)).iStatus, 0);
  ASSERT_EQ(RunCli(Concat({"rhythm", sIn, "-o", folder / "ref.caf", "--bits", "float"}, kRhythm)).iStatus, 0);
  const std::vector<double> s16 = Mono(folder / "ref.wav"), f = Mono(folder / "ref.caf");
  ASSERT_EQ(s16.size(), static_cast<std::size_t>(n));
  ASSERT_EQ(f.size(), static_cast<std::size_t>(n));

  struct Case {
    const char* pszName;
    const char* pszBits;  // nullptr: the default
    const char* pszFormat;
    const char* pszSubtype;
    double dStep;  // the depth's step in 16-bit units; 0 for exact floats; -1 for lossy
  };
  const Case cases[] = {
      {"o.wav", "24", "wav", "pcm24", 1.0 / 256},      {"o.wav", "32", "wav", "pcm32", 1.0 / 65536},
      {"o.wav", "float", "wav", "float32", 0},         {"o.flac", nullptr, "flac", "pcm16", 1},
      {"o.flac", "24", "flac", "pcm24", 1.0 / 256},    {"o.aiff", nullptr, "aiff", "pcm16", 1},
      {"o.aif", "24", "aiff", "pcm24", 1.0 / 256},     {"o.AIFF", "32", "aiff", "pcm32", 1.0 / 65536},
      {"o.aiff", "float", "aiff", "float32", 0},       {"o.caf", nullptr, "caf", "pcm16", 1},
      {"o.caf", "24", "caf", "pcm24", 1.0 / 256},      {"o.au", nullptr, "au", "pcm16", 1},
      {"o.au", "32", "au", "pcm32", 1.0 / 65536},      {"o.au", "float", "au", "float32", 0},
      {"o.ogg", "24", "ogg", "vorbis", -1},            {"o.opus", nullptr, "ogg", "opus", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszName) + " " + (c.pszBits ? c.pszBits : ""));
    const std::string sOut = folder / c.pszName;
    std::vector<std::string> words = Concat({"rhythm", sIn, "-o", sOut}, kRhythm);
    if (c.pszBits) words = Concat(words, {"--bits", c.pszBits});
    const CliResult r = RunCli(words);
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    EXPECT_EQ(r.sErr, "");
    const CliResult info = RunCli({"info", sOut});
    ASSERT_EQ(info.iStatus, 0) << info.sErr;
    EXPECT_EQ(Line(info.sOut, "format"), std::string("format=") + c.pszFormat);
    EXPECT_EQ(Line(info.sOut, "subtype"), std::string("subtype=") + c.pszSubtype);
    EXPECT_EQ(Line(info.sOut, "channels"), "channels=1");
    EXPECT_EQ(Line(info.sOut, "rate"), "rate=48000");

    const std::vector<double> read = Mono(sOut);
    if (c.dStep < 0) {  // a codec: its start-up delay, then within its tolerance
      ASSERT_GE(read.size(), static_cast<std::size_t>(n));
      double dErr = 0, dLevel = 0;
      for (int i = 2000; i < n - 2000; ++i) {
        dErr += (read[i] - f[i]) * (read[i] - f[i]);
        dLevel += f[i] * f[i];
      }
      EXPECT_LT(std::sqrt(dErr / dLevel), 0.1);
      continue;
    }
    EXPECT_EQ(Line(info.sOut, "samples"), "samples=" + std::to_string(n));
    ASSERT_EQ(read.size(), static_cast<std::size_t>(n));
    if (c.dStep == 1) {
      EXPECT_TRUE(read == s16);
    } else if (c.dStep == 0) {
      EXPECT_TRUE(read == f);
    } else {
      // The float results f (peak 1.0) at this depth's full scale, truncated: within a step, plus the
      // float's own rounding for 32 bits.
      double dWorst = 0;
      for (int i = 0; i < n; ++i) dWorst = std::max(dWorst, std::fabs(read[i] - f[i] * (32768 - c.dStep) / 32768));
      EXPECT_LE(dWorst, c.dStep + 32768 * 0x1.0p-24);
    }
  }
}

// The same 16-bit values from any reader give the window's bytes at 16 bits: a 24-bit WAV of the values ×
// 256, a float WAV, a FLAC; for every kind.
TEST(CliFormats, SixteenBitValuesGiveTheSameResultFromEveryReader) {
  TempFolder folder;
  const std::string sIn = WriteSource(folder, "in.wav", 12000);
  const std::vector<std::vector<double>> values = {Mono(sIn)};
  const std::string s24 = folder / "in24.wav", sFloat = folder / "inf.wav", sFlac = folder / "in.flac";
  ASSERT_TRUE(sndtest::Write(s24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, values));
  ASSERT_TRUE(sndtest::Write(sFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, values));
  ASSERT_TRUE(sndtest::Write(sFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, values));
  for (const char* pszKind : {"0", "1", "2", "3", "4", "5"}) {
    SCOPED_TRACE(pszKind);
    const std::vector<std::string> options = {"--period", "0.02", "--seed", "8", "--kind", pszKind};
    ASSERT_EQ(RunCli(Concat({"rhythm", sIn, "-o", folder / "ref.wav"}, options)).iStatus, 0);
    const std::string sRef = Text(folder / "ref.wav");
    for (const std::string& sOther : {s24, sFloat, sFlac}) {
      const CliResult r = RunCli(Concat({"rhythm", sOther, "-o", folder / "out.wav", "--bits", "16"}, options));
      ASSERT_EQ(r.iStatus, 0) << r.sErr;
      EXPECT_TRUE(Text(folder / "out.wav") == sRef) << sOther;
    }
  }
}

// --normalize off: a flat envelope 0.5, Amplitude, no deviations multiply by the known gain 20^-0.5;
// the output is the input (mean removed) times that gain, in the input's units, and what an integer
// depth cannot hold is clipped and counted.
TEST(CliFormats, NormalizeOffKeepsTheLevelAndCountsClipping) {
  TempFolder folder;
  const int n = 8000;
  std::vector<std::vector<double>> loud(1);
  for (int i = 0; i < n; ++i) loud[0].push_back(std::ldexp(std::round(std::sin(i * 0.01) * 6 * 4096) / 4096, 15));
  const std::string sIn = folder / "loud.wav";  // floats up to 6 × full scale
  ASSERT_TRUE(sndtest::Write(sIn, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, loud));
  const double dGain = std::pow(20.0, (0.5 * 10 - 10) * 0.1);
  const std::vector<std::string> options = {"--kind", "Amplitude", "--time-dev", "0", "--magn-dev", "0",
                                            "--normalize", "off", "--seed", "1"};
  CliResult r = RunCli(Concat({"rhythm", sIn, "-o", folder / "out.wav", "--bits", "float"}, options));
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(r.sErr, "");  // float keeps what is beyond full scale
  const std::vector<double> y = Mono(folder / "out.wav");
  ASSERT_EQ(y.size(), static_cast<std::size_t>(n));
  double dMean = 0;
  for (double x : loud[0]) dMean += x * dGain;
  dMean /= n;
  double dIn = 0, dOut = 0, dPeak = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(y[i], loud[0][i] * dGain - dMean, 0.02) << i;
    dIn += (loud[0][i] * dGain - dMean) * (loud[0][i] * dGain - dMean);
    dOut += y[i] * y[i];
    dPeak = std::max(dPeak, std::fabs(y[i]));
  }
  EXPECT_NEAR(std::sqrt(dOut / dIn), 1.0, 1e-6);
  EXPECT_GT(dPeak, 32768);

  struct Case {
    const char* pszBits;
    double dScale;  // 16-bit units to the depth's integers
  };
  for (const Case& c : {Case{"16", 1}, Case{"24", 256}}) {
    SCOPED_TRACE(c.pszBits);
    const double dHi = 32767 * c.dScale + (c.dScale - 1), dLo = -32768 * c.dScale;
    int nClipped = 0;
    for (double v : y) nClipped += std::trunc(v * c.dScale) > dHi || std::trunc(v * c.dScale) < dLo;
    ASSERT_GT(nClipped, 0);
    r = RunCli(Concat({"rhythm", sIn, "-o", folder / "int.flac", "--bits", c.pszBits}, options));
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    EXPECT_EQ(r.sErr, "Warning: " + std::to_string(nClipped) + " samples clipped\n");
    const std::vector<double> read = Mono(folder / "int.flac");
    ASSERT_EQ(read.size(), y.size());
    for (int i = 0; i < n; ++i) {
      const double dExpected = std::min(dHi, std::max(dLo, std::trunc(y[i] * c.dScale))) / c.dScale;
      ASSERT_EQ(read[i], dExpected) << i;
    }
  }
}

// Dither: the same seed, the same bytes; it moves samples by at most two steps from the truncated ones,
// and leaves the rhythm's draws (the envelope's seam after the passes) as they were.
TEST(CliFormats, DitherIsRepeatableAndLeavesTheRhythmAlone) {
  TempFolder folder;
  const std::string sIn = WriteSource(folder, "in.wav", 10000);
  const auto run = [&](const std::string& sOut, const std::vector<std::string>& more) {
    const CliResult r = RunCli(Concat(Concat({"rhythm", sIn, "-o", folder / sOut, "--passes", "2", "--save-envelope",
                                              folder / (sOut + ".env")},
                                             kRhythm),
                                      more));
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
    return Mono(folder / sOut);
  };
  const std::vector<double> plain = run("plain.flac", {}), dithered = run("d.flac", {"--dither"});
  EXPECT_TRUE(run("again.flac", {"--dither"}) == dithered);
  EXPECT_TRUE(Text(folder / "again.flac") == Text(folder / "d.flac"));
  EXPECT_TRUE(Text(folder / "plain.flac.env") == Text(folder / "d.flac.env"));
  ASSERT_EQ(plain.size(), dithered.size());
  int nMoved = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_LE(std::fabs(plain[i] - dithered[i]), 2) << i;
    nMoved += plain[i] != dithered[i];
  }
  EXPECT_GT(nMoved, static_cast<int>(plain.size()) / 4);
  const std::vector<std::string> otherSeed = {"--dither", "--seed", "4"};
  EXPECT_FALSE(run("other.flac", otherSeed) == dithered);
}

// Choices that cannot be written are usage errors; a write libsndfile refuses leaves the old file and no
// temporary one; standard output takes any format; --channel N picks a channel of a multichannel file.
TEST(CliFormats, RefusalsStandardOutputAndChannels) {
  TempFolder folder;
  const std::string sIn = WriteSource(folder, "in.wav", 4000);
  const std::string sOld = folder / "old.opus";
  WriteBytes(sOld, {'k', 'e', 'e', 'p'});
  struct Case {
    std::vector<std::string> words;
    int iStatus;
    std::string sErrStart;
  };
  const Case cases[] = {
      {{"rhythm", sIn, "-o", folder / "x.mp4"}, 2, "tamborel-cli rhythm: -o " + (folder / "x.mp4") + ": unknown extension"},
      {{"rhythm", sIn, "-o", folder / "x.wav", "--format", "mp4"}, 2, "tamborel-cli rhythm: --format: unknown format"},
      {{"rhythm", sIn, "-o", folder / "x.flac", "--bits", "32"}, 2, "tamborel-cli rhythm: --bits: flac holds 16 or 24"},
      {{"rhythm", sIn, "-o", folder / "x.wav", "--bits", "12"}, 2, "tamborel-cli rhythm: --bits: \"12\" is none"},
      {{"rhythm", sIn, "-o", folder / "x.wav", "--normalize", "loud"}, 2, "tamborel-cli rhythm: --normalize:"},
      {{"create", "-o", folder / "x.wav", "--rate", "0"}, 2, "tamborel-cli create: --rate:"},
      {{"create", "-o", folder / "x.wav", "--dither"}, 2, "tamborel-cli create: unknown option --dither"},
      {{"create", "-o", sOld, "--duration", "0.1"}, 1, "Error: Can not create " + sOld + ": "},  // no 44100 Hz Opus
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[2]);
    const std::vector<std::string> namesBefore = folder.Names();
    const CliResult r = RunCli(c.words);
    EXPECT_EQ(r.iStatus, c.iStatus);
    EXPECT_EQ(r.sErr.rfind(c.sErrStart, 0), 0u) << r.sErr;
    EXPECT_EQ(folder.Names(), namesBefore);
  }
  EXPECT_TRUE(Text(sOld) == "keep");
  // A device that takes nothing: libsndfile's file is made aside, and the copy's failure is reported.
  if (access("/dev/full", W_OK) == 0) {
    const CliResult r = RunCli({"create", "-o", "/dev/full", "--bits", "24", "--duration", "0.1"});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: Can not create /dev/full: No space left on device\n");
  }

  // Standard output: the file's bytes.
  CliResult r = RunCli(Concat({"rhythm", sIn, "-o", folder / "out.flac", "--bits", "24"}, kRhythm));
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  r = RunCli(Concat({"rhythm", "-", "-o", "-", "--format", "flac", "--bits", "24"}, kRhythm), sIn);
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_TRUE(r.sOut == Text(folder / "out.flac"));

  // Three channels of 24 bits: --channel 2 is the middle one, the same as that channel alone.
  std::vector<std::vector<double>> three(3, std::vector<double>(5000));
  for (int i = 0; i < 5000; ++i)
    for (int ch = 0; ch < 3; ++ch) three[ch][i] = std::round(8000 * std::sin(i * (0.01 + 0.02 * ch)) * 256) / 256;
  const std::string sThree = folder / "three.wav", sMiddle = folder / "middle.wav";
  ASSERT_TRUE(sndtest::Write(sThree, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, three));
  ASSERT_TRUE(sndtest::Write(sMiddle, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {three[1]}));
  ASSERT_EQ(RunCli(Concat({"rhythm", sThree, "-o", folder / "a.wav", "--channel", "2"}, kRhythm)).iStatus, 0);
  ASSERT_EQ(RunCli(Concat({"rhythm", sMiddle, "-o", folder / "b.wav"}, kRhythm)).iStatus, 0);
  EXPECT_TRUE(Text(folder / "a.wav") == Text(folder / "b.wav"));
  EXPECT_TRUE(Text(folder / "a.wav") != Text(sIn));
  r = RunCli(Concat({"rhythm", sThree, "-o", folder / "c.wav", "--channel", "4"}, kRhythm));
  EXPECT_EQ(r.iStatus, 1);
  EXPECT_EQ(r.sErr, "Error: Can not load " + sThree + ": it has 3 channels, no channel 4\n");
  r = RunCli({"info", sThree});
  EXPECT_EQ(r.sOut, "samples=5000\nrate=44100\nseconds=0.113379\nchannels=3\nbits=24\nformat=wav\nsubtype=pcm24\n");
}

// create: the frequencies are in cycles per sample, so half the rate with half the frequency gives the
// same samples; other depths and formats hold the generated block at full scale.
TEST(CliFormats, CreateAtOtherRatesDepthsAndFormats) {
  TempFolder folder;
  ASSERT_EQ(RunCli({"create", "-o", folder / "a.wav", "--duration", "0.2", "--freq", "1000", "--band", "0"}).iStatus, 0);
  ASSERT_EQ(RunCli({"create", "-o", folder / "b.wav", "--duration", "0.4", "--freq", "500", "--band", "0", "--rate",
                    "22050"})
                .iStatus,
            0);
  const std::string a = Text(folder / "a.wav"), b = Text(folder / "b.wav");
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a.substr(44) == b.substr(44));
  EXPECT_EQ(Line(RunCli({"info", folder / "b.wav"}).sOut, "rate"), "rate=22050");

  const CliResult r = RunCli({"create", "-o", folder / "c.aiff", "--duration", "0.2", "--freq", "1000", "--band", "0",
                              "--bits", "24"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  const CliResult info = RunCli({"info", folder / "c.aiff"});
  EXPECT_EQ(info.sOut, "samples=8820\nrate=44100\nseconds=0.2\nchannels=1\nbits=24\nformat=aiff\nsubtype=pcm24\n");
  const std::vector<double> s16 = Mono(folder / "a.wav"), s24 = Mono(folder / "c.aiff");
  ASSERT_EQ(s16.size(), s24.size());
  // Both full scales (32767 and 8388607 / 256) from the same block, each truncated: within one 16-bit step.
  for (std::size_t i = 0; i < s16.size(); ++i) EXPECT_NEAR(s24[i] * 32767 / (32768 - 1.0 / 256), s16[i], 1.0) << i;
  EXPECT_EQ(RunCli({"create", "-o", "-", "--duration", "0.1", "--format", "ogg", "--seed", "2"}).sOut.rfind("OggS", 0), 0u);
}

// info takes the frame count from the header where the file holds it, and counts what a reader gets where
// it does not: whole files and files cut short, compressed and plain, say what libsndfile reads from them.
TEST(CliFormats, InfoCountsTheFramesAReaderGets) {
  TempFolder folder;
  const int n = 50000;
  std::vector<std::vector<double>> values(2, std::vector<double>(n));
  for (int i = 0; i < n; ++i) {
    values[0][i] = 0.5 * std::sin(i * 0.013);
    values[1][i] = 0.3 * std::sin(i * 0.0071 + 1);
  }
  const struct {
    const char* pszName;
    int iFormat;
  } kCases[] = {{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                {"b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                {"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT}};
  for (const auto& c : kCases) {
    const std::string sPath = folder / c.pszName;
    ASSERT_TRUE(sndtest::Write(sPath, c.iFormat, 44100, values)) << c.pszName;
    for (const bool bCut : {false, true}) {
      if (bCut) {
        struct stat st;
        ASSERT_EQ(stat(sPath.c_str(), &st), 0);
        ASSERT_EQ(truncate(sPath.c_str(), st.st_size * 6 / 10), 0);
      }
      const CliResult info = RunCli({"info", sPath});
      ASSERT_EQ(info.iStatus, 0) << info.sErr;
      const std::size_t nRead = sndtest::Read(sPath).at(0).size();
      EXPECT_EQ(nRead == static_cast<std::size_t>(n), !bCut) << c.pszName;
      EXPECT_EQ(Line(info.sOut, "samples"), "samples=" + std::to_string(nRead)) << c.pszName << " cut " << bCut;
    }
  }
}
