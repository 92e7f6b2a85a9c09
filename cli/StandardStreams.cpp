#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool g_bClosed[3] = {false, false, false};

}  // namespace

void OpenMissingStandardStreams() {
  for (int iFd = 0; iFd < 3; ++iFd) {
    if (fcntl(iFd, F_GETFD) != -1 || errno != EBADF) continue;
    g_bClosed[iFd] = true;
    // The lowest free number is this one, as the lower ones are open by now.
    const int iNull = open("/dev/null", iFd == 0 ? O_RDONLY : O_WRONLY);
    if (iNull >= 0 && iNull != iFd) {
      dup2(iNull, iFd);
      close(iNull);
    }
  }
}

bool WasStandardInputClosed() { return g_bClosed[0]; }

bool WasStandardOutputClosed() { return g_bClosed[1]; }
