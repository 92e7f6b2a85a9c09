#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/TMessages.h"

// One job of the core on behalf of Python. The core's random source and message sink are one for the
// process, so jobs take turns: a session holds the lock for its lifetime, and collects
// the core's messages instead of letting them go to stderr. The caller has released the GIL, so Python
// threads run on meanwhile (and a rhythm pass uses every core by itself).
class CoreSession : public TMessages {
 public:
  CoreSession();
  ~CoreSession() override;
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  void ShowMessage(const std::string& sText) override;
  void ErrorBox(const std::string& sText) override;
  // "Can not load NAME: CAUSE", as the command line shows it (names as given: Python shows its own repr).
  void FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) override;

  // Every message so far, one a line: the reason of a failed job.
  std::string Text() const;
  // The plain messages of a job that went on (a silent pass), to be told as warnings.
  const std::vector<std::string>& Notes() const { return m_Notes; }

 private:
  std::unique_lock<std::mutex> m_Lock;
  TMessages* m_pPrevious;
  std::vector<std::string> m_All;
  std::vector<std::string> m_Notes;
};
