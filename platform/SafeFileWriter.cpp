#include "platform/SafeFileWriter.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& sPath) {
  const std::size_t i = sPath.rfind('/');
  if (i == std::string::npos) return ".";
  if (i == 0) return "/";
  return sPath.substr(0, i);
}

// The file a path finally names, through any chain of symbolic links (a dangling link names the file it
// would create). Empty when the chain does not end.
std::string FollowLinks(std::string sPath) {
  for (int iHop = 0; iHop < 40; ++iHop) {
    struct stat st;
    if (lstat(sPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return sPath;
    std::string sLink(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(sPath.c_str(), sLink.data(), sLink.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= sLink.size()) return std::string();
    sLink.resize(static_cast<std::size_t>(n));
    sPath = sLink[0] == '/' ? sLink : FolderOf(sPath) + "/" + sLink;
  }
  return std::string();
}

std::atomic<unsigned> g_iCounter{0};

}  // namespace

SafeFileWriter::SafeFileWriter(const char* pszFile) {
  if (!pszFile || !*pszFile) return;
  m_sTarget = FollowLinks(pszFile);
  if (m_sTarget.empty() || m_sTarget.back() == '/') return;

  struct stat st;
  if (stat(m_sTarget.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || access(m_sTarget.c_str(), W_OK) != 0) return;
    if (!S_ISREG(st.st_mode)) {
      m_iFd = open(m_sTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      m_bInPlace = m_iFd >= 0;
      return;
    }
    m_bKeepMode = true;
    m_iMode = st.st_mode & 01777;  // set-id bits dropped, as a write to the file drops them
    m_iUid = st.st_uid;
    m_iGid = st.st_gid;
  } else if (errno != ENOENT) {
    return;
  }

  const std::size_t iSlash = m_sTarget.rfind('/');
  const std::string sName = iSlash == std::string::npos ? m_sTarget : m_sTarget.substr(iSlash + 1);
  const std::string sFolder = FolderOf(m_sTarget);
  // Names differ by process, call and time; O_EXCL makes a clash a retry, never a shared file.
  for (int iTry = 0; iTry < 100 && m_iFd < 0; ++iTry) {
    char szSuffix[64];
    std::snprintf(szSuffix, sizeof szSuffix, ".tmp-%ld-%u-%08x", static_cast<long>(getpid()), g_iCounter++,
                  static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string sTemp = sFolder + "/." + sName + szSuffix;
    m_iFd = open(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_iFd >= 0) m_sTemp = std::move(sTemp);
    else if (errno != EEXIST) break;
  }
}

SafeFileWriter::~SafeFileWriter() { Discard(); }

void SafeFileWriter::Discard() {
  if (m_iFd >= 0) {
    close(m_iFd);
    m_iFd = -1;
  }
  if (!m_sTemp.empty()) {
    unlink(m_sTemp.c_str());
    m_sTemp.clear();
  }
}

bool SafeFileWriter::Write(const void* pData, std::size_t nBytes) {
  if (m_iFd < 0 || m_bFailed) return false;
  const char* p = static_cast<const char*>(pData);
  while (nBytes > 0) {
    const ssize_t n = write(m_iFd, p, nBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_bFailed = true;
      return false;
    }
    p += n;
    nBytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SafeFileWriter::Commit() {
  if (m_iFd < 0 || m_bFailed) {
    Discard();
    return false;
  }
  if (m_bInPlace) {
    const int iFd = m_iFd;
    m_iFd = -1;
    return close(iFd) == 0;
  }
  bool bOk = fsync(m_iFd) == 0;
  if (bOk && m_bKeepMode) {
    // Giving the file back to another owner needs the right to do so; without it the file becomes
    // ours, as the renamed file must.
    [[maybe_unused]] const int iIgnored = fchown(m_iFd, m_iUid, m_iGid);
    bOk = fchmod(m_iFd, m_iMode) == 0;
  }
  const int iFd = m_iFd;
  m_iFd = -1;
  if (close(iFd) != 0) bOk = false;
  if (bOk) bOk = rename(m_sTemp.c_str(), m_sTarget.c_str()) == 0;
  if (!bOk) {
    Discard();
    return false;
  }
  m_sTemp.clear();
  // Makes the rename itself durable; the data is safe either way, so a folder that refuses is no failure.
  const int iDir = open(FolderOf(m_sTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (iDir >= 0) {
    fsync(iDir);
    close(iDir);
  }
  return true;
}
