/*
 * Puts new contents at a path by one of two routes. Links are resolved first, so that the later
 * steps act on the final file. A regular or absent target gets a temporary file beside it, which
 * the caller's function fills and which then takes the target's name in one rename; any other kind
 * of target is opened and written directly. WriteAll is the loop such a function can use to get
 * its bytes to the descriptor.
 */
#include "signal/WaveFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// "a.wav" gives ".", "/a.wav" gives "/" and "x/a.wav" gives "x", so the result can always be
// opened as a folder.
std::string FolderOf(const std::string& sPath) {
  const std::size_t iSlash = sPath.rfind('/');
  if (iSlash == std::string::npos) return ".";
  if (iSlash == 0) return "/";
  return sPath.substr(0, iSlash);
}

// The file a path names after following symbolic links (which may not exist yet). False for a loop.
bool FollowLinks(std::string& sPath) {
  // A loop of links never ends by itself, so the walk gives up after 40 steps.
  for (int i = 0; i < 40; ++i) {
    struct stat st;
    // A path that lstat cannot reach counts as resolved: it may be the file about to be created.
    if (lstat(sPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char szLink[PATH_MAX];
    const ssize_t n = readlink(sPath.c_str(), szLink, sizeof szLink - 1);
    if (n < 0) return false;
    const std::string sLink(szLink, static_cast<std::size_t>(n));
    // A relative link counts from the folder that holds the link: /a/b pointing to c becomes /a/c.
    sPath = sLink[0] == '/' ? sLink : FolderOf(sPath) + "/" + sLink;
  }
  return false;
}

bool WriteInPlace(const std::string& sPath, const std::function<bool(int)>& fnWrite) {
  const int iFd = open(sPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (iFd < 0) return false;
  const bool bOk = fnWrite(iFd);
  // close comes first in the condition so that the descriptor is released even when fnWrite
  // failed.
  return close(iFd) == 0 && bOk;
}

// A new file next to sPath, created exclusively with mode 0666 less the umask.
int CreateTemporary(const std::string& sPath, std::string& sTemp) {
  // rename cannot cross file systems, so the temporary file has to share the target's folder.
  const std::string sFolder = FolderOf(sPath);
  const std::string sBase = sPath.substr(sPath.rfind('/') == std::string::npos ? 0 : sPath.rfind('/') + 1);
  static unsigned s_nCounter = 0;
  for (int iTry = 0; iTry < 100; ++iTry) {
    // For /a/x.wav in process 7 the first name is /a/.x.wav.7-1.tmp; the counter gives each
    // further try another name.
    sTemp =
        sFolder + "/." + sBase + "." + std::to_string(getpid()) + "-" + std::to_string(++s_nCounter) + ".tmp";
    const int iFd = open(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already in use is worth another try; other errors, such as a folder without
    // write permission, end the search at once.
    if (iFd >= 0 || errno != EEXIST) return iFd;
  }
  return -1;
}

}  // namespace

bool WriteAll(int iFd, const void* pData, std::size_t nBytes) {
  const char* p = static_cast<const char*>(pData);
  while (nBytes > 0) {
    const ssize_t n = write(iFd, p, nBytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing would otherwise repeat forever.
    if (n == 0) return false;
    p += n;
    nBytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplaceFile(const char* pszFileName, const std::function<bool(int iFd)>& fnWrite) {
  if (!pszFileName || !*pszFileName) return false;
  std::string sPath = pszFileName;
  if (!FollowLinks(sPath)) return false;

  struct stat st;
  const bool bExists = stat(sPath.c_str(), &st) == 0;
  // Only ENOENT means a new file; after any other error the target's kind and mode are unknown.
  if (!bExists && errno != ENOENT) return false;
  if (bExists) {
    // rename needs write permission on the folder only, so without this test a read-only file
    // would be replaced.
    if (S_ISDIR(st.st_mode) || access(sPath.c_str(), W_OK) != 0) return false;
    if (!S_ISREG(st.st_mode)) return WriteInPlace(sPath, fnWrite);
  }

  std::string sTemp;
  const int iFd = CreateTemporary(sPath, sTemp);
  if (iFd < 0) return false;
  bool bOk = fnWrite(iFd);
  if (bOk && bExists) {
    (void)!fchown(iFd, st.st_uid, st.st_gid);  // only possible for the owner's own group, or for root
    // The temporary file was created under the umask, so the old permission bits are put back; the
    // mask leaves out set-user-ID, set-group-ID and sticky. A new file skips this step.
    bOk = fchmod(iFd, st.st_mode & 0777) == 0;
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  bOk = bOk && fsync(iFd) == 0;
  bOk = close(iFd) == 0 && bOk;
  bOk = bOk && rename(sTemp.c_str(), sPath.c_str()) == 0;
  if (!bOk) {
    unlink(sTemp.c_str());
    return false;
  }
  // The rename itself is durable once the folder is synced.
  const int iDir = open(FolderOf(sPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so a folder that cannot be opened or synced does not turn
  // the result into a failure.
  if (iDir >= 0) {
    (void)!fsync(iDir);
    close(iDir);
  }
  return true;
}
