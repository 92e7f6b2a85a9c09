/*
 * Stores floats in striped temporary files by explicit offset, so no file position is shared
 * between threads. Append gathers values in m_Buffer and writes whole stripes; Rewind flushes the
 * remainder, after which Read uses the same buffer for its blocks. Writing must therefore end with
 * Rewind before any reading. PutAt and ReadAt bypass the buffer and leave the members alone, which
 * is what lets several threads call them on separate ranges.
 */
#include "cli/ValueSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kStripe = ValueSpool::kStripeValues;

// fnWithin(i, p, n) over the pieces of values [iFirst, iFirst + n) that each lie within one stripe, in
// order, until one fails.
template <class T, class Within>
FileOutcome ByStripes(std::uint64_t iFirst, T* p, std::size_t n, const Within& fnWithin) {
  while (n > 0) {
    // Cuts at the next stripe boundary: 100 values from value 262100 on become a piece of 44 and
    // one of 56, which lies in the next stripe.
    const std::size_t nTake = static_cast<std::size_t>(std::min<std::uint64_t>(n, kStripe - iFirst % kStripe));
    if (FileOutcome done = fnWithin(iFirst, p, nTake); !done) return done;
    iFirst += nTake;
    p += nTake;
    n -= nTake;
  }
  return FileOutcome();
}

