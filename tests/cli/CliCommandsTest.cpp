/*
 * Checks the create, envelope and info subcommands and the help texts. For create and envelope the
 * expected bytes come from calling the program's own classes in the test process, saving their
 * result and comparing the two files. For info the expected text is written out, and the input
 * files are built byte by byte with wavetest. The random generator of the test process is shared
 * state, so it has to be seeded just before a comparison that uses noise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block/Block.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "signal/WaveSignal.h"
#include "source/CreateCommand.h"
#include "source/RandomSource.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"

using namespace clitest;

namespace {

// The "&Create" command in-process, the dialog's texts read as the Model dialog reads them.
std::string WindowCreate(const TempFolder& folder, const std::string& sDuration, const std::string& sFreq,
                         const std::string& sBand) {
  // Fill is told to continue the random sequence, so a caller that expects given noise must seed
  // RandomSource first. The same window.wav is overwritten on each call, which is harmless because
  // its bytes are returned as a string.
  WaveSignal signal(nullptr);
  const double dDuration = FieldValue(sDuration), dFreq = FieldValue(sFreq), dBand = FieldValue(sBand);
  EXPECT_EQ(CreateCommand::Fill(signal, dDuration, dFreq, dBand, nullptr, GeneratorSeeding::ContinueSequence),
            GeneratorResult::Ok);
  const std::string sPath = folder / "window.wav";
  EXPECT_TRUE(signal.Save(sPath.c_str()));
  return Text(sPath);
}

void WriteText(const std::string& sFile, const std::string& sBytes) {
  WriteBytes(sFile, std::vector<std::uint8_t>(sBytes.begin(), sBytes.end()));
}

}  // namespace

TEST(CliCreate, GivesTheWindowsSoundAndRepeatsWithASeed) {
  TempFolder folder;
  // A sine draws nothing: 0.1 s is the single-precision 0.1, so 4410 samples.
  CliResult r = RunCli({"create", "-o", folder / "sine.wav", "--duration", "0.1", "--band", "0"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(r.sErr, "");
  const std::string sSine = Text(folder / "sine.wav");
  // A 44-byte header and 4410 samples of two bytes give 8864 bytes.
  EXPECT_EQ(sSine.size(), 44u + 2 * 4410);
  // The command was given no --freq, so this equality also fixes its default at 1000.
  EXPECT_TRUE(sSine == WindowCreate(folder, "0.1", "1000", "0"));

  // Band-pass noise after one seeding; the same seed, the same bytes, also on standard output.
  r = RunCli({"create", "-o", folder / "noise.wav", "--duration", "0.25", "--freq", "2000", "--band", "300",
              "--seed", "11"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  // The command ran with its own --seed; this puts the generator of the test process at the same
  // starting point. Drawing anything between here and WindowCreate would shift the noise and break
  // the equality.
  RandomSource::Seed(11);
  EXPECT_TRUE(Text(folder / "noise.wav") == WindowCreate(folder, "0.25", "2000", "300"));
  r = RunCli({"create", "-o", "-", "--duration", "0.25", "--freq", "2000", "--band", "300", "--seed", "11"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_TRUE(r.sOut == Text(folder / "noise.wav"));
  r = RunCli({"create", "-o", "-", "--duration", "0.25", "--freq", "2000", "--band", "300", "--seed", "12"});
  EXPECT_TRUE(r.sOut != Text(folder / "noise.wav"));

  // The window's defaults: 10 s of band-pass noise at 44100 Hz.
  r = RunCli({"create", "-o", folder / "default.wav"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  r = RunCli({"info", folder / "default.wav"});
  EXPECT_EQ(r.sOut, "samples=441000\nrate=44100\nseconds=10\nchannels=1\nbits=16\nformat=wav\nsubtype=pcm16\n");
}

TEST(CliEnvelope, WritesTheTestPatternAndImportedFiles) {
  TempFolder folder;
  CliResult r = RunCli({"envelope", "--test", "-o", folder / "test.env"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  SeamlessCo test(369, 0.5);
  SetTestPattern(test);
  ASSERT_TRUE(test.Save((folder / "expected.env").c_str()));
  EXPECT_TRUE(Text(folder / "test.env") == Text(folder / "expected.env"));
  // The 369 points and one closing value make 370 doubles, so 32 + 2960 = 2992 bytes.
  EXPECT_EQ(Text(folder / "test.env").size(), 32u + 8 * 370);

  // A length other than 369 and values from -3 to 21 make sure that the import has real fitting to
  // do.
  Block thousand(1000);
  for (int i = 0; i < 1000; ++i) thousand[i] = (i % 97) * 0.25 - 3;
  ASSERT_TRUE(thousand.Save((folder / "thousand.env").c_str()));
  r = RunCli({"envelope", "--from", folder / "thousand.env", "-o", folder / "from.env"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  SeamlessCo imported(369, 0.5);
  ASSERT_TRUE(imported.Import((folder / "thousand.env").c_str()));
  ASSERT_TRUE(imported.Save((folder / "expected.env").c_str()));
  EXPECT_TRUE(Text(folder / "from.env") == Text(folder / "expected.env"));
}

// info reports what the reader keeps: one channel's samples, and only the frames the file holds.
TEST(CliInfo, ReportsWhatTheReaderTakes) {
  TempFolder folder;
  struct Case {
    const char* pszName;
    std::string sBytes;
    const char* pszExpected;
  };
  std::string sTruncated = wavetest::Wave(1, 1, 22050, 16, std::string(1000, '\x01'));
  // Offset 40 is the length field of the data chunk in a 44-byte header. Four bytes replace four,
  // so the rest of the file keeps its place.
  sTruncated.replace(40, 4, wavetest::Le32(2000));  // the data chunk claims twice what follows
  // Samples are counted per channel: 2000 bytes of two-channel 8-bit sound are 1000 frames, and
  // 1000 / 8000 is 0.125 s. The truncated file holds 1000 bytes, so 500 samples and not the
  // claimed 1000, and 500 / 22050 rounds to 0.022676 s.
  const Case cases[] = {
      {"stereo8.wav", wavetest::Wave(1, 2, 8000, 8, std::string(2000, '\x80')),
       "samples=1000\nrate=8000\nseconds=0.125\nchannels=2\nbits=8\nformat=wav\nsubtype=pcm8\n"},
      {"short.wav", sTruncated,
       "samples=500\nrate=22050\nseconds=0.022676\nchannels=1\nbits=16\nformat=wav\nsubtype=pcm16\n"},
  };
  for (const Case& c : cases) {
    const std::string sPath = folder / c.pszName;
    WriteText(sPath, c.sBytes);
    const CliResult r = RunCli({"info", sPath});
    EXPECT_EQ(r.iStatus, 0) << c.pszName << r.sErr;
    EXPECT_EQ(r.sOut, c.pszExpected) << c.pszName;
    const CliResult piped = RunCli({"info", "-"}, sPath);
    EXPECT_EQ(piped.sOut, c.pszExpected) << c.pszName;
  }
}

TEST(Cli, HelpOfEachSubcommand) {
  for (const char* pszSubcommand : {"create", "rhythm", "envelope", "info"}) {
    const CliResult r = RunCli({pszSubcommand, "--help"});
    EXPECT_EQ(r.iStatus, 0) << pszSubcommand;
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(r.sOut.rfind(std::string("usage: tamborel-cli ") + pszSubcommand, 0), 0u) << r.sOut;
    EXPECT_EQ(r.sErr, "");
  }
  const CliResult r = RunCli({"--help"});
  EXPECT_EQ(r.iStatus, 0);
  EXPECT_NE(r.sOut.find("rhythm"), std::string::npos);
}
