#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "signal/WaveSignal.h"
#include "source/RandomSource.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/support/ScriptedChannelChoice.h"

using namespace clitest;

namespace {

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// With both deviations 0 (and a sine modulator for the Frequency kinds) the pass draws nothing that
// matters: the program's bytes must be the window's, kind by kind, and so must the envelope it saves.
TEST(CliRhythm, EachKindGivesTheWindowsBytes) {
  struct Case {
    int iKind;
    const char* pszKindWord;  // the names in several letter cases, and an index
    bool bTestEnvelope;       // else an imported ten-value file
  };
  const Case cases[] = {{0, "amplitude", true},  {1, "Detonation", false}, {2, "2", true},
                        {3, "DISTORTION", true}, {4, "Frequency", true},   {5, "amp+freq", false}};
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 30000);
  Block ten(10);
  for (int i = 0; i < 10; ++i) ten[i] = (i * 7) % 10 - 3.5;
  const std::string sTen = folder / "ten.env";
  ASSERT_TRUE(ten.Save(sTen.c_str()));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszKindWord);
    Fields f;
    f.sPeriod = "0.05";
    f.sMaxDelay = "2.5";
    f.sTimeDev = "0";
    f.sMagnDev = "0";
    f.sModFreq = "441";
    f.sModBand = "0";
    f.iKind = c.iKind;
    SeamlessCo envelope(369, 0.5);
    if (c.bTestEnvelope)
      SetTestPattern(envelope);
    else
      ASSERT_TRUE(envelope.Import(sTen.c_str()));
    WindowRhythm(sSource, f, envelope, 1, folder / "window.wav", folder / "window.env");

    const CliResult r = RunCli(Concat({"rhythm", sSource, "-o", folder / "cli.wav", "--save-envelope",
                                       folder / "cli.env", c.bTestEnvelope ? "--test-envelope" : "--envelope"},
                                      Concat(c.bTestEnvelope ? std::vector<std::string>{} : std::vector{sTen},
                                             Options(f, c.pszKindWord))));
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    EXPECT_EQ(r.sErr, "");
    EXPECT_EQ(r.sOut, "");
    EXPECT_TRUE(Text(folder / "cli.wav") == Text(folder / "window.wav"));
    EXPECT_TRUE(Text(folder / "cli.env") == Text(folder / "window.env"));
    EXPECT_TRUE(Text(folder / "cli.wav") != Text(sSource));
  }
}

// The process is seeded once: --passes K continues one sequence over the passes, exactly as K presses
// after one seeding; the same --seed gives the same bytes, another seed others, no seed fresh ones.
TEST(CliRhythm, SeedIsRepeatableAndPassesContinueTheSequence) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 20000);
  Fields f;
  f.sPeriod = "0.02";
  f.iKind = 5;  // Amp+Freq: the modulator is noise, so its generation draws too
  const auto run = [&](const std::string& sSeed, const std::string& sOut) {
    const CliResult r = RunCli(Concat({"rhythm", sSource, "-o", folder / sOut, "--seed", sSeed, "--passes", "3"},
                                      Options(f, "Amp+Freq")));
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
    return Text(folder / sOut);
  };
  const std::string sFirst = run("42", "a.wav");
  EXPECT_TRUE(run("42", "b.wav") == sFirst);
  EXPECT_TRUE(run("43", "c.wav") != sFirst);

  // Without --seed each process draws afresh, even two started within the same second.
  std::string sUnseeded[2];
  for (std::string& s : sUnseeded) {
    const CliResult r = RunCli(Concat({"rhythm", sSource, "-o", folder / "u.wav", "--passes", "3"},
                                      Options(f, "Amp+Freq")));
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    s = Text(folder / "u.wav");
  }
  EXPECT_TRUE(sUnseeded[0] != sUnseeded[1]);

  RandomSource::Seed(42);
  SeamlessCo envelope(369, 0.5);
  WindowRhythm(sSource, f, envelope, 3, folder / "window.wav", folder / "window.env");
  EXPECT_TRUE(sFirst == Text(folder / "window.wav"));
}

TEST(CliRhythm, ThreadCountDoesNotChangeTheBytes) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 40000);  // many slices of the threaded pass
  for (const char* pszKind : {"Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"}) {
    SCOPED_TRACE(pszKind);
    std::string sBytes[2];
    int i = 0;
    for (const char* pszThreads : {"1", "4"}) {
      const std::string sOut = folder / (std::string("t") + pszThreads + ".wav");
      const CliResult r = RunCli({"rhythm", sSource, "-o", sOut, "--period", "0.03", "--kind", pszKind, "--seed",
                                  "7", "--threads", pszThreads});
      ASSERT_EQ(r.iStatus, 0) << r.sErr;
      sBytes[i++] = Text(sOut);
    }
    EXPECT_TRUE(sBytes[0] == sBytes[1]);
  }
}

