/*
 * Prints each message as a line on stderr, with the alias path replaced by its shown name.
 * Construction installs the object and keeps the previous handler, which destruction puts back.
 */
#include "cli/TConsoleMessages.h"

#include <cstdio>

#include "cli/ShownText.h"

TConsoleMessages::TConsoleMessages() : m_pPrevious(SetMessages(this)) {}

TConsoleMessages::~TConsoleMessages() { SetMessages(m_pPrevious); }

void TConsoleMessages::ShowMessage(const std::string& sText) {
  std::fprintf(stderr, "%s\n", Shown(sText).c_str());
}

void TConsoleMessages::ErrorBox(const std::string& sText) {
  std::fprintf(stderr, "Error: %s\n", Shown(sText).c_str());
}

void TConsoleMessages::FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) {
  // The alias must match the whole file name here; the test for an empty alias keeps an empty
  // sFile from matching one that was never set.
  const std::string sName = !m_sAliasPath.empty() && sFile == m_sAliasPath ? m_sAliasShownAs : ShownName(sFile);
  std::fprintf(stderr, "Error: %s%s%s%s\n", sText.c_str(), sName.c_str(), sCause.empty() ? "" : ": ",
               sCause.c_str());
}

void TConsoleMessages::SetAlias(const std::string& sPath, const std::string& sShownAs) {
  m_sAliasPath = sPath;
  m_sAliasShownAs = sShownAs;
}

std::string TConsoleMessages::Shown(const std::string& sText) const {
  // An empty search text is found at every position, so the loop below would never end.
  if (m_sAliasPath.empty()) return sText;
  std::string s = sText;
  // The search resumes behind the inserted name, so a shown name that contains the path is not
  // replaced again.
  for (std::size_t i = s.find(m_sAliasPath); i != std::string::npos;
       i = s.find(m_sAliasPath, i + m_sAliasShownAs.size()))
    s.replace(i, m_sAliasPath.size(), m_sAliasShownAs);
  return s;
}
