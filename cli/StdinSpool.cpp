#include "cli/StdinSpool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

StdinSpool::~StdinSpool() {
  if (!m_sPath.empty()) unlink(m_sPath.c_str());
}

bool StdinSpool::Fill() {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  std::string sTemplate = ((ec ? std::filesystem::path("/tmp") : tmp) / "tamborel-cli-stdin-XXXXXX").string();
  const int iFd = mkstemp(sTemplate.data());
  if (iFd < 0) return false;
  m_sPath = sTemplate;

  std::vector<char> buffer(1 << 20);
  bool bOk = true;
  for (;;) {
    const ssize_t nRead = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (nRead == 0) break;
    if (nRead < 0) {
      if (errno == EINTR) continue;
      bOk = false;
      break;
    }
    for (ssize_t nDone = 0; bOk && nDone < nRead;) {
      const ssize_t nWritten = write(iFd, buffer.data() + nDone, static_cast<std::size_t>(nRead - nDone));
      if (nWritten < 0 && errno == EINTR) continue;
      if (nWritten <= 0) bOk = false;
      else nDone += nWritten;
    }
    if (!bOk) break;
  }
  if (close(iFd) != 0) bOk = false;
  if (!bOk) {
    unlink(m_sPath.c_str());
    m_sPath.clear();
  }
  return bOk;
}
