#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/soundfile/AiffBytes.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/PlainAllocator.h"

using namespace clitest;

namespace {

void Put(const std::string& sFile, const std::string& sBytes) {
  WriteBytes(sFile, std::vector<std::uint8_t>(sBytes.begin(), sBytes.end()));
}

}  // namespace

// "Can not load X" and "Can not create X" keep their words and add the cause the system gave.
TEST(CliFailures, FileFailuresSayWhy) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sMissing = folder / "missing.wav", sText = folder / "text.wav", sEmpty = folder / "empty.wav";
  Put(sText, "just some words, no RIFF");
  Put(sEmpty, wavetest::Wave(1, 1, 44100, 16, ""));
  const std::string sClaimed = folder / "claimed.wav", sRate = folder / "rate.aiff";
  Put(sClaimed, wavetest::Riff(wavetest::Chunk("fmt ", wavetest::FormatFields(1, 1, 44100, 16)) + "data" +
                               wavetest::Le32(2000)));
  Put(sRate, aifftest::Aiff(aifftest::Extended(0)));
  const std::string sLong = folder / std::string(256, 'a');
  struct Case {
    std::vector<std::string> words;
    std::string sErr;
  };
  const Case cases[] = {
      {{"rhythm", sMissing, "-o", folder / "o.wav"}, "Can not load " + sMissing + ": No such file or directory"},
      {{"info", folder.Path().string()}, "Can not load " + folder.Path().string() + ": not a regular file"},
      {{"rhythm", "/dev/zero", "-o", folder / "o.wav"}, "Can not load /dev/zero: not a regular file"},
      {{"info", sText}, "Can not load " + sText + ": format not recognised"},
      {{"rhythm", sEmpty, "-o", folder / "o.wav"}, "Can not load " + sEmpty + ": no sound data"},
      {{"rhythm", sClaimed, "-o", folder / "o.wav"}, "Can not load " + sClaimed + ": no sound data"},
      {{"info", sClaimed}, "Can not load " + sClaimed + ": no sound data"},
      {{"rhythm", sRate, "-o", folder / "o.wav"},
       "Can not load " + sRate + ": its rate is not 1 to 1000000 samples per second"},
      {{"info", sRate}, "Can not load " + sRate + ": its rate is not 1 to 1000000 samples per second"},
      {{"rhythm", "-", "-o", folder / "o.wav"}, "Can not load standard input: format not recognised"},
      {{"rhythm", sSource, "-o", folder / "nowhere/o.wav"},
       "Can not create " + (folder / "nowhere/o.wav") + ": No such file or directory"},
      {{"create", "-o", sLong, "--duration", "0.1"}, "Can not create " + sLong + ": File name too long"},
      {{"create", "-o", "/dev/full", "--duration", "0.1"}, "Can not create /dev/full: No space left on device"},
      {{"envelope", "--test", "-o", folder.Path().string()},
       "Can not create " + folder.Path().string() + ": Is a directory"},
      {{"envelope", "--test", "-o", "/dev/full"}, "Can not create /dev/full: No space left on device"},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--preset", sMissing},
       "Can not load " + sMissing + ": No such file or directory"},
      {{"rhythm", sSource, "-o", "/dev/full", "--bits", "24"}, "Can not create /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[1]);
    const CliResult r = RunCli(c.words);
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: " + c.sErr + "\n");
  }
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"claimed.wav", "empty.wav", "rate.aiff", "source.wav", "text.wav"}));

  const CliResult full = RunCli({"create", "-o", "-", "--duration", "0.1"}, "", [] {
    const int iFull = open("/dev/full", O_WRONLY);
    return iFull >= 0 && dup2(iFull, STDOUT_FILENO) >= 0;
  });
  EXPECT_EQ(full.iStatus, 1);
  EXPECT_EQ(full.sErr, "Error: Can not create standard output: No space left on device\n");
}