// "-" reads standard input and writes standard output; the bytes are those of the file paths.
TEST(CliRhythm, StandardInputAndOutput) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 5000);
  const std::vector<std::string> options = {"--period", "0.01", "--seed", "3"};
  const CliResult viaFiles = RunCli(Concat({"rhythm", sSource, "-o", folder / "out.wav"}, options));
  ASSERT_EQ(viaFiles.iStatus, 0) << viaFiles.sErr;
  const CliResult viaPipes = RunCli(Concat({"rhythm", "-", "-o", "-"}, options), sSource);
  ASSERT_EQ(viaPipes.iStatus, 0) << viaPipes.sErr;
  EXPECT_EQ(viaPipes.sErr, "");
  EXPECT_TRUE(viaPipes.sOut == Text(folder / "out.wav"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.wav", "source.wav"}));

  // Nothing usable on standard input: the reader's message names it as the user knows it.
  const CliResult empty = RunCli({"rhythm", "-", "-o", folder / "none.wav"});
  EXPECT_EQ(empty.iStatus, 1);
  EXPECT_EQ(empty.sErr, "Error: Can not load standard input: format not recognised\n");
}

TEST(CliRhythm, ChannelOptionAnswersTheChannelQuestion) {
  TempFolder folder;
  std::string sFrames;
  for (int i = 0; i < 3000; ++i)
    sFrames += wavetest::Samples16({(i * 37) % 3001 - 1500, ((i * 11) % 200 - 100) * (i % 3 == 0 ? 90 : 10)});
  const std::string sStereo = folder / "stereo.wav";
  WriteBytes(sStereo, [&] {
    const std::string s = wavetest::Wave(1, 2, 44100, 16, sFrames);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }());
  Fields f;
  f.sPeriod = "0.01";
  f.sTimeDev = "0";
  f.sMagnDev = "0";
  f.iKind = 0;
  std::string sResults[2];
  for (int iChannel : {0, 1}) {
    ScriptedChannelChoice choice;
    choice.Answer(iChannel ? ScriptedChannelChoice::Right : ScriptedChannelChoice::Left);
    SeamlessCo envelope(369, 0.5);
    WindowRhythm(sStereo, f, envelope, 1, folder / "window.wav", folder / "window.env");
    const CliResult r = RunCli(Concat({"rhythm", sStereo, "-o", folder / "cli.wav", "--channel",
                                       iChannel ? "right" : "left"},
                                      Options(f, "0")));
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    sResults[iChannel] = Text(folder / "cli.wav");
    EXPECT_TRUE(sResults[iChannel] == Text(folder / "window.wav")) << iChannel;
  }
  EXPECT_TRUE(sResults[0] != sResults[1]);
}

// A silent sound gives an all-zero result: the sound is written as it was, and stderr says so.
TEST(CliRhythm, AllZeroResultKeepsTheSoundAndSaysSo) {
  TempFolder folder;
  WaveSignal silent(nullptr);
  silent.SetLength(4000);
  silent.SetMonoFormat(44100);
  const std::string sSource = folder / "silent.wav";
  ASSERT_TRUE(silent.Save(sSource.c_str()));
  const CliResult r = RunCli({"rhythm", sSource, "-o", folder / "out.wav", "--period", "0.01", "--passes", "2"});
  EXPECT_EQ(r.iStatus, 0);
  EXPECT_EQ(r.sErr,
            "Pass 1: the result is all zeros; the sound is left as it was.\n"
            "Pass 2: the result is all zeros; the sound is left as it was.\n");
  EXPECT_TRUE(Text(folder / "out.wav") == Text(sSource));
}

// -q and --quiet drop the notes and warnings (a silent pass, Opus's resampling), not the result nor the
// errors.
TEST(CliRhythm, QuietRunsSayOnlyTheirErrors) {
  TempFolder folder;
  WaveSignal silent(nullptr);
  silent.SetLength(4000);
  silent.SetMonoFormat(44100);
  const std::string sSilent = folder / "silent.wav";
  ASSERT_TRUE(silent.Save(sSilent.c_str()));
  const std::string sSound = WriteSource(folder, "sound.wav", 20000);
  for (const char* pszQuiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(pszQuiet);
    CliResult r = RunCli({"rhythm", sSilent, "-o", folder / "out.wav", "--period", "0.01", "--passes", "2", pszQuiet});
    EXPECT_EQ(r.iStatus, 0);
    EXPECT_EQ(r.sErr, "");
    EXPECT_TRUE(Text(folder / "out.wav") == Text(sSilent));
    r = RunCli({"rhythm", sSound, "-o", folder / "out.opus", "--seed", "2", pszQuiet});
    EXPECT_EQ(r.iStatus, 0);
    EXPECT_EQ(r.sErr, "");
    const std::string sQuiet = Text(folder / "out.opus");
    r = RunCli({"rhythm", sSound, "-o", folder / "out.opus", "--seed", "2"});
    EXPECT_EQ(r.sErr, "Note: Opus takes 8, 12, 16, 24 or 48 kHz; the result is resampled from 44100 Hz to 48000 Hz\n");
    EXPECT_TRUE(Text(folder / "out.opus") == sQuiet);
    r = RunCli({"rhythm", folder / "missing.wav", "-o", folder / "out.wav", pszQuiet});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_NE(r.sErr.find("Error: Can not load"), std::string::npos) << r.sErr;
  }
}
