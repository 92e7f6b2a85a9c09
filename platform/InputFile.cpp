/*
 * Opens without blocking, then checks the open descriptor rather than the path, so the file tested
 * is the file returned; each failure after the open closes the descriptor.
 */
#include "platform/InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenInputFile(const char* pszPath, struct stat& st, std::string& sCause, InputKinds eKinds) {
  if (!pszPath || !*pszPath) {
    sCause = std::strerror(ENOENT);
    return -1;
  }
  int iFd = -1;
  do iFd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (iFd < 0 && errno == EINTR);
  if (iFd < 0) {
    sCause = std::strerror(errno);
    return -1;
  }
  if (fstat(iFd, &st) != 0) {
    // The cause is taken before close, which may change errno.
    sCause = std::strerror(errno);
    close(iFd);
    return -1;
  }
  const bool bPipe = S_ISFIFO(st.st_mode) && eKinds == InputKinds::RegularOrPipe;
  if (!S_ISREG(st.st_mode) && !bPipe) {
    sCause = "not a regular file";
    close(iFd);
    return -1;
  }
  if (!bPipe && !MakeBlocking(iFd)) {
    sCause = std::strerror(errno);
    close(iFd);
    return -1;
  }
  return iFd;
}

bool MakeBlocking(int iFd) {
  const int iFlags = fcntl(iFd, F_GETFL);
  // F_SETFL is skipped when the flag is already clear; otherwise the other status flags are kept.
  return iFlags >= 0 && ((iFlags & O_NONBLOCK) == 0 || fcntl(iFd, F_SETFL, iFlags & ~O_NONBLOCK) == 0);
}