// A run's files are made in full before any of them replaces its target: when one of them (the sound, the
// envelope, the preset) cannot be made, its message names it with the cause, and every old file keeps its
// bytes; standard output gets nothing. Nothing else is left in the folder.
TEST(CliFailures, AFileThatCannotBeMadeReplacesNone) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sOut = folder / "out.wav", sEnvelope = folder / "e.env", sPreset = folder / "p.json";
  const std::string sNowhere = folder / "nowhere";
  struct Case {
    std::string sOut, sEnvelope, sPreset;
    std::string sFailing;
  };
  const Case cases[] = {
      {sOut, "", sNowhere + "/p.json", sNowhere + "/p.json"},
      {sOut, sNowhere + "/e.env", "", sNowhere + "/e.env"},
      {sOut, sEnvelope, sNowhere + "/p.json", sNowhere + "/p.json"},
      {sOut, sNowhere + "/e.env", sPreset, sNowhere + "/e.env"},
      {sNowhere + "/o.wav", sEnvelope, sPreset, sNowhere + "/o.wav"},
      {"-", sEnvelope, sNowhere + "/p.json", sNowhere + "/p.json"},
      {"-", sNowhere + "/e.env", sPreset, sNowhere + "/e.env"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sOut + " " + c.sEnvelope + " " + c.sPreset);
    for (const std::string& s : {sOut, sEnvelope, sPreset}) Put(s, "old");
    const std::vector<std::string> before = folder.Names();
    std::vector<std::string> words = {"rhythm", sSource, "-o", c.sOut, "--seed", "1"};
    if (!c.sEnvelope.empty()) words.insert(words.end(), {"--save-envelope", c.sEnvelope});
    if (!c.sPreset.empty()) words.insert(words.end(), {"--write-preset", c.sPreset});
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: Can not create " + c.sFailing + ": No such file or directory\n");
    EXPECT_EQ(r.sOut, "");
    for (const std::string& s : {sOut, sEnvelope, sPreset}) EXPECT_EQ(Text(s), "old") << s;
    EXPECT_EQ(folder.Names(), before);
  }
  // With every file in reach, all three are replaced.
  const CliResult r =
      RunCli({"rhythm", sSource, "-o", sOut, "--seed", "1", "--save-envelope", sEnvelope, "--write-preset", sPreset});
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(Text(sOut).size(), 44u + 2 * 3000);
  EXPECT_EQ(Text(sEnvelope).size(), 32u + 8u * 370u);
  EXPECT_EQ(Text(sPreset).rfind("{\n  \"tamborel_preset\": 1,", 0), 0u);
}

// Inputs that are not regular files are refused at once, the file named: a FIFO no one writes to held
// the open, or the read, forever. A block file may still come through a pipe (see the block tests).
TEST(CliFailures, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sFifo = folder / "fifo";
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  const std::string sLoad = "Error: Can not load " + sFifo + ": not a regular file\n";
  const std::string sImport =
      "Error: Can not import " + sFifo + " (no block file, or its values are flat or not finite)\n";
  struct Case {
    std::vector<std::string> words;
    std::string sErr;
  };
  const Case cases[] = {
      {{"info", sFifo}, sLoad},
      {{"rhythm", sFifo, "-o", folder / "o.wav"}, sLoad},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--envelope", sFifo}, sImport},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--preset", sFifo}, sLoad},
      {{"envelope", "-o", folder / "e.env", "--from", sFifo}, sImport},
      {{"envelope", "-o", folder / "e.env", "--from-sound", sFifo, "--period", "0.05"}, sLoad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[c.words.size() - 2]);
    const CliResult r = RunCli(c.words, "", [] {
      alarm(30);  // a hang ends the program, and shows as no exit status
      return true;
    });
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, c.sErr);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fifo", "source.wav"}));
}

