#include "platform/SafeFileWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

constexpr std::size_t kNewSize = 4 << 20;
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

FileOutcome SaveBytes(const std::string& sFile, std::size_t nBytes, char c = 'n') {
  SafeFileWriter writer(sFile.c_str());
  const std::string sChunk(1 << 16, c);
  for (std::size_t n = 0; n < nBytes; n += sChunk.size())
    writer.Write(sChunk.data(), nBytes - n < sChunk.size() ? nBytes - n : sChunk.size());
  return writer.Commit();
}

std::uintmax_t SizeOf(const std::string& sFile) {
  struct stat st;
  return stat(sFile.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// The writer with an unnamed temporary file (true) and with the named fallback (false).
class SafeFileWriterTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SafeFileWriter::AllowUnnamedFiles(GetParam()); }
  void TearDown() override { SafeFileWriter::AllowUnnamedFiles(true); }
  TempFolder m_Dir;
};

INSTANTIATE_TEST_SUITE_P(Temporary, SafeFileWriterTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

// A signal while the file is opened, half written or complete but not committed: the process ends by the
// signal, the old file is intact (a new one absent), and nothing else is in the folder.
TEST_P(SafeFileWriterTest, ASignalAtAnyPointLeavesNothing) {
  std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
  if (GetParam()) signals.push_back(SIGKILL);  // only an unnamed file is safe from it
  const std::string sOld = m_Dir / "old.wav";
  for (const int iSignal : signals)
    for (const bool bReplace : {true, false})
      for (int iPoint = 0; iPoint < 3; ++iPoint) {
        SCOPED_TRACE(testing::Message() << "signal " << iSignal << (bReplace ? " replacing" : " new") << " point "
                                        << iPoint);
        WriteBytes(sOld, kOld);
        const std::string sTarget = bReplace ? sOld : m_Dir / "new.wav";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
          SafeFileWriter writer(sTarget.c_str());
          const std::string sHalf(kNewSize / 2, 'n');
          if (iPoint >= 1) writer.Write(sHalf.data(), sHalf.size());
          if (iPoint >= 2) writer.Write(sHalf.data(), sHalf.size());
          const bool bOpen = writer.IsOpen();
          [[maybe_unused]] const ssize_t n = write(fds[1], &bOpen, 1);
          for (;;) pause();
        }
        close(fds[1]);
        bool bOpen = false;
        ASSERT_EQ(read(fds[0], &bOpen, 1), 1);
        close(fds[0]);
        EXPECT_TRUE(bOpen);
        kill(pid, iSignal);
        int iStatus = 0;
        ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == iSignal) << iStatus;
        EXPECT_EQ(m_Dir.Names(), std::vector<std::string>{"old.wav"});
        EXPECT_EQ(ReadBytes(sOld), kOld);
      }
}

// Saves over and over, killed at times spread over a few saves: whatever the moment, the folder holds the
// target alone, old or whole. SIGKILL comes only to new targets, which an unnamed file becomes at once.
TEST_P(SafeFileWriterTest, SignalsAtRandomMomentsOfSavesLeaveNothing) {
  std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
  if (GetParam()) signals.push_back(SIGKILL);
  const std::string sTarget = m_Dir / "target.wav";
  for (const int iSignal : signals)
    for (int iDelayMs = 0; iDelayMs < 40; iDelayMs += 3) {
      SCOPED_TRACE(testing::Message() << "signal " << iSignal << " after " << iDelayMs << " ms");
      const bool bNewEachTime = iSignal == SIGKILL;
      if (!bNewEachTime) WriteBytes(sTarget, kOld);
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        [[maybe_unused]] const ssize_t n = write(fds[1], "r", 1);
        for (;;) {
          SaveBytes(sTarget, kNewSize);
          if (bNewEachTime) unlink(sTarget.c_str());
        }
      }
      close(fds[1]);
      char c = 0;
      ASSERT_EQ(read(fds[0], &c, 1), 1);
      close(fds[0]);
      std::this_thread::sleep_for(std::chrono::milliseconds(iDelayMs));
      kill(pid, iSignal);
      int iStatus = 0;
      ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == iSignal) << iStatus;
      const std::vector<std::string> names = m_Dir.Names();
      if (bNewEachTime && names.empty()) continue;
      EXPECT_EQ(names, std::vector<std::string>{"target.wav"});
      const std::uintmax_t nSize = SizeOf(sTarget);
      EXPECT_TRUE(nSize == kNewSize || (!bNewEachTime && nSize == kOld.size())) << nSize;
      unlink(sTarget.c_str());
    }
}

// The temporary name does not grow with the target's: every name the file system takes can be saved,
// new or replaced; one byte more is refused for what it is.
TEST_P(SafeFileWriterTest, SavesNamesUpToTheFileSystemsLimit) {
  for (const std::size_t nLength : {235u, 250u, 254u, 255u}) {
    SCOPED_TRACE(nLength);
    const std::string sName = std::string(nLength - 4, 'a') + ".wav";
    ASSERT_TRUE(SaveBytes(m_Dir / sName, 100, 'x'));
    ASSERT_TRUE(SaveBytes(m_Dir / sName, 200, 'y'));
    EXPECT_EQ(m_Dir.Names(), std::vector<std::string>{sName});
    EXPECT_EQ(ReadBytes(m_Dir / sName), std::vector<std::uint8_t>(200, 'y'));
    unlink((m_Dir / sName).c_str());
  }
  const FileOutcome tooLong = SaveBytes(m_Dir / std::string(256, 'a'), 100);
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(tooLong.sCause, "File name too long");
  EXPECT_TRUE(m_Dir.Names().empty());
}

