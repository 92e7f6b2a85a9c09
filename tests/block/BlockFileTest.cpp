#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "block/Block.h"
#include "tests/support/BlockValues.h"
#include "block/BlockFile.h"
#include "tests/support/BlockFileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PlainAllocator.h"

namespace {

// A block whose every attribute differs from the defaults, to show what a failed load leaves alone.
Block Marked() {
  Block b(2);
  b[0] = 7;
  b[1] = 8;
  b.SetOrigin(-1);
  b.SetStep(3);
  return b;
}

void ExpectMarked(const Block& b, const std::string& sWhy) {
  EXPECT_EQ(Values(b), (std::vector<double>{7, 8})) << sWhy;
  EXPECT_EQ(b.Origin(), -1) << sWhy;
  EXPECT_EQ(b.Step(), 3) << sWhy;
}

mode_t ModeOf(const std::string& sFile) {
  struct stat st;
  return stat(sFile.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(BlockFile, ThreeValuesMakeA56ByteFileAndComeBack) {
  TempFolder dir;
  Block b(3);
  b[0] = 1.5;
  b[1] = -2;
  b[2] = 0.1;
  b.SetOrigin(2.5);
  b.SetStep(0.5);
  b.Domain() = dmComp;
  b.SetReserved(7);
  ASSERT_TRUE(b.Save((dir / "three.env").c_str()));

  std::vector<std::uint8_t> expected = BlockFileHeader(3, 32, 2.5, 0.5, 1, 7);
  for (double d : {1.5, -2.0, 0.1}) AppendDouble(expected, d);
  EXPECT_EQ(ReadBytes(dir / "three.env"), expected);
  EXPECT_EQ(expected.size(), 56u);

  Block c = Marked();
  ASSERT_TRUE(c.Load((dir / "three.env").c_str()));
  EXPECT_EQ(Values(c), (std::vector<double>{1.5, -2, 0.1}));
  EXPECT_EQ(c.Origin(), 2.5);
  EXPECT_EQ(c.Step(), 0.5);
  EXPECT_EQ(c.Domain(), dmComp);
  EXPECT_EQ(c.Reserved(), 7);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"three.env"});  // no temporary file left behind
}

TEST(BlockFile, RoundTripOf370ValuesIsBitExact) {
  TempFolder dir;
  Block b(370);
  for (int i = 0; i < 370; ++i) b[i] = std::bit_cast<double>(0x3FD5555555555555ull + 977ull * i) - 0.5;
  b[17] = -0.0;
  ASSERT_TRUE(b.Save((dir / "e.env").c_str()));
  EXPECT_EQ(std::filesystem::file_size(dir / "e.env"), 32u + 8 * 370);
  Block c;
  ASSERT_TRUE(c.Load((dir / "e.env").c_str()));
  ASSERT_EQ(c.GetSize(), 370);
  for (int i = 0; i < 370; ++i)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(c[i]), std::bit_cast<std::uint64_t>(b[i])) << i;
}

