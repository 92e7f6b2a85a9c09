/*
 * Sends user messages to a replaceable receiver, at first one that prints to stderr.
 */
#include "platform/TMessages.h"

#include <cstdio>

namespace {

class StderrMessages : public TMessages {
 public:
  void ShowMessage(const std::string& sText) override { std::fprintf(stderr, "%s\n", sText.c_str()); }
  void ErrorBox(const std::string& sText) override { std::fprintf(stderr, "Error: %s\n", sText.c_str()); }
  void FileErrorBox(const std::string& sText, const std::string& sFile, const std::string& sCause) override {
    // The separator is printed only with a cause: "Error: Can not load in.wav: reason", but
    // "Error: Can not load in.wav" when sCause is empty.
    std::fprintf(stderr, "Error: %s%s%s%s\n", sText.c_str(), sFile.c_str(), sCause.empty() ? "" : ": ",
                 sCause.c_str());
  }
};

StderrMessages g_StderrMessages;
TMessages* g_pMessages = &g_StderrMessages;

}  // namespace

TMessages& Messages() { return *g_pMessages; }

TMessages* SetMessages(TMessages* pMessages) {
  TMessages* pOld = g_pMessages;
  // The receiver is not owned, so it must outlive its time as the installed one.
  g_pMessages = pMessages ? pMessages : &g_StderrMessages;
  return pOld;
}
