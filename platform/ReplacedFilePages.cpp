#include "platform/ReplacedFilePages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FreedWhenReplaced(const std::string& sPath, std::int64_t nLeast) {
  struct stat st;
  return lstat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size >= nLeast;
}

void DropCachedPages(const std::string& sPath) {
  // Not through a link, and never opening anything but a regular file (a FIFO's open would wait).
  const int iFd = open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (iFd < 0) return;
  struct stat st;
  if (fstat(iFd, &st) == 0 && S_ISREG(st.st_mode)) posix_fadvise(iFd, 0, 0, POSIX_FADV_DONTNEED);
  close(iFd);
}