// An unnamed file in the folder, or else a named one unlinked at once.
int OpenUnnamed(const std::string& sFolder) {
  const int iFd = open(sFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only the errors that can mean O_TMPFILE is not supported lead to the named file; any other is
  // returned with errno intact for Open to report.
  if (iFd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return iFd;
  std::string sTemplate = sFolder + "/tamborel-cli-values-XXXXXX";
  // The call writes the chosen name into the template, so the string must be modifiable; after the
  // unlink the open descriptor alone keeps the file alive.
  const int iNamed = mkostemp(sTemplate.data(), O_CLOEXEC);
  if (iNamed >= 0) unlink(sTemplate.c_str());
  return iNamed;
}

}  // namespace

ValueSpool::~ValueSpool() {
  for (int iFd : m_Fds) close(iFd);
}

FileOutcome ValueSpool::Open(std::string& sFolder, int nFiles) {
  const char* pszTmp = std::getenv("TMPDIR");
  sFolder = pszTmp && *pszTmp ? pszTmp : "/tmp";
  // At least one file is made even for nFiles 0, as Where divides by their number. When a later
  // one fails, those already open stay in m_Fds for the destructor to close.
  for (int k = 0; k < std::clamp(nFiles, 1, kMostFiles); ++k) {
    const int iFd = OpenUnnamed(sFolder);
    if (iFd < 0) return FileOutcome::FromErrno(errno);
    m_Fds.push_back(iFd);
  }
  m_Buffer.resize(kStripe);
  return FileOutcome();
}

std::pair<int, off_t> ValueSpool::Where(std::uint64_t i) const {
  const std::uint64_t iStripe = i / kStripe;
  // With three files, value 1048581 is value 5 of stripe 4: file 1, second stripe there, so value
  // 262149 of that file at byte 1048596.
  const std::uint64_t iInFile = (iStripe / m_Fds.size()) * kStripe + i % kStripe;
  return {m_Fds[iStripe % m_Fds.size()], static_cast<off_t>(iInFile * sizeof(float))};
}

FileOutcome ValueSpool::WriteAt(std::uint64_t iFirst, const float* p, std::size_t n) const {
  auto [iFd, iAt] = Where(iFirst);
  const char* q = reinterpret_cast<const char*>(p);
  std::size_t nLeft = n * sizeof(float);
  // pwrite may take only part of the bytes or be interrupted by a signal, so the loop goes on from
  // where it stopped. A write of 0 bytes sets no errno and is reported as a full disc.
  while (nLeft > 0) {
    const ssize_t nPut = pwrite(iFd, q, nLeft, iAt);
    if (nPut < 0 && errno == EINTR) continue;
    if (nPut <= 0) return FileOutcome::FromErrno(nPut < 0 ? errno : ENOSPC);
    q += nPut;
    iAt += nPut;
    nLeft -= static_cast<std::size_t>(nPut);
  }
  return FileOutcome();
}

FileOutcome ValueSpool::PutAt(std::uint64_t iFirst, const float* p, std::size_t n) const {
  return ByStripes(iFirst, p, n, [this](std::uint64_t i, const float* q, std::size_t m) { return WriteAt(i, q, m); });
}

FileOutcome ValueSpool::Reserve(std::uint64_t& iNext) {
  // iNext is set even when the flush fails, so the outcome has to be checked before it is used.
  FileOutcome flushed = Flush();
  iNext = m_nWritten;
  return flushed;
}

FileOutcome ValueSpool::Flush() {
  if (m_nBuffered == 0) return FileOutcome();
  // The counters move only after success, so after a failure the values are still buffered and a
  // later flush writes them to the same place.
  if (FileOutcome put = PutAt(m_nWritten, m_Buffer.data(), m_nBuffered); !put) return put;
  m_nWritten += m_nBuffered;
  m_nBuffered = 0;
  return FileOutcome();
}

FileOutcome ValueSpool::Append(const float* p, std::size_t n) {
  while (n > 0) {
    // Allowed only with an empty buffer, or these values would overtake the ones held back. Of
    // 600000 values, 524288 go straight to the files and 75712 are buffered.
    if (m_nBuffered == 0 && n >= kStripe) {  // a stripe's worth or more needs no copy
      const std::size_t nWhole = n / kStripe * kStripe;
      if (FileOutcome put = PutAt(m_nWritten, p, nWhole); !put) return put;
      m_nWritten += nWhole;
      p += nWhole;
      n -= nWhole;
      continue;
    }
    const std::size_t nTake = std::min(n, kStripe - m_nBuffered);
    std::memcpy(m_Buffer.data() + m_nBuffered, p, nTake * sizeof(float));
    m_nBuffered += nTake;
    p += nTake;
    n -= nTake;
    // Flushing as soon as the buffer is full leaves room for at least one value on each pass, so
    // the loop always advances.
    if (m_nBuffered == kStripe)
      if (FileOutcome outcome = Flush(); !outcome) return outcome;
  }
  return FileOutcome();
}

FileOutcome ValueSpool::Rewind() {
  if (FileOutcome outcome = Flush(); !outcome) return outcome;
  // Marks the buffer as holding nothing, since it may still contain values from the writing; the
  // first Read then fills it from value 0.
  m_iBufferFirst = m_iNext = 0;
  m_nRead = 0;
  return FileOutcome();
}

FileOutcome ValueSpool::Read(float* p, std::size_t n) {
  while (n > 0) {
    if (m_iNext == m_iBufferFirst + m_nRead) {
      if (m_iNext >= m_nWritten) return FileOutcome::FromErrno(EIO);  // fewer left than asked for
      // Stops at the stripe's end or the last value written, so that one ReadWithin, which knows a
      // single file, is enough.
      const std::size_t nFill =
          static_cast<std::size_t>(std::min<std::uint64_t>(kStripe - m_iNext % kStripe, m_nWritten - m_iNext));
      if (FileOutcome got = ReadWithin(m_iNext, m_Buffer.data(), nFill); !got) return got;
      m_iBufferFirst = m_iNext;
      m_nRead = nFill;
    }
    const std::size_t iIn = static_cast<std::size_t>(m_iNext - m_iBufferFirst);
    const std::size_t nTake = std::min(n, m_nRead - iIn);
    std::memcpy(p, m_Buffer.data() + iIn, nTake * sizeof(float));
    m_iNext += nTake;
    p += nTake;
    n -= nTake;
  }
  return FileOutcome();
}

FileOutcome ValueSpool::ReadWithin(std::uint64_t iFirst, float* p, std::size_t n) const {
  auto [iFd, iAt] = Where(iFirst);
  char* q = reinterpret_cast<char*>(p);
  std::size_t nLeft = n * sizeof(float);
  while (nLeft > 0) {
    const ssize_t nGot = pread(iFd, q, nLeft, iAt);
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot < 0) return FileOutcome::FromErrno(errno);
    if (nGot == 0) return FileOutcome::FromErrno(EIO);  // shorter than written
    q += nGot;
    iAt += nGot;
    nLeft -= static_cast<std::size_t>(nGot);
  }
  return FileOutcome();
}

FileOutcome ValueSpool::ReadAt(std::uint64_t iFirst, float* p, std::size_t n) const {
  // Counts only values in the files, not those Append still holds back, hence the need to rewind
  // first.
  if (iFirst + n > m_nWritten) return FileOutcome::FromErrno(EIO);  // fewer there than asked for
  return ByStripes(iFirst, p, n, [this](std::uint64_t i, float* q, std::size_t m) { return ReadWithin(i, q, m); });
}