// Each with the cause a front end shows.
TEST(BlockFile, RejectedFilesLeaveTheBlockAsItWas) {
  TempFolder dir;
  struct Case {
    std::string sWhy;
    std::vector<std::uint8_t> bytes;
    const char* pszCause;
  };
  std::vector<Case> files;
  std::vector<std::uint8_t> good = BlockFile({1, 2, 3});
  files.push_back({"count 0", BlockFileHeader(0), "no values to load"});
  files.push_back({"count -4", BlockFileHeader(-4), "no values to load"});
  for (int i = 0; i < 4; ++i) {
    std::vector<std::uint8_t> bytes = good;
    bytes[i] ^= 0x20;  // "bLOW", "BlOW", ...: any letter differs
    files.push_back({"magic " + std::to_string(i), bytes, "not a block file"});
  }
  files.push_back({"17 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 17), "not a block file"});
  files.push_back({"31 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 31), "not a block file"});
  files.push_back({"empty", {}, "not a block file"});
  for (const Case& c : files) {
    WriteBytes(dir / "f", c.bytes);
    Block b = Marked();
    EXPECT_FALSE(b.Load((dir / "f").c_str())) << c.sWhy;
    const FileOutcome load = b.LoadWithCause((dir / "f").c_str());
    EXPECT_FALSE(load);
    EXPECT_EQ(load.sCause, c.pszCause) << c.sWhy;
    ExpectMarked(b, c.sWhy);
  }
  Block b = Marked();
  EXPECT_FALSE(b.Load((dir / "missing").c_str()));
  EXPECT_FALSE(b.Load(dir.Path().c_str()));  // a folder
  EXPECT_EQ(b.LoadWithCause((dir / "missing").c_str()).sCause, "No such file or directory");
  EXPECT_EQ(b.LoadWithCause(dir.Path().c_str()).sCause, "not a regular file");
  ExpectMarked(b, "missing");
}

#ifdef TAMBOREL_PLAIN_ALLOCATOR  // a sanitizer's allocator cannot run out of memory gracefully

// A file that holds every value its header announces (2^31 - 1 of them, 16 GiB, sparse) under an address
// space limit: the values cannot be claimed, so the load fails with that cause instead of ending the
// process, and the block stays as it was. In a child, whose limit ends with it.
TEST(BlockFile, ALoadThatCannotClaimItsMemoryFails) {
  TempFolder dir;
  WriteBytes(dir / "huge", BlockFileHeader(INT32_MAX));
  ASSERT_EQ(truncate((dir / "huge").c_str(), 32 + 8 * static_cast<off_t>(INT32_MAX)), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit = {1ull << 30, 1ull << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    Block b = Marked();
    const FileOutcome load = b.LoadWithCause((dir / "huge").c_str());
    const bool bUnchanged = b.GetSize() == 2 && b[0] == 7 && b.Origin() == -1;
    _exit(!load && load.sCause == "not enough memory" && bUnchanged && !b.Load((dir / "huge").c_str()) ? 0 : 1);
  }
  int iStatus = 0;
  ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(iStatus)) << "the child ended by signal " << WTERMSIG(iStatus);
  EXPECT_EQ(WEXITSTATUS(iStatus), 0);
}

#endif

TEST(BlockFile, ShortFileLoadsWithZerosInPlaceOfTheMissingValues) {
  TempFolder dir;
  std::vector<std::uint8_t> bytes = BlockFileHeader(5, 32, 4.0, 0.25);
  for (double d : {1.0, 2.0, 3.0}) AppendDouble(bytes, d);
  WriteBytes(dir / "short", bytes);
  Block b;
  ASSERT_TRUE(b.Load((dir / "short").c_str()));
  EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 3, 0, 0}));
  EXPECT_EQ(b.Origin(), 4.0);

  // A value cut short keeps the bytes that are there and zeros for the rest.
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 0xF0});
  WriteBytes(dir / "cut", bytes);
  ASSERT_TRUE(b.Load((dir / "cut").c_str()));
  EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 3, std::bit_cast<double>(0x00F0000000000000ull), 0}));

  // Values are read from the header length on, wherever it points.
  std::vector<std::uint8_t> spaced = BlockFileHeader(2, 40);
  spaced.insert(spaced.end(), 8, 0xEE);
  AppendDouble(spaced, 5.0);
  AppendDouble(spaced, 6.0);
  WriteBytes(dir / "spaced", spaced);
  ASSERT_TRUE(b.Load((dir / "spaced").c_str()));
  EXPECT_EQ(Values(b), (std::vector<double>{5, 6}));
}

// A stream that cannot seek is read as far as it goes: values after a longer header, the missing ones 0;
// its writer may still be at work when the load starts. A FIFO no one writes to is no block file, at once
// (its open waited for a writer forever): the block keeps what it held.
TEST(BlockFile, LoadsFromAPipe) {
  std::vector<std::uint8_t> bytes = BlockFileHeader(4, 40, 1.0, 0.5);
  bytes.insert(bytes.end(), 8, 0xEE);
  for (double d : {1.0, 2.0}) AppendDouble(bytes, d);
  for (const bool bWrittenFirst : {true, false}) {
    SCOPED_TRACE(bWrittenFirst ? "written and closed first" : "written while loading");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const auto put = [&] {
      EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fds[1]);
    };
    std::thread writer;
    if (bWrittenFirst)
      put();
    else
      writer = std::thread(put);
    Block b;
    const bool bLoaded = b.Load(("/proc/self/fd/" + std::to_string(fds[0])).c_str());
    if (writer.joinable()) writer.join();
    close(fds[0]);
    ASSERT_TRUE(bLoaded);
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 0, 0}));
    EXPECT_EQ(b.Step(), 0.5);
  }

  TempFolder dir;
  const std::string sFifo = dir / "fifo";
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  std::atomic<bool> bLoading{true}, bUnblocked{false};
  std::thread watchdog([&] {  // ends a load that waits, so that the fault shows as a failure, not a hang
    for (int i = 0; i < 3000 && bLoading; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!bLoading) return;
    bUnblocked = true;
    const int iFd = open(sFifo.c_str(), O_WRONLY | O_NONBLOCK);  // a writer that comes and goes: the end
    if (iFd >= 0) close(iFd);
  });
  Block b = Marked();
  EXPECT_FALSE(b.Load(sFifo.c_str()));
  bLoading = false;
  watchdog.join();
  EXPECT_FALSE(bUnblocked) << "the load waited for a writer";
  ExpectMarked(b, "a FIFO without a writer");
}