// Permissions, as an ordinary user also when the suite runs as root.
TEST(CliFailures, PermissionFailuresSayWhy) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sLocked = folder / "locked.wav", sReadOnly = folder / "read-only.wav";
  Put(sLocked, Text(sSource));
  Put(sReadOnly, "keep");
  for (const std::string& s : {folder.Path().string(), sSource, sLocked, sReadOnly})
    ASSERT_TRUE(unprivileged::GiveToUser(s));
  ASSERT_EQ(chmod(sLocked.c_str(), 0), 0);
  ASSERT_EQ(chmod(sReadOnly.c_str(), 0444), 0);
  // The user runs a copy in the test's folder: the build's may stand where only we may go.
  TempFolder bin;
  ASSERT_TRUE(unprivileged::GiveToUser(bin.Path()));
  const std::string sCli = unprivileged::CopyForUser(TAMBOREL_CLI_PATH, bin.Path());
  ASSERT_NE(sCli, "");
  if (const std::string sWhy = unprivileged::WhyUnreachable(sCli); !sWhy.empty()) GTEST_SKIP() << sWhy;
  const CliResult load = RunCli({"rhythm", sLocked, "-o", folder / "o.wav"}, "", unprivileged::BecomeUser, sCli);
  EXPECT_EQ(load.iStatus, 1);
  EXPECT_EQ(load.sErr, "Error: Can not load " + sLocked + ": Permission denied\n");
  const CliResult create = RunCli({"rhythm", sSource, "-o", sReadOnly}, "", unprivileged::BecomeUser, sCli);
  EXPECT_EQ(create.iStatus, 1);
  EXPECT_EQ(create.sErr, "Error: Can not create " + sReadOnly + ": Permission denied\n");
  EXPECT_EQ(Text(sReadOnly), "keep");

  // A read-only folder: no new file of any kind can be made there.
  const std::string sLockedFolder = folder / "locked-folder";
  ASSERT_TRUE(std::filesystem::create_directory(sLockedFolder));
  ASSERT_TRUE(unprivileged::GiveToUser(sLockedFolder));
  ASSERT_EQ(chmod(sLockedFolder.c_str(), 0555), 0);
  const std::string sIn = sLockedFolder + "/", sNew = folder / "new.wav";
  const std::vector<std::vector<std::string>> intoLockedFolder = {
      {"rhythm", sSource, "-o", sIn + "o.wav"},
      {"rhythm", sSource, "-o", sIn + "o.flac"},
      {"envelope", "--test", "-o", sIn + "o.env"},
      {"rhythm", sSource, "-o", sNew, "--write-preset", sIn + "o.json"},
      {"rhythm", sSource, "-o", sNew, "--save-envelope", sIn + "o.env"},
  };
  for (const std::vector<std::string>& words : intoLockedFolder) {
    SCOPED_TRACE(words.back());
    const CliResult r = RunCli(words, "", unprivileged::BecomeUser, sCli);
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: Can not create " + words.back() + ": Permission denied\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(sLockedFolder));
  chmod(sLockedFolder.c_str(), 0755);
}

// The sound and the envelope named as one file, however spelt, are refused before anything is written;
// with the input also that file, the user's sound stays.
TEST(CliFailures, SoundAndEnvelopeToOneFileAreRefused) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sX = folder / "x.wav";
  std::filesystem::create_directory(folder.Path() / "sub");
  std::filesystem::create_symlink("x.wav", folder.Path() / "link.wav");
  struct Case {
    bool bExists;
    std::string sIn, sOut, sEnvelope;
  };
  const Case cases[] = {
      {false, sSource, sX, sX},
      {false, sSource, sX, folder.Path().string() + "/./x.wav"},
      {false, sSource, sX, folder / "sub/../x.wav"},
      {false, sSource, folder / "link.wav", sX},  // a dangling link names the file it would make
      {true, sSource, sX, folder / "link.wav"},
      {true, sSource, folder / "hard.wav", sX},
      {true, sX, sX, sX},
      {false, sSource, "x.wav", "./x.wav"},  // relative names, run in the folder
      {false, sSource, "sub/../x.wav", "x.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sOut + " and " + c.sEnvelope);
    std::filesystem::remove(sX);
    std::filesystem::remove(folder.Path() / "hard.wav");
    if (c.bExists) {
      std::filesystem::copy_file(sSource, sX);
      std::filesystem::create_hard_link(sX, folder.Path() / "hard.wav");
    }
    const std::vector<std::string> before = folder.Names();
    const CliResult r = RunCli({"rhythm", c.sIn, "-o", c.sOut, "--save-envelope", c.sEnvelope}, "",
                               [&folder] { return chdir(folder.Path().c_str()) == 0; });
    EXPECT_EQ(r.iStatus, 2);
    EXPECT_EQ(r.sErr.rfind("tamborel-cli rhythm: the sound and the envelope cannot go to the same file\n", 0), 0u)
        << r.sErr;
    EXPECT_EQ(folder.Names(), before);
    if (c.bExists) {
      EXPECT_TRUE(Text(sX) == Text(sSource));
    }
  }
  // Two files: both written.
  const CliResult r = RunCli({"rhythm", sSource, "-o", sX, "--save-envelope", folder / "x.env"});
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(Text(folder / "x.env").size(), 32u + 8u * 370u);
}

