#include "cli/TConsoleMessages.h"

#include <cstdio>

#include "platform/FileFailure.h"

namespace {

// ": <cause>" after the file messages, when the core noted one; each cause is told once.
std::string Cause(const std::string& sText) {
  const bool bFileMessage = sText.rfind("Can not create ", 0) == 0 || sText.rfind("Can not load ", 0) == 0;
  std::string sCause = bFileMessage && !LastFileFailure().empty() ? ": " + LastFileFailure() : std::string();
  ClearFileFailure();
  return sCause;
}

}  // namespace

TConsoleMessages::TConsoleMessages() : m_pPrevious(SetMessages(this)) {}

TConsoleMessages::~TConsoleMessages() { SetMessages(m_pPrevious); }

void TConsoleMessages::ShowMessage(const std::string& sText) {
  std::fprintf(stderr, "%s\n", Shown(sText).c_str());
}

void TConsoleMessages::ErrorBox(const std::string& sText) {
  std::fprintf(stderr, "Error: %s%s\n", Shown(sText).c_str(), Cause(sText).c_str());
}

void TConsoleMessages::SetAlias(const std::string& sPath, const std::string& sShownAs) {
  m_sAliasPath = sPath;
  m_sAliasShownAs = sShownAs;
}

std::string TConsoleMessages::Shown(const std::string& sText) const {
  if (m_sAliasPath.empty()) return sText;
  std::string s = sText;
  for (std::size_t i = s.find(m_sAliasPath); i != std::string::npos;
       i = s.find(m_sAliasPath, i + m_sAliasShownAs.size()))
    s.replace(i, m_sAliasPath.size(), m_sAliasShownAs);
  return s;
}
