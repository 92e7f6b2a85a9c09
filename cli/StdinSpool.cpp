#include "cli/StdinSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>


namespace {

// An unnamed file in the folder, or else a named one unlinked at once.
int OpenUnnamed(const std::filesystem::path& folder) {
  const int iFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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

FileOutcome StdinSpool::Fill() {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  m_iFd = OpenUnnamed(ec ? std::filesystem::path("/tmp") : tmp);
  if (m_iFd < 0) return FileOutcome::FromErrno(errno);

  std::vector<char> buffer(1 << 20);
  FileOutcome outcome;
  while (outcome) {
    const ssize_t nRead = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (nRead == 0) break;
    if (nRead < 0) {
      if (errno == EINTR) continue;
      outcome = FileOutcome::FromErrno(errno);
      break;
    }
    for (ssize_t nDone = 0; outcome && nDone < nRead;) {
      const ssize_t nWritten = write(m_iFd, buffer.data() + nDone, static_cast<std::size_t>(nRead - nDone));
      if (nWritten < 0 && errno == EINTR) continue;
      if (nWritten <= 0)
        outcome = FileOutcome::FromErrno(nWritten < 0 ? errno : ENOSPC);
      else
        nDone += nWritten;
    }
  }
  if (!outcome) {
    close(m_iFd);
    m_iFd = -1;
    return outcome;
  }
  const std::string sFd = std::to_string(m_iFd);
  m_sPath = (access("/proc/self/fd", X_OK) == 0 ? "/proc/self/fd/" : "/dev/fd/") + sFd;
  return outcome;
}
