#pragma once

#include <string>

#include "platform/TMessages.h"

// Message boxes: ShowMessage captioned with the application title, ErrorBox captioned "Error"; both
// with an OK button, modal.
class QtMessages : public TMessages {
 public:
  void ShowMessage(const std::string& sText) override;
  void ErrorBox(const std::string& sText) override;
  void FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) override;
};

// A broken precondition is shown in a box (and on stderr) before the process ends. Installs itself as
// the contract handler.
void InstallQtContractHandler();
