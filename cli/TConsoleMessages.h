#pragma once

#include <string>

#include "platform/TMessages.h"

// The core's message boxes as lines on stderr, with the same texts: a plain box is its text, an error box
// "Error: " and its text. A file that could not be loaded or created is named as ShownName shows names
// and followed by its cause ("Can not create out.wav: Permission denied"). A file the program made for
// itself (standard input spooled to a temporary file) is named as the user knows it. Installs itself for
// its lifetime.
class TConsoleMessages : public TMessages {
 public:
  TConsoleMessages();
  ~TConsoleMessages() override;
  TConsoleMessages(const TConsoleMessages&) = delete;
  TConsoleMessages& operator=(const TConsoleMessages&) = delete;

  void ShowMessage(const std::string& sText) override;
  void ErrorBox(const std::string& sText) override;
  void FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) override;

  // Messages that name sPath name sShownAs instead.
  void SetAlias(const std::string& sPath, const std::string& sShownAs);

 private:
  std::string Shown(const std::string& sText) const;

  TMessages* m_pPrevious;
  std::string m_sAliasPath;
  std::string m_sAliasShownAs;
};