// Finished files touch no target until committed: an old file keeps its bytes, a new one is not there yet,
// and a finished file never committed leaves nothing behind; committed, each holds its new bytes.
TEST_P(SafeFileWriterTest, FinishedFilesWaitForTheirCommit) {
  const std::string sOld = m_Dir / "old.wav", sNew = m_Dir / "new.wav";
  for (const bool bCommit : {false, true}) {
    SCOPED_TRACE(bCommit ? "committed" : "dropped");
    WriteBytes(sOld, kOld);
    {
      SafeFileWriter old(sOld.c_str()), fresh(sNew.c_str());
      ASSERT_TRUE(old.Write("one", 3));
      ASSERT_TRUE(fresh.Write("two", 3));
      ASSERT_TRUE(old.Finish());
      ASSERT_TRUE(fresh.Finish());
      EXPECT_EQ(ReadBytes(sOld), kOld);
      EXPECT_EQ(SizeOf(sNew), 0u);
      EXPECT_FALSE(std::filesystem::exists(sNew));
      if (bCommit) {
        EXPECT_TRUE(old.Commit());
        EXPECT_TRUE(fresh.Commit());
      }
    }
    EXPECT_EQ(ReadBytes(sOld), bCommit ? (std::vector<std::uint8_t>{'o', 'n', 'e'}) : kOld);
    EXPECT_EQ(m_Dir.Names(), bCommit ? (std::vector<std::string>{"new.wav", "old.wav"})
                                     : std::vector<std::string>{"old.wav"});
  }
  EXPECT_EQ(ReadBytes(sNew), (std::vector<std::uint8_t>{'t', 'w', 'o'}));
}

TEST_P(SafeFileWriterTest, NewFilesGetThePlainCreatesPermissions) {
  const mode_t iOld = umask(027);
  const bool bSaved = SaveBytes(m_Dir / "new.wav", 10).bOk;
  umask(iOld);
  ASSERT_TRUE(bSaved);
  struct stat st;
  ASSERT_EQ(stat((m_Dir / "new.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file we may write in a folder we may not: it cannot be replaced, so it is written in place; a new file
// there is refused. Run as an ordinary user, root included.
TEST_P(SafeFileWriterTest, InAFolderWeMayNotWriteAWritableFileIsWrittenInPlace) {
  const std::string sFile = m_Dir / "mine.wav";
  WriteBytes(sFile, kOld);
  ASSERT_EQ(chmod(sFile.c_str(), 0640), 0);
  ASSERT_TRUE(unprivileged::GiveToUser(sFile));
  ASSERT_TRUE(unprivileged::GiveToUser(m_Dir.Path()));
  ASSERT_EQ(chmod(m_Dir.Path().c_str(), 0555), 0);
  const std::string sResult = unprivileged::Run([&] {
    const FileOutcome inPlace = SaveBytes(sFile, 1000, 'p');
    const FileOutcome made = SaveBytes(m_Dir / "new.wav", 10);
    return std::to_string(inPlace.bOk) + std::to_string(made.bOk) + " " + made.sCause;
  });
  chmod(m_Dir.Path().c_str(), 0700);
  EXPECT_EQ(sResult, "10 Permission denied");
  EXPECT_EQ(ReadBytes(sFile), std::vector<std::uint8_t>(1000, 'p'));
  struct stat st;
  ASSERT_EQ(stat(sFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(m_Dir.Names(), std::vector<std::string>{"mine.wav"});
}

// What a failed save gives as its cause, in the system's words; the caller's own cause only when the
// writer met none.
TEST_P(SafeFileWriterTest, TellsWhyASaveFailed) {
  WriteBytes(m_Dir / "old.wav", kOld);
  struct Case {
    std::string sFile;
    const char* pszReason;
  };
  const Case cases[] = {
      {m_Dir / "nowhere/x.wav", "No such file or directory"},
      {m_Dir.Path().string(), "Is a directory"},
      {m_Dir / "old.wav/x.wav", "Not a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sFile);
    const FileOutcome saved = SaveBytes(c.sFile, 100);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.sCause, c.pszReason);
  }
  const FileOutcome good = SaveBytes(m_Dir / "good.wav", 100);
  ASSERT_TRUE(good);
  EXPECT_EQ(good.sCause, "");
  {
    SafeFileWriter writer((m_Dir / "refused.wav").c_str());
    writer.Write("abc", 3);
    writer.Fail("no data");
    EXPECT_FALSE(writer.Write("abc", 3));
    EXPECT_EQ(writer.Commit().sCause, "no data");
    SafeFileWriter full("/dev/full");
    full.Write("abc", 3);
    full.Fail("no data");
    EXPECT_EQ(full.Commit().sCause, "No space left on device");
  }

  // A write that fails part way: the file-size limit stands in for a full disk.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileOutcome saved = SaveBytes(m_Dir / "old.wav", 100000);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, pOldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.sCause, "File too large");
  EXPECT_EQ(ReadBytes(m_Dir / "old.wav"), kOld);
  EXPECT_EQ(m_Dir.Names(), (std::vector<std::string>{"good.wav", "old.wav"}));
}

}  // namespace
