#pragma once

#include <fcntl.h>
#include <sys/types.h>

// A file's pages handed to the disc as it is written, without waiting for them, rather than all of them
// at the sync that commits it: the whole pages before iEnd that were not handed over yet. A page the next
// write still reaches is left for later. Where the file cannot be (a pipe, a device), nothing happens.
class WriteBack {
 public:
  void UpTo(int iFd, off_t iEnd) {
    constexpr off_t kPage = 4096;
    const off_t iWhole = iEnd / kPage * kPage;
    if (iFd < 0 || iWhole <= m_iStarted) return;
    [[maybe_unused]] const int iIgnored =
        sync_file_range(iFd, m_iStarted, iWhole - m_iStarted, SYNC_FILE_RANGE_WRITE);
    m_iStarted = iWhole;
  }

 private:
  off_t m_iStarted = 0;
};
