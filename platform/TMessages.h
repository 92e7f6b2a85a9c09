#pragma once

#include <string>

// User-facing messages. ShowMessage is a plain box captioned with the application title; ErrorBox is a
// box captioned "Error" with an OK button. The window installs boxes, the command-line program stderr,
// tests a recorder.
class TMessages {
 public:
  virtual ~TMessages() = default;
  virtual void ShowMessage(const std::string& sText) = 0;
  virtual void ErrorBox(const std::string& sText) = 0;
  // A file that could not be loaded or created: the error box of sText followed by the file's name as
  // given ("Can not load " and "in.wav"), and why, when known (sCause; empty otherwise). The window's box
  // shows its text alone; the console adds the cause.
  virtual void FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) = 0;
};

// The installed implementation (by default one that writes to stderr). SetMessages(nullptr) restores
// the default; the previous one is returned.
TMessages& Messages();
TMessages* SetMessages(TMessages* pMessages);
