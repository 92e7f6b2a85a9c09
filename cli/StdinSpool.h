#pragma once

#include <string>

// Standard input copied into a temporary file: the WAV reader seeks, a pipe cannot. The file is removed
// when the spool ends.
class StdinSpool {
 public:
  StdinSpool() = default;
  ~StdinSpool();
  StdinSpool(const StdinSpool&) = delete;
  StdinSpool& operator=(const StdinSpool&) = delete;

  // Copies all of standard input; false (with the temporary file removed) when it cannot.
  bool Fill();
  const std::string& Path() const { return m_sPath; }

 private:
  std::string m_sPath;
};
