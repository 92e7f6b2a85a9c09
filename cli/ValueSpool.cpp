#include "cli/ValueSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBufferValues = 1 << 18;  // 1 MiB

// An unnamed file in the folder, or else a named one unlinked at once.
int OpenUnnamed(const std::string& sFolder) {
  const int iFd = open(sFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (iFd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return iFd;
  std::string sTemplate = sFolder + "/tamborel-cli-values-XXXXXX";
  const int iNamed = mkostemp(sTemplate.data(), O_CLOEXEC);
  if (iNamed >= 0) unlink(sTemplate.c_str());
  return iNamed;
}

}  // namespace

ValueSpool::~ValueSpool() {
  if (m_iFd >= 0) close(m_iFd);
}

FileOutcome ValueSpool::Open(std::string& sFolder) {
  const char* pszTmp = std::getenv("TMPDIR");
  sFolder = pszTmp && *pszTmp ? pszTmp : "/tmp";
  m_iFd = OpenUnnamed(sFolder);
  if (m_iFd < 0) return FileOutcome::FromErrno(errno);
  m_Buffer.resize(kBufferValues);
  return FileOutcome();
}

FileOutcome ValueSpool::Flush() {
  const char* p = reinterpret_cast<const char*>(m_Buffer.data());
  std::size_t nLeft = m_nBuffered * sizeof(float);
  while (nLeft > 0) {
    const ssize_t n = write(m_iFd, p, nLeft);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FileOutcome::FromErrno(n < 0 ? errno : ENOSPC);
    p += n;
    nLeft -= static_cast<std::size_t>(n);
  }
  m_nBuffered = 0;
  return FileOutcome();
}

FileOutcome ValueSpool::Append(const float* p, std::size_t n) {
  while (n > 0) {
    const std::size_t nTake = std::min(n, m_Buffer.size() - m_nBuffered);
    std::memcpy(m_Buffer.data() + m_nBuffered, p, nTake * sizeof(float));
    m_nBuffered += nTake;
    p += nTake;
    n -= nTake;
    if (m_nBuffered == m_Buffer.size())
      if (FileOutcome outcome = Flush(); !outcome) return outcome;
  }
  return FileOutcome();
}

FileOutcome ValueSpool::Rewind() {
  if (FileOutcome outcome = Flush(); !outcome) return outcome;
  if (lseek(m_iFd, 0, SEEK_SET) != 0) return FileOutcome::FromErrno(errno);
  m_nRead = m_iNext = 0;
  return FileOutcome();
}

FileOutcome ValueSpool::Read(float* p, std::size_t n) {
  while (n > 0) {
    if (m_iNext == m_nRead) {
      char* q = reinterpret_cast<char*>(m_Buffer.data());
      std::size_t nBytes = 0;
      while (nBytes % sizeof(float) != 0 || nBytes == 0) {
        const ssize_t nGot = read(m_iFd, q + nBytes, m_Buffer.size() * sizeof(float) - nBytes);
        if (nGot < 0 && errno == EINTR) continue;
        if (nGot < 0) return FileOutcome::FromErrno(errno);
        if (nGot == 0) return FileOutcome::FromErrno(EIO);  // shorter than written
        nBytes += static_cast<std::size_t>(nGot);
      }
      m_nRead = nBytes / sizeof(float);
      m_iNext = 0;
    }
    const std::size_t nTake = std::min(n, m_nRead - m_iNext);
    std::memcpy(p, m_Buffer.data() + m_iNext, nTake * sizeof(float));
    m_iNext += nTake;
    p += nTake;
    n -= nTake;
  }
  return FileOutcome();
}

FileOutcome ValueSpool::ReadAt(std::uint64_t iFirst, float* p, std::size_t n) const {
  char* q = reinterpret_cast<char*>(p);
  std::size_t nLeft = n * sizeof(float);
  off_t iAt = static_cast<off_t>(iFirst * sizeof(float));
  while (nLeft > 0) {
    const ssize_t nGot = pread(m_iFd, q, nLeft, iAt);
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot < 0) return FileOutcome::FromErrno(errno);
    if (nGot == 0) return FileOutcome::FromErrno(EIO);  // shorter than written
    q += nGot;
    iAt += nGot;
    nLeft -= static_cast<std::size_t>(nGot);
  }
  return FileOutcome();
}