// Magnitudes beyond range make every output NaN or infinite: that is said, and nothing is written.
TEST(CliFailures, NonFiniteResultIsAnErrorAndWritesNothing) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  // A seed of its own: a few draws send every period's magnitude so far down that the result is all zeros.
  const CliResult r = RunCli({"rhythm", sSource, "-o", folder / "out.wav", "--period", "0.01", "--magn-dev", "1e30",
                              "--seed", "1", "--save-envelope", folder / "out.env"});
  EXPECT_EQ(r.iStatus, 1);
  EXPECT_EQ(r.sErr, "Error: the result is not finite (NaN or infinity); nothing was written.\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"source.wav"});
}

// A constant sound (or one sample) leaves only the rounding residue of the mean's removal: silent, like an
// all-zero result, and the sound is written as it was.
TEST(CliFailures, ConstantInputIsSilent) {
  TempFolder folder;
  const std::vector<std::vector<int>> inputs = {{1234}, std::vector<int>(1000, 500)};
  for (const std::vector<int>& values : inputs) {
    SCOPED_TRACE(values.size());
    const std::string sIn = folder / "in.wav";
    std::string sData;
    for (int v : values) sData += wavetest::Le16(static_cast<unsigned>(v));
    Put(sIn, wavetest::Wave(1, 1, 44100, 16, sData));
    const CliResult r = RunCli({"rhythm", sIn, "-o", folder / "out.wav", "--kind", "Amplitude"});
    EXPECT_EQ(r.iStatus, 0);
    EXPECT_EQ(r.sErr, "Pass 1: the result is all zeros; the sound is left as it was.\n");
    EXPECT_TRUE(Text(folder / "out.wav") == Text(sIn));
  }
}

namespace {

// A two-channel 24-bit WAV at 44100 Hz of n frames (libsndfile reads it, not the WAV reader): a pattern
// with zero crossings in both channels.
std::string Stereo24Wave(int n) {
  std::string sData;
  sData.reserve(6 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int ch = 0; ch < 2; ++ch) {
      const auto v = static_cast<std::uint32_t>(static_cast<int>(((i + ch * 911) * 7919LL) % 2000001) - 1000000);
      sData += {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF)};
    }
  return wavetest::Wave(1, 2, 44100, 24, sData);
}

}  // namespace

