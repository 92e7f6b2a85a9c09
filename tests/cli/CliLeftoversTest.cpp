#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "signal/WaveSignal.h"

using namespace clitest;

namespace {

// tamborel-cli started with standard input from a pipe the test feeds, and $TMPDIR a folder of its own.
struct RunningCli {
  pid_t pid = -1;
  int iStdin = -1;  // the pipe's writing end
};

RunningCli StartCli(const std::vector<std::string>& words, const std::string& sTmpDir) {
  ExecArgs args(TAMBOREL_CLI_PATH, words);
  int fds[2];
  if (pipe(fds) != 0) return {};
  RunningCli cli;
  cli.pid = fork();
  if (cli.pid == 0) {
    const int iNull = open("/dev/null", O_WRONLY);
    dup2(fds[0], STDIN_FILENO);
    dup2(iNull, STDOUT_FILENO);
    dup2(iNull, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv("TMPDIR", sTmpDir.c_str(), 1);
    execv(args.argv[0], args.argv.data());
    _exit(127);
  }
  close(fds[0]);
  cli.iStdin = fds[1];
  return cli;
}

std::vector<std::string> Words(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void WriteAll(int iFd, const std::string& s) {
  for (std::size_t n = 0; n < s.size();) {
    const ssize_t k = write(iFd, s.data() + n, s.size() - n);
    if (k <= 0) return;
    n += static_cast<std::size_t>(k);
  }
}

}  // namespace

// A signal while standard input is spooled (before any byte, part way), while the pass runs or while the
// result is saved: nothing stays in $TMPDIR, and the output folder holds the old file or the whole new one.
TEST(CliLeftovers, ASignalAtAnyPointLeavesNothing) {
  signal(SIGPIPE, SIG_IGN);  // a killed program closes the pipe we feed
  TempFolder folder, tmp;
  const std::string sSource = folder / "source.wav";
  ASSERT_EQ(RunCli({"create", "-o", sSource, "--duration", "60", "--seed", "1"}).iStatus, 0);
  const std::string sInput = Text(sSource);
  const std::string sOut = folder / "out.wav";
  WriteBytes(sOut, {'o', 'l', 'd'});
  // One thread: the pass then lasts long enough (about 0.15 s) for signals to fall into it and the save.
  const std::vector<std::string> options = {"-o", sOut, "--seed", "1", "--threads", "1"};
  const CliResult whole = RunCli(Words({"rhythm", sSource}, options));
  ASSERT_EQ(whole.iStatus, 0) << whole.sErr;
  const std::string sWhole = Text(sOut);
  ASSERT_TRUE(tmp.Names().empty());

  struct Point {
    std::size_t nFed;  // bytes of the input given before the signal (all of it: then standard input ends)
    int iDelayMs;
  };
  std::vector<Point> points = {{0, 150}, {sInput.size() / 2, 150}};
  for (int iDelayMs : {0, 15, 40, 70, 100, 130, 160, 200}) points.push_back({sInput.size(), iDelayMs});
  for (const int iSignal : {SIGINT, SIGTERM, SIGHUP, SIGKILL})
    for (const Point& p : points) {
      SCOPED_TRACE(testing::Message() << "signal " << iSignal << " after " << p.nFed << " bytes and " << p.iDelayMs
                                      << " ms");
      WriteBytes(sOut, {'o', 'l', 'd'});
      const RunningCli cli = StartCli(Words({"rhythm", "-"}, options), tmp.Path().string());
      ASSERT_GT(cli.pid, 0);
      WriteAll(cli.iStdin, sInput.substr(0, p.nFed));
      if (p.nFed == sInput.size()) close(cli.iStdin);
      std::this_thread::sleep_for(std::chrono::milliseconds(p.iDelayMs));
      kill(cli.pid, iSignal);
      int iStatus = 0;
      ASSERT_EQ(waitpid(cli.pid, &iStatus, 0), cli.pid);
      if (p.nFed < sInput.size()) close(cli.iStdin);
      EXPECT_EQ(tmp.Names(), std::vector<std::string>{});
      // No handler runs on SIGKILL: one that lands between the finished file's link under its temporary
      // name and the rename leaves that name, holding the whole result (never a part of it).
      const std::string sLeftPrefix = ".tamborel-" + std::to_string(cli.pid) + "-";
      for (const std::string& sName : folder.Names())
        if (iSignal == SIGKILL && sName.rfind(sLeftPrefix, 0) == 0) {
          EXPECT_EQ(Text(folder / sName), sWhole);
          std::filesystem::remove(folder / sName);
        }
      EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.wav", "source.wav"}));
      const std::string sNow = Text(sOut);
      EXPECT_TRUE(sNow == "old" || sNow == sWhole) << sNow.size();
      if (p.nFed < sInput.size()) {
        EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == iSignal) << iStatus;
      }
    }
}

// The spool is reached through its descriptor's path: the readers of sounds and of envelopes open such a
// path of a file that has no name, and the messages name standard input.
TEST(CliLeftovers, ReadersWorkThroughADescriptorPath) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  SeamlessCo test(369, 0.5);
  SetTestPattern(test);
  ASSERT_TRUE(test.Save((folder / "test.env").c_str()));
  const auto unnamedCopy = [&](const std::string& sFile) {
    const int iFd = open(folder.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
    WriteAll(iFd, Text(sFile));
    return iFd;
  };
  const int iWave = unnamedCopy(sSource), iEnvelope = unnamedCopy(folder / "test.env");
  ASSERT_GE(iWave, 0);
  ASSERT_GE(iEnvelope, 0);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"source.wav", "test.env"}));
  WaveSignal fromFile(nullptr), fromDescriptor(nullptr);
  ASSERT_TRUE(fromFile.Load(sSource.c_str()));
  ASSERT_TRUE(fromDescriptor.Load(("/proc/self/fd/" + std::to_string(iWave)).c_str()));
  EXPECT_TRUE(std::equal(fromFile.GetData(0), fromFile.GetData(0) + 3000, fromDescriptor.GetData(0)));
  SeamlessCo viaFile(369, 0.5), viaDescriptor(369, 0.5);
  ASSERT_TRUE(viaFile.Import((folder / "test.env").c_str()));
  ASSERT_TRUE(viaDescriptor.Import(("/dev/fd/" + std::to_string(iEnvelope)).c_str()));
  for (int i = 0; i <= 369; ++i) ASSERT_EQ(viaDescriptor[i], viaFile[i]) << i;
  close(iWave);
  close(iEnvelope);

  const CliResult info = RunCli({"info", "-"}, sSource);
  EXPECT_EQ(info.iStatus, 0) << info.sErr;
  EXPECT_EQ(info.sOut.rfind("samples=3000\n", 0), 0u) << info.sOut;
  const std::string sNotWave = folder / "test.env";
  const CliResult bad = RunCli({"info", "-"}, sNotWave);
  EXPECT_EQ(bad.iStatus, 1);
  EXPECT_EQ(bad.sErr, "Error: Can not load standard input: format not recognised\n");
}

