#include "python/src/CoreSession.h"

#include "platform/FileFailure.h"

namespace {

std::mutex g_CoreMutex;

}  // namespace

CoreSession::CoreSession() : m_Lock(g_CoreMutex), m_pPrevious(SetMessages(this)) { ClearFileFailure(); }

CoreSession::~CoreSession() { SetMessages(m_pPrevious); }

void CoreSession::ShowMessage(const std::string& sText) {
  m_All.push_back(sText);
  m_Notes.push_back(sText);
}

void CoreSession::ErrorBox(const std::string& sText) {
  const bool bFile = sText.rfind("Can not load ", 0) == 0 || sText.rfind("Can not create ", 0) == 0;
  m_All.push_back(bFile && !LastFileFailure().empty() ? sText + ": " + LastFileFailure() : sText);
  ClearFileFailure();
}

std::string CoreSession::Text() const {
  std::string sText;
  for (const std::string& s : m_All) sText += (sText.empty() ? "" : "\n") + s;
  return sText.empty() ? "the job failed" : sText;
}
