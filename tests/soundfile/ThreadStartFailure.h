#pragma once

// While one lives, no new thread can start in this test program: every pthread_create fails with EAGAIN,
// as it does under a process limit (ulimit -u) or when no stack can be mapped (ulimit -v). std::thread
// and std::async throw then, as they do on such a system.
class NoNewThreads {
 public:
  NoNewThreads();
  ~NoNewThreads();
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;
  // The starts refused so far.
  static int Refused();
};
