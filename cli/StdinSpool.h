#pragma once

#include <string>

#include "platform/FileOutcome.h"

// Standard input copied into a temporary file: the WAV reader seeks, a pipe cannot. The file has no name
// (or loses it as soon as it is made), so that nothing remains after the spool, whatever ends the process;
// readers reach it through its descriptor's path.
class StdinSpool {
 public:
  StdinSpool() = default;
  ~StdinSpool();
  StdinSpool(const StdinSpool&) = delete;
  StdinSpool& operator=(const StdinSpool&) = delete;

  // Copies all of standard input; fails with the cause when it cannot.
  FileOutcome Fill();
  // /proc/self/fd/N (or /dev/fd/N): a path that opens the spooled file.
  const std::string& Path() const { return m_sPath; }

 private:
  int m_iFd = -1;
  std::string m_sPath;
};