TEST(BlockFile, LoadOfARangeKeepsTheFilesAbscissa) {
  TempFolder dir;
  std::vector<std::uint8_t> bytes = BlockFileHeader(10, 32, 100.0, 2.0, 0, 3);
  for (int i = 0; i < 10; ++i) AppendDouble(bytes, 10.0 * i);
  WriteBytes(dir / "ten", bytes);
  Block b;
  ASSERT_TRUE(b.Load((dir / "ten").c_str(), 2, 3));
  EXPECT_EQ(Values(b), (std::vector<double>{20, 30, 40}));
  EXPECT_EQ(b.Origin(), 100.0);  // still the abscissa of value 0 of the file
  EXPECT_EQ(b.Step(), 2.0);
  EXPECT_EQ(b.Reserved(), 3);
  ASSERT_TRUE(b.Load((dir / "ten").c_str(), 7));  // to the end of the announced values
  EXPECT_EQ(Values(b), (std::vector<double>{70, 80, 90}));
  EXPECT_FALSE(b.Load((dir / "ten").c_str(), 10));  // nothing left
  EXPECT_FALSE(b.Load((dir / "ten").c_str(), -1, 3));
}

// Missing values are zero-filled up to kBlockFileMaxZeroFill; a file announcing more fails without
// claiming the memory.
TEST(BlockFile, ZeroFillStopsAtTheCap) {
  TempFolder dir;
  struct Case {
    std::int32_t iAnnounced;
    bool bLoads;
  };
  const Case kCases[] = {
      {3 + kBlockFileMaxZeroFill, true},
      {3 + kBlockFileMaxZeroFill + 1, false},
      {INT32_MAX, false},
  };
  for (const Case& c : kCases) {
    std::vector<std::uint8_t> bytes = BlockFileHeader(c.iAnnounced);
    for (double d : {1.0, 2.0, 3.0}) AppendDouble(bytes, d);
    WriteBytes(dir / "big", bytes);
    Block b = Marked();
    EXPECT_EQ(b.Load((dir / "big").c_str()), c.bLoads) << c.iAnnounced;
    if (c.bLoads) {
      ASSERT_EQ(b.GetSize(), c.iAnnounced);
      EXPECT_EQ(b[2], 3.0);
      EXPECT_EQ(b.Sum(3, -1), 0.0);
    } else {
      ExpectMarked(b, std::to_string(c.iAnnounced));
    }
  }
  // The same cap for a count asked for by the caller.
  WriteBytes(dir / "three", BlockFile({1, 2, 3}));
  Block b = Marked();
  EXPECT_FALSE(b.Load((dir / "three").c_str(), 0, INT32_MAX));
  ExpectMarked(b, "caller's count");
  // A header length past the file's end: every value is missing.
  WriteBytes(dir / "far", BlockFileHeader(4, INT32_MAX));
  ASSERT_TRUE(b.Load((dir / "far").c_str()));
  EXPECT_EQ(Values(b), (std::vector<double>{0, 0, 0, 0}));
}

TEST(BlockFile, SaveReplacesTheFileBehindALinkAndKeepsItsPermissions) {
  TempFolder dir;
  WriteBytes(dir / "target.env", {1, 2, 3});
  ASSERT_EQ(chmod((dir / "target.env").c_str(), 0640), 0);
  std::filesystem::create_symlink("target.env", dir / "link.env");
  Block b(3);
  b.Fill(0.5);
  ASSERT_TRUE(b.Save((dir / "link.env").c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.env"));
  EXPECT_EQ(std::filesystem::file_size(dir / "target.env"), 56u);
  EXPECT_EQ(ModeOf(dir / "target.env"), 0640u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.env", "target.env"}));

  // A new file gets the permissions a plain create gives.
  const mode_t iOld = umask(022);
  ASSERT_TRUE(b.Save((dir / "new.env").c_str()));
  umask(iOld);
  EXPECT_EQ(ModeOf(dir / "new.env"), 0644u);
  // A dangling link creates the file it points to.
  std::filesystem::create_symlink("made.env", dir / "dangling.env");
  ASSERT_TRUE(b.Save((dir / "dangling.env").c_str()));
  EXPECT_EQ(std::filesystem::file_size(dir / "made.env"), 56u);
}

TEST(BlockFile, FailedSaveReportsFalseAndKeepsTheOldFile) {
  TempFolder dir;
  Block b(370);
  b.Fill(0.25);
  EXPECT_FALSE(b.Save((dir / "no-such-folder/e.env").c_str()));
  EXPECT_FALSE(b.Save(dir.Path().c_str()));  // a folder is no file
  EXPECT_FALSE(b.Save(""));
  EXPECT_EQ(b.SaveWithCause(dir.Path().c_str()).sCause, "Is a directory");

  // The disk "fills up" in the middle of the values: a file-size limit makes the writes fail.
  const std::vector<std::uint8_t> old = BlockFile({1, 2, 3});
  WriteBytes(dir / "old.env", old);
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  small.rlim_cur = 1000;
  void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileOutcome saved = b.SaveWithCause((dir / "old.env").c_str());
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, pOldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.sCause, "File too large");
  EXPECT_EQ(ReadBytes(dir / "old.env"), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.env"});
}