// A run that streams keeps its values in a temporary file in TMPDIR: one that cannot be made, or filled,
// is said with its cause, status 1, and the output already there stays as it was.
TEST(CliFailures, TemporaryFileFailuresSayWhy) {
  TempFolder folder;
  const std::string sIn = folder / "in.wav", sOut = folder / "out.wav";
  Put(sIn, Stereo24Wave(20000));
  Put(sOut, "kept");
  const auto tmpdir = [](std::string sFolder, rlim_t nFileSize) {
    return [=] {
      const struct rlimit fsize = {nFileSize, nFileSize};
      return setenv("TMPDIR", sFolder.c_str(), 1) == 0 && signal(SIGXFSZ, SIG_IGN) != SIG_ERR &&
             setrlimit(RLIMIT_FSIZE, &fsize) == 0;
    };
  };
  struct Case {
    std::string sTmp;
    rlim_t nFileSize;
    std::string sErr;
  };
  const Case cases[] = {
      {folder / "missing", RLIM_INFINITY,
       "Error: Can not create a temporary file in " + (folder / "missing") + ": No such file or directory\n"},
      {sIn, RLIM_INFINITY, "Error: Can not create a temporary file in " + sIn + ": Not a directory\n"},
      {folder.Path().string(), 4096,
       "Error: Can not use the temporary file in " + folder.Path().string() + ": File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sTmp);
    const CliResult r = RunCli({"rhythm", sIn, "-o", sOut, "--seed", "1"}, "", tmpdir(c.sTmp, c.nFileSize));
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, c.sErr);
    EXPECT_EQ(Text(sOut), "kept");
  }
  // With threads a long block is spooled in parts side by side, a MiB of values to each file in turn: a
  // part that cannot write says the same, though what follows it would fit.
  const std::string sLong = folder / "long.wav";
  Put(sLong, Stereo24Wave(300000));
  const CliResult rParts = RunCli({"rhythm", sLong, "-o", sOut, "--seed", "1", "--threads", "8"}, "",
                                  tmpdir(folder.Path().string(), 512 << 10));
  EXPECT_EQ(rParts.iStatus, 1);
  EXPECT_EQ(rParts.sErr, "Error: Can not use the temporary file in " + folder.Path().string() + ": File too large\n");
  EXPECT_EQ(Text(sOut), "kept");
  std::filesystem::remove(sLong);
  const CliResult r =
      RunCli({"rhythm", sIn, "-o", sOut, "--seed", "1"}, "", tmpdir(folder.Path().string(), RLIM_INFINITY));
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "out.wav"}));  // no temporary file left
}

#ifdef TAMBOREL_PLAIN_ALLOCATOR  // a sanitizer's allocator cannot run out of memory gracefully

namespace {

// A mono 16-bit file at 44100 Hz of n samples, value i * 7919 mod 20001 - 10000.
std::string PatternWave(int n) {
  std::string sData(2 * static_cast<std::size_t>(n), '\0');
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint16_t>(static_cast<int>((i * 7919LL) % 20001) - 10000);
    sData[2 * i] = static_cast<char>(v & 0xFF);
    sData[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return wavetest::Wave(1, 1, 44100, 16, sData);
}

}  // namespace

// An address-space limit (ulimit -v) too small for a sound the run holds whole (a groove's loop), at the
// default threads: the message and status 1, nothing written; the same run without the loop streams within
// it. One that leaves room for the sound but for a few threads' stacks (each as
// large as the stack limit) only: the pass runs with the threads it could start, to the same bytes.
TEST(CliFailures, OutOfMemoryIsReportedAndMissingThreadsAreDoneWithout) {
  TempFolder folder;
  const std::string sTen = folder / "ten-minutes.wav", sMinute = folder / "minute.wav";
  Put(sTen, PatternWave(600 * 44100));
  Put(sMinute, PatternWave(60 * 44100));
  const auto limits = [](rlim_t nAddressMb, rlim_t nStackMb) {
    return [=] {
      const struct rlimit as = {nAddressMb << 20, nAddressMb << 20}, stack = {nStackMb << 20, nStackMb << 20};
      return setrlimit(RLIMIT_STACK, &stack) == 0 && setrlimit(RLIMIT_AS, &as) == 0;
    };
  };
  const CliResult r =
      RunCli({"rhythm", sTen, "-o", folder / "out.wav", "--seed", "1", "--groove", sTen}, "", limits(150, 8));
  EXPECT_EQ(r.iStatus, 1);
  EXPECT_EQ(r.sErr, "Error: not enough memory for the rhythm command; nothing was written.\n");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"minute.wav", "ten-minutes.wav"}));
  const CliResult streamed = RunCli({"rhythm", sTen, "-o", folder / "ten.wav", "--seed", "1"}, "", limits(150, 8));
  EXPECT_EQ(streamed.iStatus, 0) << streamed.sErr;

  const CliResult reference = RunCli({"rhythm", sMinute, "-o", folder / "one.wav", "--seed", "1", "--threads", "1"});
  ASSERT_EQ(reference.iStatus, 0) << reference.sErr;
  for (const rlim_t nAddressMb : {80, 120, 160})
    for (const char* pszThreads : {"15", ""}) {
      SCOPED_TRACE(testing::Message() << nAddressMb << " MB, threads " << pszThreads);
      std::vector<std::string> words = {"rhythm", sMinute, "-o", folder / "out.wav", "--seed", "1"};
      if (*pszThreads) words.insert(words.end(), {"--threads", pszThreads});
      const CliResult limited = RunCli(words, "", limits(nAddressMb, 32));
      EXPECT_EQ(limited.iStatus, 0) << limited.sErr;
      EXPECT_TRUE(Text(folder / "out.wav") == Text(folder / "one.wav"));
    }
}

