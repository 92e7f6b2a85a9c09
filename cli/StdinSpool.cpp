/*
 * Drains standard input on demand, either in bulk through Fill or in a caller's pieces through
 * ReadNext, with Append writing whatever is to be kept. Both create the file on first use and
 * share m_nSize, which is at once the file's length and the next append's offset. A failure in
 * m_Failure ends both for good, while one in m_KeepFailure ends only the keeping. File access is
 * by explicit offset, so looking back with ReadKept leaves ReadNext's position alone.
 */
#include "cli/StdinSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>


namespace {

// An unnamed file in the folder, or else a named one unlinked at once.
int OpenUnnamed(const std::filesystem::path& folder) {
  const int iFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three causes mean the folder's file system or the kernel has no O_TMPFILE; another, such
  // as a full disc, would defeat a named file too.
  if (iFd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return iFd;
  std::string sTemplate = (folder / "tamborel-cli-stdin-XXXXXX").string();
  const int iNamed = mkostemp(sTemplate.data(), O_CLOEXEC);
  if (iNamed >= 0) unlink(sTemplate.c_str());
  return iNamed;
}

}  // namespace

StdinSpool::~StdinSpool() {
  if (m_iFd >= 0) close(m_iFd);
}

FileOutcome StdinSpool::Open() {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  m_iFd = OpenUnnamed(ec ? std::filesystem::path("/tmp") : tmp);
  if (m_iFd < 0) return FileOutcome::FromErrno(errno);
  const std::string sFd = std::to_string(m_iFd);
  m_sPath = (access("/proc/self/fd", X_OK) == 0 ? "/proc/self/fd/" : "/dev/fd/") + sFd;
  return FileOutcome::Done();
}

FileOutcome StdinSpool::Fill(std::int64_t nBytes) {
  if (m_iFd < 0 && m_Failure) m_Failure = Open();
  if (m_iFd < 0 || !m_Failure || m_bEnded) return m_Failure;
  if (m_Buffer.empty()) m_Buffer.resize(1 << 20);
  while (m_Failure && m_nSize < nBytes) {
    // Never asks beyond nBytes, so the rest stays in the pipe: from an empty file, Fill(1500000)
    // asks for at most 1048576 bytes, then, if those all came, 451424.
    const std::size_t nWant = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(m_Buffer.size()), nBytes - m_nSize));
    const ssize_t nRead = read(STDIN_FILENO, m_Buffer.data(), nWant);
    if (nRead == 0) {
      m_bEnded = true;
      break;
    }
    if (nRead < 0) {
      if (errno == EINTR) continue;
      m_Failure = FileOutcome::FromErrno(errno);
      break;
    }
    if (FileOutcome appended = Append(m_Buffer.data(), static_cast<std::size_t>(nRead)); !appended)
      m_Failure = appended;
  }
  return m_Failure;
}

FileOutcome StdinSpool::Append(const char* p, std::size_t n) {
  for (std::size_t nDone = 0; nDone < n;) {
    const ssize_t nWritten = pwrite(m_iFd, p + nDone, n - nDone, static_cast<off_t>(m_nSize));
    if (nWritten < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno and would loop forever, so it counts as a full disc.
    if (nWritten <= 0) return FileOutcome::FromErrno(nWritten < 0 ? errno : ENOSPC);
    nDone += static_cast<std::size_t>(nWritten);
    m_nSize += nWritten;
  }
  return FileOutcome::Done();
}

// n must be above 0, since a read of 0 bytes is taken for the end of the input.
std::int64_t StdinSpool::ReadNext(char* p, std::size_t n) {
  if (m_iFd < 0 && m_Failure) m_Failure = Open();
  if (!m_Failure) return -1;
  // After Fill(4096), calls with n = 3000 get 3000 bytes, then 1096, and only then reach standard
  // input.
  if (m_bKeeping && m_iNext - m_iKeptFrom < m_nSize) {  // the head another reader spooled
    ssize_t nGot = 0;
    do nGot = pread(m_iFd, p, std::min<std::int64_t>(static_cast<std::int64_t>(n), m_nSize - m_iNext),
                    static_cast<off_t>(m_iNext));
    while (nGot < 0 && errno == EINTR);
    if (nGot <= 0) {
      m_Failure = FileOutcome::FromErrno(nGot < 0 ? errno : EIO);
      return -1;
    }
    m_iNext += nGot;
    return nGot;
  }
  // Acted on here, in the reader's own call and past the head, whose bytes standard input cannot
  // give again.
  if (m_bKeeping && m_bStopKeeping) {
    m_bKeeping = false;
    Drop();
  }
  // Tested after the head, because Fill may have met the end while spooled bytes were still
  // unread.
  if (m_bEnded) return 0;
  ssize_t nRead = 0;
  do nRead = read(STDIN_FILENO, p, n);
  while (nRead < 0 && errno == EINTR);
  if (nRead < 0) {
    m_Failure = FileOutcome::FromErrno(errno);
    return -1;
  }
  if (nRead == 0) m_bEnded = true;
  m_iNext += nRead;
  if (m_bKeeping && nRead > 0) {
    // A file that cannot take them keeps none: the input is then read once only.
    if (FileOutcome appended = Append(p, static_cast<std::size_t>(nRead)); !appended) {
      m_KeepFailure = appended;
      m_bKeeping = false;
      Drop();
    }
  }
  return nRead;
}

void StdinSpool::KeepOn() {
  m_bStopKeeping = false;
  if (m_bKeeping) return;
  m_bKeeping = true;
  m_iKeptFrom = m_iNext;  // the file was left empty
}

bool StdinSpool::ReadKept(std::int64_t iAt, char* p, std::size_t n) const {
  // With m_iKeptFrom 5000 and 800 bytes held, iAt 5200 allows n up to 600.
  if (!m_bKeeping || iAt < m_iKeptFrom || iAt - m_iKeptFrom + static_cast<std::int64_t>(n) > m_nSize) return false;
  for (std::size_t nDone = 0; nDone < n;) {
    const ssize_t nGot = pread(m_iFd, p + nDone, n - nDone, static_cast<off_t>(iAt - m_iKeptFrom) + static_cast<off_t>(nDone));
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot <= 0) return false;
    nDone += static_cast<std::size_t>(nGot);
  }
  return true;
}

void StdinSpool::Drop() {
  if (m_iFd >= 0 && ftruncate(m_iFd, 0) == 0) m_nSize = 0;
}
