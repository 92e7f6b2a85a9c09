#pragma once

#include <string>
#include <vector>

#include "platform/TMessages.h"

// Records every message; installs itself for its lifetime.
class RecordingMessages : public TMessages {
 public:
  struct Entry {
    bool bError;  // ErrorBox (caption "Error") rather than ShowMessage
    std::string sText;
    bool operator==(const Entry&) const = default;
  };

  RecordingMessages() : m_pPrevious(SetMessages(this)) {}
  ~RecordingMessages() override { SetMessages(m_pPrevious); }
  RecordingMessages(const RecordingMessages&) = delete;
  RecordingMessages& operator=(const RecordingMessages&) = delete;

  void ShowMessage(const std::string& sText) override { m_Entries.push_back({false, sText}); }
  void ErrorBox(const std::string& sText) override { m_Entries.push_back({true, sText}); }

  // The texts of the error boxes, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> v;
    for (const Entry& e : m_Entries)
      if (e.bError) v.push_back(e.sText);
    return v;
  }

  std::vector<Entry> m_Entries;

 private:
  TMessages* m_pPrevious;
};
