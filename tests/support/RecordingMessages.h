#pragma once

#include <string>
#include <vector>

#include "platform/TMessages.h"

// Records every message; installs itself for its lifetime.
class RecordingMessages : public TMessages {
 public:
  struct Entry {
    bool bError;  // ErrorBox or FileErrorBox (caption "Error") rather than ShowMessage
    std::string sText;   // as the box shows it
    std::string sCause = std::string();  // FileErrorBox's, which the box does not show
    bool operator==(const Entry&) const = default;
  };

  RecordingMessages() : m_pPrevious(SetMessages(this)) {}
  ~RecordingMessages() override { SetMessages(m_pPrevious); }
  RecordingMessages(const RecordingMessages&) = delete;
  RecordingMessages& operator=(const RecordingMessages&) = delete;

  void ShowMessage(const std::string& sText) override { m_Entries.push_back({false, sText}); }
  void ErrorBox(const std::string& sText) override { m_Entries.push_back({true, sText}); }
  void FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) override {
    m_Entries.push_back({true, sText + sFile, sCause});
  }

  // The texts of the error boxes, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> v;
    for (const Entry& e : m_Entries)
      if (e.bError) v.push_back(e.sText);
    return v;
  }

  // The causes of the error boxes, in order ("" for ErrorBox and for a failure without one).
  std::vector<std::string> Causes() const {
    std::vector<std::string> v;
    for (const Entry& e : m_Entries)
      if (e.bError) v.push_back(e.sCause);
    return v;
  }

  std::vector<Entry> m_Entries;

 private:
  TMessages* m_pPrevious;
};
