#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "block/Block.h"
#include "block/BlockFile.h"
#include "platform/InputFile.h"
#include "platform/SafeFileWriter.h"

namespace {

constexpr int kHeaderSize = 32;

void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutU64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t GetU32(const unsigned char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint64_t GetU64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads and drops iBytes bytes; false when the stream ends first.
bool Skip(std::FILE* f, std::int64_t iBytes) {
  unsigned char buffer[65536];
  while (iBytes > 0) {
    const std::size_t nWant = static_cast<std::size_t>(std::min<std::int64_t>(iBytes, sizeof buffer));
    const std::size_t nGot = std::fread(buffer, 1, nWant, f);
    iBytes -= static_cast<std::int64_t>(nGot);
    if (nGot < nWant) return false;
  }
  return true;
}

// Appends what the stream gives, at most iMax bytes.
void ReadUpTo(std::FILE* f, std::vector<unsigned char>& bytes, std::int64_t iMax) {
  unsigned char buffer[65536];
  while (static_cast<std::int64_t>(bytes.size()) < iMax) {
    const std::size_t nWant =
        static_cast<std::size_t>(std::min<std::int64_t>(iMax - static_cast<std::int64_t>(bytes.size()), sizeof buffer));
    const std::size_t nGot = std::fread(buffer, 1, nWant, f);
    bytes.insert(bytes.end(), buffer, buffer + nGot);
    if (nGot < nWant) return;
  }
}

constexpr std::size_t kNobodyWrites = static_cast<std::size_t>(-1);

// The first bytes of a pipe opened without blocking, up to nMax, and the pipe blocking from then on; or
// kNobodyWrites for a pipe that holds nothing and that no one writes to (a FIFO nobody opened), whose
// reads would otherwise wait for a writer that may never come.
std::size_t FirstOfPipe(int iFd, unsigned char* p, std::size_t nMax) {
  ssize_t nGot = 0;
  do nGot = read(iFd, p, nMax);
  while (nGot < 0 && errno == EINTR);
  if (nGot == 0 || (nGot < 0 && errno != EAGAIN) || !MakeBlocking(iFd)) return kNobodyWrites;
  return nGot < 0 ? 0 : static_cast<std::size_t>(nGot);  // EAGAIN: a writer is there, with nothing yet
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool Block::Save(const char* pszFile) const { return SaveWithCause(pszFile).bOk; }

bool Block::Load(const char* pszFile, int iKd, int iN) { return LoadWithCause(pszFile, iKd, iN).bOk; }

FileOutcome Block::SaveWithCause(const char* pszFile) const {
  SafeFileWriter writer(pszFile);
  if (writer.IsOpen() && !SaveTo(writer)) writer.Fail("");  // unless the writer met a cause first
  return writer.Commit();
}

bool Block::SaveTo(SafeFileWriter& writer) const {
  unsigned char header[kHeaderSize] = {};
  std::memcpy(header, "BLOW", 4);
  PutU32(header + 4, static_cast<std::uint32_t>(m_iSize));
  PutU32(header + 8, kHeaderSize);
  PutU64(header + 12, std::bit_cast<std::uint64_t>(m_dOrigin));
  PutU64(header + 20, std::bit_cast<std::uint64_t>(m_dStep));
  header[28] = m_eDomain;
  header[29] = m_cReserved;

  bool bOk = writer.Write(header, sizeof header);
  unsigned char chunk[8 * 4096];
  for (int i = 0; i < m_iSize && bOk;) {
    int n = 0;
    for (; n < 4096 && i < m_iSize; ++n, ++i) PutU64(chunk + 8 * n, std::bit_cast<std::uint64_t>(m_pData[i]));
    bOk = writer.Write(chunk, 8 * static_cast<std::size_t>(n));
  }
  return bOk;
}

FileOutcome Block::LoadWithCause(const char* pszFile, int iKd, int iN) {
  if (!pszFile || !*pszFile) return FileOutcome::FromErrno(ENOENT);
  if (iKd < 0) return FileOutcome::Refused("a negative first value");
  struct stat st;
  std::string sCause;
  const int iFd = OpenInputFile(pszFile, st, sCause, InputKinds::RegularOrPipe);
  if (iFd < 0) return FileOutcome::Refused(sCause);
  unsigned char header[kHeaderSize];
  const std::size_t nFirst = S_ISFIFO(st.st_mode) ? FirstOfPipe(iFd, header, kHeaderSize) : 0;
  std::unique_ptr<std::FILE, FileCloser> file(nFirst != kNobodyWrites ? fdopen(iFd, "rb") : nullptr);
  if (!file) {
    close(iFd);
    return FileOutcome::Refused(nFirst == kNobodyWrites ? "a pipe no one writes to" : "cannot be read");
  }
  errno = 0;
  if (std::fread(header + nFirst, 1, kHeaderSize - nFirst, file.get()) != kHeaderSize - nFirst ||
      std::memcmp(header, "BLOW", 4) != 0)
    return std::ferror(file.get()) ? FileOutcome::FromErrno(errno) : FileOutcome::Refused("not a block file");
  const std::int32_t iCount = static_cast<std::int32_t>(GetU32(header + 4));
  const std::int32_t iHeaderLength = static_cast<std::int32_t>(GetU32(header + 8));

  const std::int64_t n = iN < 0 ? static_cast<std::int64_t>(iCount) - iKd : iN;
  if (n <= 0) return FileOutcome::Refused("no values to load");

  // How many of the wanted values the file holds, a last partial one included; the rest are zeros, of
  // which only so many are taken. A regular file tells its size; a stream that cannot seek (a pipe) is
  // read as far as it goes, so that memory grows only with the values that actually arrive.
  const std::int64_t iOffset = iHeaderLength + 8 * static_cast<std::int64_t>(iKd);
  const bool bRegular = S_ISREG(st.st_mode);
  std::vector<unsigned char> streamed;
  std::int64_t iValuesThere = 0;
  if (bRegular) {
    const std::int64_t iBytesThere = iOffset >= 0 && iOffset < st.st_size ? st.st_size - iOffset : 0;
    iValuesThere = std::min(n, (iBytesThere + 7) / 8);
  } else if (iOffset >= kHeaderSize && Skip(file.get(), iOffset - kHeaderSize)) {
    ReadUpTo(file.get(), streamed, 8 * n);
    iValuesThere = static_cast<std::int64_t>(streamed.size() + 7) / 8;
  }
  if (n - iValuesThere > kBlockFileMaxZeroFill) return FileOutcome::Refused("far fewer values than its header says");

  // The values in zeroed memory, claimed before the block lets go of its own: a file too large for the
  // memory fails to load and leaves the block as it was.
  std::unique_ptr<double[]> pValues(new (std::nothrow) double[static_cast<std::size_t>(n)]);
  if (!pValues) return FileOutcome::OutOfMemory();
  std::memset(pValues.get(), 0, 8 * static_cast<std::size_t>(n));
  // A value cut short by the end of the file keeps its missing bytes zero.
  unsigned char* pBytes = reinterpret_cast<unsigned char*>(pValues.get());
  if (!bRegular) {
    if (!streamed.empty()) std::memcpy(pBytes, streamed.data(), streamed.size());
  } else if (iValuesThere > 0 && fseeko(file.get(), static_cast<off_t>(iOffset), SEEK_SET) == 0) {
    // A short read leaves the rest zero, like a value cut short.
    [[maybe_unused]] const std::size_t iRead = std::fread(pBytes, 1, 8 * static_cast<std::size_t>(n), file.get());
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (std::int64_t i = 0; i < n; ++i) pValues[i] = std::bit_cast<double>(GetU64(pBytes + 8 * i));
  }
  Resize(0);
  m_pData = std::move(pValues);
  m_iSize = static_cast<std::int32_t>(n);
  m_dOrigin = std::bit_cast<double>(GetU64(header + 12));
  m_dStep = std::bit_cast<double>(GetU64(header + 20));
  m_eDomain = static_cast<BlockDomain>(header[28]);
  m_cReserved = header[29];
  return FileOutcome::Done();
}
