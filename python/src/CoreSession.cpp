/*
 * Holds the core for one job at a time and gathers its messages as text.
 */
#include "python/src/CoreSession.h"

namespace {

std::mutex g_CoreMutex;

}  // namespace

CoreSession::CoreSession() : m_Lock(g_CoreMutex), m_pPrevious(SetMessages(this)) {}

// The body runs before m_Lock is destroyed, so the earlier sink is back in place before the next
// session can take its turn.
CoreSession::~CoreSession() { SetMessages(m_pPrevious); }

void CoreSession::ShowMessage(const std::string& sText) {
  m_All.push_back(sText);
  m_Notes.push_back(sText);
}

void CoreSession::ErrorBox(const std::string& sText) { m_All.push_back(sText); }

void CoreSession::FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) {
  m_All.push_back(sText + sFile + (sCause.empty() ? "" : ": " + sCause));
}

std::string CoreSession::Text() const {
  std::string sText;
  for (const std::string& s : m_All) sText += (sText.empty() ? "" : "\n") + s;
  return sText.empty() ? "the job failed" : sText;
}