// A WAV file for the window's route on a pipe is run as its bytes come: the run ends once the declared
// sound is in while the pipe stays open, with the bytes the same file gives by path. A constant sound
// (its pass only the mean's residue, so the sound is read again and kept) and one whose pipe ends short
// of its declared length (as the file cut there) too; nothing stays in $TMPDIR.
TEST(CliLeftovers, AWaveOnAPipeIsReadAsItComes) {
  signal(SIGPIPE, SIG_IGN);
  TempFolder folder, tmp;
  const int n = 200000;  // more than the head read before the header is looked at
  const std::string sSounding = WriteSource(folder, "sounding.wav", n);
  WaveSignal constant(nullptr);
  constant.SetLength(n);
  constant.SetMonoFormat(44100);
  for (int i = 0; i < n; ++i) *constant.GetData(i) = 4000;
  const std::string sConstant = folder / "constant.wav";
  ASSERT_TRUE(constant.Save(sConstant.c_str()));
  const std::string sCut = folder / "cut.wav";
  const std::string sCutBytes = Text(sSounding).substr(0, 44 + 2 * (n / 2) + 1);  // half and a byte
  WriteBytes(sCut, std::vector<std::uint8_t>(sCutBytes.begin(), sCutBytes.end()));

  struct Case {
    std::string sFile;
    std::vector<std::string> options;
    bool bKeepOpen;  // the pipe stays open after the file's bytes
  };
  const std::vector<Case> cases = {{sSounding, {"--passes", "2"}, true},
                                   {sConstant, {"--kind", "Amplitude", "--depth", "0", "--passes", "2"}, true},
                                   {sCut, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sFile);
    const std::vector<std::string> options = Words({"--seed", "3", "-q"}, c.options);
    const std::string sByPath = folder / "by-path.wav", sPiped = folder / "piped.wav";
    const CliResult byPath = RunCli(Words({"rhythm", c.sFile, "-o", sByPath}, options));
    ASSERT_EQ(byPath.iStatus, 0) << byPath.sErr;
    const RunningCli cli = StartCli(Words({"rhythm", "-", "-o", sPiped}, options), tmp.Path().string());
    ASSERT_GT(cli.pid, 0);
    WriteAll(cli.iStdin, Text(c.sFile));
    if (!c.bKeepOpen) close(cli.iStdin);
    // A run that waits for the pipe's end is stopped after a while, and fails.
    int iStatus = 0;
    pid_t ended = 0;
    for (int iWait = 0; iWait < 600 && (ended = waitpid(cli.pid, &iStatus, WNOHANG)) == 0; ++iWait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ended == 0) {
      kill(cli.pid, SIGKILL);
      waitpid(cli.pid, &iStatus, 0);
    }
    if (c.bKeepOpen) close(cli.iStdin);
    ASSERT_EQ(ended, cli.pid) << "still waiting for the end of standard input";
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
    EXPECT_TRUE(Text(sPiped) == Text(sByPath));
    EXPECT_EQ(tmp.Names(), std::vector<std::string>{});
  }
}
