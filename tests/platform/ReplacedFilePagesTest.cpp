#include "platform/ReplacedFilePages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

void PutBytes(const std::string& sPath, std::size_t n) {
  std::vector<char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  std::ofstream(sPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(n));
}

std::vector<char> Bytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many of the file's pages the system holds, or -1 where it cannot say.
long CachedPages(const std::string& sPath) {
  const int iFd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (iFd < 0 || fstat(iFd, &st) != 0) return -1;
  const std::size_t nBytes = static_cast<std::size_t>(st.st_size);
  void* p = mmap(nullptr, nBytes, PROT_READ, MAP_SHARED, iFd, 0);
  close(iFd);
  if (p == MAP_FAILED) return -1;
  const long nPage = sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((nBytes + nPage - 1) / nPage);
  long n = mincore(p, nBytes, resident.data()) == 0 ? 0 : -1;
  for (unsigned char c : resident) n += n >= 0 && (c & 1);
  munmap(p, nBytes);
  return n;
}

}  // namespace

// Only a regular file of the size asked for, with no other name, is freed when replaced: not a small
// one, a missing one, one with a second name, a link to one, a folder or a FIFO.
TEST(ReplacedFilePages, OnlyALoneLargeRegularFileIsFreedWhenReplaced) {
  TempFolder folder;
  const std::string sLarge = folder / "large", sSmall = folder / "small", sTwice = folder / "twice";
  PutBytes(sLarge, 1 << 20);
  PutBytes(sSmall, 1000);
  PutBytes(sTwice, 1 << 20);
  std::filesystem::create_hard_link(sTwice, folder / "other name");
  std::filesystem::create_symlink(sLarge, folder / "link");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_TRUE(FreedWhenReplaced(sLarge, 1 << 20));
  EXPECT_FALSE(FreedWhenReplaced(sLarge, (1 << 20) + 1));
  EXPECT_FALSE(FreedWhenReplaced(sSmall, 4096));
  EXPECT_FALSE(FreedWhenReplaced(sTwice, 4096));
  EXPECT_FALSE(FreedWhenReplaced(folder / "link", 4096));
  EXPECT_FALSE(FreedWhenReplaced(folder / "missing", 0));
  EXPECT_FALSE(FreedWhenReplaced(folder.Path().string(), 0));
  EXPECT_FALSE(FreedWhenReplaced(folder / "fifo", 0));
}

// Dropping a file's pages leaves its bytes as they were, and where the file system lets its cache go
// (not a memory file system) the synced file's pages leave the cache; a FIFO is not opened (which would
// wait for a writer) and a missing file is nothing.
TEST(ReplacedFilePages, DroppingPagesKeepsTheFile) {
  TempFolder folder;
  const std::string sPath = folder / "sound";
  PutBytes(sPath, 4 << 20);
  const std::vector<char> before = Bytes(sPath);
  {
    const int iFd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(iFd, 0);
    ASSERT_EQ(fsync(iFd), 0);
    close(iFd);
  }
  const long nBefore = CachedPages(sPath);
  DropCachedPages(sPath);
  const long nAfter = CachedPages(sPath);
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  DropCachedPages(folder / "fifo");
  DropCachedPages(folder / "missing");
  EXPECT_TRUE(Bytes(sPath) == before);
  if (nBefore <= 0 || nAfter == nBefore) GTEST_SKIP() << "this file system keeps the pages (" << nBefore << ")";
  EXPECT_LT(nAfter, nBefore / 4);
}
