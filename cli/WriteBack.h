#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>

#include "threads/ThreadStart.h"

// A file's pages handed to the disc while it is written, rather than all of them at the sync that commits
// it: on a thread of its own, which may wait for the disc without holding up the writing. Only whole pages
// are handed over, up to the end told; a page a later write still reaches is left for later. Without a
// thread, or for a file that cannot be (a pipe, a device), nothing happens: the commit's sync does it all.
class WriteBack {
 public:
  WriteBack() = default;
  ~WriteBack() { Stop(); }
  WriteBack(const WriteBack&) = delete;
  WriteBack& operator=(const WriteBack&) = delete;

  // The file to follow from its start, until Stop.
  void Follow(int iFd);
  // The file is written up to iEnd: its pages before are to go. Any thread; returns at once.
  void UpTo(off_t iEnd);
  void Stop();

 private:
  void Run();

  std::mutex m_Mutex;
  std::condition_variable m_Told;
  int m_iFd = -1;
  off_t m_iEnd = 0;
  bool m_bStop = false;
  SmallStackThread m_Thread;
};
