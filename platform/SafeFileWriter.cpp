#include "platform/SafeFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TemporaryNames.h"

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

// Whether a file in the folder can be renamed over: the folder must be writable, and a sticky folder lets
// only the owners of the file or of the folder replace it.
bool CanReplaceIn(const std::string& sFolder, const struct stat& stFile) {
  if (access(sFolder.c_str(), W_OK | X_OK) != 0) return false;
  struct stat stFolder;
  if (stat(sFolder.c_str(), &stFolder) != 0) return false;
  const uid_t iMe = geteuid();
  return (stFolder.st_mode & S_ISVTX) == 0 || iMe == 0 || stFile.st_uid == iMe || stFolder.st_uid == iMe;
}

// Short names, whatever the target's length: any name the file system takes can be saved. Names differ
// by process and call; O_EXCL (or linkat's refusal to replace) makes a clash a retry, never a shared file.
std::atomic<unsigned> g_iCounter{0};
std::atomic<bool> g_bAllowUnnamed{true};

void NextTemporaryName(char (&szName)[TemporaryNames::kMaxName + 1]) {
  std::snprintf(szName, sizeof szName, ".tamborel-%ld-%u.tmp", static_cast<long>(getpid()), g_iCounter++);
}

// Gives the unnamed file iFd the name; errno tells why not.
bool LinkUnnamed(int iFd, int iDirFd, const char* pszName) {
  char szProc[48];
  std::snprintf(szProc, sizeof szProc, "/proc/self/fd/%d", iFd);
  if (linkat(AT_FDCWD, szProc, iDirFd, pszName, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  const int iProcErrno = errno;
  if (linkat(iFd, "", iDirFd, pszName, AT_EMPTY_PATH) == 0) return true;  // needs the capability
  if (errno != EEXIST) errno = iProcErrno;
  return false;
}

}  // namespace

void SafeFileWriter::AllowUnnamedFiles(bool bAllow) { g_bAllowUnnamed = bAllow; }

SafeFileWriter::SafeFileWriter(const char* pszFile) {
  if (!pszFile || !*pszFile) {
    Note(ENOENT);
    return;
  }
  m_sTarget = FollowLinks(pszFile);
  if (m_sTarget.empty()) {
    Note(ELOOP);
    return;
  }
  if (m_sTarget.back() == '/') {
    Note(EISDIR);
    return;
  }

  struct stat st;
  const bool bExists = stat(m_sTarget.c_str(), &st) == 0;
  if (!bExists && errno != ENOENT) {
    Note(errno);
    return;
  }
  const std::string sFolder = FolderOf(m_sTarget);
  if (bExists) {
    if (S_ISDIR(st.st_mode)) {
      Note(EISDIR);
      return;
    }
    if (access(m_sTarget.c_str(), W_OK) != 0) {
      Note(errno);
      return;
    }
    if (!S_ISREG(st.st_mode) || !CanReplaceIn(sFolder, st)) {
      m_iFd = open(m_sTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (m_iFd < 0) Note(errno);
      m_bInPlace = m_iFd >= 0;
      return;
    }
    m_bKeepMode = true;
    m_iMode = st.st_mode & 01777;  // set-id bits dropped, as a write to the file drops them
    m_iUid = st.st_uid;
    m_iGid = st.st_gid;
  }

  const std::size_t iSlash = m_sTarget.rfind('/');
  m_sName = iSlash == std::string::npos ? m_sTarget : m_sTarget.substr(iSlash + 1);
  m_iDirFd = open(sFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (m_iDirFd < 0) {
    Note(errno);
    return;
  }
  // The unnamed file is named through /proc at the end, so without /proc it is not begun.
  if (g_bAllowUnnamed && access("/proc/self/fd", X_OK) == 0) {
    m_iFd = openat(m_iDirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    m_bUnnamed = m_iFd >= 0;
    if (m_bUnnamed) return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {  // those mean: no unnamed files here
      Note(errno);
      return;
    }
  }
  OpenNamed();
}

// Tries fresh temporary names until fnMake makes one of them (false with errno EEXIST: that name is taken).
// Each name is armed for the signal handler before the file can exist, so no signal misses it.
bool SafeFileWriter::WithFreshName(const std::function<bool(const char* pszName)>& fnMake) {
  for (int iTry = 0; iTry < 100; ++iTry) {
    char szName[TemporaryNames::kMaxName + 1];
    NextTemporaryName(szName);
    m_iSlot = TemporaryNames::Arm(m_iDirFd, szName);
    if (fnMake(szName)) {
      m_sTemp = szName;
      return true;
    }
    const int iErrno = errno;
    TemporaryNames::Disarm(m_iSlot);
    m_iSlot = -1;
    if (iErrno != EEXIST) {
      Note(iErrno);
      return false;
    }
  }
  Note(EEXIST);
  return false;
}

bool SafeFileWriter::OpenNamed() {
  return WithFreshName([this](const char* pszName) {
    m_iFd = openat(m_iDirFd, pszName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return m_iFd >= 0;
  });
}

// Gives the complete unnamed file a name: a new target at once (nothing to replace) when the file may be
// put in place now, otherwise a temporary name that the rename then takes over.
bool SafeFileWriter::NameTemporary(bool bMayTakeTargetName) {
  if (!m_bKeepMode && bMayTakeTargetName) {
    if (LinkUnnamed(m_iFd, m_iDirFd, m_sName.c_str())) return true;
    if (errno != EEXIST) {  // a file appeared there meanwhile: replace it, as the rename would
      Note(errno);
      return false;
    }
  }
  return WithFreshName([this](const char* pszName) { return LinkUnnamed(m_iFd, m_iDirFd, pszName); });
}

SafeFileWriter::~SafeFileWriter() {
  Discard();
  if (m_iDirFd >= 0) close(m_iDirFd);
}

void SafeFileWriter::Discard() {
  if (m_iFd >= 0) {
    close(m_iFd);
    m_iFd = -1;
  }
  if (!m_sTemp.empty()) {
    unlinkat(m_iDirFd, m_sTemp.c_str(), 0);
    m_sTemp.clear();
  }
  TemporaryNames::Disarm(m_iSlot);
  m_iSlot = -1;
}

bool SafeFileWriter::Write(const void* pData, std::size_t nBytes) {
  if (m_iFd < 0 || m_bFailed) return false;
  const char* p = static_cast<const char*>(pData);
  while (nBytes > 0) {
    const ssize_t n = write(m_iFd, p, nBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Note(n < 0 ? errno : ENOSPC);
      m_bFailed = true;
      return false;
    }
    p += n;
    nBytes -= static_cast<std::size_t>(n);
  }
  return true;
}

void SafeFileWriter::Note(int iErrno) {
  if (m_Failure.bOk) m_Failure = FileOutcome::FromErrno(iErrno);
}

void SafeFileWriter::Fail(const std::string& sCause) {
  if (m_Failure.bOk) m_Failure = FileOutcome::Refused(sCause);
  m_bFailed = true;
}

bool SafeFileWriter::Complete(bool bMayTakeTargetName) {
  if (m_bComplete) return true;
  if (m_iFd < 0 || m_bFailed) {
    Discard();
    return false;
  }
  if (m_bInPlace) {
    const int iFd = m_iFd;
    m_iFd = -1;
    if (close(iFd) != 0) {
      Note(errno);
      return false;
    }
    m_bComplete = true;
    return true;
  }
  bool bOk = fsync(m_iFd) == 0;
  if (!bOk) Note(errno);
  if (bOk && m_bKeepMode) {
    // Giving the file back to another owner needs the right to do so; without it the file becomes
    // ours, as the renamed file must.
    [[maybe_unused]] const int iIgnored = fchown(m_iFd, m_iUid, m_iGid);
    bOk = fchmod(m_iFd, m_iMode) == 0;
    if (!bOk) Note(errno);
  }
  if (bOk && m_bUnnamed) bOk = NameTemporary(bMayTakeTargetName);
  const int iFd = m_iFd;
  m_iFd = -1;
  if (close(iFd) != 0 && bOk) {
    Note(errno);
    bOk = false;
  }
  if (!bOk) {
    Discard();
    return false;
  }
  m_bComplete = true;
  return true;
}

FileOutcome SafeFileWriter::Finish() { return Complete(false) ? FileOutcome::Done() : Failure(); }

FileOutcome SafeFileWriter::Commit() {
  if (!Complete(true)) return Failure();
  if (m_bInPlace) return FileOutcome::Done();
  if (!m_sTemp.empty() && renameat(m_iDirFd, m_sTemp.c_str(), m_iDirFd, m_sName.c_str()) != 0) {
    Note(errno);
    Discard();
    return Failure();
  }
  m_sTemp.clear();
  TemporaryNames::Disarm(m_iSlot);
  m_iSlot = -1;
  // Makes the rename itself durable; the data is safe either way, so a folder that refuses is no failure.
  const int iDir = openat(m_iDirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (iDir >= 0) {
    fsync(iDir);
    close(iDir);
  }
  return FileOutcome::Done();
}
