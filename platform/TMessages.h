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
};

// The installed implementation (by default one that writes to stderr). SetMessages(nullptr) restores
// the default; the previous one is returned.
TMessages& Messages();
TMessages* SetMessages(TMessages* pMessages);