// A Frequency kind's one-period modulator (ten minutes of doubles, 212 MB) that an address-space limit
// leaves no room for: the out-of-memory message and status 1, nothing written, for both readers' routes.
TEST(CliFailures, AModulatorTooLargeForTheMemoryIsReported) {
  TempFolder folder;
  const std::string sIn = folder / "second.wav";
  Put(sIn, PatternWave(44100));
  const auto limit = [] {
    const struct rlimit as = {150u << 20, 150u << 20}, stack = {8u << 20, 8u << 20};
    return setrlimit(RLIMIT_STACK, &stack) == 0 && setrlimit(RLIMIT_AS, &as) == 0;
  };
  for (const char* pszOutput : {"out.wav", "out.flac"}) {
    SCOPED_TRACE(pszOutput);
    const CliResult r = RunCli(
        {"rhythm", sIn, "-o", folder / pszOutput, "--seed", "1", "--kind", "Frequency", "--period", "600"}, "",
        limit);
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: not enough memory for the rhythm command; nothing was written.\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"second.wav"}));
  }
}

// A file libsndfile reads streams through in bounded memory: five minutes of stereo 24-bit (the whole
// sound as doubles alone would take 200 MB) run under an address-space limit of 120 MB.
TEST(CliFailures, AStreamedRunNeedsNoRoomForTheWholeSound) {
  TempFolder folder;
  const std::string sIn = folder / "five-minutes.wav";
  Put(sIn, Stereo24Wave(300 * 44100));
  const auto limit = [] {
    const struct rlimit as = {120u << 20, 120u << 20}, stack = {8u << 20, 8u << 20};
    return setrlimit(RLIMIT_STACK, &stack) == 0 && setrlimit(RLIMIT_AS, &as) == 0;
  };
  for (const char* pszKind : {"Amp+Det", "Frequency"}) {
    SCOPED_TRACE(pszKind);
    const CliResult r = RunCli({"rhythm", sIn, "-o", folder / "out.flac", "--seed", "1", "--threads", "2", "--kind",
                                pszKind, "--dither"},
                               "", limit);
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
  }
}

// Tighter still, memory runs out somewhere (reading, the pass, the FLAC parts' threads, the read-back):
// wherever it does, the run says so with status 1 and the output already there stays; none ends in a
// crash or waits for ever.
TEST(CliFailures, MemoryRunningOutAnywhereIsSaid) {
  TempFolder folder;
  const std::string sIn = folder / "five-minutes.wav", sOut = folder / "out.flac";
  Put(sIn, Stereo24Wave(300 * 44100));
  for (const rlim_t nAddressMb : {56, 60, 64, 68, 72, 76, 80}) {
    SCOPED_TRACE(testing::Message() << nAddressMb << " MB");
    Put(sOut, "kept");
    const CliResult r = RunCli({"rhythm", sIn, "-o", sOut, "--seed", "1", "--threads", "3", "--kind", "Amp+Det"}, "",
                               [=] {
                                 const struct rlimit as = {nAddressMb << 20, nAddressMb << 20},
                                                     stack = {8u << 20, 8u << 20};
                                 return setrlimit(RLIMIT_STACK, &stack) == 0 && setrlimit(RLIMIT_AS, &as) == 0;
                               });
    if (r.iStatus == 0) {
      EXPECT_NE(Text(sOut), "kept");
      continue;
    }
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: not enough memory for the rhythm command; nothing was written.\n");
    EXPECT_EQ(Text(sOut), "kept");
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"five-minutes.wav", "out.flac"}));
}

#endif
